/*
 * Shows each window of the program, saves a screenshot of it and fails if testsupport::fitProblems
 * reports anything, then checks geometry particular to each window: the main window's status-bar
 * panels before and after a resize, the SQL console opened maximised in the MDI area with its
 * focus order and its close, the small message, question, toast and reconnect windows, and the
 * access dialog over a connection that never opens. Every window is styled by the fixture's
 * StyleService, built over qelvix.ini in the fixture's temporary directory and two callbacks
 * returning constant strings.
 */
#include "StartupFixture.h"

#include "dbaccess/frmAcceso.h"
#include "dbaccess/frmReconectar.h"
#include "dialogs/FrmMsgBox.h"
#include "dialogs/FrmPregunta.h"
#include "dialogs/StyleService.h"
#include "dialogs/Toast.h"
#include "dialogs/WindowChrome.h"
#include "mainwindow/FrmMdi.h"
#include "sqltools/Torvask.h"
#include "support/FitCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

using mainwindow::FrmMdi;

namespace {

// The look every window gets in the program: the family's default font and theme.
class WindowFitTest : public StartupTest {
protected:
    WindowFitTest()
        : style({ts.dir().file(QStringLiteral("qelvix.ini")), [] { return QStringLiteral("OPERADOR"); },
                 [] { return QStringLiteral("DEMO"); }, nullptr})
    {
    }

    // Showing and then processing events lets layout and sizing run first, so the screenshot and
    // the fit check both see the window as drawn; a failure prints the window's name and each
    // problem on its own line.
    void expectFits(QWidget* window, const QString& name)
    {
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(testsupport::saveScreenshot(window, name));
        const QStringList problems = testsupport::fitProblems(window);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }

    dialogs::StyleService style;
};

// Looks up one of the main window's status-bar panels by its key.
QLabel* panel(FrmMdi& w, const char* key)
{
    return dialogs::statusPanel(w.sbStatusBar, QLatin1String(key));
}

} // namespace

TEST_F(WindowFitTest, MainWindowAndItsStatusBar)
{
    FrmMdi w(session, globals, update, &style, sink());
    // Any StartupEnd other than MainWindow stops the test here, since the window checks below
    // would mean nothing.
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    expectFits(&w, QStringLiteral("FrmMdi"));
    // Every panel is sized from the shown window: the server and cash-desk texts show whole.
    EXPECT_EQ(panel(w, "SERVER")->text(), QStringLiteral("Srv: sqlite"));
    EXPECT_EQ(panel(w, "CAJA")->text(), QStringLiteral("1 CAJA 1"));
    // The CAJA panel carries its full text as its tooltip too.
    EXPECT_EQ(panel(w, "CAJA")->toolTip(), QStringLiteral("1 CAJA 1"));
    // The bar's width is multiplied by 15 before statusPanelWidths and the chosen panel's share
    // divided by 15 after, so a 600-pixel bar is passed as 9000.
    auto share = [&w](int panelIndex) {
        return dialogs::statusPanelWidths(w.sbStatusBar->width() * 15)[size_t(panelIndex)] / 15;
    };
    EXPECT_EQ(panel(w, "SERVER")->width(), share(1));
    // Kept to show that the message panel, not the server panel, takes the width a resize adds.
    const int messageWidth = panel(w, "MENSAJE")->width();

    // And again after a resize.
    w.resize(900, 600);
    QApplication::processEvents();
    // The server panel follows its share of the new bar width rather than keeping its old size.
    EXPECT_EQ(panel(w, "SERVER")->width(), share(1));
    EXPECT_GT(panel(w, "MENSAJE")->width(), messageWidth);
    expectFits(&w, QStringLiteral("FrmMdi-wide"));
}

TEST_F(WindowFitTest, ConsoleOpensMaximisedAndLeavesNoFrameWhenClosed)
{
    FrmMdi w(session, globals, update, &style, sink());
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    w.show();
    w.MnuEjecutar->trigger();
    QApplication::processEvents();
    // The menu action must open the console as the only subwindow, or the lookups below would pick
    // the wrong one.
    ASSERT_EQ(w.mdiArea->subWindowList().size(), 1);
    QMdiSubWindow* sub = w.mdiArea->subWindowList().first();
    EXPECT_TRUE(sub->isMaximized());
    auto* console = qobject_cast<sqltools::Torvask*>(sub->widget());
    ASSERT_NE(console, nullptr);
    // The console fills the client area; the editor has its full width and its drawn height.
    EXPECT_EQ(sub->geometry(), w.mdiArea->viewport()->rect());
    // The same factor of 15: the editor may be at most 10 pixels narrower than the console and
    // must be exactly 73 pixels high.
    EXPECT_GE(console->TxtSql->width(), console->width() - 150 / 15);
    EXPECT_EQ(console->TxtSql->height(), 1095 / 15);
    expectFits(&w, QStringLiteral("Torvask"));

    // Keyboard order follows the reading order.
    QList<QWidget*> order;
    QWidget* f = console->TxtArchivo;
    // Walks the focus chain from TxtArchivo, skipping widgets that take no focus or are hidden
    // within the console, and collects eight; the loop step moves past the widget just taken.
    for (int i = 0; i < 8; ++i, f = f->nextInFocusChain()) {
        while (f->focusPolicy() == Qt::NoFocus || !f->isVisibleTo(console))
            f = f->nextInFocusChain();
        order << f;
    }
    EXPECT_EQ(order, (QList<QWidget*>{console->TxtArchivo, console->CmdBuscar, console->CmdEjecutar,
                                      console->CmdLimpiar, console->CmdCancelar, console->ChKDrop,
                                      console->TxtSql, console->TxtResultado}));

    console->CmdCancelar->click();
    QApplication::processEvents();
    // Cancelling may delete the subwindow or only hide it, so either an empty list or a list of
    // hidden windows passes.
    EXPECT_TRUE(w.mdiArea->subWindowList().isEmpty() || !sub->isVisible());
    for (QMdiSubWindow* s : w.mdiArea->subWindowList())
        EXPECT_FALSE(s->isVisible());

    // A narrower main window keeps every control of a new console inside it.
    w.resize(520, 400);
    // A second console is opened in the narrowed window so its controls are laid out at the
    // smaller size.
    w.MnuEjecutar->trigger();
    QApplication::processEvents();
    expectFits(&w, QStringLiteral("Torvask-narrow"));
}

TEST_F(WindowFitTest, SmallWindowsOfTheProgram)
{
    dialogs::FrmMsgBox notice(QStringLiteral("Aviso al operador"),
                              QStringLiteral("No se permite borrar tablas sin la clave del supervisor"), 0,
                              &style);
    notice.showImageFor(16);
    expectFits(&notice, QStringLiteral("FrmMsgBox"));

    dialogs::FrmPregunta question({}, &style);
    expectFits(&question, QStringLiteral("FrmPregunta"));

    dialogs::FrmSplashBCK toast;
    toast.ActualizarDatos(QStringLiteral("Descargando actualizaciones"), QStringLiteral("Conectando..."),
                          QStringLiteral("Archivo 1 de 3"));
    expectFits(&toast, QStringLiteral("FrmSplashBCK"));

    dbaccess::ReconnectModel reconnect;
    dbaccess::frmReconectar reconnectWindow(reconnect);
    expectFits(&reconnectWindow, QStringLiteral("frmReconectar"));
}

TEST_F(WindowFitTest, ConnectionDialog)
{
    // Both open attempts fail and closing does nothing, so the model is built over a connection
    // that never opens.
    class NoConnection : public dbaccess::AccessConnection {
    public:
        bool testOpen(const QString&) override { return false; }
        bool openTypedLogin(const QString&, const QString&, const QString&, const QString&) override
        {
            return false;
        }
        void closeMain() override {}
    } connection;
    dbaccess::AccesoModel model(ts.services(), connection, ts.dir().path(), ts.dir().path());
    // Styles the widget the dialog hands it, passing flat as true by reference and -1 to
    // AplicarEstilo.
    dbaccess::frmAcceso dialog(model, [this](QWidget* w) {
        bool flat = true;
        style.AplicarEstilo(w, flat, -1);
    });
    expectFits(&dialog, QStringLiteral("frmAcceso"));
}
