// Runs the fuzz target on mutations of the corpus's statements for a bounded number of iterations; files
// given on the command line are replayed instead.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long iterations = 2000;
    unsigned seed = 1;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            iterations = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            const QByteArray data = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                   std::size_t(data.size()));
            ++replayed;
        }
    }
    if (replayed > 0)
        return 0;

    std::vector<QString> seeds;
    for (const corpus::Entry& e : corpus::readCorpus(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql")))
        seeds.push_back(e.text);
    seeds.push_back(QStringLiteral("SELECT AVG(LEN(AVG(LEN()))))"));
    std::mt19937 rng(seed);
    for (long i = 0; i < iterations; ++i) {
        const QString& base = seeds[rng() % unsigned(seeds.size())];
        runText(dialect::fuzz::mutate(base, seeds, rng));
    }
    std::printf("%ld inputs, seed %u: no fault\n", iterations, seed);
    return 0;
}
