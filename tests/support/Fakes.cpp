#include "support/Fakes.h"

#include <QFile>

namespace testsupport {

TestServices::TestServices()
    : settings(dir_.file(QStringLiteral("actualizador.ini")), dir_.path()),
      identity(QStringLiteral("TESTPC"), QStringLiteral("tester"), dir_.path()),
      codec(dir_.file(QStringLiteral(".actualizador.key"))), services_{op,   settings, sleeper,  pump,
                                                                       exit, launcher, identity, codec}
{
}

void TestServices::setSettingsFile(const QByteArray& iniBytes)
{
    QFile f(settings.filePath());
    if (f.open(QIODevice::WriteOnly))
        f.write(iniBytes);
    f.close();
    settings = platform::Settings(settings.filePath(), dir_.path());
}

} // namespace testsupport
