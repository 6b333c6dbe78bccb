#include "runtime/ReportaError.h"

#include "dbaccess/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QFile>

namespace ModGlobal {

QString ArchivoLogErrores(runtime::Session& session)
{
    // The folder is TMP, but only when TEMP is set; TEMP's own value is never used.
    QString folder;
    if (!session.env(QStringLiteral("temp")).isEmpty())
        folder = session.env(QStringLiteral("tmp"));
    folder = folder.trimmed();
    if (folder.isEmpty())
        folder = session.services.identity.tempFolder();
    return platform::withTrailingSeparator(folder) + QStringLiteral("BQERR.LOG");
}

int ReportaError(runtime::Session& session, const runtime::ErrorInfo& error, int buttons,
                 const QString& routine)
{
    const QString logPath = ArchivoLogErrores(session);
    // The log is opened before anything is examined, so it exists even when nothing is reported.
    QFile log(logPath);
    const bool logOpen = platform::openOwnerOnlyForAppend(log);
    if (logOpen)
        log.close();

    if (error.number == 0)
        return 0;

    const QString prompt = QStringLiteral("Ha ocurrido el Siguiente Error (") +
                           QString::number(error.number) + QStringLiteral(") ") +
                           platform::text::maskSecrets(error.description.trimmed());
    QString title = error.source;
    if (!routine.isEmpty())
        title += QStringLiteral(" - ") + routine;
    title += QStringLiteral(" Aviso al operador!!! - 2 ");

    const int automatic = platform::style::buttons(buttons) == platform::style::AbortRetryIgnore
                              ? int(platform::Abort)
                              : platform::defaultAnswerOf(buttons);
    const int answer = session.op().message(platform::MessageRequest{prompt, buttons, title, automatic});

    dbaccess::appendErrorLogLine(logPath, dbaccess::errorLogLine(QDateTime::currentDateTime(),
                                                                 routine.isEmpty() ? QString() : routine,
                                                                 prompt, answer));
    return answer;
}

} // namespace ModGlobal
