#pragma once

#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/ModuleGlobals.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace runtime {

// The settings cache's storage: (value, auxiliary value) by "TABLE|GROUP|KEY". `exists` stands for the
// dictionary having been made, which only happens in programs where the cache is active.
struct CfgCacheStore {
    bool exists = false;
    bool loaded = false;
    QHash<QString, QPair<QString, QString>> entries;
};

// The shared module's globals, made once at start-up and passed by reference: the one context of every
// runtime routine. A test builds its own.
class Session : public ModuleGlobals {
public:
    explicit Session(platform::Services& services);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::Services& services;
    platform::Operator& op() { return services.op; }
    platform::Settings& settings() { return services.settings; }

    // The main database and the statistics database, each made on first use and kept for the run.
    dbaccess::DB_Dll& gBaseDatos();
    dbaccess::DB_Dll& gBaseEstadisticas();
    // Closes every database connection of the program, so the embedded engine's files are whole
    // (its write-ahead log folded in) once the program has ended.
    void closeConnections();

    // The signed-in user (shared with every connection instance) and the command line.
    dbaccess::ApplicationUser usuario;
    QString& gNombreUsuario = usuario.gNombreUsuario;
    QString& gPasswordUsuario = usuario.gPasswordUsuario;
    QString gCaja;
    QString gParametroAdicional;
    // The mode "Automatica" of the command line: no operator to ask, drops allowed to the update scripts.
    bool automaticMode() const;
    QString gMenu;
    QString gIdentidadPC;
    QString gCadenaDSN;
    int gColorFondo = 0;
    int gColorLetra = 0;

    // Name of the main database's configuration table; blank stands for "TA_CONFIGURACION".
    QString gTablaConfiguracion;
    // Command time-out read from the statistics database (seconds).
    int gTimeOut = 0;

    // The running program's name without folder and extension, and its folder (trailing separator).
    QString programName;
    QString programFolder;

    // Environment variables, looked up without regard to case as Windows does. Tests replace it.
    std::function<QString(const QString&)> environment;
    QString env(const QString& name) const { return environment ? environment(name) : QString(); }

    CfgCacheStore cfgCache;
    // Start-up writes that failed, each as its log line: the next update run counts them among its failures.
    QStringList startupFailures;

private:
    std::unique_ptr<dbaccess::DB_Dll> baseDatos_;
    std::unique_ptr<dbaccess::DB_Dll> baseEstadisticas_;
};

} // namespace runtime
