#include "runtime/Session.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace runtime {

namespace {
QString systemEnvironment(const QString& name)
{
    QString v = qEnvironmentVariable(name.toLocal8Bit().constData());
    if (v.isEmpty())
        v = qEnvironmentVariable(name.toUpper().toLocal8Bit().constData());
    return v;
}
} // namespace

Session::Session(platform::Services& s)
    : services(s), programName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()),
      programFolder(platform::withTrailingSeparator(s.settings.programFolder())),
      environment(systemEnvironment)
{
}

Session::~Session() = default;

} // namespace runtime
