// Runs the fuzz target on seeded random inputs and on mutations of valid documents, for a bounded
// number of iterations; files given on the command line are replayed instead.
#include "fuzz/FuzzInputs.h"
#include "json/JsonReader.h"

#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runText(const QString& text, bool utf8)
{
    QByteArray bytes(1, utf8 ? '\0' : '\1');
    if (utf8)
        bytes += text.toUtf8();
    else
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    long iterations = 20000;
    unsigned seed = 1;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            iterations = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            const QByteArray data = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                   static_cast<std::size_t>(data.size()));
            ++replayed;
        }
    }
    if (replayed > 0)
        return 0;

    std::mt19937 rng(seed);
    for (long i = 0; i < iterations; ++i) {
        QString text;
        if (i % 2 == 0) {
            text = json::fuzz::randomText(rng, 200);
        } else {
            auto root = json::Collection::create();
            root->Add(json::fuzz::randomTree(rng));
            text = json::fuzz::mutate(json::JSON::WriteJson(root), rng);
        }
        runText(text, i % 3 != 0);
    }
    std::printf("%ld inputs, seed %u: no fault\n", iterations, seed);
    return 0;
}
