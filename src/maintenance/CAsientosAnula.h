#pragma once

#include "maintenance/ClosingCancellation.h"
#include "maintenance/Widgets.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {
class StyleService;
}

namespace maintenance {

// "Anulacion de Asientos de Cierre y Apertura": the year and its closing month, over ClosingCancellation.
class CAsientosAnula : public QWidget {
public:
    CAsientosAnula(runtime::Session& session, dialogs::StyleService* style, QWidget* parent = nullptr);

    void Form_Load();
    void CmdEjecutar_Click();
    void CmdSalir_Click();
    // Right button on a field: does nothing.
    void CmdConsultar() {}

    bool running() const { return run_.running(); }

    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> Label1{};
    std::array<QLineEdit*, 2> txtFields{};
    QPushButton* CmdEjecutar = nullptr;
    QPushButton* CmdSalir = nullptr;
    QLabel* LblMensaje = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    runtime::Session& session_;
    dialogs::StyleService* style_;
    ClosingCancellation engine_;
    RunState run_;
};

} // namespace maintenance
