/*
 * Builds the "Verifica Base de Datos" dialog in code and hands each press of Ejecutar to the
 * VerificationRun member, which is given a copy of the ticks and paths taken at that moment. The
 * dialog holds three group boxes of check boxes, path boxes and five ">>>" pickers, the two
 * command buttons and a hidden progress box, all placed in twips through tw. While a run goes on,
 * running_ disables the buttons and makes Cancelar, Ejecutar, the close box and Escape do nothing.
 * VerificationWindowOpener keeps one instance across showings. Cancelar only hides it, so its
 * ticks and paths stay. The close box sets closedByBox_, and the opener then drops the instance
 * after exec returns, so the next showing builds and loads a new one.
 */
#include "verify/FrmVerifica.h"

#include "dialogs/StyleService.h"
#include "dialogs/Twips.h"
#include "platform/Operator.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace verify {

namespace {

using dialogs::make;
using dialogs::tw;

// Converts each of the four twip measures separately through tw before setting the geometry.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

// Makes the named check box in the parent at the twip rectangle through make, then sets its
// caption; frame below follows the same pattern with a title.
QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* c = make<QCheckBox>(parent, name, l, t, w, h);
    c->setText(caption);
    return c;
}

QLineEdit* edit(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    return make<QLineEdit>(parent, name, l, t, w, h);
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* f = make<QGroupBox>(parent, name, l, t, w, h);
    f->setTitle(caption);
    return f;
}

} // namespace

// run_ gets the same session and the seams; VerificationRun fills any empty seam with the real
// work. The window flags leave a fixed-size dialog with only a title and a close box.
FrmVerifica::FrmVerifica(runtime::Session& session, dialogs::StyleService* style, VerificationSeams seams,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), style_(style), run_(session, std::move(seams))
{
    setObjectName(QStringLiteral("FrmVerifica"));
    setWindowTitle(QStringLiteral("Verifica Base de Datos"));
    // Wider than drawn, and the boxes moved right, so the check boxes' texts show whole.
    setFixedSize(tw(6765), tw(5100));

    Frame1 =
        frame(this, QStringLiteral("Frame1"), QStringLiteral("Control de Actualizaciones"), 0, 0, 6750, 1815);
    // The boxes are made in layout order, not index order. The index alone decides which option a
    // box feeds in options(); for example, Chk[3] feeds the triggers step though it is drawn
    // third.
    Chk[0] = check(Frame1, QStringLiteral("Chk_0"), QStringLiteral("Tablas"), 240, 240, 975, 255);
    Chk[1] = check(Frame1, QStringLiteral("Chk_1"), QStringLiteral("Campos"), 1560, 240, 975, 255);
    Chk[3] = check(Frame1, QStringLiteral("Chk_3"), QStringLiteral("Disparadores (Trigger)"), 2640, 240, 2190,
                   255);
    Chk[7] = check(Frame1, QStringLiteral("Chk_7"), QStringLiteral("Indices"), 5040, 240, 1095, 255);
    Chk[2] = check(Frame1, QStringLiteral("Chk_2"), QStringLiteral("Vistas"), 240, 600, 1935, 255);
    TxtVistas = edit(Frame1, QStringLiteral("TxtVistas"), 2520, 600, 3015, 375);
    Chk[4] =
        check(Frame1, QStringLiteral("Chk_4"), QStringLiteral("Procesos Almacenados"), 240, 1005, 2250, 255);
    TxtStores = edit(Frame1, QStringLiteral("TxtStores"), 2520, 960, 3015, 375);
    Chk[5] = check(Frame1, QStringLiteral("Chk_5"), QStringLiteral("Crear Menu KEST"), 240, 1320, 1935, 255);
    TxtMenu = edit(Frame1, QStringLiteral("TxtMenu"), 2520, 1320, 3015, 375);

    Frame2 = frame(this, QStringLiteral("Frame2"), QStringLiteral("Crear "), 0, 1815, 6750, 1455);
    Chk[6] =
        check(Frame2, QStringLiteral("Chk_6"),
              QStringLiteral("Crear Todos los Objetos de la base (Tablas, Disparadores, Vistas, Procesos)"),
              240, 240, 6465, 375);
    Label1 = new QLabel(QStringLiteral("Archivo SQL:"), Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    place(Label1, 1080, 720, 1095, 255);
    TxtCompleto = edit(Frame2, QStringLiteral("TxtCompleto"), 2400, 600, 3015, 375);
    ChkDesactivarTrigger =
        check(Frame2, QStringLiteral("ChkDesactivarTrigger"),
              QStringLiteral("DESACTIVAR TODOS LOS DISPARADORES (Trigger)"), 240, 1080, 5895, 255);

    Frame3 = frame(this, QStringLiteral("Frame3"), QStringLiteral(" Archivo Sql Personalizado "), 0, 3315,
                   6750, 900);
    chkArchSQL =
        check(Frame3, QStringLiteral("chkArchSQL"), QStringLiteral("Archivo SQL:"), 240, 315, 1785, 195);
    txtArchSQL = edit(Frame3, QStringLiteral("txtArchSQL"), 2400, 210, 3015, 375);
    ChkSentencia = check(Frame3, QStringLiteral("ChkSentencia"), QStringLiteral("Una sentencia por linea"),
                         2400, 600, 3855, 255);
    // Kept as drawn, but nothing reads it: the operator must not rely on it.
    ChkSentencia->setToolTip(QStringLiteral("Sin efecto: el archivo SQL personalizado se ejecuta siempre con "
                                            "una sentencia por línea, esté o no marcada esta casilla."));

    // The pickers, one per path box, in the order of their index.
    const std::array<std::pair<QWidget*, QPoint>, 5> pickers = {
        std::pair<QWidget*, QPoint>{Frame1, {5535, 600}},
        {Frame1, {5535, 960}},
        {Frame1, {5535, 1320}},
        {Frame2, {5415, 600}},
        {Frame3, {5415, 210}}};
    // Each lambda captures its own i by value, so a click reaches CmdBuscar_Click with the index
    // pathBox maps to its box: 0 TxtVistas through 4 txtArchSQL.
    for (int i = 0; i < 5; ++i) {
        CmdBuscar[i] = new QPushButton(QStringLiteral(">>>"), pickers[i].first);
        CmdBuscar[i]->setObjectName(QStringLiteral("CmdBuscar_%1").arg(i));
        // Auto-default is off on every button, so Enter typed in a path box presses no picker and
        // no command button.
        CmdBuscar[i]->setAutoDefault(false);
        place(CmdBuscar[i], pickers[i].second.x(), pickers[i].second.y(), 495, 375);
        connect(CmdBuscar[i], &QPushButton::clicked, this, [this, i] { CmdBuscar_Click(i); });
    }

    CmdEjecutar = new QPushButton(QStringLiteral("&Ejecutar"), this);
    CmdEjecutar->setObjectName(QStringLiteral("CmdEjecutar"));
    CmdEjecutar->setAutoDefault(false);
    place(CmdEjecutar, 1020, 4320, 2055, 375);
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    CmdCancelar->setAutoDefault(false);
    place(CmdCancelar, 3780, 4320, 2055, 375);
    // Stays hidden until a script step of a run shows it through the showStatus callback given in
    // CmdEjecutar_Click.
    picStatus = new sqltools::StatusBox(this);
    place(picStatus, 0, 4800, 6750, 255);
    picStatus->hide();

    connect(CmdEjecutar, &QPushButton::clicked, this, [this] { CmdEjecutar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    // Runs once per instance, so only a newly built window gets the default paths; a hidden and
    // reshown one keeps the operator's edits.
    Form_Load();
}

FrmVerifica::~FrmVerifica() = default;

// The program folder is joined directly to each file name, so it must end in a separator. For
// example, a folder without one followed by "vistas.sql" would run the two into one name.
// txtArchSQL is left empty.
void FrmVerifica::Form_Load()
{
    const QString folder = session_.programFolder;
    TxtVistas->setText((folder + QStringLiteral("vistas.sql")).trimmed());
    TxtStores->setText((folder + QStringLiteral("Stores.sql")).trimmed());
    TxtMenu->setText((folder + QStringLiteral("Menujr.sql")).trimmed());
    TxtCompleto->setText((folder + QStringLiteral("Completo.sql")).trimmed());
    if (style_) {
        bool flat = true;
        style_->AplicarEstilo(this, flat, -1);
    }
}

// Gives the path box for a picker index; any index outside 0 to 4 gives nullptr, which
// CmdBuscar_Click checks before writing.
QLineEdit* FrmVerifica::pathBox(int index) const
{
    switch (index) {
    case 0:
        return TxtVistas;
    case 1:
        return TxtStores;
    case 2:
        return TxtMenu;
    case 3:
        return TxtCompleto;
    case 4:
        return txtArchSQL;
    default:
        return nullptr;
    }
}

// The chooser always starts in the program folder with the *.SQL filter, whatever the box holds; a
// chosen file's path replaces the box text.
void FrmVerifica::CmdBuscar_Click(int Index)
{
    QLineEdit* box = pathBox(Index);
    platform::FileRequest request;
    request.filter = QStringLiteral("*.SQL");
    request.folder = session_.programFolder;
    const platform::FileAnswer answer = session_.op().chooseFile(request);
    // A dismissed dialog leaves the box as it was.
    if (!answer.cancelled && box)
        box->setText(answer.path);
}

// Reads every box once, at the moment Ejecutar is pressed; the run works from this copy, not from
// the widgets.
VerificationOptions FrmVerifica::options() const
{
    VerificationOptions o;
    o.vistas = TxtVistas->text();
    o.stores = TxtStores->text();
    o.menu = TxtMenu->text();
    o.completo = TxtCompleto->text();
    o.archivo = txtArchSQL->text();
    o.tablas = Chk[0]->isChecked();
    o.campos = Chk[1]->isChecked();
    o.vistasOn = Chk[2]->isChecked();
    o.disparadores = Chk[3]->isChecked();
    o.procesos = Chk[4]->isChecked();
    o.menuOn = Chk[5]->isChecked();
    o.completoOn = Chk[6]->isChecked();
    o.indices = Chk[7]->isChecked();
    o.desactivarTrigger = ChkDesactivarTrigger->isChecked();
    o.archivoOn = chkArchSQL->isChecked();
    return o;
}

// Called with true before the run and false after it. The progress box is only cleared at the
// start, because the run itself decides when to show it.
void FrmVerifica::setRunning(bool running)
{
    running_ = running;
    CmdEjecutar->setEnabled(!running);
    CmdCancelar->setEnabled(!running);
    for (QPushButton* b : CmdBuscar)
        b->setEnabled(!running);
    if (running)
        picStatus->clear();
    else
        picStatus->hide();
}

void FrmVerifica::CmdEjecutar_Click()
{
    // The script runner lets events through: a second press must not start a nested run.
    if (running_)
        return;
    // Out of reach while the run goes on, however it ends.
    platform::Toggle guard([this](bool on) { setRunning(on); });
    // The callback lets the run show and hide picStatus around its script steps; this window is
    // passed so the runner draws progress in it.
    run_.run(options(), this, [this](bool visible) { picStatus->setVisible(visible); });
}

// When no run is going, this hides the dialog without a close event, which ends exec with
// closedByBox_ still false, so the opener keeps the instance.
void FrmVerifica::CmdCancelar_Click()
{
    if (running_)
        return;
    gEjecutar = false;
    hide();
}

// Refused during a run. Otherwise it marks the showing as ended by the close box, which makes
// showModal drop the instance.
void FrmVerifica::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    closedByBox_ = true;
    QDialog::closeEvent(event);
}

// When idle, Escape goes to QDialog, which rejects and hides without a close event, so the
// instance is kept as with Cancelar.
void FrmVerifica::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog behind the run's back; the window closes by its buttons and box.
    if (event->key() == Qt::Key_Escape && running_)
        return;
    QDialog::keyPressEvent(event);
}

VerificationWindowOpener::VerificationWindowOpener(runtime::Session& session, dialogs::StyleService* style,
                                                   VerificationSeams seams)
    : session_(session), style_(style), seams_(std::move(seams))
{
}

VerificationWindowOpener::~VerificationWindowOpener() = default;

// Creates the window lazily, passing a copy of the opener's seams, so each new instance starts
// from the same seams.
FrmVerifica& VerificationWindowOpener::window()
{
    if (!window_)
        window_ = std::make_unique<FrmVerifica>(session_, style_, seams_);
    return *window_;
}

// The flag is cleared before each showing, so a close-box mark left by an earlier showing cannot
// drop an instance that this showing only hid.
void VerificationWindowOpener::showModal()
{
    FrmVerifica& w = window();
    w.clearClosedByBox();
    w.exec();
    if (w.closedByBox())
        window_.reset();
}

} // namespace verify
