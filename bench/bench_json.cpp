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

// Three shapes of the same records: 0 mostly ASCII (one accented letter a record), 1 Spanish text (about 5%
// of the characters outside ASCII), 2 mostly CJK text (about 60%). Each benchmark reports the share it got.
enum Shape { Ascii = 0, Accents = 1, Cjk = 2 };

std::string makeDocument(std::size_t targetBytes, int shape)
{
    std::mt19937 rng(42);
    static const char* ascii[] = {"alfa", "bravo", "charlie", "delta", "eco", "fox", "golf", "hotel"};
    static const char* spanish[] = {"año",    "compañía", "línea",  "depósito",
                                    "código", "razón",    "cuenta", "cliente"};
    static const char* cjk[] = {"東京都渋谷区", "株式会社", "請求書番号", "在庫数量",
                                "商品名称",     "取引先",   "税込価格",   "備考欄"};
    const char* const* words = shape == Ascii ? ascii : shape == Accents ? spanish : cjk;
    std::string s = "[";
    for (int i = 0; s.size() < targetBytes; ++i) {
        if (i)
            s += ',';
        const unsigned r = rng();
        std::string name =
            std::string(words[r % 8]) + " " + words[(r >> 3) % 8] + " \\\"" + words[(r >> 6) % 8] + "\\\"";
        if (shape == Cjk)
            name += std::string(words[(r >> 15) % 8]) + words[(r >> 18) % 8] + words[(r >> 21) % 8];
        s += "{\"id\":" + std::to_string(i);
        s += ",\"code\":\"A" + std::to_string(r % 100000) + "\"";
        s += ",\"name\":\"" + name + " \u00e9\\n\"";
        // Running text: a dozen Spanish words, or sixty CJK words, a record.
        if (shape != Ascii) {
            s += ",\"desc\":\"";
            for (int w = 0, n = shape == Accents ? 12 : 60; w < n; ++w)
                s += std::string(w ? " " : "") + words[(r >> (w % 24)) % 8];
            s += "\"";
        }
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

const std::string& document(int shape = Ascii)
{
    static const std::string docs[] = {makeDocument(10u << 20, Ascii), makeDocument(10u << 20, Accents),
                                       makeDocument(10u << 20, Cjk)};
    return docs[shape];
}

const QString& documentText(int shape = Ascii)
{
    static const QString texts[] = {QString::fromStdString(document(Ascii)),
                                    QString::fromStdString(document(Accents)),
                                    QString::fromStdString(document(Cjk))};
    return texts[shape];
}

// The share of the document's characters outside ASCII, in percent.
double nonAsciiShare(int shape)
{
    const QString& text = documentText(shape);
    qsizetype outside = 0;
    for (const QChar c : text)
        outside += c.unicode() >= 0x80 ? 1 : 0;
    return 100.0 * double(outside) / double(text.size());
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
    const int shape = int(state.range(0));
    json::JSON reader;
    const json::Value root = reader.ReadJson(documentText(shape));
    for (auto _ : state) {
        QString out = json::JSON::WriteJson(root);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(shape).size()));
    state.counters["non-ASCII %"] = nonAsciiShare(shape);
}

// The QString writer this build replaced: UTF-8 first, widened to UTF-16 at the end.
void BM_Write_JsonUtf8Widened(benchmark::State& state)
{
    const int shape = int(state.range(0));
    json::JSON reader;
    const json::Value root = reader.ReadJson(documentText(shape));
    for (auto _ : state) {
        QString out = QString::fromUtf8(json::JSON::WriteJsonUtf8(root));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(shape).size()));
}

void BM_Write_JsonUtf8(benchmark::State& state)
{
    const int shape = int(state.range(0));
    json::JSON reader;
    const json::Value root = reader.ReadJson(documentText(shape));
    for (auto _ : state) {
        QByteArray out = json::JSON::WriteJsonUtf8(root);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document(shape).size()));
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
BENCHMARK(BM_Write_Json)->Arg(Ascii)->Arg(Accents)->Arg(Cjk)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_JsonUtf8Widened)
    ->Arg(Ascii)
    ->Arg(Accents)
    ->Arg(Cjk)
    ->ArgName("shape")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_JsonUtf8)
    ->Arg(Ascii)
    ->Arg(Accents)
    ->Arg(Cjk)
    ->ArgName("shape")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_NlohmannOrdered)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchratio::Reporter reporter(
        {{"ReadJson / nlohmann parse", "BM_Read_Json", "BM_Read_Nlohmann", true},
         {"ReadJson / nlohmann ordered_json parse", "BM_Read_Json", "BM_Read_NlohmannOrdered", true},
         {"WriteJson to QString / nlohmann dump", "BM_Write_Json/shape:0", "BM_Write_Nlohmann", true},
         {"WriteJson to QString / nlohmann ordered_json dump", "BM_Write_Json/shape:0",
          "BM_Write_NlohmannOrdered", true},
         {"WriteJson to QString / UTF-8 widened, mostly ASCII", "BM_Write_Json/shape:0",
          "BM_Write_JsonUtf8Widened/shape:0", true},
         {"WriteJson to QString / UTF-8 widened, 5% non-ASCII", "BM_Write_Json/shape:1",
          "BM_Write_JsonUtf8Widened/shape:1", true},
         {"WriteJson to QString / UTF-8 widened, 60% non-ASCII", "BM_Write_Json/shape:2",
          "BM_Write_JsonUtf8Widened/shape:2", true},
         {"WriteJson UTF-8 / nlohmann dump", "BM_Write_JsonUtf8/shape:0", "BM_Write_Nlohmann", true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
