/*
 * Tests the calendar of the code-search box at two levels. It checks the pure month helpers: cell
 * layout, month lengths and month names. Through the CodeSearchTest fixture's box, it checks the
 * calendar opened by a FECHA search. Grid columns start on Sunday: the 1st sits in its weekday's
 * column, and every cell before it and after the last day shows "." and is disabled. Weekend days
 * are red and weekdays blue. The fixture tests expect the calendar to open on March 2024 with day
 * 14 selected.
 */
#include "Fixture.h"
#include "support/ScreenFit.h"

#include "controls/codesearch/Almanac.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using codesearch::BusquedaCodigo;
using codesearch::DayCell;

namespace {

// With the 1st on a Friday, cells 0 to 4 are padding, day d sits at cell 4+d (31 at 35), and cells
// 36 onward are padding again.
TEST(Almanac, MarchTwentyTwentyFourStartsOnFriday)
{
    const auto cells = codesearch::monthCells(3, "2024");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells[i].caption, ".");
        EXPECT_FALSE(cells[i].enabled);
        EXPECT_EQ(cells[i].colour, DayCell::Black);
    }
    const QList<int> weekend = {2, 3, 9, 10, 16, 17, 23, 24, 30, 31};
    for (int day = 1; day <= 31; ++day) {
        const DayCell& c = cells[4 + day];
        EXPECT_EQ(c.caption, QString::number(day));
        EXPECT_TRUE(c.enabled);
        EXPECT_EQ(c.colour, weekend.contains(day) ? DayCell::Red : DayCell::Blue) << day;
    }
    for (int i = 36; i < 42; ++i)
        EXPECT_EQ(cells[i].caption, ".");
}

// Padding cells are disabled, so the enabled count equals the month's length.
int dayCount(const std::array<DayCell, codesearch::DayCells>& cells)
{
    return int(std::count_if(cells.begin(), cells.end(), [](const DayCell& c) { return c.enabled; }));
}

// Month 0 yields no days and no enabled cell. March 2025 starts at column 6, so day 31 lands at
// 6+31-1 = 36.
TEST(Almanac, MonthLengthsAndFirstColumns)
{
    EXPECT_EQ(dayCount(codesearch::monthCells(2, "2024")), 29);
    EXPECT_EQ(dayCount(codesearch::monthCells(2, "2023")), 28);
    EXPECT_EQ(codesearch::CantidadDeDiasDelmes(12, "2023"), 31);
    EXPECT_EQ(codesearch::CantidadDeDiasDelmes(0, "2023"), 0);
    EXPECT_EQ(dayCount(codesearch::monthCells(0, "2023")), 0);
    // September 2024 begins on a Sunday, June 2024 on a Saturday
    EXPECT_EQ(codesearch::monthCells(9, "2024")[0].caption, "1");
    const auto june = codesearch::monthCells(6, "2024");
    EXPECT_EQ(june[5].caption, ".");
    EXPECT_EQ(june[6].caption, "1");
    EXPECT_EQ(codesearch::monthCells(3, "2025")[36].caption, "31"); // begins on a Saturday
}

// Only a full month name matches, in any case; an abbreviation or a trailing blank gives 0, and a
// number outside 1 to 12 gives an empty name.
TEST(Almanac, MonthNames)
{
    EXPECT_EQ(codesearch::Nromes("enero"), 1);
    EXPECT_EQ(codesearch::Nromes("Ene"), 0);
    EXPECT_EQ(codesearch::Nromes("Enero "), 0);
    EXPECT_EQ(codesearch::Nromes("DICIEMBRE"), 12);
    EXPECT_EQ(codesearch::NombreMes(13), "");
    EXPECT_EQ(codesearch::NombreMes(9), "Septiembre");
}

// openCalendar shows the box, sets Buscar and requires the FECHA search to be accepted with the
// calendar shown. day(n) finds a button through IndCaption, the cell index whose caption is n.
class CalendarTest : public CodeSearchTest {
protected:
    void openCalendar(const QString& buscar = {})
    {
        box().show();
        box().Buscar = buscar;
        QString table = "FECHA";
        ASSERT_TRUE(box().BusquedaDisponible(table));
        ASSERT_FALSE(box().Calendar->isHidden());
    }

    QPushButton* day(int number) { return box().OptDia[size_t(box().IndCaption(QString::number(number)))]; }
};

// In March 2024 day 14 is cell 4+14 = 18; a caption not in the grid gives 0. The year box lists
// 120 years.
TEST_F(CalendarTest, FirstShowBuildsTodaysMonthWithTodaySelected)
{
    openCalendar();
    EXPECT_TRUE(box().LstBusqueda->isHidden());
    EXPECT_EQ(box().CmbMes->currentText(), "Marzo");
    EXPECT_EQ(box().CmbAno->currentText(), "2024");
    EXPECT_EQ(box().CmbAno->count(), 120);
    EXPECT_EQ(box().CmbAno->itemText(0), "1930");
    EXPECT_EQ(box().CmbAno->itemText(119), "2049");
    EXPECT_TRUE(day(14)->isChecked());
    EXPECT_EQ(box().IndCaption("14"), 18);
    EXPECT_EQ(box().IndCaption("40"), 0);
}

TEST_F(CalendarTest, CompleteDateInBuscarMovesTheGrid)
{
    openCalendar("25/12/2024");
    EXPECT_EQ(box().CmbMes->currentText(), "Diciembre");
    EXPECT_EQ(box().CmbAno->currentText(), "2024");
    EXPECT_EQ(box().TxtBusqueda->text(), "25/12/2024");
    EXPECT_TRUE(day(25)->isChecked());
}

// A one-digit day and month in Buscar leave the grid on the current month, unlike the full form of
// the previous test.
TEST_F(CalendarTest, ShortDateInBuscarLeavesTheGrid)
{
    openCalendar("1/2/2024");
    EXPECT_EQ(box().CmbMes->currentText(), "Marzo");
    EXPECT_EQ(box().OptDia[5]->text(), "1"); // March 2024 still
}

// The day is written with two digits and the month without a leading zero. Moving to December here
// takes both the edit text and an explicit ArmarAlmanaque.
TEST_F(CalendarTest, DayClickWritesTheDateInTheShortMonthForm)
{
    openCalendar();
    QTest::mouseClick(day(5), Qt::LeftButton);
    EXPECT_EQ(box().TxtBusqueda->text(), "05/3/2024");
    EXPECT_TRUE(day(5)->isChecked());
    EXPECT_FALSE(day(14)->isChecked());

    box().CmbMes->setEditText("Diciembre");
    box().ArmarAlmanaque(12, "2024");
    QTest::mouseClick(day(5), Qt::LeftButton);
    EXPECT_EQ(box().TxtBusqueda->text(), "05/12/2024");
    EXPECT_TRUE(day(5)->isChecked());
}

// The date reaches codigo and the CodigoObtenido signal exactly once, and the calendar hides.
TEST_F(CalendarTest, DoubleClickHandsTheDateOverOnceAndHidesTheCalendar)
{
    openCalendar();
    QSignalSpy spy(&box(), &BusquedaCodigo::CodigoObtenido);
    QTest::mouseDClick(day(7), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box().codigo, "07/3/2024");
    EXPECT_TRUE(box().Calendar->isHidden());
}

// activated is emitted by hand, because setCurrentIndex alone does not emit it. February 2024
// starts on Thursday, cell 4.
TEST_F(CalendarTest, ChoosingAMonthRebuildsTheGridWithoutSelection)
{
    openCalendar();
    box().CmbMes->setCurrentIndex(1);
    emit box().CmbMes->activated(1);
    EXPECT_EQ(box().OptDia[4]->text(), "1"); // February 2024 begins on a Thursday
    for (QPushButton* b : box().OptDia)
        EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(box().TxtBusqueda->text(), "");
}

// hasColour scans the grabbed pixels for a strongly red or strongly blue one.
TEST_F(CalendarTest, WeekendCaptionsArePaintedRedAndWeekdaysBlue)
{
    openCalendar();
    box().Seleccionar(0, false); // keep the painted days unpressed
    auto hasColour = [](QPushButton* b, bool red) {
        const QImage img = b->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (red ? c.red() > 180 && c.green() < 90 && c.blue() < 90
                        : c.blue() > 180 && c.red() < 90 && c.green() < 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasColour(day(2), true)); // Saturday
    EXPECT_FALSE(hasColour(day(2), false));
    EXPECT_TRUE(hasColour(day(4), false)); // Monday
    EXPECT_FALSE(hasColour(day(4), true));
}

// Escape hands over an empty code through one signal and clears the text box.
TEST_F(CalendarTest, EscInTheMonthBoxClearsAndHandsOverNothing)
{
    openCalendar("25/12/2024");
    QSignalSpy spy(&box(), &BusquedaCodigo::CodigoObtenido);
    QTest::keyClick(box().CmbMes->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(box().codigo.isEmpty());
    EXPECT_TRUE(box().TxtBusqueda->text().isEmpty());
}

// Selecting with assignment swaps a day's colour: Saturday the 2nd turns from red to blue.
TEST_F(CalendarTest, SelectionWithAssignSwapsTheColour)
{
    openCalendar();
    const int saturday = box().IndCaption("2");
    EXPECT_EQ(box().dayColour(saturday), DayCell::Red);
    box().Seleccionar(saturday, true);
    EXPECT_EQ(box().dayColour(saturday), DayCell::Blue);
}

} // namespace

// The calendar's day buttons, day names and month and year boxes show their texts whole, at the control's
// own size and on a small screen; so do the list's text box and images.
TEST_F(CalendarTest, EveryTextFitsAtTheDefaultSizeAndOnASmallScreen)
{
    // Any text that does not fit is reported, one problem per line, in the failure message.
    openCalendar();
    const QStringList problems = testsupport::fitProblemsOnScreens(&box());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
