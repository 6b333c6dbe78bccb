// Writes numbered log lines without end, each longer than a tenth of a stdio buffer, until it is killed: the
// kill test reads what reached the file its standard output went to.
#include "platform/Headless.h"

int main()
{
    const QString filler(150, QLatin1Char('x'));
    for (qint64 i = 0;; ++i)
        platform::writeLogLine(QStringLiteral("linea %1 %2 fin").arg(i).arg(filler));
}
