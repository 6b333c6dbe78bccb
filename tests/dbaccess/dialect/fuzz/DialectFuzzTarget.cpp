// libFuzzer entry: the bytes are a statement text in UTF-8.
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dialect::fuzz::Target target(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString broken = target.check(text);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(broken), qPrintable(text));
        std::abort();
    }
    return 0;
}
