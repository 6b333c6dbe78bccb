#pragma once

#include "verify/VerificationRun.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {
class StyleService;
}
namespace sqltools {
class StatusBox;
}

namespace verify {

// "Verifica Base de Datos": ticks and script paths over VerificationRun, which does the work.
class FrmVerifica : public QDialog {
public:
    FrmVerifica(runtime::Session& session, dialogs::StyleService* style, VerificationSeams seams = {},
                QWidget* parent = nullptr);
    ~FrmVerifica() override;

    void Form_Load();
    void CmdBuscar_Click(int Index);
    void CmdEjecutar_Click();
    void CmdCancelar_Click();

    bool running() const { return running_; }
    // Whether the close box ended the last showing (the opener then drops this instance).
    bool closedByBox() const { return closedByBox_; }
    void clearClosedByBox() { closedByBox_ = false; }
    // Set by "&Cancelar"; read by nothing.
    bool gEjecutar = false;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    std::array<QCheckBox*, 8> Chk{};
    std::array<QPushButton*, 5> CmdBuscar{};
    QLineEdit* TxtVistas = nullptr;
    QLineEdit* TxtStores = nullptr;
    QLineEdit* TxtMenu = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* TxtCompleto = nullptr;
    QCheckBox* ChkDesactivarTrigger = nullptr;
    QCheckBox* chkArchSQL = nullptr;
    QLineEdit* txtArchSQL = nullptr;
    QCheckBox* ChkSentencia = nullptr;
    QPushButton* CmdEjecutar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    sqltools::StatusBox* picStatus = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* pathBox(int index) const;
    VerificationOptions options() const;
    void setRunning(bool running);

    runtime::Session& session_;
    dialogs::StyleService* style_;
    VerificationRun run_;
    bool running_ = false;
    bool closedByBox_ = false;
};

// The main window's way to the verification window: one kept instance, shown modally. "&Cancelar" hides
// it (ticks and paths stay for the next opening); the close box drops it (the next opening loads anew).
class VerificationWindowOpener {
public:
    VerificationWindowOpener(runtime::Session& session, dialogs::StyleService* style,
                             VerificationSeams seams = {});
    ~VerificationWindowOpener();

    void showModal();
    // The kept instance, made and loaded when there is none.
    FrmVerifica& window();
    bool hasWindow() const { return bool(window_); }

private:
    runtime::Session& session_;
    dialogs::StyleService* style_;
    VerificationSeams seams_;
    std::unique_ptr<FrmVerifica> window_;
};

} // namespace verify
