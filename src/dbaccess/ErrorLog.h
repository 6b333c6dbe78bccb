#pragma once

#include <QDateTime>
#include <QString>

namespace dbaccess {

// The error log "BQERR.LOG" that both operator error reporters append to, one line per answered report.

// "Reintentar" 4, "Ignorar" 5, "Abortar" 3, "Cancelar" 2, "Si" 6, "No" 7; empty for any other answer.
QString errorLogAnswerWord(int answer);

// The reporter's prompt: "Ha ocurrido el Siguiente Error (<number>) <description trimmed>".
QString errorLogPrompt(int number, const QString& description);

// One line without its line end: date (mm-dd-yyyy), time (hh:mm:ss), routine ("- name", empty when none),
// the prompt and the answer word. Passwords in the prompt are shown as "***".
QString errorLogLine(const QDateTime& when, const QString& routine, const QString& prompt, int answer);
// The same line for a prompt put together from parts each masked already (a statement, an error's text):
// masking it again as one text would take the error's number and words for a statement's values.
QString errorLogLineOfMasked(const QDateTime& when, const QString& routine, const QString& maskedPrompt,
                             int answer);
// The same, dated now.
QString errorLogLineOfMaskedNow(const QString& routine, const QString& maskedPrompt, int answer);

// Appends the line with CR LF, in Windows-1252, creating the file; false (and *problem) when it cannot be
// written, a file that is a link or not the user's own included.
bool appendErrorLogLine(const QString& path, const QString& line, QString* problem = nullptr);

} // namespace dbaccess
