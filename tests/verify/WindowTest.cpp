/*
 * Tests the verification window and its opener: control names, captions and starting values, the
 * file pickers, the show, cancel and close cycle of the modal window, how the window is locked
 * during a run, the status box, the tools menu entry, and fitting on screens. The `quiet` seams do
 * no real work. The script seam records each path and calls `onScript` with the window handed to
 * the runner, so a test can inspect the window in the middle of a run. `whenShown` queues steps
 * that run inside the modal loop started by `showModal`.
 */
#include "mainwindow/StartupFixture.h"

#include "dialogs/StyleService.h"
#include "mainwindow/FrmMdi.h"
#include "sqltools/Progress.h"
#include "support/ScreenFit.h"
#include "verify/FrmVerifica.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using verify::FrmVerifica;
using verify::VerificationWindowOpener;

namespace {

// Runs `step` once the modal loop of the window has started.
void whenShown(std::function<void()> step)
{
    // A zero-delay timer fires on the next pass of whichever event loop runs next. Call this
    // before `showModal`, whose loop then runs the step; the step must cancel or close the window,
    // or `showModal` never returns.
    QTimer::singleShot(0, std::move(step));
}

} // namespace

class VerifyWindowTest : public StartupTest {
protected:
    // The table status is default-constructed, which counts as success, so every run with these
    // seams can finish.
    verify::VerificationSeams quiet()
    {
        verify::VerificationSeams s;
        s.runScript = [this](const QString& path, QWidget* window, const QString&, bool&, bool) {
            scripts << path;
            // `onScript` is empty unless a test sets it, so by default a script call only records
            // its path.
            if (onScript)
                onScript(window);
            return verify::StepEnd::Ran;
        };
        s.createIndexes = [] {};
        s.createTable = [] { return ado::Status(); };
        s.checkFields = [] { return verify::StepEnd::Ran; };
        return s;
    }
    QString folder() const { return session.programFolder; }

    QStringList scripts;
    // Gets the window passed to the script runner, letting a test check that it is the form being
    // run.
    std::function<void(QWidget*)> onScript;
};

TEST_F(VerifyWindowTest, ControlsBearTheirNamesAndCaptions)
{
    FrmVerifica w(session, nullptr, quiet());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Verifica Base de Datos"));
    EXPECT_EQ(w.size(), QSize(451, 340)); // wider than drawn: the check boxes show their texts whole
    const QList<QPair<const char*, const char*>> checks{
        {"Chk_0", "Tablas"},
        {"Chk_1", "Campos"},
        {"Chk_2", "Vistas"},
        {"Chk_3", "Disparadores (Trigger)"},
        {"Chk_4", "Procesos Almacenados"},
        {"Chk_5", "Crear Menu KEST"},
        {"Chk_6", "Crear Todos los Objetos de la base (Tablas, Disparadores, Vistas, Procesos)"},
        {"Chk_7", "Indices"},
        {"ChkDesactivarTrigger", "DESACTIVAR TODOS LOS DISPARADORES (Trigger)"},
        {"chkArchSQL", "Archivo SQL:"},
        {"ChkSentencia", "Una sentencia por linea"},
    };
    // Each check box must exist under its name, carry its caption and start unticked.
    for (const auto& [name, caption] : checks) {
        auto* c = w.findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->text(), QString::fromUtf8(caption)) << name;
        EXPECT_FALSE(c->isChecked()) << name;
    }
    const QList<QPair<const char*, const char*>> buttons{{"CmdEjecutar", "&Ejecutar"},
                                                         {"CmdCancelar", "&Cancelar"},
                                                         {"CmdBuscar_0", ">>>"},
                                                         {"CmdBuscar_4", ">>>"}};
    for (const auto& [name, caption] : buttons) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
    }
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("Frame3"))->title(),
              QStringLiteral(" Archivo Sql Personalizado "));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Archivo SQL:"));
    // The line-mode box's tooltip must begin with "Sin efecto".
    EXPECT_TRUE(w.ChkSentencia->toolTip().startsWith(QStringLiteral("Sin efecto")))
        << w.ChkSentencia->toolTip().toStdString();
    auto* box = w.findChild<sqltools::StatusBox*>(QStringLiteral("picStatus"));
    ASSERT_EQ(box, w.picStatus);
    EXPECT_TRUE(box->isHidden());
    // The status box starts hidden, as a 17-pixel strip along the bottom of the window.
    EXPECT_EQ(box->geometry(), QRect(0, 320, 450, 17));
    // The four script boxes start with the default files in the program folder; the operator's
    // file starts empty.
    EXPECT_EQ(w.TxtVistas->text(), folder() + QStringLiteral("vistas.sql"));
    EXPECT_EQ(w.TxtStores->text(), folder() + QStringLiteral("Stores.sql"));
    EXPECT_EQ(w.TxtMenu->text(), folder() + QStringLiteral("Menujr.sql"));
    EXPECT_EQ(w.TxtCompleto->text(), folder() + QStringLiteral("Completo.sql"));
    EXPECT_TRUE(w.txtArchSQL->text().isEmpty());
}

// Picker 2 writes into the menu box and picker 4 into the operator's file box. Cancelling the
// picker leaves the box as it was, here empty.
TEST_F(VerifyWindowTest, PickersWriteTheChosenPathIntoTheirBoxAndACancelChangesNothing)
{
    FrmVerifica w(session, nullptr, quiet());
    ts.op.expectFile(QStringLiteral("*.SQL"),
                     platform::FileAnswer::chosen(QStringLiteral("/scripts/Menu2.sql")));
    w.CmdBuscar[2]->click();
    EXPECT_EQ(w.TxtMenu->text(), QStringLiteral("/scripts/Menu2.sql"));
    ts.op.expectFile(QStringLiteral("*.SQL"), platform::FileAnswer::cancel());
    w.CmdBuscar[4]->click();
    EXPECT_TRUE(w.txtArchSQL->text().isEmpty());
    ts.op.expectFile(QStringLiteral("*.SQL"), platform::FileAnswer::chosen(QStringLiteral("/p.sql")));
    w.CmdBuscar[4]->click();
    EXPECT_EQ(w.txtArchSQL->text(), QStringLiteral("/p.sql"));
}

// Cancel only hides the window, so the next `showModal` shows the same form with its tick and path
// kept. The close box drops the window, so the third `showModal` builds a fresh form with the
// defaults back.
TEST_F(VerifyWindowTest, CancelKeepsTheWindowAndTheCloseBoxDropsIt)
{
    VerificationWindowOpener opener(session, nullptr, quiet());
    whenShown([&] {
        FrmVerifica& w = opener.window();
        EXPECT_TRUE(w.isVisible());
        w.Chk[2]->setChecked(true);
        w.TxtVistas->setText(QStringLiteral("/otro/v.sql"));
        w.CmdCancelar->click();
    });
    opener.showModal();
    ASSERT_TRUE(opener.hasWindow());
    EXPECT_FALSE(opener.window().isVisible());

    whenShown([&] {
        FrmVerifica& w = opener.window();
        EXPECT_TRUE(w.Chk[2]->isChecked());
        EXPECT_EQ(w.TxtVistas->text(), QStringLiteral("/otro/v.sql"));
        w.close();
    });
    opener.showModal();
    EXPECT_FALSE(opener.hasWindow());

    whenShown([&] {
        FrmVerifica& w = opener.window();
        EXPECT_FALSE(w.Chk[2]->isChecked());
        EXPECT_EQ(w.TxtVistas->text(), folder() + QStringLiteral("vistas.sql"));
        w.CmdCancelar->click();
    });
    opener.showModal();
}

// Inside the script step the buttons are disabled and the status box is visible. Drawing progress
// at 50 of 100 should fill about half the box. The test counts pixels of the bar colour on the
// bottom row and expects more than a third of the box's width.
TEST_F(VerifyWindowTest, DuringARunTheWindowIsOutOfReachAndTheBarShows)
{
    FrmVerifica w(session, nullptr, quiet());
    w.show();
    w.Chk[2]->setChecked(true);
    int bar = 0;
    bool closed = true;
    onScript = [&](QWidget* window) {
        EXPECT_EQ(window, &w);
        EXPECT_TRUE(w.running());
        EXPECT_FALSE(w.CmdEjecutar->isEnabled());
        EXPECT_FALSE(w.CmdCancelar->isEnabled());
        EXPECT_FALSE(w.CmdBuscar[0]->isEnabled());
        EXPECT_TRUE(w.picStatus->isVisible());
        Sorvalt::DibujaAvance(Sorvalt::CajaDe(window), 50, 100, false, QStringLiteral("Ciclo: 1"));
        const QImage image = w.picStatus->grab().toImage();
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, image.height() - 1) == QColor(0, 0, 128))
                ++bar;
        // A second press and the close box do nothing while the run goes on.
        w.CmdEjecutar_Click();
        closed = w.close();
    };
    // After the run everything unlocks and the box hides again, with exactly one finished notice
    // for the single run.
    ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
    w.CmdEjecutar->click();
    EXPECT_EQ(scripts, QStringList{folder() + QStringLiteral("vistas.sql")});
    EXPECT_GT(bar, w.picStatus->width() / 3);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.picStatus->isVisible());
    EXPECT_TRUE(w.CmdEjecutar->isEnabled());
    EXPECT_TRUE(w.CmdCancelar->isEnabled());
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("PROCESO FINALIZADO")).size(), 1);
}

// A second run's box starts empty: the last run's line must not stand beside this run's first message.
TEST_F(VerifyWindowTest, ARunStartsWithAnEmptyStatusLine)
{
    // The caption is read at the start of each script call, and then a progress line is written.
    // The second run's reading must be empty too, which shows the box is cleared as each run
    // starts.
    FrmVerifica w(session, nullptr, quiet());
    w.show();
    w.Chk[2]->setChecked(true);
    QStringList captions;
    onScript = [&](QWidget* window) {
        captions << w.picStatus->face().caption;
        Sorvalt::MuestraAvance(QStringLiteral("Ejecutando... SELEC 2"), Sorvalt::CajaDe(window));
    };
    ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
    // One finished notice is queued for each of the two runs.
    ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
    w.CmdEjecutar->click();
    w.CmdEjecutar->click();
    EXPECT_EQ(captions, (QStringList{QString(), QString()}));
}

TEST_F(VerifyWindowTest, ToolsMenuOpensTheVerificationWindow)
{
    // The menu's verify opener is pointed at a test opener. Triggering the action must show that
    // window as modal, and nothing must log that the entry is not available.
    mainwindow::FrmMdi mdi(session, globals, update, nullptr, sink());
    VerificationWindowOpener opener(session, nullptr, quiet());
    mdi.openers.verify = [&] { opener.showModal(); };
    bool shown = false;
    whenShown([&] {
        shown = opener.window().isVisible() && opener.window().isModal();
        opener.window().CmdCancelar->click();
    });
    mdi.MnuArchVerificar->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(logHas(QStringLiteral("not available")));
}

TEST_F(VerifyWindowTest, EveryTextFitsAtTheDefaultSizeAndOnASmallScreen)
{
    // The style service gets an ini file in the test folder and two callbacks with fixed texts.
    // `fitProblemsOnScreens` lists every text that does not fit, and the test expects that list to
    // be empty.
    dialogs::StyleService style({ts.dir().file(QStringLiteral("qelvix.ini")),
                                 [] { return QStringLiteral("OPERADOR"); },
                                 [] { return QStringLiteral("DEMO"); }, nullptr});
    FrmVerifica w(session, &style, quiet());
    const QStringList problems = testsupport::fitProblemsOnScreens(&w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
