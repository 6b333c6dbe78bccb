/*
 * Declares the company comparison window. Its widgets are public members, while the session,
 * engine and running state are private. Registra, ValidaEstadoPeriodoActual and ArchivoControl
 * forward to the CompanyComparison engine.
 */
#pragma once

#include "maintenance/CompanyComparison.h"
#include "maintenance/Widgets.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {
class StyleService;
}

namespace maintenance {

// "Controlar de Asientos Contables": the ORIGEN (the connection) and DESTINO frames, the year and month, and
// the two comparisons over CompanyComparison.
class CEmpresas : public QWidget {
public:
    CEmpresas(runtime::Session& session, dialogs::StyleService* style, QWidget* parent = nullptr);

    void Form_Load();
    void CmdComparar_Click();
    void CmdEjecutar_Click();
    void CmdSalir_Click();
    // Target of the right-button path of the field filter; does nothing.
    void CmdConsultar() {}
    void Registra(const QString& mensaje) { engine_.Registra(mensaje); }
    bool ValidaEstadoPeriodoActual(QString& mensaje, QString& fhd, QString& FHH)
    {
        return engine_.ValidaEstadoPeriodoActual(mensaje, fhd, FHH);
    }

    // The text box whose tag is `tag` (letter case ignored), or null.
    QLineEdit* box(const QString& tag) const;
    bool running() const { return run_.running(); }
    // A reference into the engine, valid for as long as the window lives.
    const QString& ArchivoControl() const { return engine_.ArchivoControl; }

    QGroupBox* FrmSql = nullptr;
    QGroupBox* FrmSqlDest = nullptr;
    // Slots 0 and 1 hold the year and month. Slots 2 to 9 hold the connection fields of both
    // frames, placed by the constructor's row table.
    std::array<QLineEdit*, 10> txtfields{};
    std::array<QLabel*, 10> Label1{};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* ChkSoloMovClientes = nullptr;
    QCheckBox* ChkInsertar = nullptr;
    QCheckBox* ChkInsertaPDC = nullptr;
    QPushButton* CmdEjecutar = nullptr;
    QPushButton* CmdComparar = nullptr;
    QPushButton* CmdSalir = nullptr;
    QLabel* LblMensaje = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ComparisonFields fields() const;
    void runComparison(bool accounts);

    runtime::Session& session_;
    dialogs::StyleService* style_;
    CompanyComparison engine_;
    RunState run_;
};

} // namespace maintenance
