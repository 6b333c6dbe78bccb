/*
 * Checks ReportaError and ArchivoLogErrores. It covers the prompt and title shown to the operator,
 * the button returned, and the line appended to BQERR.LOG, which holds a timestamp, the routine,
 * the message and the word for the answer. Answers are scripted through ts.op, and the log is read
 * back from the folder that ArchivoLogErrores chooses from the environment.
 */
#include "RuntimeFixture.h"
#include "runtime/ReportaError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace runtime;

namespace {
// Gives an empty string when the file cannot be opened, so a missing log fails the content checks.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}
} // namespace

TEST_F(RuntimeTest, ReportShowsPromptAndTitleAndLogsTheAnswer)
{
    // The description is trimmed before it enters the prompt, and the error number appears in
    // parentheses.
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Sintaxis incorrecta"),
                        platform::Retry);
    const int answer = ModGlobal::ReportaError(
        session, {-2147217900, QStringLiteral("  Sintaxis incorrecta  "), QStringLiteral("Microsoft OLE DB")},
        ModGlobal::BotonesError, QStringLiteral("Cfg"));
    EXPECT_EQ(answer, platform::Retry);
    // The title: source, routine and the shared module's suffix.
    ts.op.expectMessage(QStringLiteral("Microsoft OLE DB - Cfg Aviso al operador!!! - 2 "), platform::Retry);
    ModGlobal::ReportaError(session, {7, {}, QStringLiteral("Microsoft OLE DB")}, ModGlobal::BotonesError,
                            QStringLiteral("Cfg"));
    ts.op.expectMessage(QStringLiteral("src Aviso al operador!!! - 2 "), platform::Ignore);
    ModGlobal::ReportaError(session, {7, {}, QStringLiteral("src")});

    const QString log = readAll(ts.dir().file(QStringLiteral("BQERR.LOG")));
    // Only the first report is anchored at the start of the log: date dd-mm-yyyy, time, routine,
    // prompt and the answer's word, ending in CRLF.
    static const QRegularExpression line(QStringLiteral(
        "^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error "
        "\\(-2147217900\\) Sintaxis incorrecta Respondio : Reintentar\r\n"));
    EXPECT_TRUE(line.match(log).hasMatch()) << log.toStdString();
}

TEST_F(RuntimeTest, ErrorZeroShowsNothingButCreatesTheLog)
{
    // Error number 0 shows no prompt and returns 0, but the log file is still created, and left
    // empty.
    EXPECT_EQ(ModGlobal::ReportaError(session, {0, QStringLiteral("x"), QStringLiteral("s")}), 0);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    const QString path = ts.dir().file(QStringLiteral("BQERR.LOG"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(readAll(path).isEmpty());
}

TEST_F(RuntimeTest, LogFolderIsTmpOnlyWhenTempIsSet)
{
    const QString other = ts.dir().file(QStringLiteral("other"));
    QDir().mkpath(other);
    const QString fallback = ts.dir().path() + QStringLiteral("/BQERR.LOG");

    // TMP, trimmed of spaces and a trailing separator, is used only when TEMP is also set. With
    // TEMP alone or TMP alone, the log goes to the fallback folder.
    env = {{QStringLiteral("TEMP"), QStringLiteral("/x")},
           {QStringLiteral("TMP"), QStringLiteral(" ") + other + QStringLiteral("/ ")}};
    EXPECT_EQ(ModGlobal::ArchivoLogErrores(session), other + QStringLiteral("/BQERR.LOG"));
    env = {{QStringLiteral("TEMP"), QStringLiteral("/x")}};
    EXPECT_EQ(ModGlobal::ArchivoLogErrores(session), fallback);
    env = {{QStringLiteral("TMP"), other}};
    EXPECT_EQ(ModGlobal::ArchivoLogErrores(session), fallback);
}

TEST_F(RuntimeTest, OkOnlyReportLogsNoWordAndPasswordsAreMasked)
{
    // The password value is replaced by *** in the prompt and in the log.
    ts.op.expectMessage(QStringLiteral("Password=***"), platform::OK);
    EXPECT_EQ(ModGlobal::ReportaError(
                  session,
                  {17, QStringLiteral("cannot open Server=a;Password=secreto;"), QStringLiteral("s")},
                  platform::style::OkOnly),
              platform::OK);
    const QString log = readAll(ts.dir().file(QStringLiteral("BQERR.LOG")));
    EXPECT_FALSE(log.contains(QStringLiteral("secreto")));
    // An OK-only report logs an empty routine and no answer word after "Respondio :".
    EXPECT_TRUE(
        log.endsWith(QStringLiteral(" Rutina:  Mensaje Ha ocurrido el Siguiente Error (17) cannot open "
                                    "Server=a;Password=***; Respondio : \r\n")))
        << log.toStdString();
}
