/*
 * Builds the lines of the operator error log and appends them to the file. errorLogPrompt makes
 * the message, errorLogLine masks passwords in it, and the OfMasked forms take text that was
 * already masked part by part. Each line holds a stamp, the routine, the message and the answer
 * word, and appendErrorLogLine adds CR LF and writes it.
 */
#include "dbaccess/ErrorLog.h"

#include "platform/Secrets.h"
#include "platform/TextCodec.h"

#include <QStringBuilder>

#include <ctime>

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

// Example: 3265 with "  Item not found " gives "Ha ocurrido el Siguiente Error (3265) Item not
// found".
QString errorLogPrompt(int number, const QString& description)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") % QString::number(number) % QStringLiteral(") ") %
           QStringView(description).trimmed();
}

QString errorLogLine(const QDateTime& when, const QString& routine, const QString& prompt, int answer)
{
    return errorLogLineOfMasked(when, routine, platform::maskSecrets(prompt.trimmed()), answer);
}

namespace {

// "MM-dd-yyyy HH:mm:ss", written digit by digit for the years of four digits: a run dates every line.
QString errorLogStamp(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Invalid values, and years outside four digits, go to QDateTime's formatter, because the fast
    // path writes exactly 19 characters.
    if (!d.isValid() || !t.isValid() || d.year() < 1000 || d.year() > 9999)
        return when.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
    QString out(19, Qt::Uninitialized);
    QChar* w = out.data();
    const auto put = [&w](int value, int digits) {
        // Writes the value's low digits from right to left, zero-padded: 7 with 2 digits gives
        // "07".
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            w[i] = QChar(u'0' + value % 10);
        w += digits;
    };
    const auto sep = [&w](char16_t c) { *w++ = QChar(c); };
    put(d.month(), 2);
    sep(u'-');
    put(d.day(), 2);
    sep(u'-');
    put(d.year(), 4);
    sep(u' ');
    put(t.hour(), 2);
    sep(u':');
    put(t.minute(), 2);
    sep(u':');
    put(t.second(), 2);
    return out;
}

QString lineOfStamp(const QString& stamp, const QString& routine, const QString& maskedPrompt, int answer)
{
    // A null routine leaves the field empty; otherwise " - Abrir" trims to "- Abrir", and an empty
    // but non-null routine gives "-".
    const QString routineField = routine.isNull() ? QString() : QString(QStringLiteral(" - ") % routine).trimmed();
    return stamp % QStringLiteral(" Rutina: ") % routineField % QStringLiteral(" Mensaje ") %
           QStringView(maskedPrompt).trimmed() % QStringLiteral(" Respondio : ") % errorLogAnswerWord(answer);
}

} // namespace

QString errorLogLineOfMasked(const QDateTime& when, const QString& routine, const QString& maskedPrompt,
                             int answer)
{
    return lineOfStamp(errorLogStamp(when), routine, maskedPrompt, answer);
}

QString errorLogLineOfMaskedNow(const QString& routine, const QString& maskedPrompt, int answer)
{
    // A run writes many lines within one second: the stamp is made once for each second.
    thread_local qint64 stampSecond = -1;
    thread_local QString stamp;
    const qint64 now = qint64(std::time(nullptr));
    if (now != stampSecond) {
        stamp = errorLogStamp(QDateTime::fromSecsSinceEpoch(now));
        stampSecond = now;
    }
    return lineOfStamp(stamp, routine, maskedPrompt, answer);
}

bool appendErrorLogLine(const QString& path, const QString& line, QString* problem)
{
    // The line end is added here, so callers pass lines without one.
    return platform::appendWindows1252File(path, line + QStringLiteral("\r\n"), problem);
}

} // namespace dbaccess
