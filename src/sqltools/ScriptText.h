#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sqltools {

// The old runtime's error number for a script file that is not there.
constexpr int kFileNotFound = 53;

// A script file's bytes as text: UTF-16 by its byte-order mark; UTF-8 (mark dropped) when the bytes are
// valid UTF-8; Windows-1252 otherwise.
QString decodeScript(const QByteArray& bytes);

// Lines of a text: LF, CR LF and CR each end a line; the line end is not part of the line, and a final
// line end does not start one more (empty) line.
QStringList splitLines(const QString& text);
// The same lines as views into the text (which must outlive them).
QList<QStringView> lineViews(const QString& text);

// The old Trim: blanks only (a tab is kept).
QString trimBlanks(const QString& text);

// A line that cuts a script into batches: "GO" (any case) or "/", with blanks around it only.
bool isSeparatorLine(const QString& line);

// Batch mode of the script runner: one batch to start with, a new one at each separator line; other
// non-blank lines are kept as read, each followed by CR LF; blank lines are dropped.
QStringList splitBatches(const QStringList& lines);
// One line into batches begun as splitBatches begins them (a list holding one empty batch).
void addBatchLine(QStringList& batches, const QString& line);

// The console's batches: cut at "GO" lines only; every other line is kept, blank ones too.
QStringList splitConsoleBatches(const QString& text);

// How this installation writes dates and times into statements and error files.
struct DateForms {
    QString shortDate = QStringLiteral("dd/MM/yyyy");
    QString time = QStringLiteral("HH:mm:ss");
};

// Whether a text holds one of the placeholders below (any case); a runner reads the clock only then.
bool holdsPlaceholder(const QString& text);
// "<DATE>", "<NOW>", "<DATE+YEAR>", "<DATE-YEAR>" and "<DATABASE>" replaced, in that order, in any case.
QString substitutePlaceholders(const QString& text, const QDateTime& now, const QString& databaseName,
                               const DateForms& forms = {});

// A line the drop guard stops: it drops or truncates a table and is none of the known harmless ones.
bool lineNeedsDropCode(const QString& line);

// The whole text equals the supervisor code, letter case ignored.
bool isSupervisorCode(const QString& typed, const QString& code);

// The three statements the restricted accounts view can become: true for the per-user one.
QString restrictedAccountsView(bool confidential);
// The batch is replaced by the restricted accounts view for this script path.
bool replacesAccountsView(const QString& path, const QString& batch);

// "Script<h><m><s>.TXT" (plain numbers) in the folder, which gets one trailing separator.
QString scriptErrorFilePath(const QString& folder, const QTime& time);

// One record of the script error file, each of its lines ending in CR LF; passwords shown as "***".
QString scriptErrorRecord(const QDateTime& when, int nativeError, const QString& description,
                          const QString& statement, const DateForms& forms = {});
// The record of a batch that failed in several statements: one error line each, its text written once.
struct ScriptErrorLine {
    int nativeError = 0;
    QString description;
};
QString scriptErrorRecord(const QDateTime& when, const QList<ScriptErrorLine>& errors,
                          const QString& statement, const DateForms& forms = {});

// Native errors a pass expects and never writes to the error file.
bool isQuietError(int nativeError);

// What the runner must know of a batch's statements before it runs it, read from its statements (comments,
// strings, names and aliases are no statements): a column LOGIN or a comment about the database is nothing.
struct BatchStatements {
    // A statement no transaction holds or gives back: a database, a login, a backup, the server's options,
    // files or processes of the server's.
    bool outside = false;
    bool drops = false; // a DROP of an object, as a statement of its own
};
BatchStatements readBatchStatements(const QString& batch);

// Whether the missing object that a batch's error names (its message: 'name' quoted) stands in the first
// statement of the batch that may change anything: the batch ended before it changed anything.
bool failedAtItsFirstChange(const QString& batch, const QString& message);

} // namespace sqltools
