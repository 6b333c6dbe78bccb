#include "dbaccess/ErrorLog.h"

#include "platform/Secrets.h"
#include "platform/TextCodec.h"

namespace dbaccess {

QString errorLogAnswerWord(int answer)
{
    switch (answer) {
    case 4:
        return QStringLiteral("Reintentar");
    case 5:
        return QStringLiteral("Ignorar");
    case 3:
        return QStringLiteral("Abortar");
    case 2:
        return QStringLiteral("Cancelar");
    case 6:
        return QStringLiteral("Si");
    case 7:
        return QStringLiteral("No");
    default:
        return {};
    }
}

QString errorLogPrompt(int number, const QString& description)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(number) +
           QStringLiteral(") ") + description.trimmed();
}

QString errorLogLine(const QDateTime& when, const QString& routine, const QString& prompt, int answer)
{
    return errorLogLineOfMasked(when, routine, platform::maskSecrets(prompt.trimmed()), answer);
}

QString errorLogLineOfMasked(const QDateTime& when, const QString& routine, const QString& maskedPrompt,
                             int answer)
{
    const QString routineField = routine.isNull() ? QString() : (QStringLiteral(" - ") + routine).trimmed();
    return when.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) + QStringLiteral(" Rutina: ") + routineField +
           QStringLiteral(" Mensaje ") + maskedPrompt.trimmed() + QStringLiteral(" Respondio : ") +
           errorLogAnswerWord(answer);
}

bool appendErrorLogLine(const QString& path, const QString& line, QString* problem)
{
    return platform::appendWindows1252File(path, line + QStringLiteral("\r\n"), problem);
}

} // namespace dbaccess
