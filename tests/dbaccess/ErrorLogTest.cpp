/*
 * Tests how database errors are written down and answered. The pure helpers turn an answer code
 * into a word, build the prompt from an error number and its text, and lay out one log line with a
 * month-first stamp and passwords masked. TratamientoErrores asks the test operator through a
 * message box, appends one CRLF-ended line to BQERR.LOG in the test folder, and returns the
 * answer. Error 0 and silent mode skip both the box and the file.
 */
#include "dbaccess/ErrorLog.h"
#include "DbFixture.h"

#include <QFile>
#include <QRegularExpression>

using dbaccess::DB_Dll;

namespace {

// Every error gets the same provider Source, which is what the box title starts with.
ado::Error failure(int number, const QString& description)
{
    ado::Error e;
    e.Number = number;
    e.Description = description;
    e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    return e;
}

QString fileText(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty, so tests can compare without checking that it exists.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST(ErrorLogLine, AnswerWords)
{
    // Codes 2 to 7 each have a word; 1 and 0 give an empty one.
    const QList<QPair<int, QString>> cases{{4, "Reintentar"}, {5, "Ignorar"}, {3, "Abortar"}, {2, "Cancelar"},
                                           {6, "Si"},         {7, "No"},      {1, ""},        {0, ""}};
    for (const auto& [answer, word] : cases)
        EXPECT_EQ(dbaccess::errorLogAnswerWord(answer), word) << answer;
}

TEST(ErrorLogLine, FieldsInOrder)
{
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 2));
    // The description is trimmed, and the number goes in parentheses between the fixed text and
    // the description.
    const QString prompt = dbaccess::errorLogPrompt(-2147217900, QStringLiteral("  Incorrect syntax  "));
    EXPECT_EQ(prompt, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax"));
    EXPECT_EQ(dbaccess::errorLogLine(when, QStringLiteral("Cfg"), prompt, 4),
              QStringLiteral("03-07-2024 09:05:02 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error "
                             "(-2147217900) Incorrect syntax Respondio : Reintentar"));
    // No routine: two blanks between the colon and Mensaje; an answer without a word leaves it empty.
    EXPECT_EQ(dbaccess::errorLogLine(when, QString(), QStringLiteral("x "), 1),
              QStringLiteral("03-07-2024 09:05:02 Rutina:  Mensaje x Respondio : "));
}

// The date and time lead the line, month first, every field at its full width; no date, no stamp.
TEST(ErrorLogLine, StampedMonthFirstAtFullWidth)
{
    // Years under 1000 are padded to four digits, longer years are written in full, and
    // milliseconds are dropped. An invalid date leaves no stamp, so the line starts with the blank
    // before "Rutina".
    const struct {
        QDateTime when;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "12-31-2026 23:59:59"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "01-01-2000 00:00:00"},
        {QDateTime(QDate(1000, 10, 9), QTime(8, 7, 6)), "10-09-1000 08:07:06"},
        {QDateTime(QDate(9999, 2, 28), QTime(12, 30, 45, 999)), "02-28-9999 12:30:45"},
        {QDateTime(QDate(999, 5, 4), QTime(3, 2, 1)), "05-04-0999 03:02:01"},
        {QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3)), "06-07-12345 01:02:03"},
        {QDateTime(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbaccess::errorLogLine(c.when, QStringLiteral("R"), QStringLiteral("m"), 5),
                  QString::fromLatin1(c.stamp) + QStringLiteral(" Rutina: - R Mensaje m Respondio : Ignorar"))
            << c.stamp;
}

TEST(ErrorLogLine, PasswordsNeverReachTheLine)
{
    const QString line = dbaccess::errorLogLine(
        QDateTime::currentDateTime(), QStringLiteral("Open"),
        QStringLiteral("Login failed for PROVIDER=SQLOLEDB;Server=s;UId=sa;Pwd=secreto;Connect Timeout=5;"),
        3);
    // The value after Pwd= is replaced by ***, and the rest of the connection text stays.
    EXPECT_FALSE(line.contains(QStringLiteral("secreto")));
    EXPECT_TRUE(line.contains(QStringLiteral("Pwd=***")));
}

class TratamientoErroresTest : public ::testing::Test {
protected:
    testsupport::TestServices ts;
    // ts is declared first, so its services exist when db is built from them.
    DB_Dll db{ts.services()};
    QString logPath() const { return ts.dir().file(QStringLiteral("BQERR.LOG")); }
};

TEST_F(TratamientoErroresTest, ShowsTheBoxAndAppendsOneLineBesideTheProgram)
{
    // The box's title: source, routine and the layer's suffix.
    ts.op.expectMessage(
        QStringLiteral("Microsoft OLE DB Provider for SQL Server - VerificaCampos Aviso al operador!!! - 5 "),
        platform::Ignore);
    EXPECT_EQ(db.TratamientoErrores(failure(208, QStringLiteral(" Invalid object name 'X'. ")), std::nullopt,
                                    QStringLiteral("VerificaCampos")),
              platform::Ignore);
    ASSERT_EQ(ts.op.prompts().size(), 1);
    // The prompt carries the trimmed description after the error number.
    EXPECT_TRUE(ts.op.prompts().first().endsWith(
        QStringLiteral("Ha ocurrido el Siguiente Error (208) Invalid object name 'X'.")));

    const QString text = fileText(logPath());
    // The whole file must be exactly one line ending in CRLF, with the description trimmed and the
    // answer as a word.
    static const QRegularExpression line(QStringLiteral(
        "^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: - VerificaCampos Mensaje Ha ocurrido el "
        "Siguiente Error \\(208\\) Invalid object name 'X'\\. Respondio : Ignorar\\r\\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();

    ts.op.expectMessage(QString(), platform::Retry);
    db.TratamientoErrores(failure(5, QStringLiteral("otra")));
    // A second error adds a line instead of rewriting the file.
    EXPECT_EQ(fileText(logPath()).count(QStringLiteral("\r\n")), 2);
}

TEST_F(TratamientoErroresTest, WithoutRoutineTheTitleIsSourceAndSuffix)
{
    ts.op.expectMessage(QStringLiteral("Microsoft OLE DB Provider for SQL Server Aviso al operador!!! - 5 "),
                        platform::Abort);
    db.TratamientoErrores(failure(3, QStringLiteral("x")));
    EXPECT_TRUE(fileText(logPath()).contains(QStringLiteral(" Rutina:  Mensaje ")));
}

TEST_F(TratamientoErroresTest, SilentModeAndErrorZeroTouchNoFile)
{
    // Error 0 returns 0 without a box; with SinMensajes set, a real error also returns 0, and
    // neither case opens a box or writes the file.
    EXPECT_EQ(db.TratamientoErrores(failure(0, QStringLiteral("nada")), std::nullopt, QStringLiteral("r")),
              0);
    db.SinMensajes = true;
    EXPECT_EQ(db.TratamientoErrores(failure(208, QStringLiteral("x")), std::nullopt, QStringLiteral("r")), 0);
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_F(TratamientoErroresTest, ArchivoErroresRedirectsTheLog)
{
    const QString other = ts.dir().file(QStringLiteral("otro.log"));
    // Once redirected, lines go to the new file and the default BQERR.LOG is never created; a null
    // value is refused with 94.
    ASSERT_TRUE(db.setArchivoErrores(other).ok());
    EXPECT_EQ(db.ArchivoErrores().toString(), other);
    ts.op.expectMessage(QString(), platform::Abort);
    db.TratamientoErrores(failure(7, QStringLiteral("x")), std::nullopt, QStringLiteral("r"));
    EXPECT_TRUE(fileText(other).endsWith(QStringLiteral("Respondio : Abortar\r\n")));
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(db.setArchivoErrores(QVariant()).number(), 94);
}

TEST_F(TratamientoErroresTest, AutomaticAnswerAbandonsTheStep)
{
    platform::AutomaticOperator automatic([](const QString&) {});
    platform::Services services = ts.services();
    // The same services, but with an automatic operator in place of the test one, so no box waits
    // for a person.
    platform::Services withAutomatic{automatic,     services.settings, services.sleeper,  services.pump,
                                     services.exit, services.launcher, services.identity, services.codec};
    DB_Dll unattended(withAutomatic);
    // With no one to ask, the handler answers Abort.
    EXPECT_EQ(unattended.TratamientoErrores(failure(208, QStringLiteral("x"))), platform::Abort);
}
