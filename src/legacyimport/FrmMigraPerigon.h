#pragma once

#include "legacyimport/MigraPerigon.h"

#include <QPointer>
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

namespace legacyimport {

// "Migración de Datos Desde el Perigon": the folder, the files to load and the run, over ImportRun.
class FrmMigraPerigon : public QWidget {
public:
    FrmMigraPerigon(runtime::Session& session, LegacyFiles& files, dialogs::StyleService* style,
                    QWidget* parent = nullptr);
    ~FrmMigraPerigon() override;

    void Form_Load();
    void CmdCargar_Click();
    void Command1_Click();
    void CmdCancelar_Click();
    void VerDatos();
    void Inicializa();

    bool running() const { return running_; }

    std::array<QLabel*, 5> Label1{}; // 0, 3 and 4 exist
    QLineEdit* TxtArchivo = nullptr;
    QPushButton* CmdCargar = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QCheckBox*, 5> ChkArchivos{};
    std::array<QLabel*, 5> LblInfo{};
    QLineEdit* TxtTituloCliente = nullptr; // read by nothing
    QLineEdit* TxtTituloProveedor = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* CmdCancelar = nullptr;
    // The run's progress line ("Actualizando 3 de 70 Rubros...").
    QLabel* progressLine = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setRunning(bool running);

    runtime::Session& session_;
    LegacyFiles& files_;
    dialogs::StyleService* style_;
    bool running_ = false;
};

// The main window's way to the import window: a new window when none is open, else the open one is brought
// forward (and nothing new is returned). Closing the window destroys it. The file paths outlive it.
class LegacyImportWindowOpener {
public:
    LegacyImportWindowOpener(runtime::Session& session, dialogs::StyleService* style);
    ~LegacyImportWindowOpener();

    QWidget* open();
    FrmMigraPerigon* window() const { return window_; }
    const LegacyFiles& files() const { return files_; }

private:
    runtime::Session& session_;
    dialogs::StyleService* style_;
    LegacyFiles files_;
    QPointer<FrmMigraPerigon> window_;
};

} // namespace legacyimport
