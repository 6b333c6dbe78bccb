#include "mainwindow/FrmMdi.h"

#include "mainwindow/dialogs/StyleService.h"
#include "mainwindow/dialogs/WindowChrome.h"
#include "runtime/Launcher.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"
#include "sqltools/Torvask.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace mainwindow {

namespace {

// 9600 x 7455 twips at 15 twips a pixel.
constexpr int kAncho = 640;
constexpr int kAlto = 497;

} // namespace

FrmMdi::FrmMdi(runtime::Session& session, runtime::ModuleGlobals& globals, UpdateLauncher& update,
               dialogs::StyleService* style, platform::LogSink log, QWidget* parent)
    : QMainWindow(parent), session_(session), globals_(globals), update_(update), style_(style),
      log_(std::move(log))
{
    setObjectName(QStringLiteral("FrmMdi"));
    setWindowTitle(QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    resize(kAncho, kAlto);
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // &H00C00000& is a blue in the old BGR order.
    mdiArea->setBackground(QColor(0x00, 0x00, 0xC0));
    setCentralWidget(mdiArea);
    sbStatusBar = statusBar();
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    crearMenus();
    ventanas.nuevaConsola = [this] {
        return new sqltools::Torvask(session_.services, session_.gBaseDatos(), style_);
    };
}

FrmMdi::~FrmMdi() = default;

void FrmMdi::crearMenus()
{
    auto accion = [this](QMenu* menu, const char* name, const QString& caption, void (FrmMdi::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto separador = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };

    MnuUpdate = menuBar()->addMenu(QStringLiteral("Actualizaciones"));
    MnuUpdate->setObjectName(QStringLiteral("MnuUpdate"));
    // The entry has never had a handler.
    MnuDescarga = accion(
        MnuUpdate, "MnuDescarga",
        QStringLiteral("Descargar y Ejecutar Actualizaciones (Requiere coneccion a Internet)"), nullptr);
    MnuSep1 = separador(MnuUpdate, "MnuSep1");
    MnuArticulos = accion(MnuUpdate, "MnuArticulos", QStringLiteral("Ejecutar Actualizaciones"),
                          &FrmMdi::MnuArticulos_Click);

    MnuArch = menuBar()->addMenu(QStringLiteral("Tools"));
    MnuArch->setObjectName(QStringLiteral("MnuArch"));
    MnuEjecutar =
        accion(MnuArch, "MnuEjecutar", QStringLiteral("Ejecutar Consulta"), &FrmMdi::MnuEjecutar_Click);
    MenuSep2 = separador(MnuArch, "MenuSep2");
    MnuTotalizadores =
        accion(MnuArch, "MnuTotalizadores", QStringLiteral("Operaciones de Uso Interno - Sistemas."),
               &FrmMdi::MnuTotalizadores_Click);
    MnuArchVerificar = accion(MnuArch, "MnuArchVerificar", QStringLiteral("Verificar Tablas y Campos"),
                              &FrmMdi::MnuArchVerificar_Click);
    MnuMigraPerigon = accion(MnuArch, "MnuMigraPerigon", QStringLiteral("Migracion de Datos del Perigon"),
                             &FrmMdi::MnuMigraPerigon_Click);
    MnuCrearUsuarios =
        accion(MnuArch, "MnuCrearUsuarios", QStringLiteral("&Crear Usuarios en Base de Datos segun Sistema"),
               &FrmMdi::MnuCrearUsuarios_Click);
    MnuSep3 = separador(MnuArch, "MnuSep3");

    // "Salir" stands on the menu bar itself.
    MnuArchSalir = menuBar()->addAction(QStringLiteral("Salir"));
    MnuArchSalir->setObjectName(QStringLiteral("MnuArchSalir"));
    connect(MnuArchSalir, &QAction::triggered, this, &FrmMdi::MnuArchSalir_Click);
}

FinArranque FrmMdi::Load(const QString& lineaComando)
{
    comandos_ = std::make_unique<MaintenanceCommands>(session_, globals_, lineaComando);
    comandos_->verSSPanel = [this] { VerSSPanel(); };
    startup_ = std::make_unique<StartupSequence>(session_, globals_, update_, log_, this);
    const FinArranque fin = startup_->run(lineaComando);
    exitCode_ = startup_->exitCode();
    return fin;
}

void FrmMdi::RegistrarOCX()
{
    if (startup_)
        startup_->RegistrarOCX();
}

QStatusBar* FrmMdi::barraEstado()
{
    return sbStatusBar;
}

void FrmMdi::centrar()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void FrmMdi::aplicarEstilo()
{
    if (!style_)
        return;
    bool flat = true;
    style_->AplicarEstilo(this, flat, -1);
}

void FrmMdi::mostrarEstado(const QString& texto)
{
    sbStatusBar->showMessage(texto);
    dialogs::MostrarEstadoInicio(texto, false, nullptr);
}

void FrmMdi::noDisponible(const QString& entrada)
{
    if (log_)
        log_(QStringLiteral("menu \"%1\": not available in this build").arg(entrada));
}

void FrmMdi::MnuArticulos_Click()
{
    update_.mostrarModal();
}

void FrmMdi::MnuEjecutar_Click()
{
    if (!ventanas.nuevaConsola)
        return noDisponible(MnuEjecutar->text());
    if (QWidget* consola = ventanas.nuevaConsola()) {
        QMdiSubWindow* sub = mdiArea->addSubWindow(consola);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
}

QString FrmMdi::programaTotalizadores() const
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
    QString comando = QStringLiteral("shell:") + programaTotalizadores();
    QString adicional;
    int tarea = 0;
    ModGlobal::MenuExes(session_, comando, adicional, tarea);
}

void FrmMdi::MnuArchVerificar_Click()
{
    if (!ventanas.verificar)
        return noDisponible(MnuArchVerificar->text());
    ventanas.verificar();
}

void FrmMdi::MnuMigraPerigon_Click()
{
    if (!ventanas.migraPerigon)
        return noDisponible(MnuMigraPerigon->text());
    if (QWidget* w = ventanas.migraPerigon()) {
        QMdiSubWindow* sub = mdiArea->addSubWindow(w);
        sub->show();
    }
}

void FrmMdi::MnuCrearUsuarios_Click()
{
    update_.convertirUsuarios();
    session_.op().message(QStringLiteral("Proceso Finalizado"), platform::style::Exclamation,
                          QStringLiteral("Aviso al Operador"), platform::OK);
}

void FrmMdi::MnuArchSalir_Click()
{
    session_.services.exit.end(0);
}

} // namespace mainwindow
