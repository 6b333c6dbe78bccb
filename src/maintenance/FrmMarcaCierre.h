#pragma once

#include "maintenance/ClosingMark.h"
#include "maintenance/QueryGrid.h"
#include "maintenance/Widgets.h"

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace runtime {
class Session;
}

namespace maintenance {

// "Actualiza Marca Asiento de Cierre/Cancelacion": locked behind the supervisor code, marks a year's
// closing entry over ClosingMark.
class FrmMarcaCierre : public QWidget {
public:
    explicit FrmMarcaCierre(runtime::Session& session, QWidget* parent = nullptr);

    void TxtPass_KeyDown(int keyCode);
    void CmdAceptar_Click(int index);
    void cmdCancelar_Click();

    bool unlocked() const;
    bool running() const { return run_.running(); }

    std::array<QLabel*, 5> Label1{};
    QLineEdit* TxtPass = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* TxtEjercicio = nullptr;
    QLineEdit* TxtMes = nullptr;
    QLineEdit* TxtAsiento = nullptr;
    std::array<QPushButton*, 3> CmdAceptar{};
    QPushButton* CmdCancelar = nullptr;

    // Where the view buttons show their rows.
    ShowQueryGrid showGrid;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setLocked(bool locked);
    ClosingMarkFields fields() const;

    runtime::Session& session_;
    ClosingMark engine_;
    RunState run_;
};

} // namespace maintenance
