// Runs the fuzz target on seeded random inputs and on mutations of valid documents, for a bounded
// number of iterations; files given on the command line are replayed instead.
#include "fuzz/FuzzInputs.h"
#include "support/FuzzDriver.h"
#include "json/JsonReader.h"

#include <cstdint>
#include <cstdio>
#include <random>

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
    int status = 0;
    const std::optional<fuzzdriver::Run> run = fuzzdriver::parse(argc, argv, 20000, &status);
    if (!run)
        return status;
    const long iterations = run->iterations;
    const unsigned seed = run->seed;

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
