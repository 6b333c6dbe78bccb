#include "runtime/ReportaError.h"

#include "dbaccess/ErrorLog.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <QDateTime>
#include <QFile>

namespace ModGlobal {

QString ArchivoLogErrores(runtime::Session& session, QString* problem, QString* note)
{
    // The folder is TMP, but only when TEMP is set; TEMP's own value is never used.
    QString folder;
    if (!session.env(QStringLiteral("temp")).isEmpty())
        folder = session.env(QStringLiteral("tmp"));
    folder = folder.trimmed();
    if (folder.isEmpty())
        folder = session.services.identity.tempFolder();
    folder = platform::privateFilesFolder(folder, problem, note);
    if (folder.isEmpty())
        return {};
    return platform::withTrailingSeparator(folder) + QStringLiteral("BQERR.LOG");
}

int ReportaError(runtime::Session& session, const runtime::ErrorInfo& error, int buttons,
                 const QString& routine)
{
    QString logProblem;
    QString logNote;
    const QString logPath = ArchivoLogErrores(session, &logProblem, &logNote);
    // The log is opened before anything is examined, so it exists even when nothing is reported.
    QFile log(logPath);
    if (!logPath.isEmpty() && platform::openOwnerOnlyForAppend(log, &logProblem))
        log.close();

    if (error.number == 0)
        return 0;

    const QString prompt = QStringLiteral("Ha ocurrido el Siguiente Error (") +
                           QString::number(error.number) + QStringLiteral(") ") +
                           platform::maskSecrets(error.description.trimmed());
    // A log that cannot be written safely is not written: the operator is told why.
    // Nor is it written somewhere else unsaid.
    const QString shown = !logProblem.isEmpty()
                              ? prompt + QStringLiteral("\r\n(No se escribe el registro de errores: ") +
                                    logProblem + QLatin1Char(')')
                          : !logNote.isEmpty() ? prompt + QStringLiteral("\r\n(") + logNote + QLatin1Char(')')
                                               : prompt;
    QString title = error.source;
    if (!routine.isEmpty())
        title += QStringLiteral(" - ") + routine;
    title += QStringLiteral(" Aviso al operador!!! - 2 ");

    const int automatic = platform::style::buttons(buttons) == platform::style::AbortRetryIgnore
                              ? int(platform::Abort)
                              : platform::defaultAnswerOf(buttons);
    const int answer = session.op().message(platform::MessageRequest{shown, buttons, title, automatic});

    dbaccess::appendErrorLogLine(
        logPath, dbaccess::errorLogLineOfMasked(QDateTime::currentDateTime(),
                                                routine.isEmpty() ? QString() : routine, prompt, answer));
    return answer;
}

} // namespace ModGlobal
