/*
 * Drives the code search box with real key and mouse events over a seller table of two rows whose
 * names both start with Ana. The tests check when CodigoObtenido fires and what codigo then holds,
 * and also cover the date-field key filter and the layout. SetUp creates the tables, shows the box
 * and sets it up for V_TA_VENDEDORES, and only then attaches the spy, so setup raises no counted
 * events. Typing goes through QTest::keyClicks one key at a time, unlike the fixture's search
 * helper, which sets the whole text at once.
 */
#include "Fixture.h"

#include "controls/codesearch/DateField.h"

#include <QLineEdit>
#include <QTest>

using codesearch::BusquedaCodigo;

namespace {

class InputTest : public CodeSearchTest {
protected:
    void SetUp() override
    {
        CodeSearchTest::SetUp();
        // Codes are four wide and blank-led, like '   1'; the box hands them over trimmed.
        exec("CREATE TABLE V_TA_VENDEDORES (idvendedor nvarchar(4), NOMBRE nvarchar(50))");
        exec("INSERT INTO V_TA_VENDEDORES VALUES ('   1', 'Ana Gomez')");
        exec("INSERT INTO V_TA_VENDEDORES VALUES ('   2', 'Ana Perez')");
        // An empty ta_tareas, the table whose rows decide the quick-insertion offer for a named
        // user.
        exec("CREATE TABLE ta_tareas (tarea nvarchar(10), usuario nvarchar(30))");
        box().show();
        ASSERT_TRUE(setUpFor("V_TA_VENDEDORES"));
        spy_ = std::make_unique<QSignalSpy>(&box(), &BusquedaCodigo::CodigoObtenido);
    }

    void TearDown() override
    {
        spy_.reset();
        CodeSearchTest::TearDown();
    }

    void type(const QString& text) { QTest::keyClicks(box().TxtBusqueda, text); }

    std::unique_ptr<QSignalSpy> spy_;
};

// With rows listed, Enter hands over the typed text itself, not the first row's code.
// CodigoNoConfirmado already holds that text while typing.
TEST_F(InputTest, EnterWithListedRowsHandsOverTheTypedText)
{
    type("ana");
    ASSERT_EQ(box().LstBusqueda->count(), 2);
    EXPECT_EQ(box().CodigoNoConfirmado, "ana");
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Return);
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "ana");
}

// Four characters draw no insertion question, unlike the five-letter case below, so no message is
// scripted and Enter just hands over the text.
TEST_F(InputTest, EnterOnShortTextWithoutRowsAsksNothing)
{
    type("abcd");
    ASSERT_EQ(box().LstBusqueda->count(), 0);
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Return);
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "abcd");
}

// Five letters without rows make Enter ask whether to add a record. No hands over the text and
// writes nothing. Yes inserts a third row and hands over its trimmed code, 3, the next after '
// 2'.
TEST_F(InputTest, EnterOnLongerTextWithoutRowsOffersQuickInsertion)
{
    type("abcde");
    op_.expectMessage("VENDEDORES\r\nDesea dar de alta un registro nuevo?", platform::No);
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Return);
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "abcde");
    EXPECT_EQ(count("V_TA_VENDEDORES"), 2);

    op_.expectMessage("Aviso al operador", platform::Yes);
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Return);
    EXPECT_EQ(spy_->count(), 2);
    EXPECT_EQ(box().codigo, "3");
    EXPECT_EQ(count("V_TA_VENDEDORES"), 3);
}

// Clicking a row copies its name into the text box without refiltering, so the list and the
// selection stay. The next typed key searches again, and the lengthened text matches nothing.
TEST_F(InputTest, ListSelectionFillsTheTextWithoutANewSearch)
{
    type("ana");
    ASSERT_EQ(box().LstBusqueda->count(), 2);
    const QRect second = box().LstBusqueda->visualItemRect(box().LstBusqueda->item(1));
    QTest::mouseClick(box().LstBusqueda->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(box().TxtBusqueda->text(), "Ana Perez");
    EXPECT_EQ(box().LstBusqueda->count(), 2);
    EXPECT_EQ(box().LstBusqueda->currentRow(), 1);
    // the next change searches again
    type("z");
    EXPECT_EQ(box().LstBusqueda->count(), 0);
}

// A double-click and Enter in the list both hand over the chosen row's trimmed code, so '   1'
// becomes 1.
TEST_F(InputTest, DoubleClickAndEnterInTheListHandOverTheRowsCode)
{
    box().ObtieneCodigo(false); // no row chosen: an empty code, the event all the same
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_TRUE(box().codigo.isEmpty());
    spy_->clear();
    type("ana");
    box().LstBusqueda->setCurrentRow(0);
    emit box().LstBusqueda->itemDoubleClicked(box().LstBusqueda->item(0));
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "1");
    spy_->clear();
    QTest::keyClick(box().LstBusqueda, Qt::Key_Return);
    EXPECT_EQ(spy_->count(), 1);
}

// Down moves into the list, selects row 0 and shows its name in the text box. The confirm image
// then hands over that row's code, not the text.
TEST_F(InputTest, DownArrowSelectsTheFirstRow)
{
    type("ana");
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Down);
    EXPECT_EQ(box().LstBusqueda->currentRow(), 0);
    EXPECT_EQ(box().TxtBusqueda->text(), "Ana Gomez");
    box().imgOkClick();
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "1");
}

// With rows listed but none chosen, the confirm image acts like Enter and hands over the typed
// "an".
TEST_F(InputTest, ConfirmImageWithoutAChosenRowActsAsEnter)
{
    type("an");
    ASSERT_EQ(box().LstBusqueda->count(), 2);
    box().imgOkClick();
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_EQ(box().codigo, "an");
}

// Backspace while the list has focus removes the text box's last character and searches again, so
// "anaz" becomes "ana" and finds both rows.
TEST_F(InputTest, BackspaceInTheListShortensAndSearches)
{
    type("anaz");
    ASSERT_EQ(box().LstBusqueda->count(), 0);
    QTest::keyClick(box().LstBusqueda, Qt::Key_Backspace);
    EXPECT_EQ(box().TxtBusqueda->text(), "ana");
    EXPECT_EQ(box().LstBusqueda->count(), 2);
}

// A twenty-letter code, much wider than the seller codes, must come through untruncated once the
// box is set up for MA_RUBROS.
TEST_F(InputTest, LongCodeIsHandedOverWhole)
{
    exec("CREATE TABLE MA_RUBROS (Codigo nvarchar(25), Descripcion nvarchar(50))");
    exec("INSERT INTO MA_RUBROS VALUES ('ABCDEFGHIJKLMNOPQRST', 'Largo')");
    ASSERT_TRUE(setUpFor("MA_RUBROS"));
    type("larg");
    ASSERT_EQ(box().LstBusqueda->count(), 1);
    box().LstBusqueda->setCurrentRow(0);
    box().ObtieneCodigo(false);
    EXPECT_EQ(box().codigo, "ABCDEFGHIJKLMNOPQRST");
}

// Escape in the text box clears the text and Buscar and raises one event with an empty code.
// Escape in the list raises another.
TEST_F(InputTest, EscRaisesOneEventWithAnEmptyCode)
{
    type("ana");
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Escape);
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_TRUE(box().codigo.isEmpty());
    EXPECT_TRUE(box().TxtBusqueda->text().isEmpty());
    EXPECT_TRUE(box().Buscar.isEmpty());
    type("ana");
    QTest::keyClick(box().LstBusqueda, Qt::Key_Escape);
    EXPECT_EQ(spy_->count(), 2);
}

TEST_F(InputTest, ClearImageEmptiesAndHandsOverNothing)
{
    type("ana");
    box().imgXClick();
    EXPECT_EQ(spy_->count(), 1);
    EXPECT_TRUE(box().codigo.isEmpty());
    EXPECT_EQ(box().LstBusqueda->count(), 0);
}

// Set up for FECHA, the text box keeps a ten-character dd/mm/yyyy form. Digits fill the places
// around the slashes and a letter is refused. Backspace at the end blanks the last place instead
// of shortening the text, and leaves the caret at 9.
TEST_F(InputTest, DateFieldKeysKeepTheTenPositionForm)
{
    QString table = "FECHA";
    ASSERT_TRUE(box().BusquedaDisponible(table));
    box().TxtBusqueda->setText(QString());
    box().TxtBusqueda->setCursorPosition(0);
    type("25122024");
    EXPECT_EQ(box().TxtBusqueda->text(), "25/12/2024");
    box().TxtBusqueda->setCursorPosition(3);
    type("x");
    EXPECT_EQ(box().TxtBusqueda->text(), "25/12/2024");
    box().TxtBusqueda->setCursorPosition(10);
    QTest::keyClick(box().TxtBusqueda, Qt::Key_Backspace);
    EXPECT_EQ(box().TxtBusqueda->text(), "25/12/202 ");
    EXPECT_EQ(box().TxtBusqueda->cursorPosition(), 9);
}

// The filter on a plain field, without the control.
class FakeField : public codesearch::TextField {
public:
    // Tag FECHA turns date handling on; any other tag leaves keys alone.
    QString tag = "FECHA", text;
    int caret = 0, maxLength = 10;
    QString Tag() const override { return tag; }
    QString Text() const override { return text; }
    void setText(const QString& t) override
    {
        text = t;
        caret = 0;
    }
    int SelStart() const override { return caret; }
    void setSelStart(int p) override { caret = p; }
    int MaxLength() const override { return maxLength; }
};

// Enter (key 13) on a FECHA field empties an impossible date such as 31/02/2024 and zeroes the key
// so it goes no further. A real leap day stays. On another tag the key passes through unchanged.
TEST(DateField, EnterEmptiesATextThatIsNoDate)
{
    FakeField f;
    f.text = "31/02/2024";
    qint16 key = 13;
    codesearch::ClsDatosOk(f, key);
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(key, 0);
    f.text = "29/02/2024";
    key = 13;
    codesearch::ClsDatosOk(f, key);
    EXPECT_EQ(f.text, "29/02/2024");
    f.tag = "OTRO";
    key = 'a';
    codesearch::ClsDatosOk(f, key);
    EXPECT_EQ(key, 'a');
}

// Reading is strict: a four-digit year is required, while day and month may be one digit. ISO
// order and month 13 both fail.
TEST(DateField, StrictDayMonthYearReading)
{
    EXPECT_EQ(codesearch::parseDayMonthYear("1/2/2024"), QDate(2024, 2, 1));
    EXPECT_FALSE(codesearch::parseDayMonthYear("1/2/24"));
    EXPECT_FALSE(codesearch::parseDayMonthYear("2024-02-01"));
    EXPECT_FALSE(codesearch::parseDayMonthYear("25/13/2024"));
}

// Layout values are fifteen times pixel sizes, so 3930 by 3780 asks for 262 by 252 pixels; the
// first resize to 300 by 300 makes this one a real change. The text box is 3240 wide, the images
// follow at 3250, 3460 and 3665, and the list starts at 305, 3890 wide. Set up for FECHA, the box
// takes a fixed 2775 by 3540 and hides the list whatever size is asked.
TEST_F(InputTest, ResizeLaysTheImagesOutBesideTheTextBox)
{
    box().resize(300, 300);
    box().resize(3930 / 15, 3780 / 15);
    const codesearch::ControlLayout& l = box().currentLayout();
    EXPECT_EQ(l.txtBusqueda.width, 3240);
    EXPECT_EQ(l.imgOk.left, 3250);
    EXPECT_EQ(l.imgMas.left, 3460);
    EXPECT_EQ(l.imgX.left, 3665);
    EXPECT_EQ(l.lstBusqueda.top, 305);
    EXPECT_EQ(l.lstBusqueda.width, 3890);

    QString table = "FECHA";
    ASSERT_TRUE(box().BusquedaDisponible(table));
    box().resize(300, 300);
    EXPECT_EQ(box().width() * 15, 2775);
    EXPECT_EQ(box().height() * 15, 3540);
    EXPECT_TRUE(box().LstBusqueda->isHidden());
}

} // namespace
