#include "ConsoleCancel.h"
#include "SqlFixture.h"

#include "sqltools/Torvask.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using sqltools::ConsoleLayout;
using sqltools::Torvask;

class TorvaskTest : public SqlTest {
protected:
    QString cell(QTableWidget* grid, int row, int column)
    {
        QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    QString cell(QTableView* grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }
    // The texts of the result's one row, left to right.
    QStringList onlyRow(QTableView* grid)
    {
        EXPECT_EQ(grid->model()->rowCount(), 1);
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            shown << cell(grid, 0, c);
        return shown;
    }
    QString caption(QTableView* grid, int column)
    {
        return grid->model()->headerData(column, Qt::Horizontal).toString();
    }
};

TEST_F(TorvaskTest, TwoBatchTextShowsTheSelectRowsAndTheExecutedAndIgnoredLines)
{
    Torvask console(ts.services(), db());
    console.show();
    console.TxtSql->setPlainText(
        "CREATE TABLE C1 (a int, b varchar(10))\nINSERT INTO C1 VALUES (5, 'cinco')\n"
        "GO\nSELECT a, b FROM C1\ngo\nDROP TABLE C1\n");
    ts.op.expectMessage("", platform::OK);
    console.CmdEjecutar->click();

    QTableWidget* log = console.TxtResultado;
    ASSERT_EQ(log->rowCount(), 5);
    EXPECT_EQ(cell(log, 0, 0), "");
    EXPECT_EQ(cell(log, 1, 0), "");
    EXPECT_EQ(cell(log, 2, 0), "Exec. 0");
    EXPECT_EQ(cell(log, 2, 1), "Ejecutado...");
    EXPECT_EQ(cell(log, 3, 1), "Ejecutado...");
    EXPECT_EQ(cell(log, 3, 2), "SELECT a, b FROM C1\r\n");
    EXPECT_EQ(cell(log, 4, 0), "Exec. 2");
    EXPECT_EQ(cell(log, 4, 1), "IGNORADO...");

    QTableView* rows = console.GrdDatos;
    ASSERT_TRUE(rows->isVisible());
    ASSERT_EQ(rows->model()->rowCount(), 1);
    EXPECT_EQ(caption(rows, 1), "b");
    EXPECT_EQ(cell(rows, 0, 0), "5");
    EXPECT_EQ(cell(rows, 0, 1), "cinco");
    EXPECT_TRUE(db().ExisteTablaDB("C1"));
}

// A refused batch did not run: the closing box names it instead of saying the query was executed.
TEST_F(TorvaskTest, ARefusedDropEndsWithWhatWasNotRunInsteadOfTheSuccessText)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("CREATE TABLE mv_rec (a int)\nGO\nDROP TABLE mv_rec\n");
    ts.op.expectMessage("", platform::OK);
    console.CmdEjecutar_Click();
    ASSERT_EQ(ts.op.prompts().size(), 1);
    const QString shown = ts.op.prompts().first();
    EXPECT_FALSE(shown.contains("Consulta Ejecutada")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("La consulta terminó sin ejecutar todos sus lotes:")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Exec. 1: IGNORADO...")) << shown.toStdString();
    EXPECT_EQ(console.model().rows()[3].outcome, "IGNORADO...");
    EXPECT_TRUE(db().ExisteTablaDB("mv_rec"));
}

// The grid reads the cells it shows from the row set itself; a new run replaces the rows, Salir lets them go.
TEST_F(TorvaskTest, ALargeResultIsShownReplacedAndGivenBack)
{
    Torvask console(ts.services(), db());
    console.resize(900, 500);
    console.show();
    console.TxtSql->setPlainText(
        "CREATE TABLE D (i int)\nINSERT INTO D VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)\n"
        "CREATE TABLE BIGT (ID int)\nGO\n"
        "INSERT INTO BIGT SELECT a.i * 1000 + b.i * 100 + c.i * 10 + d.i FROM D a, D b, D c, D d "
        "WHERE a.i < 5\nGO\nSELECT ID, ID * 2 AS DOBLE FROM BIGT ORDER BY ID\n");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    QTableView* rows = console.GrdDatos;
    ASSERT_EQ(console.model().results().size(), 1u);
    EXPECT_EQ(console.model().results()[0].rows.rowCount(), 5000);
    ASSERT_EQ(rows->model()->rowCount(), 5000);
    ASSERT_EQ(rows->model()->columnCount(), 2);
    EXPECT_EQ(caption(rows, 1), "DOBLE");
    EXPECT_EQ(cell(rows, 4999, 0), "4999");
    EXPECT_EQ(cell(rows, 4999, 1), "9998");
    EXPECT_EQ(rows->model()->headerData(4999, Qt::Vertical).toInt(), 5000);

    console.TxtSql->setPlainText("SELECT 1 AS uno");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    ASSERT_EQ(rows->model()->rowCount(), 1);
    ASSERT_EQ(rows->model()->columnCount(), 1);
    EXPECT_EQ(caption(rows, 0), "uno");
    EXPECT_EQ(cell(rows, 0, 0), "1");

    console.CmdCancelar->click();
    EXPECT_TRUE(console.model().results().empty());
    EXPECT_EQ(rows->model()->rowCount(), 0);
}

// The console shows values as the lookups do: Spanish words for bits, dates day first, money and decimals
// with the scale of their column.
TEST_F(TorvaskTest, ValuesReadAsTheLookupsShowThem)
{
    Torvask console(ts.services(), db());
    console.show();
    console.TxtSql->setPlainText(
        "CREATE TABLE V1 (ACTIVO bit, BAJA bit, FECHA datetime, DIA datetime, IMPORTE money, "
        "PRECIO decimal(10,2), NOMBRE varchar(10), NADA int)\n"
        "INSERT INTO V1 VALUES (1, 0, '20261214 10:30:05.319', '20261214', 1234.5, 12.5, 'uno', NULL)\n"
        "GO\nSELECT * FROM V1\n");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    QTableView* rows = console.GrdDatos;
    ASSERT_EQ(rows->model()->rowCount(), 1);
    const QStringList expected{
        "Verdadero", "Falso", "14/12/2026 10:30:05", "14/12/2026", "1234.5000", "12.50", "uno", ""};
    QStringList shown;
    for (int c = 0; c < rows->model()->columnCount(); ++c)
        shown << cell(rows, 0, c);
    EXPECT_EQ(shown, expected);
}

// A quotient shows the places of its result type, as the operators compute it.
TEST_F(TorvaskTest, QuotientsShowTheirResultScale)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("SELECT 1.0/3, 100.00/7, CAST(10 AS money)/3, 2.5 * 2");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_EQ(onlyRow(console.GrdDatos), (QStringList{"0.333333", "14.285714", "3.3333", "5.0"}));
}

// Computed columns follow the same rule as table columns: the layer hands over the type each one is written
// as.
TEST_F(TorvaskTest, ComputedValuesReadAsTheirTypesShowThem)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText(
        "SELECT CAST('20240305 14:30:00' AS datetime) AS A, CONVERT(datetime, '14/12/2026') AS B, "
        "CAST(1234567.5 AS decimal(12,2)) C, CAST(1 AS bit), CAST(0 AS bit) AS D, CAST(12.5 AS money), "
        "CAST(1e10 AS float), 2.50, GETDATE(), 'texto'");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    QTableView* rows = console.GrdDatos;
    ASSERT_EQ(rows->model()->rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < rows->model()->columnCount(); ++c)
        shown << cell(rows, 0, c);
    ASSERT_EQ(shown.size(), 10);
    const QString now = shown.takeAt(8);
    EXPECT_EQ(shown, (QStringList{"05/03/2024 14:30:00", "14/12/2026", "1234567.50", "Verdadero", "Falso",
                                  "12.5000", "10000000000", "2.50", "texto"}));
    // An expression without an alias has no name, as the server gives it; never the engine's own text.
    QStringList captions;
    for (int c = 0; c < rows->model()->columnCount(); ++c)
        captions << caption(rows, c);
    EXPECT_EQ(captions, (QStringList{"A", "B", "C", "", "D", "", "", "", "", ""}));
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$").match(now).hasMatch())
        << now.toStdString();
}

// Dates in the console as the server reads and writes them in the Spanish session: its date order, its month
// names in and out, its culture.
TEST_F(TorvaskTest, DatesFollowTheSessionsOrderAndLanguage)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText(
        "SELECT CONVERT(varchar(10), DATEADD(day, 1, '2024-03-05'), 103), DATENAME(month, '20260203'), "
        "CAST(CAST('20040108' AS datetime) AS varchar), FORMAT(1234.5, 'N2'), "
        "CONVERT(varchar(10), CAST('5 enero 2024' AS datetime), 103), DATEPART(month, '2024-03-05')");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_EQ(onlyRow(console.GrdDatos),
              (QStringList{"04/05/2024", "Febrero", "Ene  8 2004 12:00AM", "1.234,50", "05/01/2024", "3"}));
}

// A value computed from columns reads as a column of its type does: aggregates, CASE, ISNULL and COALESCE,
// a subquery's column, arithmetic, the latest date.
TEST_F(TorvaskTest, ExpressionsOverColumnsShowAsTheirTypesColumnsDo)
{
    ASSERT_TRUE(
        db().gCnn
            .Execute(QStringLiteral(
                "CREATE TABLE X1 (importe money, precio decimal(10,2), fecha datetime, activo bit, n int)\n"
                "INSERT INTO X1 VALUES (1234567.5, 12.5, '20241231', 1, 2)\n"
                "INSERT INTO X1 VALUES (10.25, 0.75, '20240105', 0, NULL)"))
            .ok());
    const std::pair<const char*, const char*> cases[] = {
        {"SUM(importe)", "1234577.7500"},
        {"AVG(importe)", "617288.8750"},
        {"MAX(importe)", "1234567.5000"},
        {"(SELECT MAX(importe) FROM X1)", "1234567.5000"},
        {"CASE WHEN importe > 1e9 THEN importe ELSE 0 END", "0.0000"},
        {"ISNULL(importe, 0)", "1234567.5000"},
        {"COALESCE(NULL, precio, 0)", "12.50"},
        {"importe * 2", "2469135.0000"},
        {"precio + 1", "13.50"},
        {"SUM(precio)", "13.25"},
        {"MAX(fecha)", "31/12/2024"},
        {"MIN(x.fecha)", "05/01/2024"},
        {"ISNULL(fecha, GETDATE())", "31/12/2024"},
        {"(SELECT MAX(fecha) FROM X1 WHERE n IS NULL)", "05/01/2024"},
        {"CASE WHEN n = 2 THEN activo END", "Verdadero"},
        {"MAX(n) + 1", "3"},
    };
    for (const auto& [expression, shown] : cases) {
        Torvask console(ts.services(), db());
        const bool aggregate =
            QString::fromUtf8(expression).contains(QRegularExpression("^(SUM|AVG|MAX|MIN)"));
        console.TxtSql->setPlainText(
            QStringLiteral("SELECT %1 AS v FROM X1 x%2")
                .arg(QString::fromUtf8(expression), aggregate ? QString() : QStringLiteral(" WHERE n = 2")));
        ts.op.expectMessage("Consulta Ejecutada", platform::OK);
        console.CmdEjecutar_Click();
        ASSERT_EQ(console.GrdDatos->model()->rowCount(), 1) << expression;
        EXPECT_EQ(cell(console.GrdDatos, 0, 0), QString::fromUtf8(shown)) << expression;
    }
}

// What reaches the operator is SQL Server's number and words, never the embedded engine's own.
TEST_F(TorvaskTest, EngineFailuresReachTheWindowInTheServersWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO E1 (a) VALUES (1, 2, 3)",
         "There are fewer columns in the INSERT statement than values specified in the VALUES clause."},
        {"1SELEC 2", "Incorrect syntax near '1'."}, // the number and the word are two tokens
        {"INSERT INTO E1 VALUES (1, 2)",
         "Column name or number of supplied values does not match table definition."},
    };
    ASSERT_TRUE(db().gCnn.Execute(QStringLiteral("CREATE TABLE E1 (a int)")).ok());
    for (const auto& [sql, words] : cases) {
        Torvask console(ts.services(), db());
        console.TxtSql->setPlainText(QString::fromUtf8(sql));
        ts.op.expectMessage(QStringLiteral("La consulta terminó con errores:"), platform::OK);
        console.CmdEjecutar_Click();
        const QString outcome = console.model().rows().value(2).outcome;
        EXPECT_TRUE(outcome.startsWith(QString::fromUtf8(words))) << sql << ": " << outcome.toStdString();
    }
}

// Enter presses the focused button as Space does; Tab leaves the editor for the next control.
TEST_F(TorvaskTest, EnterPressesTheFocusedButtonAndTabLeavesTheEditor)
{
    Torvask console(ts.services(), db());
    console.show();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    console.TxtSql->setPlainText("SELECT 1");
    console.CmdLimpiar->setFocus();
    QTest::keyClick(console.CmdLimpiar, Qt::Key_Return);
    EXPECT_TRUE(console.TxtSql->toPlainText().isEmpty());

    console.TxtSql->setFocus();
    QTest::keyClick(console.TxtSql, Qt::Key_Tab);
    EXPECT_TRUE(console.TxtSql->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), console.TxtResultado);
}

// With a result shown, Tab goes from the editor to the result above, then to the batches below; inside a grid
// Tab moves between its cells and Ctrl+Tab (Ctrl+Shift+Tab) leaves it.
TEST_F(TorvaskTest, TabReachesTheGridsTopToBottomAndCtrlTabLeavesThem)
{
    Torvask console(ts.services(), db());
    console.show();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    console.TxtSql->setPlainText("SELECT 1 AS a, 2 AS b");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    ASSERT_TRUE(console.GrdDatos->isVisible());

    console.TxtSql->setFocus();
    QTest::keyClick(console.TxtSql, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), console.GrdDatos);
    console.GrdDatos->setCurrentIndex(console.GrdDatos->model()->index(0, 0));
    QTest::keyClick(console.GrdDatos, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), console.GrdDatos);
    EXPECT_EQ(console.GrdDatos->currentIndex().column(), 1);
    QTest::keyClick(console.GrdDatos, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), console.TxtResultado);
    QTest::keyClick(console.TxtResultado, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), console.GrdDatos);
}

// Inside the main window's area, which takes Ctrl+Tab for its windows, Ctrl+Tab still leaves a grid.
TEST_F(TorvaskTest, CtrlTabLeavesAGridInsideTheMainWindowsArea)
{
    QMdiArea area;
    auto* console = new Torvask(ts.services(), db());
    area.addSubWindow(console)->showMaximized();
    area.resize(900, 600);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    console->TxtSql->setPlainText("SELECT 1 AS a");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console->CmdEjecutar_Click();
    console->GrdDatos->setFocus();
    QTest::keyClick(console->GrdDatos, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), console->TxtResultado);
}

TEST_F(TorvaskTest, ErrorShowsInItsOwnRowOnlyAndDropRunsWhenAllowed)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("SELEC 1\nGO\nCREATE TABLE C2 (a int)\nGO\ndrop table C2");
    console.ChKDrop->setChecked(true);
    ts.op.expectMessage("La consulta terminó con errores:\r\nExec. 0: ", platform::OK);
    console.CmdEjecutar_Click();
    const auto& rows = console.model().rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_NE(rows[2].outcome, "Ejecutado...");
    EXPECT_FALSE(rows[2].outcome.isEmpty());
    EXPECT_EQ(rows[3].outcome, "Ejecutado...");
    EXPECT_EQ(rows[4].outcome, "Ejecutado...");
    EXPECT_FALSE(db().ExisteTablaDB("C2"));
    EXPECT_FALSE(console.GrdDatos->isVisibleTo(&console));
}

// The closing message is where the operator looks: a failed batch must never end under "Consulta Ejecutada".
TEST_F(TorvaskTest, AFailedBatchEndsWithItsErrorInsteadOfTheSuccessText)
{
    Torvask console(ts.services(), db());
    console.show();
    console.TxtSql->setPlainText("SELECT * FROM NO_EXISTE");
    ts.op.expectMessage("", platform::OK);
    console.CmdEjecutar->click();
    ASSERT_EQ(ts.op.prompts().size(), 1);
    const QString shown = ts.op.prompts().first();
    EXPECT_FALSE(shown.contains("Consulta Ejecutada")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("La consulta terminó con errores:")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Exec. 0: " + console.model().rows()[2].outcome)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("NO_EXISTE", Qt::CaseInsensitive)) << shown.toStdString();
}

// A batch that does not compile shows its error and made nothing; one whose first statement fails on a
// missing view ran the rest, and its row says it failed all the same.
TEST_F(TorvaskTest, OutcomeColumnShowsBatchesAsSqlServerRunsThem)
{
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("CREATE TABLE C3 (a int)\nSELEC 1\nGO\nDROP VIEW v_que_no_existe\n"
                                 "CREATE TABLE C4 (a int)\n");
    console.ChKDrop->setChecked(true);
    ts.op.expectMessage("La consulta terminó con errores:\r\nExec. 0: ", platform::OK);
    console.CmdEjecutar_Click();
    const auto& rows = console.model().rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[2].outcome.contains("Incorrect syntax near 'SELEC'.")) << rows[2].outcome.toStdString();
    EXPECT_NE(rows[3].outcome, "Ejecutado...");
    EXPECT_TRUE(rows[3].outcome.contains("v_que_no_existe")) << rows[3].outcome.toStdString();
    EXPECT_FALSE(db().ExisteTablaDB("C3"));
    EXPECT_TRUE(db().ExisteTablaDB("C4"));
}

TEST_F(TorvaskTest, ChosenFileRunsFromMemoryAndIsNeverWritten)
{
    const QByteArray original = "CREATE TABLE F1 (a int)\r\n";
    const QString path = script("elegido.sql", original);
    Torvask console(ts.services(), db());
    ts.op.expectFile("", platform::FileAnswer::chosen(path));
    console.CmdBuscar_Click();
    EXPECT_EQ(console.TxtArchivo->text(), path);
    EXPECT_EQ(console.TxtSql->toPlainText(), "CREATE TABLE F1 (a int)\n");

    console.TxtSql->setPlainText("CREATE TABLE F2 (a int)");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_TRUE(db().ExisteTablaDB("F2"));
    EXPECT_FALSE(db().ExisteTablaDB("F1"));
    EXPECT_EQ(readFile(path).toLatin1(), original);

    // An empty editor runs the file as it lies on disk.
    console.CmdLimpiar_Click();
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_TRUE(db().ExisteTablaDB("F1"));
    EXPECT_TRUE(console.TxtSql->toPlainText().isEmpty());
}

// The result's columns are as wide as their names and values need (the grid had room, the texts were cut);
// Salir gives the result's rows back.
TEST_F(TorvaskTest, ResultColumnsShowTheirTextsWholeAndSalirDropsTheRows)
{
    Torvask console(ts.services(), db());
    console.resize(900, 500);
    console.show();
    console.TxtSql->setPlainText(
        "CREATE TABLE C3 (AGENTEDERETENCIONIIBB varchar(40), n int)\n"
        "INSERT INTO C3 VALUES ('CONTRIBUYENTE DEL CONVENIO MULTILATERAL', 1), ('X', 2)\nGO\n"
        "SELECT AGENTEDERETENCIONIIBB, n FROM C3\n");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar->click();
    QTableView* rows = console.GrdDatos;
    ASSERT_EQ(rows->model()->rowCount(), 2);
    const QFontMetrics header = rows->horizontalHeader()->fontMetrics();
    const QFontMetrics cells = rows->fontMetrics();
    EXPECT_GT(rows->columnWidth(0), header.horizontalAdvance(QStringLiteral("AGENTEDERETENCIONIIBB")));
    EXPECT_GT(rows->columnWidth(0),
              cells.horizontalAdvance(QStringLiteral("CONTRIBUYENTE DEL CONVENIO MULTILATERAL")));
    EXPECT_LE(rows->columnWidth(0), std::max(100, rows->width() / 2));

    console.CmdCancelar->click();
    EXPECT_TRUE(console.model().results().empty());
    EXPECT_EQ(rows->model()->rowCount(), 0);
    EXPECT_FALSE(console.isVisible());
}

// The first rows size the columns; a wider value further down widens its column once it is on the screen:
// a number whole, a text up to half the grid, on one line.
TEST_F(TorvaskTest, ColumnsWidenToTheWiderValuesScrolledTo)
{
    ASSERT_TRUE(
        db().gCnn
            .Execute(QStringLiteral(
                "CREATE TABLE D (d int)\nINSERT INTO D VALUES (0), (1), (2), (3), (4), (5), (6), (7), "
                "(8), (9)\nCREATE TABLE W (n bigint, t varchar(200))\n"
                "INSERT INTO W SELECT a.d * 100 + b.d * 10 + c.d, 'x' FROM D a, D b, D c\n"
                "UPDATE W SET n = 123456789012345, t = 'UN TEXTO BASTANTE MAS LARGO QUE TODOS LOS "
                "DEMAS DE ESTA TABLA, TAN LARGO QUE NO CABE EN LA MITAD DE LA GRILLA' WHERE n = 999"))
            .ok());
    Torvask console(ts.services(), db());
    console.resize(900, 500);
    console.show();
    console.TxtSql->setPlainText("SELECT n, t FROM W ORDER BY n");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    QTableView* grid = console.GrdDatos;
    ASSERT_EQ(grid->model()->rowCount(), 1000);
    const QFontMetrics cells = grid->fontMetrics();
    const int number = cells.horizontalAdvance(QStringLiteral("123456789012345"));
    ASSERT_LT(grid->columnWidth(0), number);
    const int before = grid->columnWidth(1);

    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(grid->columnWidth(0), number);
    EXPECT_GT(grid->columnWidth(1), before);
    EXPECT_LE(grid->columnWidth(1), std::max(100, grid->width() / 2));
    EXPECT_FALSE(grid->wordWrap());
    // back at the top nothing narrows again
    const int widened = grid->columnWidth(0);
    grid->scrollToTop();
    QApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(0), widened);
}

TEST_F(TorvaskTest, EmptyPathAndEditorRunNothing)
{
    Torvask console(ts.services(), db());
    console.CmdEjecutar_Click();
    EXPECT_EQ(console.model().rows().size(), 2);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    EXPECT_EQ(console.LblEstado->text(), "No se ejecutó ningún lote");
}

// The state line says "Terminado" only after batches ran: a missing file given up on ran none.
TEST_F(TorvaskTest, TheStateLineSaysNothingRanWhenTheFileIsMissing)
{
    Torvask console(ts.services(), db());
    console.TxtArchivo->setText(ts.dir().file(QStringLiteral("no_esta.sql")));
    ts.op.expectError("No se encontró el archivo", platform::Abort);
    console.CmdEjecutar_Click();
    EXPECT_EQ(console.LblEstado->text(), "No se ejecutó ningún lote");
    EXPECT_FALSE(console.CmdCancelarLote->isVisible());

    // the same file written, the run goes through it
    script(QStringLiteral("no_esta.sql"), "PRINT 'ya esta'");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_TRUE(console.LblEstado->text().startsWith("Terminado en 00:00:"))
        << console.LblEstado->text().toStdString();
}

// An endless batch: the window takes its events while it runs, but only Cancelar (or Escape) takes input;
// the cancel stops the batch as the server's does, no batch after it runs, and nothing clicked or typed
// meanwhile is carried out afterwards.
TEST_F(TorvaskTest, AnEndlessBatchIsCancelledWhileTheWindowTakesItsEvents)
{
    for (const auto& [how, cancel] : consolecancel::kCancels) {
        Torvask console(ts.services(), db());
        console.show();
        const QString script = "declare @i int=0\nWHILE 1=1 /* sin fin */ set @i+=1\nGO\ncreate table [despues] (a int)";
        console.TxtSql->setPlainText(script);
        const auto run = consolecancel::runUntilCancelled(
            console,
            [&] {
                EXPECT_TRUE(console.CmdCancelarLote->isVisible());
                QTest::mouseClick(console.CmdLimpiar, Qt::LeftButton);
                QTest::mouseClick(console.CmdEjecutar, Qt::LeftButton);
                QTest::mouseClick(console.CmdCancelar, Qt::LeftButton);
                QTest::keyClick(console.TxtSql, Qt::Key_X);
            },
            cancel);

        EXPECT_EQ(run.turns, 2) << how;
        EXPECT_TRUE(run.stateWhileRunning.startsWith("Ejecutando Exec. 0 00:00:"))
            << run.stateWhileRunning.toStdString();
        const auto& rows = console.model().rows();
        ASSERT_EQ(rows.size(), 3) << how;
        EXPECT_EQ(rows[2].outcome, "Consulta cancelada por el usuario.") << how;
        EXPECT_FALSE(db().ExisteTablaDB("despues")) << how;
        EXPECT_EQ(console.TxtSql->toPlainText(), script) << how;
        EXPECT_TRUE(console.isVisible()) << how;
        EXPECT_FALSE(console.CmdCancelarLote->isVisible()) << how;
        EXPECT_TRUE(console.LblEstado->text().startsWith("Consulta cancelada por el usuario.")) << how;
        EXPECT_TRUE(ts.op.prompts().isEmpty()) << how;
        EXPECT_FALSE(console.model().running());
    }
    // the connection runs the next batch whole
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("create table [despues] (a int)");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_TRUE(db().ExisteTablaDB("despues"));
}

// The run's end notice is a box as any other: it takes the click that answers it although the run still
// holds the window's input, and the state line behind it already says how the run ended.
TEST_F(TorvaskTest, TheEndNoticeTakesItsClickAndTheStateLineBehindItSaysHowTheRunEnded)
{
    struct BoxOperator : testsupport::ScriptedOperator {
        Torvask* console = nullptr;
        QString stateBehind;
        bool cancelShown = true;
        bool answeredByClick = false;
        int message(const platform::MessageRequest& request) override
        {
            stateBehind = console->LblEstado->text();
            cancelShown = console->CmdCancelarLote->isVisible();
            QMessageBox box(QMessageBox::Critical, request.title, request.text, QMessageBox::Ok, console);
            int tries = 0;
            QTimer click;
            click.setInterval(10);
            QObject::connect(&click, &QTimer::timeout, [&] {
                // a box the click never reaches is closed all the same, and the test fails below
                if (++tries > 100)
                    box.done(QMessageBox::Cancel);
                else if (box.isVisible())
                    QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            });
            click.start();
            answeredByClick = box.exec() == QMessageBox::Ok;
            return platform::OK;
        }
    } op;
    const platform::Services base = ts.services();
    platform::Services services{op,        base.settings, base.sleeper,  base.pump,
                                base.exit, base.launcher, base.identity, base.codec};
    Torvask console(services, db());
    op.console = &console;
    console.show();
    console.TxtSql->setPlainText("PRINT 'uno'\nGO\nselect * from [no_existe]");
    console.CmdEjecutar->click();
    EXPECT_TRUE(op.answeredByClick);
    EXPECT_TRUE(op.stateBehind.startsWith("Terminado en 00:00:")) << op.stateBehind.toStdString();
    EXPECT_FALSE(op.cancelShown);
    EXPECT_EQ(console.TxtMensajes->toPlainText(), "uno\nMsg 208: Invalid object name 'no_existe'.");
    EXPECT_FALSE(console.model().running());
}

// Each batch's PRINT, RAISERROR and errors in the order the batch made them, beside its rows; a batch that
// failed shows what it returned before its error.
TEST_F(TorvaskTest, TheMessagesOfEachBatchShowInOrderAndAFailedBatchShowsItsRows)
{
    Torvask console(ts.services(), db());
    console.show();
    console.TxtSql->setPlainText("print 'uno'\nRAISERROR ( 'diez' ,10,1)\nraiserror('dos', 16, 1)\n"
                                 "PRINT 'tr'+'es'\ngo\n"
                                 "SELECT 7 AS [siete]\nPRINT 'antes'\nselect * from [no_existe]\nPRINT 'nunca'\n");
    ts.op.expectMessage("La consulta terminó con errores:", platform::OK);
    console.CmdEjecutar_Click();
    const QStringList expected = {"uno", "diez", "Msg 50000: dos", "tres", "antes",
                                  "Msg 208: Invalid object name 'no_existe'."};
    EXPECT_EQ(console.model().messages(), expected);
    EXPECT_EQ(console.TxtMensajes->toPlainText(), expected.join('\n'));
    EXPECT_TRUE(console.TxtMensajes->isVisible());
    QTableView* rows = console.GrdDatos;
    ASSERT_TRUE(rows->isVisible());
    EXPECT_EQ(caption(rows, 0), "siete");
    EXPECT_EQ(onlyRow(rows), QStringList{"7"});

    // a new run shows only its own
    console.TxtSql->setPlainText("PRINT 'otra'");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_EQ(console.TxtMensajes->toPlainText(), "otra");
}

// Each batch that returns rows keeps them: the grid opens on the first, a tab for each batch picks the others,
// and the columns follow the row set shown.
TEST_F(TorvaskTest, EveryBatchThatReturnsRowsIsShownInItsOwnTab)
{
    Torvask console(ts.services(), db());
    console.resize(900, 500);
    console.show();
    console.TxtSql->setPlainText("SELECT 1 AS [uno]\ngo\nPRINT 'nada'\nGO\n"
                                 "select 'dos' AS dos , 2 AS n\nGO\n"
                                 "SELECT 3 AS tres\nSELECT * FROM [no_existe]\n");
    ts.op.expectMessage("La consulta terminó con errores:", platform::OK);
    console.CmdEjecutar_Click();
    QTabBar* tabs = console.TabResultados;
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 3);
    const struct {
        const char* tab;
        QStringList captions;
        QStringList row;
    } shown[] = {
        {"Exec. 0", {"uno"}, {"1"}},
        {"Exec. 2", {"dos", "n"}, {"dos", "2"}},
        {"Exec. 3", {"tres"}, {"3"}},
    };
    EXPECT_EQ(tabs->currentIndex(), 0);
    for (int i : {0, 2, 1}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        EXPECT_EQ(tabs->tabText(i), shown[i].tab);
        QStringList captions;
        for (int c = 0; c < console.GrdDatos->model()->columnCount(); ++c)
            captions << caption(console.GrdDatos, c);
        EXPECT_EQ(captions, shown[i].captions) << shown[i].tab;
        EXPECT_EQ(onlyRow(console.GrdDatos), shown[i].row) << shown[i].tab;
    }
    EXPECT_LT(console.TabResultados->geometry().bottom(), console.GrdDatos->geometry().top());

    // one row set needs no tabs; a run with none hides the grid
    console.TxtSql->setPlainText("SELECT 1 AS uno");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_EQ(onlyRow(console.GrdDatos), QStringList{"1"});
    console.TxtSql->setPlainText("PRINT 'nada'");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_FALSE(console.GrdDatos->isVisible());
}

TEST(ConsoleLayoutTest, SplitterIsLimitedAndResizeFollowsTheWindow)
{
    ConsoleLayout l;
    l.resize(9000, 6000);
    EXPECT_EQ(l.editorWidth, 8850);
    EXPECT_EQ(l.gridHeight, 6000 - (2040 + ConsoleLayout::kStateRow));
    EXPECT_EQ(l.sizeControls(100), 855 + 105); // lower limit, then 120 below the editor's bottom
    EXPECT_EQ(l.editorHeight, 0);
    EXPECT_EQ(l.sizeControls(99999), 6000 - (600 + ConsoleLayout::kStateRow) + 105);
    EXPECT_EQ(l.gridTop, l.barTop + 105 + 120);
    // the state line keeps its row below the grids
    EXPECT_EQ(l.gridHeight, 6000 - (l.gridTop + ConsoleLayout::kStateRow));
}
