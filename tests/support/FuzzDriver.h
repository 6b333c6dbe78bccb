#pragma once
// The command line of a fuzz target's bounded run: "--iterations N" and "--seed S" set the run, any other
// argument is a file replayed through the target instead (a crash found by a longer fuzzing session).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzzdriver {

struct Run {
    long iterations;
    unsigned seed = 1;
};

// The run to make, or the exit status when files were replayed (0) or one could not be read (2).
inline std::optional<Run> parse(int argc, char** argv, long defaultIterations, int* exitStatus)
{
    Run run{defaultIterations};
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            run.iterations = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            run.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            QFile f(QString::fromLocal8Bit(argv[i]));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                *exitStatus = 2;
                return std::nullopt;
            }
            const QByteArray data = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                   static_cast<std::size_t>(data.size()));
            ++replayed;
        }
    }
    if (replayed > 0) {
        *exitStatus = 0;
        return std::nullopt;
    }
    return run;
}

} // namespace fuzzdriver
