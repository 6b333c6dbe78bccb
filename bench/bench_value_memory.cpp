// One batch on the layer, for the peak memory of the values it makes: run it under /usr/bin/time -v. By
// default a text of 600 million characters (REPLICATE) and a join of it with itself, which passes the
// length a value may have (7119): the peak should stay near the values made, not a multiple of them.
// Argument: the batch's text, instead, or - to read it from standard input.
#include "MemoryLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile in;
    if (argc > 1 && QByteArray(argv[1]) == "-")
        in.open(stdin, QIODevice::ReadOnly);
    const QString batch = in.isOpen() ? QString::fromUtf8(in.readAll())
                          : argc > 1  ? QString::fromUtf8(argv[1])
                                   : QStringLiteral("DECLARE @s varchar(max) = REPLICATE(CAST('x' AS varchar(max)), "
                                                    "600000000)\nSELECT LEN(@s + @s)");
    auto layer = benchlayer::open(QStringLiteral("value_memory"));
    QElapsedTimer timer;
    timer.start();
    const auto r = layer->execute(batch);
    std::printf("%s %d %s (%.1f s)\n", r.ok ? "ok" : "error", r.error.native,
                r.error.description.toUtf8().constData(), double(timer.elapsed()) / 1000);
    benchlayer::close(layer, QStringLiteral("value_memory"));
    return 0;
}
