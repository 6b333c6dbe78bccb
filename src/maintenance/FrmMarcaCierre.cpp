/*
 * A modeless window that updates the closing mark on a year's closing and cancellation entries
 * through ClosingMark. Its number fields and three buttons stay disabled until the engine accepts
 * the text typed in the password box when Enter is pressed. Button 0 runs the update through
 * RunState, with every button disabled for the run. Buttons 1 and 2 check the numbers and show the
 * engine's statement for the year's register or for the chosen entry in the query grid. Closing
 * goes through RunState's check.
 */
#include "maintenance/FrmMarcaCierre.h"

#include "maintenance/Widgets.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace maintenance {

FrmMarcaCierre::FrmMarcaCierre(runtime::Session& session, QWidget* parent)
    : QWidget(parent, fixedWindowFlags()), session_(session), engine_(session)
{
    setObjectName(QStringLiteral("FrmMarcaCierre"));
    setWindowTitle(QStringLiteral("Actualiza Marca Asiento de Cierre/Cancelacion"));

    Label1[4] = make<QLabel>(this, QStringLiteral("Label1_4"), 120, 120, 2055, 255);
    Label1[4]->setText(QStringLiteral("Ingrese su Password"));
    TxtPass = make<QLineEdit>(this, QStringLiteral("TxtPass"), 2280, 120, 1695, 285);
    TxtPass->setEchoMode(QLineEdit::Password);
    Frame1 = make<QGroupBox>(this, QStringLiteral("Frame1"), 0, 480, 4575, 3855);
    const char* const captions[] = {"Numero de Ejercicio", "Mes Operativo", "Numero de Asiento"};
    QLineEdit** boxes[] = {&TxtEjercicio, &TxtMes, &TxtAsiento};
    const char* const names[] = {"TxtEjercicio", "TxtMes", "TxtAsiento"};
    for (int k = 0; k < 3; ++k) {
        // Each label and box pair sits 480 units below the one before, at 240, 720 and 1200, and
        // each box starts at "1".
        Label1[k] = make<QLabel>(Frame1, QStringLiteral("Label1_%1").arg(k), 120, 240 + 480 * k, 2175, 255);
        Label1[k]->setText(QString::fromLatin1(captions[k]));
        *boxes[k] = make<QLineEdit>(Frame1, QString::fromLatin1(names[k]), 2280, 240 + 480 * k, 1695, 285);
        (*boxes[k])->setText(QStringLiteral("1"));
    }
    Label1[3] = make<QLabel>(Frame1, QStringLiteral("Label1_3"), 120, 1680, 4095, 675);
    Label1[3]->setWordWrap(true);
    Label1[3]->setText(
        QStringLiteral("Este proceso actualiza la Marca del Campo Cierre en el Asiento de Cierre y "
                       "de Cancelacion de Cuentas...          (Solo para uso Interno)"));
    const char* const buttons[] = {"&Ejecutar", "&Ver Planilla de Registraciones",
                                   "&Ver Asiento seleccionado"};
    const int places[][4] = {{2640, 3360, 1815, 375}, {120, 2400, 2535, 375}, {120, 2880, 2535, 375}};
    for (int k = 0; k < 3; ++k) {
        CmdAceptar[k] = make<QPushButton>(Frame1, QStringLiteral("CmdAceptar_%1").arg(k), places[k][0],
                                          places[k][1], places[k][2], places[k][3]);
        CmdAceptar[k]->setText(QString::fromLatin1(buttons[k]));
        connect(CmdAceptar[k], &QPushButton::clicked, this, [this, k] { CmdAceptar_Click(k); });
    }
    CmdCancelar = make<QPushButton>(this, QStringLiteral("CmdCancelar"), 960, 4440, 2535, 375);
    CmdCancelar->setText(QStringLiteral("&Salir"));
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    // Wide enough for its title.
    fitWindow(this, 5100, 4935);
    // Key presses in the password box reach this window's eventFilter, which handles Enter.
    TxtPass->installEventFilter(this);
    // The lock lives in the widgets' enabled state, not in a flag: unlocked() reads it back from
    // the frame.
    setLocked(true);
    showGrid = defaultQueryGrid(session_, this);
}

bool FrmMarcaCierre::unlocked() const
{
    return Frame1->isEnabled();
}

void FrmMarcaCierre::setLocked(bool locked)
{
    Frame1->setEnabled(!locked);
    // Only the buttons and the first three labels are switched. Label1[4], the password caption,
    // lies outside the frame and stays readable.
    for (QPushButton* b : CmdAceptar)
        b->setEnabled(!locked);
    for (int k = 0; k < 3; ++k)
        Label1[k]->setEnabled(!locked);
}

bool FrmMarcaCierre::eventFilter(QObject* watched, QEvent* event)
{
    // The base result is returned, so the key press is not consumed and still reaches the box.
    if (watched == TxtPass && event->type() == QEvent::KeyPress)
        TxtPass_KeyDown(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void FrmMarcaCierre::TxtPass_KeyDown(int keyCode)
{
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    // Every Enter decides again: an accepted code unlocks, and a rejected one locks even a window
    // that was open.
    setLocked(!engine_.unlocks(TxtPass->text()));
}

ClosingMarkFields FrmMarcaCierre::fields() const
{
    return {TxtEjercicio->text(), TxtMes->text(), TxtAsiento->text()};
}

void FrmMarcaCierre::CmdAceptar_Click(int index)
{
    // Clicks are ignored during a run or while locked, which also guards calls made directly
    // rather than by the buttons.
    if (run_.running() || !unlocked())
        return;
    const QString title = QStringLiteral("Verifique si el asiento es el correcto");
    switch (index) {
    case 0:
        // The three buttons and Salir are disabled for the run. The wait cursor is shown while the
        // update runs.
        run_.run({CmdAceptar[0], CmdAceptar[1], CmdAceptar[2], CmdCancelar}, [this] {
            platform::Toggle wait([](bool on) {
                if (on)
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                else
                    QApplication::restoreOverrideCursor();
            });
            engine_.ejecutar(fields());
        });
        break;
    case 1:
    case 2: {
        if (!engine_.checkNumbers(fields()))
            return;
        // Index 1 shows the year's register and index 2 the chosen entry. No statement, or no grid
        // callback, shows nothing.
        const auto sql = index == 1 ? engine_.yearView(fields()) : engine_.entryView(fields());
        if (sql && showGrid)
            showGrid(*sql, title);
        break;
    }
    default:
        break;
    }
}

void FrmMarcaCierre::cmdCancelar_Click()
{
    // Inside an MDI area the sub-window is closed, so its frame goes with the form. Either way
    // closeEvent runs and can refuse while a run is on.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void FrmMarcaCierre::closeEvent(QCloseEvent* event)
{
    if (run_.allowsClose(event))
        QWidget::closeEvent(event);
}

} // namespace maintenance
