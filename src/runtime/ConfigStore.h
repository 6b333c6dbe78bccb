#pragma once

#include "runtime/Session.h"

#include <QString>
#include <QVariant>

namespace ModGlobal {

// Settings in TA_CONFIGURACION. Reads in group "DATOS" (any case) match the key in any group; a missing
// key reads as " " (one blank) with an empty auxiliary value. A read that fails answers "" and, when
// `fallo` is given, sets it, so a caller can tell a failure from an empty value.
QString Cfg(runtime::Session& session, const QString& clave, QString* valorAux = nullptr,
            const QString& grupo = QStringLiteral("DATOS"), bool* fallo = nullptr);
// Writes (or deletes) one setting: the key stored trimmed and in upper case; an empty auxiliary value
// leaves VALORAUX alone. Deleting a key that does not exist adds nothing. Failures are silent.
void GrabaCfg(runtime::Session& session, const QString& clave, const QVariant& valor,
              const QString& valorAux = {}, bool politicaNegocio = false,
              const QString& grupo = QStringLiteral("DATOS"), bool trim = true, bool borrar = false);
// The same with the optional arguments named: GrabaCfg(s, key, value, {.grupo = group}).
struct CfgWrite {
    QString valorAux{};
    bool politicaNegocio = false;
    QString grupo = QStringLiteral("DATOS");
    bool trim = true;
    bool borrar = false;
};
inline void GrabaCfg(runtime::Session& session, const QString& clave, const QVariant& valor,
                     const CfgWrite& how)
{
    GrabaCfg(session, clave, valor, how.valorAux, how.politicaNegocio, how.grupo, how.trim, how.borrar);
}

// The same against the statistics database (no group in the read; the write matches the key alone).
QString CfgBQ(runtime::Session& session, const QString& clave, QString* valorAux = nullptr,
              bool* fallo = nullptr);
void GrabaCfgBQ(runtime::Session& session, const QString& clave, const QVariant& valor,
                const QString& valorAux = {}, bool politicaNegocio = false,
                const QString& grupo = QStringLiteral("DATOS"), bool trim = true);

// The settings cache, active only inside the family's sales and invoicing programs.
QString CfgCacheClave(runtime::Session& session, const QString& clave, const QString& grupo);
bool EsProcesoVentas(const runtime::Session& session);
// True when the running program is one of a comma-separated list of names without extension, the setting
// `clave` of [Programs] (`porDefecto` when unset), compared without regard to case.
bool EsProgramaDeLista(const runtime::Session& session, const QString& clave, const QString& porDefecto);
// The family's article-maintenance programs ([Programs] ArticleMaintenancePrograms).
bool EsProgramaMaestroArticulos(const runtime::Session& session);
void CfgCacheInicializa(runtime::Session& session);
bool CfgCacheLeer(runtime::Session& session, const QString& clave, QString& valor, QString& valorAux,
                  const QString& grupo);
void CfgCacheGrabar(runtime::Session& session, const QString& clave, const QString& valor,
                    const QString& valorAux, const QString& grupo);
void CfgCacheBorrar(runtime::Session& session, const QString& clave, const QString& grupo);
void CfgCachePrecargarConfiguracion(runtime::Session& session, bool forzar);

// How an opening of the statistics database went. Locked: it is there, but another session holds it (a
// lock wait that ran out, a deadlock); Missing: there is no such database; Unreadable: any other failure.
struct StatisticsOpening {
    enum class State { Open, Missing, Unreadable, Locked };
    State state = State::Open;
    int number = 0;      // the engine's error number, when there is one
    QString description; // why it did not open
};

// (Re)opens the statistics database BQ_ESTADISTICAS on the main connection's server with its own login
// (password: setting [Statistics] Password) and reads its TimeOut setting into gTimeOut; zero or less,
// or no value, gives 45. Callers that only need the connection may ignore the answer. A missing embedded
// database is not made by opening it.
StatisticsOpening VerificaConexionBQ(runtime::Session& session);

// The leading number of a text, as the old Val() reads it ("12.5abc" gives 12.5, "abc" 0).
double ValorNumerico(const QString& text);

} // namespace ModGlobal
