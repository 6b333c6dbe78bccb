/*
 * Window that runs the cost-centre code repair in engine_ when Ejecutar is clicked, showing the
 * engine's progress texts in LblMensaje. The run goes through run_, so both buttons are disabled
 * and closing is refused while it lasts. Salir is also ignored during a run, and otherwise asks
 * before closing.
 */
#include "maintenance/frm_Svt_CCOSTOS.h"

#include "runtime/Session.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace maintenance {

frm_Svt_CCOSTOS::frm_Svt_CCOSTOS(runtime::Session& session, QWidget* parent)
    : QWidget(parent, fixedWindowFlags()), session_(session), engine_(session)
{
    setObjectName(QStringLiteral("frm_Svt_CCOSTOS"));
    setWindowTitle(QStringLiteral("Actualizacion de Codigos de Centros de Costo"));
    CmdEjecutar = make<QPushButton>(this, QStringLiteral("CmdEjecutar"), 1373, 120, 2775, 495);
    CmdEjecutar->setText(QStringLiteral("&Ejecutar Actualizacion"));
    CmdSalir = make<QPushButton>(this, QStringLiteral("CmdSalir"), 1373, 720, 2775, 495);
    CmdSalir->setText(QStringLiteral("Salir"));
    LblMensaje = messageLabel(this, QRect(0, 1320, 5415, 255), QColor(255, 255, 208));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    LblMensaje->setFont(f);
    fitWindow(this, 5520, 1665);
    setFamilyIcon(this, session_);
    // Each progress text from the engine replaces the label's text.
    engine_.progress = [this](const QString& text) { LblMensaje->setText(text); };
    connect(CmdEjecutar, &QPushButton::clicked, this, [this] { CmdEjecutar_Click(); });
    connect(CmdSalir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
}

void frm_Svt_CCOSTOS::CmdEjecutar_Click()
{
    // Both buttons are passed so neither can be clicked again until ejecutar returns. A click
    // during a run is refused by run.
    run_.run({CmdEjecutar, CmdSalir}, [this] { engine_.ejecutar(); });
}

void frm_Svt_CCOSTOS::CmdSalir_Click()
{
    if (run_.running())
        return;
    // Yes is the default answer. close() then still goes through closeEvent's running check.
    if (session_.op().message(QStringLiteral("Desea Salir de Este proceso?"),
                              platform::style::YesNo | platform::style::Question, session_.programName,
                              platform::Yes) == platform::Yes)
        close();
}

void frm_Svt_CCOSTOS::closeEvent(QCloseEvent* event)
{
    if (run_.allowsClose(event))
        QWidget::closeEvent(event);
}

} // namespace maintenance
