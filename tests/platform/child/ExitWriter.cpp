// Writes lines into the file it is given through a buffered stream, never flushed, and into its standard
// output, then ends through the exit seam with status 3, a closer adding a last line: the exit test reads
// what reached the files.
#include "platform/Seams.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    for (int i = 0; i < 100; ++i)
        std::fprintf(out, "linea %d\n", i);
    std::fputs("salida sin terminar", stdout);
    platform::ProcessExit exit;
    exit.atEnd([out] { std::fputs("cerrada\n", out); });
    exit.end(3);
}
