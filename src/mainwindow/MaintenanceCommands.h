#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace runtime {
class Session;
struct ModuleGlobals;
} // namespace runtime

namespace mainwindow {

// The main window's maintenance commands. Nothing in the program binds them to a menu entry; they are kept
// ready for that, and run without a screen.
class MaintenanceCommands {
public:
    MaintenanceCommands(runtime::Session& session, runtime::ModuleGlobals& globals, QString commandLine);

    // Empties every movement table after the supervisor code and two confirmations.
    void VaciarMovimientos();
    // Loads the default-data script after a confirmation; `defaultDataRunner` runs the script.
    void CargarDatosPorDefecto();
    // Closes the connection and opens it again from the command line.
    void Reconectar();
    // Closes the connection; the open flag keeps saying it is open.
    void CerrarConexion();

    // The default-data script runner (set by whoever has it; empty: reported as not available).
    std::function<void()> defaultDataRunner;
    // The main window's panel refresh, called after a reconnection.
    std::function<void()> verSSPanel;

    // Whether VaciarMovimientos empties a table of the schema rowset.
    static bool isMovementTable(const QString& name, const QString& type);
    // The fixed tables emptied after the movement tables, in order.
    static const QStringList& fixedTables();

private:
    bool emptyTable(const QString& name, int position, int total);

    runtime::Session& session_;
    runtime::ModuleGlobals& globals_;
    QString commandLine_;
};

} // namespace mainwindow
