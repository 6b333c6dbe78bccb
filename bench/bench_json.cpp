// Read and write throughput of the JSON module on a generated 10 MB document, beside nlohmann::json
// on the same text. Throughput is counted in bytes of the UTF-8 document for every variant. At the end, the
// write to a QString of the mostly-ASCII document is timed once more with every write in a fresh process.
#include "BenchRatio.h"
#include "json/JsonReader.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <unistd.h>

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

// A write in a process of its own, where the heap is fresh: a writer that grows its text by doubling takes
// fresh pages from the system at every step there, which the repeated benchmarks above, sharing one warm
// heap, hide. The child writes once and prints the time of that write in ms.
constexpr int kColdProcesses = 5;

int coldChild(const char* variant)
{
    json::JSON reader;
    const json::Value root = reader.ReadJson(QString::fromStdString(makeDocument(10u << 20, Ascii)));
    const bool widened = std::strcmp(variant, "utf8widened") == 0;
    const auto start = std::chrono::steady_clock::now();
    QString out = widened ? QString::fromUtf8(json::JSON::WriteJsonUtf8(root)) : json::JSON::WriteJson(root);
    benchmark::DoNotOptimize(out);
    std::printf("%.3f\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The cold writes of WriteJson and of the UTF-8 writer widened (how WriteJson wrote before it wrote UTF-16),
// their processes taking turns; each line gives the median over the processes.
void coldLines(const char* self)
{
    const char* variants[] = {"json", "utf8widened"};
    std::vector<double> times[2];
    for (int p = 0; p < kColdProcesses; ++p) {
        for (int v = 0; v < 2; ++v) {
            const std::string command = std::string("'") + self + "' --cold-write " + variants[v];
            FILE* child = popen(command.c_str(), "r");
            double t = 0;
            if (!child || std::fscanf(child, "%lf", &t) != 1 || pclose(child) != 0) {
                std::printf("cold write %s: the child process failed\n", variants[v]);
                return;
            }
            times[v].push_back(t);
        }
    }
    const double json = median(times[0]);
    const double widened = median(times[1]);
    std::printf("BM_Write_Json/shape:0/cold_process_median %.1f ms (%d processes, one write each)\n", json,
                kColdProcesses);
    std::printf("BM_Write_JsonUtf8Widened/shape:0/cold_process_median %.1f ms\n", widened);
    std::printf(
        "ratio WriteJson to QString / UTF-8 widened, mostly ASCII, each write in a process of its own "
        "(real time): %.2f\n",
        json / widened);
    std::fflush(stdout);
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
    if (argc == 3 && std::strcmp(argv[1], "--cold-write") == 0)
        return coldChild(argv[2]);
    // A run of chosen benchmarks is not followed by the cold writes.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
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
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0 && !filtered) {
        self[length] = '\0';
        coldLines(self);
    }
    return 0;
}
