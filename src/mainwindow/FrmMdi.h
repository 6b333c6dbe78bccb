#pragma once

#include "mainwindow/MaintenanceCommands.h"
#include "mainwindow/StartupSequence.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;

namespace dialogs {
class StyleService;
}

namespace mainwindow {

// Openers of the windows of other subsystems that the menus show. An empty opener is a window this build
// does not have yet: its entry says so in the log.
struct MenuWindows {
    // A new SQL console, modeless (the main window makes it an MDI child); the console by default.
    std::function<QWidget*()> newConsole;
    // The verification window, modal.
    std::function<void()> verify;
    // The legacy import window, modeless (made an MDI child).
    std::function<QWidget*()> migraPerigon;
};

// Where a window drawn at `drawn` goes in `room` (a screen's available area) with `frame` (the window
// manager's, or an allowance for it) around it: no larger than the room leaves, not below `minimum`, centred.
// The window's own rectangle, inside its frame.
QRect placedInRoom(QSize drawn, QSize minimum, QMargins frame, QRect room);

// The main window: an MDI parent whose Load runs the start-up, with the menus of the program.
class FrmMdi : public QMainWindow, public StartupWindow {
    Q_OBJECT
public:
    FrmMdi(runtime::Session& session, runtime::ModuleGlobals& globals, UpdateLauncher& update,
           dialogs::StyleService* style, platform::LogSink log, QWidget* parent = nullptr);
    ~FrmMdi() override;

    // The start-up sequence, before the window is shown.
    StartupEnd Load(const QString& commandLine);
    int exitCode() const { return exitCode_; }

    MenuWindows openers;

    QMdiArea* mdiArea = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QMenu* MnuUpdate = nullptr;
    QAction* MnuDescarga = nullptr;
    QAction* MnuSep1 = nullptr;
    QAction* MnuArticulos = nullptr;
    QMenu* MnuArch = nullptr;
    QAction* MnuEjecutar = nullptr;
    QAction* MenuSep2 = nullptr;
    QAction* MnuTotalizadores = nullptr;
    QAction* MnuArchVerificar = nullptr;
    QAction* MnuMigraPerigon = nullptr;
    QAction* MnuCrearUsuarios = nullptr;
    QAction* MnuSep3 = nullptr;
    QAction* MnuArchSalir = nullptr;

    // StartupWindow.
    QStatusBar* startupStatusBar() override;
    void centre() override;
    void applyStyle() override;
    void VerSSPanel() override {}
    void showStartupText(const QString& text) override;

    void RegistrarOCX();
    MaintenanceCommands& comandos() { return *commands_; }

    // Menu handlers.
    // Downloading is not part of this version: the entry says so instead of doing nothing.
    void MnuDescarga_Click();
    void MnuArticulos_Click();
    void MnuEjecutar_Click();
    void MnuTotalizadores_Click();
    void MnuArchVerificar_Click();
    void MnuMigraPerigon_Click();
    void MnuCrearUsuarios_Click();
    void MnuArchSalir_Click();

    // The file name of the family's accumulation program: setting [Programs] Accumulation.
    QString accumulationProgram() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window manager's frame is known only once the window is shown: a frame larger than allowed for
    // would put the window's edge past the screen's.
    void moveEvent(QMoveEvent* event) override;

private:
    void createMenus();
    // F10 and a lone Alt reach the menu bar, whose captions have no mnemonics.
    void enableMenuKeys();
    void notAvailable(const QString& entry);

    runtime::Session& session_;
    runtime::ModuleGlobals& globals_;
    UpdateLauncher& update_;
    dialogs::StyleService* style_;
    platform::LogSink log_;
    std::unique_ptr<StartupSequence> startup_;
    QMargins placedFrame_; // the frame the window was last placed for
    std::unique_ptr<MaintenanceCommands> commands_;
    int exitCode_ = 0;
};

} // namespace mainwindow
