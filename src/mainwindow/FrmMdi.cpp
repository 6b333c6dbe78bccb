#include "mainwindow/FrmMdi.h"

#include "dialogs/StyleService.h"
#include "dialogs/WindowChrome.h"
#include "runtime/Launcher.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"
#include "sqltools/Torvask.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMoveEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

namespace mainwindow {

namespace {

// 9600 x 7455 twips at 15 twips a pixel.
constexpr int kWidth = 640;
constexpr int kHeight = 497;
// A window manager's title bar and border, allowed for until the frame can be measured.
constexpr int kTitleBarHeight = 30;
constexpr int kFrameBorder = 4;

// A lone Alt moves into the menu bar, as on the family's Windows desktop.
class AltKeyMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

FrmMdi::FrmMdi(runtime::Session& session, runtime::ModuleGlobals& globals, UpdateLauncher& update,
               dialogs::StyleService* style, platform::LogSink log, QWidget* parent)
    : QMainWindow(parent), session_(session), globals_(globals), update_(update), style_(style),
      log_(std::move(log))
{
    setObjectName(QStringLiteral("FrmMdi"));
    setWindowTitle(QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    setWindowIcon(dialogs::familyIcon());
    resize(kWidth, kHeight);
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // &H00C00000& is a blue in the old BGR order.
    mdiArea->setBackground(QColor(0x00, 0x00, 0xC0));
    setCentralWidget(mdiArea);
    sbStatusBar = statusBar();
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    // The panels follow the bar's width once the window is laid out.
    sbStatusBar->installEventFilter(this);
    createMenus();
    enableMenuKeys();
    openers.newConsole = [this] {
        return new sqltools::Torvask(session_.services, session_.gBaseDatos(), style_);
    };
}

FrmMdi::~FrmMdi() = default;

void FrmMdi::createMenus()
{
    auto menuEntry = [this](QMenu* menu, const char* name, const QString& caption,
                            void (FrmMdi::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto separatorEntry = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };

    MnuUpdate = menuBar()->addMenu(QStringLiteral("Actualizaciones"));
    MnuUpdate->setObjectName(QStringLiteral("MnuUpdate"));
    MnuDescarga =
        menuEntry(MnuUpdate, "MnuDescarga",
                  QStringLiteral("Descargar y Ejecutar Actualizaciones (Requiere coneccion a Internet)"),
                  &FrmMdi::MnuDescarga_Click);
    MnuSep1 = separatorEntry(MnuUpdate, "MnuSep1");
    MnuArticulos = menuEntry(MnuUpdate, "MnuArticulos", QStringLiteral("Ejecutar Actualizaciones"),
                             &FrmMdi::MnuArticulos_Click);

    MnuArch = menuBar()->addMenu(QStringLiteral("Tools"));
    MnuArch->setObjectName(QStringLiteral("MnuArch"));
    MnuEjecutar =
        menuEntry(MnuArch, "MnuEjecutar", QStringLiteral("Ejecutar Consulta"), &FrmMdi::MnuEjecutar_Click);
    MenuSep2 = separatorEntry(MnuArch, "MenuSep2");
    MnuTotalizadores =
        menuEntry(MnuArch, "MnuTotalizadores", QStringLiteral("Operaciones de Uso Interno - Sistemas."),
                  &FrmMdi::MnuTotalizadores_Click);
    MnuArchVerificar = menuEntry(MnuArch, "MnuArchVerificar", QStringLiteral("Verificar Tablas y Campos"),
                                 &FrmMdi::MnuArchVerificar_Click);
    MnuMigraPerigon = menuEntry(MnuArch, "MnuMigraPerigon", QStringLiteral("Migracion de Datos del Perigon"),
                                &FrmMdi::MnuMigraPerigon_Click);
    MnuCrearUsuarios = menuEntry(MnuArch, "MnuCrearUsuarios",
                                 QStringLiteral("&Crear Usuarios en Base de Datos segun Sistema"),
                                 &FrmMdi::MnuCrearUsuarios_Click);
    MnuSep3 = separatorEntry(MnuArch, "MnuSep3");

    // "Salir" stands on the menu bar itself.
    MnuArchSalir = menuBar()->addAction(QStringLiteral("Salir"));
    MnuArchSalir->setObjectName(QStringLiteral("MnuArchSalir"));
    connect(MnuArchSalir, &QAction::triggered, this, &FrmMdi::MnuArchSalir_Click);
}

void FrmMdi::enableMenuKeys()
{
    auto* style = new AltKeyMenuStyle;
    style->setParent(menuBar());
    menuBar()->setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(MnuUpdate->menuAction()); });
}

bool FrmMdi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbStatusBar && event->type() == QEvent::Resize)
        dialogs::sizeStatusPanels(sbStatusBar);
    return QMainWindow::eventFilter(watched, event);
}

StartupEnd FrmMdi::Load(const QString& commandLine)
{
    commands_ = std::make_unique<MaintenanceCommands>(session_, globals_, commandLine);
    commands_->verSSPanel = [this] { VerSSPanel(); };
    startup_ = std::make_unique<StartupSequence>(session_, globals_, update_, log_, this);
    const StartupEnd outcome = startup_->run(commandLine);
    exitCode_ = startup_->exitCode();
    return outcome;
}

void FrmMdi::RegistrarOCX()
{
    if (startup_)
        startup_->RegistrarOCX();
}

QStatusBar* FrmMdi::startupStatusBar()
{
    return sbStatusBar;
}

QRect placedInRoom(QSize drawn, QSize minimum, QMargins frame, QRect room)
{
    const QSize inside = drawn.boundedTo(room.size().shrunkBy(frame)).expandedTo(minimum);
    const QSize whole = inside.grownBy(frame);
    // The window's own rectangle: placed so, its frame goes around it whether the frame is known or not.
    return QRect(QPoint(room.x() + std::max(0, (room.width() - whole.width()) / 2) + frame.left(),
                        room.y() + std::max(0, (room.height() - whole.height()) / 2) + frame.top()),
                 inside);
}

namespace {

QMargins frameOf(const QWidget& w)
{
    const QRect inner = w.geometry();
    const QRect outer = w.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

void FrmMdi::centre()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The room the desktop's panels leave, less the window manager's frame: before the first show there is
    // no frame to measure yet, so a title bar and borders are allowed for. At a desktop scale of 150% a
    // 768-pixel screen leaves less room than the window was drawn for.
    QMargins frame = frameOf(*this);
    if (frame.isNull())
        frame = QMargins(kFrameBorder, kTitleBarHeight, kFrameBorder, kFrameBorder);
    placedFrame_ = frame;
    setGeometry(placedInRoom(size(), minimumSize(), frame, screen->availableGeometry()));
}

void FrmMdi::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    const QMargins frame = frameOf(*this);
    if (!isVisible() || isMaximized() || isFullScreen() || frame.isNull() || frame == placedFrame_ ||
        !screen())
        return;
    // Placed again once, for the frame the window manager really drew, when the window leaves the room.
    placedFrame_ = frame;
    const QRect room = screen()->availableGeometry();
    if (!room.contains(frameGeometry()))
        setGeometry(placedInRoom(size(), minimumSize(), frame, room));
}

void FrmMdi::applyStyle()
{
    if (!style_)
        return;
    bool flat = true;
    style_->AplicarEstilo(this, flat, -1);
}

void FrmMdi::showStartupText(const QString& text)
{
    sbStatusBar->showMessage(text);
    dialogs::MostrarEstadoInicio(text, false, nullptr);
}

void FrmMdi::notAvailable(const QString& entry)
{
    if (log_)
        log_(QStringLiteral("menu \"%1\": not available in this build").arg(entry));
}

void FrmMdi::MnuDescarga_Click()
{
    session_.op().message(
        QStringLiteral("La descarga de componentes no está disponible en esta versión. "
                       "Use \"Ejecutar Actualizaciones\" para actualizar la base de datos."),
        platform::style::Information | platform::style::OkOnly, session_.programName, platform::OK);
}

void FrmMdi::MnuArticulos_Click()
{
    update_.showModal();
}

void FrmMdi::MnuEjecutar_Click()
{
    if (!openers.newConsole)
        return notAvailable(MnuEjecutar->text());
    if (QWidget* console = openers.newConsole()) {
        QMdiSubWindow* subWindow = mdiArea->addSubWindow(console);
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        subWindow->setWindowIcon(windowIcon());
        subWindow->showMaximized();
        // The main window gets no narrower than a console needs to show all its controls.
        const QSize frame = size() - mdiArea->viewport()->size();
        setMinimumSize(minimumSize().expandedTo(frame + console->minimumSize()));
    }
}

QString FrmMdi::accumulationProgram() const
{
    return session_.settings().text(QStringLiteral("Programs"), QStringLiteral("Accumulation"),
                                    QStringLiteral("Totalizadores.exe"));
}

void FrmMdi::MnuTotalizadores_Click()
{
    platform::InputRequest req;
    req.prompt = QStringLiteral("Ingrese la clave");
    req.title = QStringLiteral("Atencion");
    req.secret = true;
    const platform::InputAnswer a = session_.op().input(req);
    // A wrong code, or none, is not answered at all.
    if (a.cancelled || !sqltools::isSupervisorCode(a.text, sqltools::supervisorCode(session_.settings())))
        return;
    QString command = QStringLiteral("shell:") + accumulationProgram();
    QString additional;
    int task = 0;
    ModGlobal::MenuExes(session_, command, additional, task);
}

void FrmMdi::MnuArchVerificar_Click()
{
    if (!openers.verify)
        return notAvailable(MnuArchVerificar->text());
    openers.verify();
}

void FrmMdi::MnuMigraPerigon_Click()
{
    if (!openers.migraPerigon)
        return notAvailable(MnuMigraPerigon->text());
    if (QWidget* w = openers.migraPerigon()) {
        // The frame the window asks for (title and close box only): by default a sub-window would add
        // minimise and maximise buttons to a form drawn at a fixed size.
        QMdiSubWindow* subWindow =
            mdiArea->addSubWindow(w, Qt::SubWindow | (w->windowFlags() & ~Qt::WindowType_Mask));
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The area maximises whatever it activates while a maximised window (a console) is in front: a form
        // of fixed size would then float in the middle of the area below an empty band. It keeps its size.
        connect(subWindow, &QMdiSubWindow::windowStateChanged, subWindow,
                [subWindow](Qt::WindowStates, Qt::WindowStates now) {
                    if (now.testFlag(Qt::WindowMaximized))
                        QMetaObject::invokeMethod(subWindow, &QMdiSubWindow::showNormal,
                                                  Qt::QueuedConnection);
                });
        subWindow->show();
        if (subWindow->isMaximized())
            subWindow->showNormal();
        subWindow->move(0, 0);
    }
}

void FrmMdi::MnuCrearUsuarios_Click()
{
    const UserConversion done = update_.convertUsers();
    const QString title = QStringLiteral("Aviso al Operador");
    // "Proceso Finalizado" only when every user got its login: a refused user is told by name.
    if (!done.usersRead)
        session_.op().message(
            QStringLiteral("No se pudo leer la tabla de usuarios: no se creó ningún login."),
            platform::style::Critical, title, platform::OK);
    else if (!done.refused.isEmpty())
        session_.op().message(QStringLiteral("No se creó el login de los usuarios sin contraseña:\r\n") +
                                  done.refused.join(QStringLiteral("\r\n")),
                              platform::style::Exclamation, title, platform::OK);
    else
        session_.op().message(QStringLiteral("Proceso Finalizado"), platform::style::Exclamation, title,
                              platform::OK);
}

void FrmMdi::MnuArchSalir_Click()
{
    session_.services.exit.end(0);
}

} // namespace mainwindow
