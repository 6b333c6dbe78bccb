#include "platform/Paths.h"

#include <QCoreApplication>

namespace platform {

QString withTrailingSeparator(const QString& folder)
{
    QString f = folder;
    const QChar sep =
        f.contains(QLatin1Char('\\')) && !f.contains(QLatin1Char('/')) ? QLatin1Char('\\') : QLatin1Char('/');
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    if (f == QLatin1String("/") || f == QLatin1String("\\"))
        return f;
    return f + sep;
}

QString programFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

} // namespace platform
