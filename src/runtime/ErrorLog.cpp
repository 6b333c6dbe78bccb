/*
 * Builds and appends the lines of the error log. answerWord turns an answer number into a Spanish
 * word, errorLogLine puts date, time, routine, message and answer into one line, and
 * appendErrorLogLine adds it with CRLF in Windows-1252.
 */
#include "runtime/ErrorLog.h"

#include "platform/TextCodec.h"

namespace runtime {

// Any number outside 2..7 gives an empty word, so the line ends with "Respondio : ".
QString answerWord(int answer)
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

// Routine "Alta", message " falla " and answer 6 give a line ending "Rutina: - Alta Mensaje falla
// Respondio : Si"; the date is month-day-year with 24-hour time.
QString errorLogLine(const QDateTime& when, const QString& routine, const QString& message, int answer)
{
    // The routine field reads "- name"; without a routine it is empty, leaving two blanks before Mensaje.
    const QString routinePart = routine.isEmpty() ? QString() : (QStringLiteral(" - ") + routine).trimmed();
    return when.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ') +
           when.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Rutina: ") + routinePart +
           QStringLiteral(" Mensaje ") + message.trimmed() + QStringLiteral(" Respondio : ") +
           answerWord(answer);
}

bool appendErrorLogLine(const QString& path, const QString& line)
{
    return platform::appendWindows1252File(path, line + QStringLiteral("\r\n"));
}

} // namespace runtime
