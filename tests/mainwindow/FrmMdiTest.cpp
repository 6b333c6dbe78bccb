#include "StartupFixture.h"

#include "dialogs/WindowChrome.h"
#include "mainwindow/FrmMdi.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

using mainwindow::FrmMdi;

namespace {

QStringList entries(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST_F(StartupTest, MenusHoldTheirEntriesInOrder)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    EXPECT_EQ(
        entries(w.menuBar()->actions()),
        (QStringList{QStringLiteral("Actualizaciones"), QStringLiteral("Tools"), QStringLiteral("Salir")}));
    EXPECT_EQ(
        entries(w.MnuUpdate->actions()),
        (QStringList{QStringLiteral("Descargar y Ejecutar Actualizaciones (Requiere coneccion a Internet)"),
                     QStringLiteral("-"), QStringLiteral("Ejecutar Actualizaciones")}));
    EXPECT_EQ(
        entries(w.MnuArch->actions()),
        (QStringList{QStringLiteral("Ejecutar Consulta"), QStringLiteral("-"),
                     QStringLiteral("Operaciones de Uso Interno - Sistemas."),
                     QStringLiteral("Verificar Tablas y Campos"),
                     QStringLiteral("Migracion de Datos del Perigon"),
                     QStringLiteral("&Crear Usuarios en Base de Datos segun Sistema"), QStringLiteral("-")}));
}

TEST_F(StartupTest, MenuEntriesDoWhatTheySay)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ts.op.expectMessage(QStringLiteral("La descarga de componentes no está disponible en esta versión."),
                        platform::OK);
    w.MnuDescarga->trigger();
    EXPECT_TRUE(ts.op.allAnswered());
    w.MnuArticulos->trigger();
    EXPECT_EQ(update.modal, 1);
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    w.MnuCrearUsuarios->trigger();
    EXPECT_EQ(update.converted, 1);
    w.MnuArchSalir->trigger();
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_EQ(ts.exit.code, 0);
}

// The menu command says "Proceso Finalizado" only when every user got a login.
TEST_F(StartupTest, CrearUsuariosNamesTheUsersLeftWithoutALogin)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    struct Case {
        const char* name;
        sqltools::UserConversion conversion;
        QString told;
    };
    const Case cases[] = {
        {"all_made", {true, {}}, QStringLiteral("Proceso Finalizado")},
        {"two_without_password",
         {true, {QStringLiteral("SUPERVISOR"), QStringLiteral("ADMINISTRADORES")}},
         QStringLiteral(
             "No se creó el login de los usuarios sin contraseña:\r\nSUPERVISOR\r\nADMINISTRADORES")},
        {"users_unreadable", {false, {}}, QStringLiteral("no se creó ningún login")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        update.conversion = c.conversion;
        ts.op.expectMessage(c.told, platform::OK);
        w.MnuCrearUsuarios->trigger();
        EXPECT_TRUE(ts.op.allAnswered());
        EXPECT_EQ(ts.op.prompts().last() == QStringLiteral("message: Proceso Finalizado"),
                  c.conversion.usersRead && c.conversion.refused.isEmpty())
            << ts.op.prompts().last().toStdString();
    }
}

TEST_F(StartupTest, EjecutarConsultaOpensANewConsoleEachTime)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    w.show();
    for (int i = 1; i <= 3; ++i) {
        w.MnuEjecutar->trigger();
        EXPECT_EQ(w.mdiArea->subWindowList().size(), i);
    }
    EXPECT_EQ(w.mdiArea->subWindowList().first()->widget()->metaObject()->className(),
              QStringLiteral("sqltools::Torvask"));

    // The main window with its status bar, for a look at it.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/FrmMdi.png")));
    EXPECT_FALSE(w.sbStatusBar->findChildren<QLabel*>().isEmpty());
}

// The legacy import form is drawn at a fixed size: its frame has a title and a close box, nothing to
// minimise or maximise it with.
TEST_F(StartupTest, TheLegacyImportWindowHasNoMinimiseOrMaximiseButtons)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    w.show();
    w.openers.migraPerigon = [] {
        auto* form =
            new QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        form->setFixedSize(300, 200);
        return form;
    };
    w.MnuMigraPerigon->trigger();
    ASSERT_EQ(w.mdiArea->subWindowList().size(), 1);
    const Qt::WindowFlags flags = w.mdiArea->subWindowList().first()->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

// With a console maximised in front, the area maximises the next window it shows: the fixed-size import form
// then stood in the middle of the area under an empty band. It opens at its own size, its form at the top.
TEST_F(StartupTest, TheLegacyImportFormOpensAtItsSizeOverAMaximisedConsole)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    w.resize(1024, 600);
    w.show();
    w.openers.newConsole = [] {
        auto* console = new QWidget;
        console->setMinimumSize(400, 300);
        return console;
    };
    w.openers.migraPerigon = [] {
        auto* form =
            new QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        form->setFixedSize(453, 345);
        return form;
    };
    w.MnuEjecutar->trigger();
    ASSERT_TRUE(w.mdiArea->activeSubWindow() && w.mdiArea->activeSubWindow()->isMaximized());
    w.MnuMigraPerigon->trigger();
    QApplication::processEvents();
    QMdiSubWindow* import = w.mdiArea->activeSubWindow();
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->isMaximized());
    const QRect form(import->widget()->mapTo(w.mdiArea->viewport(), QPoint(0, 0)), import->widget()->size());
    EXPECT_EQ(form.size(), QSize(453, 345));
    // only the frame's title bar above the form
    EXPECT_LT(form.top(), 40) << form.top();
    EXPECT_TRUE(w.mdiArea->viewport()->rect().contains(form));
}

// Started without parameters, the operator signs in through the connection dialog: the panel names the user
// who signed in, not the database (whose name is the connection's login).
TEST_F(StartupTest, TheStatusBarShowsTheUserWhoSignedIn)
{
    session.gBaseDatos().setConnectionDialog([](dbaccess::AccessRequest& r) {
        r.TxtServidor = QStringLiteral("sqlite");
        r.TxtDbName = QStringLiteral("DEMO");
        r.TxtUserId = QStringLiteral("sa");
        r.TxtUserPassword = QString();
        r.Aceptar = true;
        return true;
    });
    FrmMdi w(session, globals, update, nullptr, sink());
    ASSERT_TRUE(w.Load(QString()) == mainwindow::StartupEnd::MainWindow) << log.join('\n').toStdString();
    QLabel* user = dialogs::statusPanel(w.sbStatusBar, QStringLiteral("USUARIO"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("Uid: sa"));
    QLabel* base = dialogs::statusPanel(w.sbStatusBar, QStringLiteral("BASEDEDATOS"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->text(), QStringLiteral("Db: DEMO"));
}

TEST_F(StartupTest, InternalOperationsNeedTheSupervisorCode)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ts.op.expectInput(QStringLiteral("Ingrese la clave"),
                      platform::InputAnswer::value(QStringLiteral("equivocada")));
    ts.op.expectInput(QStringLiteral("Ingrese la clave"), platform::InputAnswer::cancel());
    w.MnuTotalizadores->trigger();
    w.MnuTotalizadores->trigger();
    EXPECT_TRUE(ts.launcher.started.isEmpty());

    // Lower case is accepted; the family's program starts with the session's parameter string.
    QFile program(ts.dir().file(w.accumulationProgram()));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ts.op.setStrict(false);
    ts.op.expectInput(QStringLiteral("Ingrese la clave"),
                      platform::InputAnswer::value(QStringLiteral("druv@")));
    w.MnuTotalizadores->trigger();
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_TRUE(ts.launcher.started.first().program.endsWith(w.accumulationProgram()));
}

TEST_F(StartupTest, KeyboardReachesTheMenuBarAndWindowsCarryTheFamilyIcon)
{
    FrmMdi w(session, globals, update, nullptr, sink());
    ASSERT_TRUE(w.Load(kEmbedded) == mainwindow::StartupEnd::MainWindow);
    w.show();
    w.activateWindow();
    QApplication::processEvents();

    // A lone Alt moves into the menu bar, whose captions have no mnemonics.
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&w, &altDown);
    QApplication::sendEvent(&w, &altUp);
    EXPECT_EQ(w.menuBar()->activeAction(), w.MnuUpdate->menuAction());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.menuBar(), &escape);

    // F10 opens the first menu.
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F10))
            emit s->activated();
    EXPECT_EQ(w.menuBar()->activeAction(), w.MnuUpdate->menuAction());
    w.MnuUpdate->hide();

    const qint64 family = dialogs::familyIcon().pixmap(32, 32).toImage().pixel(16, 16);
    EXPECT_EQ(w.windowIcon().pixmap(32, 32).toImage().pixel(16, 16), family);
    w.MnuEjecutar->trigger();
    EXPECT_EQ(w.mdiArea->subWindowList().first()->windowIcon().pixmap(32, 32).toImage().pixel(16, 16),
              family);
}
