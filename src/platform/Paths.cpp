#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

bool openOwnerOnlyForAppend(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Append,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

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

QString findFileIgnoringCase(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(normal);
    if (info.isFile())
        return info.filePath();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QString programFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

} // namespace platform
