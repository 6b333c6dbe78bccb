// Read and write throughput of the JSON module on a generated 10 MB document, beside nlohmann::json
// on the same text. Throughput is counted in bytes of the UTF-8 document for every variant.
#include "BenchRatio.h"
#include "json/JsonReader.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace {

std::string makeDocument(std::size_t targetBytes)
{
    std::mt19937 rng(42);
    static const char* words[] = {"alfa", "bravo", "charlie", "delta", "eco", "fox", "golf", "hotel"};
    std::string s = "[";
    for (int i = 0; s.size() < targetBytes; ++i) {
        if (i)
            s += ',';
        const unsigned r = rng();
        s += "{\"id\":" + std::to_string(i);
        s += ",\"code\":\"A" + std::to_string(r % 100000) + "\"";
        s += ",\"name\":\"" + std::string(words[r % 8]) + " " + words[(r >> 3) % 8] + " \\\"" +
             words[(r >> 6) % 8] + "\\\" \u00e9\\n\"";
        s += ",\"price\":" + std::to_string(r % 100000) + "." + std::to_string(r % 100);
        s += ",\"qty\":-" + std::to_string(r % 1000);
        s += ",\"active\":" + std::string(r % 2 ? "true" : "false");
        s += ",\"note\":null";
        s += ",\"tags\":[\"" + std::string(words[(r >> 9) % 8]) + "\",\"" + words[(r >> 12) % 8] + "\"]";
        s += ",\"dims\":{\"w\":" + std::to_string(r % 50) + ".25,\"h\":" + std::to_string(r % 70) + "}}";
    }
    s += "]";
    return s;
}

const std::string& document()
{
    static const std::string doc = makeDocument(10u << 20);
    return doc;
}

const QString& documentText()
{
    static const QString text = QString::fromStdString(document());
    return text;
}

void BM_Read_Json(benchmark::State& state)
{
    const QString& text = documentText();
    json::JSON reader;
    for (auto _ : state) {
        json::Value root = reader.ReadJson(text);
        benchmark::DoNotOptimize(root);
    }
    if (!reader.ReadErrors().isEmpty())
        state.SkipWithError("reader errors");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void BM_Read_JsonFromUtf8(benchmark::State& state)
{
    const std::string& doc = document();
    json::JSON reader;
    for (auto _ : state) {
        json::Value root = reader.ReadJson(QString::fromUtf8(doc.data(), static_cast<qsizetype>(doc.size())));
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Read_Nlohmann(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Read_NlohmannOrdered(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state) {
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(doc);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Write_Json(benchmark::State& state)
{
    json::JSON reader;
    const json::Value root = reader.ReadJson(documentText());
    for (auto _ : state) {
        QString out = json::JSON::WriteJson(root);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void BM_Write_JsonUtf8(benchmark::State& state)
{
    json::JSON reader;
    const json::Value root = reader.ReadJson(documentText());
    for (auto _ : state) {
        QByteArray out = json::JSON::WriteJsonUtf8(root);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void BM_Write_Nlohmann(benchmark::State& state)
{
    const nlohmann::json j = nlohmann::json::parse(document());
    for (auto _ : state) {
        std::string out = j.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

void BM_Write_NlohmannOrdered(benchmark::State& state)
{
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(document());
    for (auto _ : state) {
        std::string out = j.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

} // namespace

BENCHMARK(BM_Read_Json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_JsonFromUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_NlohmannOrdered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_JsonUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_NlohmannOrdered)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchratio::Reporter reporter(
        {{"WriteJson to QString / nlohmann dump", "BM_Write_Json", "BM_Write_Nlohmann", true},
         {"WriteJson to QString / nlohmann ordered_json dump", "BM_Write_Json", "BM_Write_NlohmannOrdered",
          true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
