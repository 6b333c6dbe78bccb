#pragma once

#include "maintenance/ArticleFixes.h"
#include "maintenance/Widgets.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace maintenance {

// "Actualizaciones": four dated one-off fixes chosen by their boxes, over ArticleFixes. The button reads
// "CANCELAR" during a run and asks the run to stop.
class FrmArticulos : public QWidget {
public:
    explicit FrmArticulos(runtime::Session& session, QWidget* parent = nullptr);

    void CmdEjecutar_Click();
    bool running() const { return run_.running(); }
    ArticleFixes& engine() { return engine_; }

    std::array<QCheckBox*, 4> ChkOpcion{};
    QPushButton* CmdEjecutar = nullptr;
    QLabel* LblDetalle = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ArticleFixes engine_;
    RunState run_;
};

} // namespace maintenance
