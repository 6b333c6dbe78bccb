/*
 * Checks that the look-up made by maintenance::defaultLookup opens a Lib_FrmCons3 grid styled by
 * the given StyleService and returns the chosen row's field. The grid runs modally, so a
 * zero-delay timer queued before the call inspects the active modal widget, checks the accept
 * button's style sheet, selects the first row and presses CmdAceptar to let the call return.
 */
#include "MaintenanceFixture.h"

#include "dialogs/StyleService.h"
#include "lookup/Lib_FrmCons3.h"
#include "maintenance/Lookup.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

TEST_F(MaintTest, TheToolbarScreensLookUpIsThemedLikeEveryWindow)
{
    exec("CREATE TABLE MA_PROV (CODIGO nvarchar(10), NOMBRE nvarchar(40))");
    exec("INSERT INTO MA_PROV VALUES ('P1', 'Uno')");
    dialogs::StyleService style({ts.dir().file(QStringLiteral("qelvix.ini")),
                                 [] { return QStringLiteral("OPERADOR"); },
                                 [] { return QStringLiteral("DEMO"); }, nullptr});
    // The flag proves the timer body ran; without it, a look-up that never opened the grid would
    // not be caught.
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* grid = dynamic_cast<lookup::Lib_FrmCons3*>(QApplication::activeModalWidget());
        ASSERT_NE(grid, nullptr);
        seen = true;
        EXPECT_FALSE(grid->CmdAceptar->styleSheet().isEmpty());
        grid->ListView1->setCurrentItem(grid->ListView1->topLevelItem(0));
        grid->CmdAceptar->click();
    });
    // Request is the query plus the field to return; with row P1 picked, the CODIGO column comes
    // back.
    const maintenance::Lookup lookUp = maintenance::defaultLookup(session, &style);
    EXPECT_EQ(lookUp({QStringLiteral("SELECT CODIGO, NOMBRE FROM MA_PROV"), QStringLiteral("CODIGO")}),
              QStringLiteral("P1"));
    EXPECT_TRUE(seen);
}
