#include "update/RunLock.h"

#include "dbaccess/DB_Dll.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>

namespace update {

namespace {
const QString kRecurso = QStringLiteral("ACTUALIZADOR_FECHAUPDATE");
}

RunLock::RunLock(dbaccess::DB_Dll& db) : db_(db) {}

RunLock::~RunLock()
{
    release();
}

bool RunLock::acquire()
{
    holder_.clear();
    if (db_.gCnn.isEmbedded()) {
        const QString file = QFileInfo(db_.gCnn.database().databaseName()).absoluteFilePath();
        file_ = std::make_unique<QLockFile>(file + QStringLiteral(".update.lock"));
        file_->setStaleLockTime(0); // only a dead holder frees it, however long a run takes
        if (file_->tryLock(0))
            return true;
        qint64 pid = 0;
        QString host;
        QString app;
        file_->getLockInfo(&pid, &host, &app);
        holder_ = host + QStringLiteral(" (proceso ") + QString::number(pid) + QLatin1Char(')');
        file_.reset();
        return false;
    }
    // Session-owned, so a broken connection frees it too.
    ado::Recordset rs;
    const ado::Status st = db_.gCnn.Execute(
        QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = '") + kRecurso +
            QStringLiteral("', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r"),
        nullptr, &rs);
    if (st.ok() && rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() >= 0) {
        serverLock_ = true;
        return true;
    }
    holder_ = QStringLiteral("otra estacion");
    return false;
}

void RunLock::release()
{
    if (file_) {
        file_->unlock();
        file_.reset();
    }
    if (serverLock_) {
        db_.gCnn.Execute(QStringLiteral("EXEC sp_releaseapplock @Resource = '") + kRecurso +
                         QStringLiteral("', @LockOwner = 'Session'"));
        serverLock_ = false;
    }
}

} // namespace update
