/*
 * Builds the fixed-size window for cancelling a year's closing and opening entries and hands the
 * work to ClosingCancellation. Form_Load fills the two fields from the latest closed year.
 * Ejecutar passes their raw text to ClosingCancellation::ejecutar through RunState, together with
 * both buttons. Closing the window is decided by RunState::allowsClose.
 */
#include "maintenance/CAsientosAnula.h"

#include "maintenance/FieldColours.h"
#include "maintenance/Widgets.h"
#include "runtime/Session.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace maintenance {

CAsientosAnula::CAsientosAnula(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
    : QWidget(parent, fixedWindowFlags()), session_(session), style_(style), engine_(session)
{
    setObjectName(QStringLiteral("CAsientosAnula"));
    setWindowTitle(QStringLiteral("Anulacion de Asientos de Cierre y Apertura"));
    Label2 = make<QLabel>(this, QStringLiteral("Label2"), 120, 120, 5295, 495);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setText(QStringLiteral("Ingrese el Ejercicio con el Asiento de Cierre que desea Anular."));
    const char* const captions[] = {"Ejercicio ", "Mes de Cierre"};
    const char* const fields[] = {"Periodo", "Mes"};
    for (int k = 0; k < 2; ++k) {
        Label1[k] = make<QLabel>(this, QStringLiteral("Label1_%1").arg(k), 120, 960 + 360 * k, 1395, 255);
        Label1[k]->setText(QString::fromLatin1(captions[k]));
        txtFields[k] =
            make<QLineEdit>(this, QStringLiteral("txtFields_%1").arg(k), 1560, 960 + 360 * k, 855, 285);
        txtFields[k]->setProperty("DataField", QString::fromLatin1(fields[k]));
        // Registers the field with this window's filter, so eventFilter below handles its events.
        watchField(txtFields[k], this);
    }
    CmdEjecutar = make<QPushButton>(this, QStringLiteral("CmdEjecutar"), 2880, 1440, 2775, 495);
    CmdEjecutar->setText(QStringLiteral("&Ejecutar"));
    CmdSalir = make<QPushButton>(this, QStringLiteral("CmdSalir"), 2880, 2040, 2775, 495);
    CmdSalir->setText(QStringLiteral("Salir"));
    LblMensaje = messageLabel(this, QRect(0, 2760, 5730, 255), QColor(0xC0, 0xFF, 0xFF));
    fitWindow(this, 5730, 3090);
    connect(CmdEjecutar, &QPushButton::clicked, this, [this] { CmdEjecutar_Click(); });
    connect(CmdSalir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
    Form_Load();
}

void CAsientosAnula::Form_Load()
{
    setFamilyIcon(this, session_);
    // The month comes from the latest closed year's Fecha Hasta; it stays empty when that date has
    // no readable month, and both fields stay empty when no year is closed.
    const ClosingCancellation::Proposal p = engine_.ultimoCerrado();
    txtFields[0]->setText(p.periodo);
    txtFields[1]->setText(p.mes);
    applyTheme(this, style_);
}

bool CAsientosAnula::eventFilter(QObject* watched, QEvent* event)
{
    // Events that fieldEvent consumes stop here; all others go on to the base filter.
    if (fieldEvent(
            watched, event, [this] { focusNextChild(); }, [this] { CmdConsultar(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CAsientosAnula::CmdEjecutar_Click()
{
    // The text is passed as typed; ejecutar itself refuses non-numbers and months outside 1 to 12.
    run_.run({CmdEjecutar, CmdSalir},
             [this] { engine_.ejecutar(txtFields[0]->text(), txtFields[1]->text()); });
}

void CAsientosAnula::CmdSalir_Click()
{
    close();
}

void CAsientosAnula::closeEvent(QCloseEvent* event)
{
    // The base handler runs only when RunState allows the close.
    if (run_.allowsClose(event))
        QWidget::closeEvent(event);
}

} // namespace maintenance
