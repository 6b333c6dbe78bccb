/*
 * Keeps user menu entries in TA_MENU and per-user task grants in TA_TAREAS in step.
 * AgregaMenuUsuario adds a numbered entry under the D96 group and grants it to every QELVIX user.
 * AutorizarUsuarios grants one key to every user, and CorrigeUsuarios gives users the new keys
 * that go with old ones they hold. Before each insert the connection's error collection is
 * cleared, so a following error check sees only that insert. An existence check precedes each
 * insert, so repeated runs add no rows.
 */
#include "update/TareasMenu.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/Session.h"
#include "update/catalogues/UpdateRun.h"

#include <QStringList>

namespace update::tareas_menu {

namespace {

using dbaccess::sql::quoted;

// Collects the Nombre column of every row; if the query did not open, it returns an empty list
// without closing the recordset.
QStringList nombres(dbaccess::DB_Dll& db, const QString& sql)
{
    QStringList out;
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs);
    if (rs.State() != ado::adStateOpen)
        return out;
    while (!rs.Eof()) {
        out << rs.value(QStringLiteral("Nombre")).toString();
        rs.MoveNext();
    }
    db.CierraRecordset(rs);
    return out;
}

// True when the query returns at least one row; a query that fails to open counts as not found.
bool existe(dbaccess::DB_Dll& db, const QString& sql)
{
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs);
    const bool found = rs.State() == ado::adStateOpen && !rs.Eof();
    db.CierraRecordset(rs);
    return found;
}

// Matches any of the keys but does not filter on SISTEMA. Example: {"D8080"} and user U give
// (TAREA = 'D8080') AND USUARIO = 'U'.
bool tieneTarea(dbaccess::DB_Dll& db, const QString& usuario, const QStringList& tareas)
{
    QStringList alternativas;
    for (const QString& t : tareas)
        alternativas << QStringLiteral("TAREA = ") + quoted(t);
    return existe(db, QStringLiteral("SELECT TAREA FROM TA_TAREAS WHERE (") +
                          alternativas.join(QStringLiteral(" OR ")) + QStringLiteral(") AND USUARIO = ") +
                          quoted(usuario));
}

// A grant is written once: a second run must leave TA_TAREAS as it is.
void otorga(dbaccess::DB_Dll& db, const QString& usuario, const QString& tarea)
{
    if (tieneTarea(db, usuario, {tarea}))
        return;
    // Errors are cleared before the insert, and otorga itself never reports them.
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO,SISTEMA,TAREA) VALUES( ") +
                          quoted(usuario) + QStringLiteral(",'QELVIX', ") + quoted(tarea) + QLatin1Char(')'));
}

// Shows only the first error, as an OK-only message.
void avisaError(catalogues::UpdateRun& run)
{
    const ado::Errors& errors = run.db().gCnn.Errors();
    if (errors.Count() > 0)
        run.session().op().message(errors.Item(0).Description, platform::style::OkOnly, QString(),
                                   platform::OK);
}

} // namespace

void AgregaMenuUsuario(catalogues::UpdateRun& run, const QString& Nombre, const QString& Proceso)
{
    dbaccess::DB_Dll& db = run.db();
    // Creates the D96 heading, Usuario, the first time any entry is added.
    if (!existe(db, QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D' AND CLAVE = 'D96'")))
        db.EjecutaConsultaSQL(
            QStringLiteral("INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,ORDEN, "
                           "HABILITADO)  VALUES('KEST','D','D96','Usuario','Utilidades','','D96',1)"));
    // An entry with the same name under D96 ends the call before anything is written, grants
    // included.
    if (existe(db, QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D96' AND NOMBRE = ") +
                       quoted(Nombre)))
        return;
    // The next free number of the group's entries.
    int n = 1;
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D96'"), rs);
    while (rs.State() == ado::adStateOpen && !rs.Eof()) {
        const QString clave = rs.value(0).toString().trimmed();
        bool ok = false;
        // Takes the text after D96 as the number and skips keys whose rest is not an integer, such
        // as the bare D96. Example: D9601 and D9603 give n = 4.
        const int k = clave.mid(3).toInt(&ok);
        if (ok && k >= n)
            n = k + 1;
        rs.MoveNext();
    }
    db.CierraRecordset(rs);
    // Width 2 pads with zeros, giving D9604; from 100 on the number just grows, as in D96100.
    const QString clave = QStringLiteral("D96") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    db.gCnn.Errors().Clear();
    // PROCESO gets the shell: prefix, and ORDEN equals the new key.
    db.EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,ORDEN, "
                       "HABILITADO)  VALUES('KEST','D96',") +
        quoted(clave) + QLatin1Char(',') + quoted(Nombre) + QStringLiteral(",'Utilidades',") +
        quoted(QStringLiteral("shell:") + Proceso) + QLatin1Char(',') + quoted(clave) +
        QStringLiteral(",1)"));
    avisaError(run);
    // Only QELVIX users with ESGRUPO = 0 get the new key, each checked first so nothing is
    // inserted twice.
    for (const QString& usuario : nombres(
             db, QStringLiteral(" select * from ta_usuarios where sistema = 'QELVIX' AND ESGRUPO = 0 "))) {
        if (existe(db, QStringLiteral("SELECT TAREA FROM TA_TAREAS WHERE USUARIO = ") + quoted(usuario) +
                           QStringLiteral(" AND SISTEMA = 'QELVIX' AND TAREA = ") + quoted(clave)))
            continue;
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO,SISTEMA,TAREA) VALUES (") +
                              quoted(usuario) + QStringLiteral(",'QELVIX',") + quoted(clave) +
                              QLatin1Char(')'));
        avisaError(run);
    }
}

void AutorizarUsuarios(catalogues::UpdateRun& run, const QString& Clave)
{
    dbaccess::DB_Dll& db = run.db();
    // Covers every row of ta_usuarios, groups and all systems included; pending events are
    // processed between users.
    for (const QString& usuario : nombres(db, QStringLiteral("select * from ta_usuarios "))) {
        otorga(db, usuario, Clave);
        run.session().services.pump.processEvents();
    }
}

void CorrigeUsuarios(catalogues::UpdateRun& run)
{
    struct Regla {
        QStringList viejas;
        QStringList nuevas;
    };
    // If a user holds any key in viejas, every key in nuevas is granted, and otorga leaves keys
    // already held alone. Example: a user with D8060 gets D8A60, D8000, D8A65 and D8A70.
    static const QList<Regla> reglas = {
        {{"D6001", "D6000", "D6053", "D6054"},
         {"D6000", "D6001", "D6A98", "D6A99", "D6A95", "D6A94", "D6A55", "D6A00", "D6A01"}},
        {{"D8060"}, {"D8A60", "D8000", "D8A65", "D8A70"}},
        {{"D8080"}, {"D8A80"}},
        {{"D5001"}, {"D5A01"}},
        {{"D608010"}, {"D6810"}},
        {{"D608020"}, {"D6820"}},
        {{"D608030"}, {"D6830"}},
        {{"D608040"}, {"D6840"}},
        {{"D608050"}, {"D6850"}},
    };
    dbaccess::DB_Dll& db = run.db();
    for (const QString& usuario : nombres(db, QStringLiteral("select * from ta_usuarios "))) {
        for (const Regla& regla : reglas)
            if (tieneTarea(db, usuario, regla.viejas))
                for (const QString& nueva : regla.nuevas)
                    otorga(db, usuario, nueva);
        // D5099 goes to every user, whichever rules applied.
        otorga(db, usuario, QStringLiteral("D5099"));
        // Sits inside the user loop, so it repeats for each user and never runs when ta_usuarios
        // is empty.
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE TA_MENU SET ORDEN = TITULO WHERE ORDEN IS NULL "));
        run.session().services.pump.processEvents();
    }
}

} // namespace update::tareas_menu
