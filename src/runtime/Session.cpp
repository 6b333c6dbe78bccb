#include "runtime/Session.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>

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

bool Session::automaticMode() const
{
    return gParametroAdicional.compare(QLatin1String("Automatica"), Qt::CaseInsensitive) == 0;
}

dbaccess::DB_Dll& Session::gBaseDatos()
{
    if (!baseDatos_) {
        baseDatos_ = std::make_unique<dbaccess::DB_Dll>(services);
        baseDatos_->setApplicationUser(&usuario);
    }
    return *baseDatos_;
}

dbaccess::DB_Dll& Session::gBaseEstadisticas()
{
    if (!baseEstadisticas_) {
        baseEstadisticas_ = std::make_unique<dbaccess::DB_Dll>(services);
        baseEstadisticas_->setApplicationUser(&usuario);
        baseEstadisticas_->setMainInstance(&gBaseDatos());
    }
    return *baseEstadisticas_;
}

void Session::closeConnections()
{
    for (dbaccess::DB_Dll* db : {baseEstadisticas_.get(), baseDatos_.get()}) {
        if (!db)
            continue;
        if (db->gCnn.State() == ado::adStateOpen)
            db->gCnn.Close();
        db->gOpenFlag = false;
    }
    // Connections other objects opened (tasks, the statistics module) end with the program too.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::database(name, false).close();
}

} // namespace runtime
