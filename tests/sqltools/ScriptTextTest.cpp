/*
 * Checks the sqltools script text helpers with no database: decoded script text is cut into CRLF
 * lines and batches, console text into batches, raw bytes are decoded, placeholders are
 * substituted, drop lines and supervisor codes are checked, error file names and records are
 * built, and the accounts view is chosen. Each test feeds literal input and compares the exact
 * output, so a change to line endings, letter case or layout in any helper fails here.
 */
#include "sqltools/ScriptText.h"

#include <gtest/gtest.h>

using namespace sqltools;

namespace {

// The name labels the generated test and its failure output; batches is the exact list expected.
struct SplitCase {
    const char* name;
    QString text;
    QStringList batches;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Cuts the text into lines first, so every case checks the line-end handling and the batch cut
// together.
QStringList batchesOf(const QString& text)
{
    return splitBatches(splitLines(text));
}

} // namespace

class BatchSplitting : public ::testing::TestWithParam<SplitCase> {};

// From the table: a separator is a line holding only GO, in any case, or a lone slash, with spaces
// around it allowed; GO with a count, comment, semicolon or tab stays as text. Blank lines are
// dropped, a final separator leaves an empty last batch, and empty text gives one empty batch.
TEST_P(BatchSplitting, CutsAtSeparatorLinesOnly)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(batchesOf(c.text), c.batches) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchSplitting,
    ::testing::Values(SplitCase{"go_any_case", "A\r\ngo\r\nB\r\nGo\r\nC\r\n", {"A\r\n", "B\r\n", "C\r\n"}},
                      SplitCase{"slash_alone", "A\r\n/\r\nB\r\n", {"A\r\n", "B\r\n"}},
                      SplitCase{"blanks_around_go", "A\r\n go \r\nB", {"A\r\n", "B\r\n"}},
                      SplitCase{"go_with_count_stays", "A\r\nGO 2\r\nB", {"A\r\nGO 2\r\nB\r\n"}},
                      SplitCase{"go_with_comment_stays", "A\r\nGO --x\r\nB", {"A\r\nGO --x\r\nB\r\n"}},
                      SplitCase{"go_semicolon_stays", "A\r\nGO;\r\nB", {"A\r\nGO;\r\nB\r\n"}},
                      SplitCase{"go_tab_stays", "A\r\nGO\t\r\n\tGO\r\nB", {"A\r\nGO\t\r\n\tGO\r\nB\r\n"}},
                      SplitCase{"blank_lines_dropped", "A\r\n\r\n   \r\n  B\r\nGO", {"A\r\n  B\r\n", ""}},
                      SplitCase{
                          "two_separators_leave_empty_batch", "A\r\nGO\r\nGO\r\nB", {"A\r\n", "", "B\r\n"}},
                      SplitCase{"no_separator_is_one_batch", "A\r\nB\r\n", {"A\r\nB\r\n"}},
                      SplitCase{"lf_ends_lines", "A\nGO\nB\n", {"A\r\n", "B\r\n"}},
                      SplitCase{"cr_ends_lines", "A\rGO\rB", {"A\r\n", "B\r\n"}},
                      SplitCase{"mixed_line_ends", "A\r\nGO\nB\rGO\r\nC", {"A\r\n", "B\r\n", "C\r\n"}},
                      SplitCase{"empty_file", "", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Console text keeps blank lines and slash lines and is cut only at a GO line; GO at the end of a
// statement line does not cut it.
TEST(ConsoleBatches, KeepBlankLinesAndCutAtGoOnly)
{
    EXPECT_EQ(splitConsoleBatches("A\n\n/\ngo\nB"), (QStringList{"A\r\n\r\n/\r\n", "B\r\n"}));
    EXPECT_EQ(splitConsoleBatches("A\r\nGO"), (QStringList{"A\r\n", ""}));
    EXPECT_EQ(splitConsoleBatches("SELECT 1 GO"), (QStringList{"SELECT 1 GO\r\n"}));
}

TEST(ScriptDecoding, ReadsUtf16Utf8AndWindows1252)
{
    // The length is passed because the UTF-16 bytes hold zeros that would end a plain C string; FF
    // FE reads little-endian and FE FF big-endian.
    EXPECT_EQ(decodeScript(QByteArray("\xFF\xFE"
                                      "A\0\xF1\0\r\0\n\0",
                                      10)),
              QString::fromUtf8("Añ\r\n"));
    EXPECT_EQ(decodeScript(QByteArray("\xFE\xFF\0A\0\xF1", 6)), QString::fromUtf8("Añ"));
    EXPECT_EQ(decodeScript("\xEF\xBB\xBFSELECT 'a\xC3\xB1'"), QString::fromUtf8("SELECT 'añ'"));
    // With no byte-order mark, text that is valid UTF-8 is read as UTF-8.
    EXPECT_EQ(decodeScript("SELECT 'a\xC3\xB1'"), QString::fromUtf8("SELECT 'añ'"));
    // Not valid UTF-8: the family's Windows text.
    EXPECT_EQ(decodeScript("SELECT 'a\xF1' \x80"), QString::fromUtf8("SELECT 'añ' €"));
}

TEST(Placeholders, ReplacedInAnyCaseWithDatesAndUpperCaseDatabase)
{
    const QDateTime now(QDate(2025, 3, 9), QTime(14, 5, 7));
    // The database name is upper-cased and dates come out day first, as 09/03/2025.
    EXPECT_EQ(substitutePlaceholders("USE <database>; SELECT '<DATE>','<now>'", now, "Empresa"),
              "USE EMPRESA; SELECT '09/03/2025','09/03/2025 14:05:07'");
    // From 9 March 2025 the year offsets give the first of the month a year later or earlier:
    // 01/03/2026 and 01/03/2024.
    EXPECT_EQ(substitutePlaceholders("'<DATE+YEAR>' '<date-year>'", now, "x"), "'01/03/2026' '01/03/2024'");
    EXPECT_EQ(substitutePlaceholders("a < b", now, "x"), "a < b");
}

TEST(DropGuard, LooksForTheTwoPhrasesAndKnowsTheExceptions)
{
    const struct {
        const char* line;
        bool stops;
    } cases[] = {
        {"DROP TABLE MA_X", true},
        {"  truncate table ma_x", true},
        {"-- drop table viejo", true},
        {"DROP  TABLE MA_X", false},
        {"DROP VIEW VT_X", false},
        {"ALTER TABLE X DROP COLUMN Y", false},
        {"DELETE FROM MA_X", false},
        {"DROP TABLE #TTEmp2", false},
        {"TRUNCATE TABLE MA_CUENTAS_SALDOS", false},
        {"truncate table ac_ventasformtstock", false},
    };
    // Only one space between the two words is matched, comment lines still stop, and temporary
    // tables and the two named tables are exempt.
    for (const auto& c : cases)
        EXPECT_EQ(lineNeedsDropCode(c.line), c.stops) << c.line;
    // The code matches ignoring case only; a leading blank or an empty code fails.
    EXPECT_TRUE(isSupervisorCode("druv@", "DRUV@"));
    EXPECT_FALSE(isSupervisorCode(" DRUV@", "DRUV@"));
    EXPECT_FALSE(isSupervisorCode("", "DRUV@"));
}

TEST(ScriptErrorFile, NameHasPlainNumbersAndRecordHasTheFixedLayout)
{
    // Hour, minute and second go in unpadded, so 09:05:07 gives Script957, and a trailing slash on
    // the folder is not doubled.
    EXPECT_EQ(scriptErrorFilePath("/tmp", QTime(9, 5, 7)), "/tmp/Script957.TXT");
    EXPECT_EQ(scriptErrorFilePath("/tmp/", QTime(14, 30, 0)), "/tmp/Script14300.TXT");

    const QString stars(112, '*');
    const QString record = scriptErrorRecord(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), 102,
                                             "Incorrect syntax", "SELEC 1\r\n");
    EXPECT_EQ(record, stars + "\r\n02/01/2025 - 03:04:05\r\n  Error 102 Incorrect syntax\r\n" + stars +
                          "\r\nSELEC 1\r\n\r\n" + stars + "\r\n");
}

TEST(RestrictedView, ReplacesOnlyForViewScripts)
{
    // Only view scripts, by file name in any case, get the replacement.
    EXPECT_TRUE(replacesAccountsView("/x/Vistas.sql", "create view dbo.SS_MA_CUENTAS as x"));
    EXPECT_TRUE(replacesAccountsView("/x/completo.sql", "CREATE VIEW dbo.SS_MA_CUENTAS"));
    EXPECT_FALSE(replacesAccountsView("/x/otros.sql", "CREATE VIEW dbo.SS_MA_CUENTAS"));
    EXPECT_EQ(restrictedAccountsView(false), "CREATE VIEW dbo.SS_MA_CUENTAS  AS  SELECT *  FROM MA_CUENTAS");
    EXPECT_TRUE(restrictedAccountsView(true).endsWith("Where (TA_USUARIOS.Nombre = SYSTEM_USER)"));
}
