#pragma once

#include "maintenance/CostCentreRepair.h"
#include "maintenance/Widgets.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace maintenance {

// "Actualizacion de Codigos de Centros de Costo": the repair of cost-centre codes holding blanks.
class frm_Svt_CCOSTOS : public QWidget {
public:
    explicit frm_Svt_CCOSTOS(runtime::Session& session, QWidget* parent = nullptr);

    void CmdEjecutar_Click();
    void CmdSalir_Click();
    bool running() const { return run_.running(); }
    CostCentreRepair& engine() { return engine_; }

    QPushButton* CmdEjecutar = nullptr;
    QPushButton* CmdSalir = nullptr;
    QLabel* LblMensaje = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    runtime::Session& session_;
    CostCentreRepair engine_;
    RunState run_;
};

} // namespace maintenance
