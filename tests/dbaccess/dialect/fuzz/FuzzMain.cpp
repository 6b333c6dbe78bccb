// Runs the fuzz target on mutations of the corpus's statements for a bounded number of iterations; files
// given on the command line are replayed instead.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"
#include "support/FuzzDriver.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>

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
    int status = 0;
    const std::optional<fuzzdriver::Run> run = fuzzdriver::parse(argc, argv, 2000, &status);
    if (!run)
        return status;
    const long iterations = run->iterations;
    const unsigned seed = run->seed;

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
