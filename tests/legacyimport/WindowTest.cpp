/*
 * Tests the legacy-import window FrmMigraPerigon: its starting captions and defaults, what "Ver
 * Datos" reads from a folder, and how it guards itself while a run is in progress. It also checks
 * its keyboard mnemonics, how the main window's menu opens and reuses a single instance, and
 * whether its texts fit on screen. Watcher sits between the run and the database. Installed with
 * db().setLink, it calls a test hook each time a recordset is opened, so a test can inspect the
 * window in the middle of a run.
 */
#include "ImportFixture.h"

#include "dialogs/StyleService.h"
#include "legacyimport/FrmMigraPerigon.h"
#include "mainwindow/FrmMdi.h"
#include "mainwindow/StartupFixture.h"
#include "support/ScreenFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using legacyimport::FrmMigraPerigon;
using legacyimport::LegacyImportWindowOpener;

namespace {

// Looks at the window each time the run opens a recordset.
class Watcher : public dbaccess::ConnectionLink {
public:
    // Runs the hook first and then forwards every argument unchanged, so the run still gets its
    // recordset and continues normally.
    ado::Status openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn, int cursorType,
                              int lockType, int options) override
    {
        if (look)
            look();
        return ConnectionLink::openRecordset(rs, sql, cnn, cursorType, lockType, options);
    }
    // Empty by default, in which case openRecordset only forwards.
    std::function<void()> look;
};

} // namespace

TEST_F(ImportTest, WindowShowsItsControlsAndTheFilesOfTheFolder)
{
    FrmMigraPerigon w(session, files, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Migración de Datos Desde el Perigon"));
    EXPECT_EQ(w.size(), QSize(453, 345));
    const QList<QPair<const char*, const char*>> captions{{"ChkArchivos_0", "&Rubros"},
                                                          {"ChkArchivos_1", "&Articulos"},
                                                          {"ChkArchivos_2", "&Movimiento de Stock"},
                                                          {"ChkArchivos_3", "&Recibos"},
                                                          {"ChkArchivos_4", "&Proveedores"}};
    for (const auto& [name, caption] : captions) {
        auto* c = w.findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->text(), QString::fromUtf8(caption));
        EXPECT_FALSE(c->isChecked());
    }
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("CmdCargar"))->text(), QStringLiteral("&Ver Datos"));
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
              QStringLiteral("&Iniciar Migración"));
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("CmdCancelar"))->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("TxtTituloCliente"))->text(), QStringLiteral("11201"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("TxtTituloProveedor"))->text(), QStringLiteral("21101"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LblInfo_3"))->text(), QStringLiteral(".."));

    // The folder is padded with spaces, yet ArchivoMLI is expected without them, so the path must
    // be trimmed before the file name is appended.
    w.TxtArchivo->setText(QStringLiteral("  ") + folder + QStringLiteral("  "));
    w.CmdCargar->click();
    EXPECT_EQ(files.ArchivoMLI, folder + QStringLiteral("/QZLMLI.DAT"));
    EXPECT_TRUE(w.LblInfo[0]->text().startsWith(QStringLiteral("Ultima Actualización: ")));
    // 2419 is the byte size of the fixture's data file, reported after the modification time.
    EXPECT_TRUE(w.LblInfo[0]->text().endsWith(QStringLiteral("\nBytes: 2419")));
    // Loading a folder that holds the files checks every box.
    for (QCheckBox* c : w.ChkArchivos)
        EXPECT_TRUE(c->isChecked());
}

// Ver Datos on a folder without the files, after a folder with them and a run: nothing of those may stay
// on screen as if it were this folder's.
TEST_F(ImportTest, VerDatosOnAFolderWithoutTheFilesShowsTheNotices)
{
    FrmMigraPerigon w(session, files, nullptr);
    w.TxtArchivo->setText(folder);
    w.CmdCargar->click();
    // Only Proveedores (index 4) stays checked, so the run ends with the suppliers' closing
    // message, which is registered before the click.
    for (int k = 0; k < 4; ++k)
        w.ChkArchivos[k]->setChecked(false);
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    w.Command1->click();
    // A non-empty progress line here is what makes the emptiness check after the second load
    // meaningful.
    ASSERT_FALSE(w.progressLine->text().isEmpty());

    const QString empty = ts.dir().file(QStringLiteral("vacia"));
    QDir().mkpath(empty);
    w.TxtArchivo->setText(empty);
    // One notice is expected for each of the five file kinds, and all are registered before the
    // click that shows them.
    for (const char* what : {"Rubros", "Articulos", "Movimientos", "Recibos", "Proveedores"})
        ts.op.expectMessage(QStringLiteral("No se ha encontrado el Archivo de ") + QString::fromLatin1(what),
                            platform::OK);
    w.CmdCargar->click();
    EXPECT_EQ(ts.op.prompts().filter(empty + QStringLiteral("/QZLRUB.DAT Verifique la Configuración")).size(),
              1);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(w.LblInfo[k]->text(), QStringLiteral("no encontrado"));
        EXPECT_FALSE(w.ChkArchivos[k]->isChecked());
    }
    EXPECT_TRUE(w.progressLine->text().isEmpty());
    // Ver Datos must not create anything in the folder it inspects.
    EXPECT_TRUE(QDir(empty).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ImportTest, DuringARunTheWindowIsOutOfReach)
{
    FrmMigraPerigon w(session, files, nullptr);
    w.show();
    // A run of Proveedores alone is enough to make the hook fire.
    w.ChkArchivos[4]->setChecked(true);
    Watcher watcher;
    int looks = 0;
    watcher.look = [&] {
        ++looks;
        EXPECT_TRUE(w.running());
        EXPECT_FALSE(w.Command1->isEnabled());
        EXPECT_FALSE(w.CmdCargar->isEnabled());
        EXPECT_FALSE(w.TxtTituloProveedor->isEnabled());
        // close() must return false while running, so the window refuses to close mid-run.
        EXPECT_FALSE(w.close());
    };
    db().setLink(&watcher);
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    w.Command1->click();
    // The link is cleared before watcher, a local, goes out of scope.
    db().setLink(nullptr);
    // A count above zero proves the checks in the hook actually ran during the run.
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.progressLine->text().startsWith(QStringLiteral("Actualizando 14 de 14 Proveedores...")));
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), 4);
}

// The two commands are reached from the keyboard, each by a letter no other control of the window takes.
TEST_F(ImportTest, TheCommandsHaveMnemonicsOfTheirOwn)
{
    FrmMigraPerigon w(session, files, nullptr);
    QMap<QKeySequence, QStringList> owners;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (const QKeySequence k = QKeySequence::mnemonic(b->text()); !k.isEmpty())
            owners[k] << b->objectName();
    // A single-entry list means no checkbox or other button shares the letter.
    EXPECT_EQ(owners.value(QKeySequence(Qt::ALT | Qt::Key_V)), QStringList{QStringLiteral("CmdCargar")});
    EXPECT_EQ(owners.value(QKeySequence(Qt::ALT | Qt::Key_I)), QStringList{QStringLiteral("Command1")});
}

class ImportMenuTest : public StartupTest {};

TEST_F(ImportMenuTest, TheMenuOpensOneWindowAndASecondCommandBringsItForward)
{
    mainwindow::FrmMdi mdi(session, globals, update, nullptr, sink());
    LegacyImportWindowOpener opener(session, nullptr);
    // The menu is wired to this opener, so the test can compare the window the opener holds with
    // the MDI area's subwindows.
    mdi.openers.migraPerigon = [&] { return opener.open(); };
    mdi.show();
    mdi.MnuMigraPerigon->trigger();
    ASSERT_EQ(mdi.mdiArea->subWindowList().size(), 1);
    FrmMigraPerigon* first = opener.window();
    ASSERT_NE(first, nullptr);
    // A second trigger must not add a subwindow; it only activates the existing one.
    mdi.MnuMigraPerigon->trigger();
    EXPECT_EQ(mdi.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(opener.window(), first);
    EXPECT_EQ(mdi.mdiArea->activeSubWindow()->widget(), first);
    EXPECT_FALSE(logHas(QStringLiteral("not available")));

    // "&Cancelar" closes and destroys it; the next command makes a new one.
    first->CmdCancelar->click();
    // Deleting the window is deferred, so the posted deletions are run here before the opener is
    // checked for nullptr.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(opener.window(), nullptr);
    EXPECT_TRUE(mdi.mdiArea->subWindowList().isEmpty());
    mdi.MnuMigraPerigon->trigger();
    EXPECT_EQ(mdi.mdiArea->subWindowList().size(), 1);
    EXPECT_NE(opener.window(), nullptr);
}

TEST_F(ImportTest, EveryTextFitsAtTheDefaultSizeAndOnASmallScreen)
{
    dialogs::StyleService style({ts.dir().file(QStringLiteral("qelvix.ini")),
                                 [] { return QStringLiteral("OPERADOR"); },
                                 [] { return QStringLiteral("DEMO"); }, nullptr});
    FrmMigraPerigon w(session, files, &style);
    w.TxtArchivo->setText(folder);
    // Loading fills the info labels, so their longest texts take part in the fit check.
    w.CmdCargar->click();
    const QStringList problems = testsupport::fitProblemsOnScreens(&w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
