#pragma once

#include "update/UpdateDriver.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace update {

// "Control de Actualizaciones": a thin window over UpdateDriver, which does the work.
class FrmUpdate : public QDialog {
public:
    explicit FrmUpdate(runtime::Session& session, QWidget* parent = nullptr);
    ~FrmUpdate() override;

    void Form_Load();
    // Gives the run's exit status; in the automatic mode the caller ends the program with it.
    int CmdIniciar_Click();
    void CmdCambiarFecha_Click();
    void CmdAborat_Click();
    void Text1_Change();

    // The automatic mode: "&Iniciar" and "&Cambiar Fecha" disabled, the run started at once.
    int runAutomatic();

    UpdateDriver& driver();

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* TxtFecha = nullptr;
    QPushButton* CmdCambiarFecha = nullptr;
    QPushButton* CmdIniciar = nullptr;
    QPushButton* CmdAborat = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QLabel* LblMensaje = nullptr;
    QCheckBox* ChkSoloCamposNuevos = nullptr;

private:
    class Driver;
    void setRunning(bool running);
    std::unique_ptr<Driver> driver_;
    bool automaticStart_ = false;
};

// What the main window needs of the update window: shown modally, run in the automatic mode, and the
// conversion of users into logins (not here yet).
class UpdateWindowLauncher {
public:
    explicit UpdateWindowLauncher(runtime::Session& session) : session_(session) {}
    void showModal();
    int runAutomatic();
    void convertUsers();

private:
    runtime::Session& session_;
};

} // namespace update
