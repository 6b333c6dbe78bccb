#pragma once

#include <QDateTime>
#include <QString>

namespace runtime {

// The error being reported: number, description and the component that raised it.
struct ErrorInfo {
    int number = 0;
    QString description;
    QString source;
};

// "Reintentar", "Ignorar", "Abortar", "Cancelar", "Si", "No"; empty for any other answer.
QString answerWord(int answer);

// One line of BQERR.LOG (without its CR LF): "mm-dd-yyyy hh:mm:ss Rutina: - <routine> Mensaje <message>
// Respondio : <word>"; the routine part is empty when no routine was given.
QString errorLogLine(const QDateTime& when, const QString& routine, const QString& message, int answer);

// Appends one line and its CR LF (Windows-1252), creating the file when missing. False when it cannot.
bool appendErrorLogLine(const QString& path, const QString& line);

} // namespace runtime
