/*
 * Builds a fixed-size window for naming a folder and choosing which of five legacy files to
 * import, then runs the import. The load button hands the folder to LegacyFiles and refreshes each
 * file's label and tick box from its details on disk; the start button turns the ticks into an
 * ImportSelection and runs ImportRun while setRunning locks the controls and closeEvent refuses to
 * close. LegacyImportWindowOpener keeps one window, bringing a visible one forward instead of
 * making another, and deletes windows that no sub-window took over.
 */
#include "legacyimport/FrmMigraPerigon.h"

#include "dialogs/StyleService.h"
#include "dialogs/Twips.h"
#include "platform/Operator.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace legacyimport {

using dialogs::make;
using dialogs::tw;

FrmMigraPerigon::FrmMigraPerigon(runtime::Session& session, LegacyFiles& files, dialogs::StyleService* style,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), files_(files), style_(style)
{
    setObjectName(QStringLiteral("FrmMigraPerigon"));
    setWindowTitle(QStringLiteral("Migración de Datos Desde el Perigon"));
    setFixedSize(tw(6795), tw(5175));

    Label1[0] = make<QLabel>(this, QStringLiteral("Label1_0"), 240, 120, 5295, 255);
    Label1[0]->setText(QStringLiteral("Ingrese la Carpeta donde se encuentran los datos del Perigon"));
    TxtArchivo = make<QLineEdit>(this, QStringLiteral("TxtArchivo"), 240, 360, 5295, 315);
    CmdCargar = make<QPushButton>(this, QStringLiteral("CmdCargar"), 5640, 240, 1035, 435);
    CmdCargar->setText(QStringLiteral("&Ver Datos"));
    Frame1 = make<QGroupBox>(this, QStringLiteral("Frame1"), 120, 720, 6555, 3240);
    Frame1->setTitle(QStringLiteral("Archivos a Actualizar"));
    // Captions and tops follow the same file order as the ImportSelection fields read in
    // Command1_Click.
    const char* const captions[] = {"&Rubros", "&Articulos", "&Movimiento de Stock", "&Recibos",
                                    "&Proveedores"};
    const int tops[] = {360, 840, 1440, 2040, 2640};
    for (int k = 0; k < 5; ++k) {
        // Wider than drawn: "Movimiento de Stock" was cut.
        ChkArchivos[k] =
            make<QCheckBox>(Frame1, QStringLiteral("ChkArchivos_%1").arg(k), 120, tops[k], 1995, 375);
        ChkArchivos[k]->setText(QString::fromLatin1(captions[k]));
        LblInfo[k] = make<QLabel>(Frame1, QStringLiteral("LblInfo_%1").arg(k), 2160, tops[k], 4275, 495);
        // The placeholder stays until Inicializa fills the label.
        LblInfo[k]->setText(QStringLiteral(".."));
    }
    Label1[3] = make<QLabel>(this, QStringLiteral("Label1_3"), 120, 4200, 1185, 255);
    Label1[3]->setText(QStringLiteral("Titulo Clientes"));
    TxtTituloCliente = make<QLineEdit>(this, QStringLiteral("TxtTituloCliente"), 1320, 4200, 1215, 315);
    // Default heading codes; the supplier one is read only when a run starts.
    TxtTituloCliente->setText(QStringLiteral("11201"));
    Label1[4] = make<QLabel>(this, QStringLiteral("Label1_4"), 2760, 4200, 1095, 255);
    Label1[4]->setText(QStringLiteral("Proveedores"));
    TxtTituloProveedor = make<QLineEdit>(this, QStringLiteral("TxtTituloProveedor"), 3960, 4200, 1215, 315);
    TxtTituloProveedor->setText(QStringLiteral("21101"));
    Command1 = make<QPushButton>(this, QStringLiteral("Command1"), 960, 4680, 2415, 375);
    Command1->setText(QStringLiteral("&Iniciar Migración"));
    CmdCancelar = make<QPushButton>(this, QStringLiteral("CmdCancelar"), 3960, 4680, 2415, 375);
    CmdCancelar->setText(QStringLiteral("&Cancelar"));
    progressLine = make<QLabel>(this, QStringLiteral("progressLine"), 240, 3975, 6435, 210);

    connect(CmdCargar, &QPushButton::clicked, this, [this] { CmdCargar_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    // Runs last, so the style reaches every control already built.
    Form_Load();
}

FrmMigraPerigon::~FrmMigraPerigon() = default;

void FrmMigraPerigon::Form_Load()
{
    // Without a style service the window keeps the default look.
    if (style_) {
        bool flat = true;
        style_->AplicarEstilo(this, flat, -1);
    }
}

void FrmMigraPerigon::VerDatos()
{
    files_.VerDatos(TxtArchivo->text());
}

void FrmMigraPerigon::Inicializa()
{
    // Nothing of the previous folder or run may stay on screen as if it were this folder's.
    progressLine->clear();
    for (int k = 0; k < 5; ++k) {
        const QString path = archivoDePaso(files_, k);
        QString creado, modificado, accedido;
        double bytes = 0;
        // Only the modification text and size are shown; the size is truncated to a whole number.
        const bool found = InfoArchivo(path, &creado, &modificado, &accedido, &bytes);
        if (found) {
            LblInfo[k]->setText(QStringLiteral("Ultima Actualización: ") + modificado + QLatin1Char('\n') +
                                QStringLiteral("Bytes: ") + QString::number(qint64(bytes)));
        } else {
            LblInfo[k]->setText(QStringLiteral("no encontrado"));
            // Each missing file shows its own message, so one load can show up to five.
            session_.op().message(avisoNoEncontrado(k, path),
                                  platform::style::Information | platform::style::OkOnly,
                                  QStringLiteral("Atención"), platform::OK);
        }
        // A missing file is not offered for loading; the operator unticks what else is not to be loaded.
        ChkArchivos[k]->setChecked(found);
    }
}

void FrmMigraPerigon::CmdCargar_Click()
{
    // The folder goes to the files first, so the labels describe the new folder.
    VerDatos();
    Inicializa();
}

void FrmMigraPerigon::setRunning(bool running)
{
    running_ = running;
    // Disabling Frame1 also disables its tick boxes; the progress line stays enabled to show
    // progress.
    for (QWidget* w : std::initializer_list<QWidget*>{TxtArchivo, CmdCargar, Frame1, TxtTituloCliente,
                                                      TxtTituloProveedor, Command1, CmdCancelar})
        w->setEnabled(!running);
    // Qt stacks override cursors, so each setRunning(true) must be matched by one
    // setRunning(false).
    if (running)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FrmMigraPerigon::Command1_Click()
{
    // The run lets events through: a second press must not start a second run over the same files.
    if (running_)
        return;
    ImportSelection s;
    // A partly checked box counts as chosen; only Unchecked leaves a file out.
    s.Rubros = ChkArchivos[0]->checkState() != Qt::Unchecked;
    s.Articulos = ChkArchivos[1]->checkState() != Qt::Unchecked;
    s.Movimientos = ChkArchivos[2]->checkState() != Qt::Unchecked;
    s.Recibos = ChkArchivos[3]->checkState() != Qt::Unchecked;
    s.Proveedores = ChkArchivos[4]->checkState() != Qt::Unchecked;
    // With nothing ticked it returns without locking the window or running.
    if (!s.Rubros && !s.Articulos && !s.Movimientos && !s.Recibos && !s.Proveedores)
        return;
    // Out of reach while the run goes on, however it ends.
    platform::Toggle guard([this](bool on) { setRunning(on); });
    // The heading code is read once: a change typed during the run does not split the suppliers.
    ImportRun run(session_, files_, TxtTituloProveedor->text());
    // Each progress line replaces the previous one.
    run.progress = [this](const QString& line) { progressLine->setText(line); };
    run.ActualizarDatos(s);
}

void FrmMigraPerigon::CmdCancelar_Click()
{
    // In the main window the sub-window closes, and with it this window.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside the main window the sub-window is closed; alone, the window closes itself.
    if (sub)
        sub->close();
    else
        close();
}

void FrmMigraPerigon::closeEvent(QCloseEvent* event)
{
    // Refuses every close during a run, the title-bar button included.
    if (running_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

LegacyImportWindowOpener::LegacyImportWindowOpener(runtime::Session& session, dialogs::StyleService* style)
    : session_(session), style_(style)
{
}

LegacyImportWindowOpener::~LegacyImportWindowOpener()
{
    // A window not adopted by the main window is ours to drop.
    if (window_ && !window_->parentWidget())
        delete window_.data();
}

QWidget* LegacyImportWindowOpener::open()
{
    // A visible window is brought forward, and nullptr tells the caller nothing new was made.
    if (window_ && window_->isVisible()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget())) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        } else {
            window_->raise();
            window_->activateWindow();
        }
        return nullptr;
    }
    // A closed window that nothing destroyed (outside the main window) is replaced.
    if (window_ && !window_->parentWidget())
        delete window_.data();
    window_ = new FrmMigraPerigon(session_, files_, style_);
    // Closing deletes the window, so an open after a close builds a fresh one with new labels and
    // ticks.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The new window has no parent; the caller places it in the main window or shows it alone.
    return window_;
}

} // namespace legacyimport
