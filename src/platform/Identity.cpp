#include "platform/Identity.h"

#include <QDir>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace platform {

Identity::Identity(const QString& computerName, const QString& userName, const QString& tempFolder)
    : computer_(computerName), user_(userName), temp_(tempFolder)
{
    while (temp_.size() > 1 && (temp_.endsWith(QLatin1Char('/')) || temp_.endsWith(QLatin1Char('\\'))))
        temp_.chop(1);
}

Identity Identity::fromSystem()
{
    QString user;
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        user = qEnvironmentVariable(name).trimmed();
        if (!user.isEmpty())
            break;
    }
    if (user.isEmpty())
        if (const passwd* pw = getpwuid(getuid()))
            user = QString::fromLocal8Bit(pw->pw_name);

    QString temp;
    for (const char* name : {"TEMP", "TMP"}) {
        temp = qEnvironmentVariable(name).trimmed();
        if (!temp.isEmpty() && QDir().mkpath(temp))
            break;
        temp.clear();
    }
    if (temp.isEmpty())
        temp = QDir::tempPath();
    return Identity(QSysInfo::machineHostName(), user, temp);
}

} // namespace platform
