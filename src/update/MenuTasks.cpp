#include "update/MenuTasks.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/Session.h"
#include "update/catalogues/UpdateRun.h"

#include <QStringList>

namespace update::menu_tasks {

namespace {

using dbaccess::sql::quoted;

QStringList userNames(dbaccess::DB_Dll& db, const QString& sql)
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

bool exists(dbaccess::DB_Dll& db, const QString& sql)
{
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs);
    const bool found = rs.State() == ado::adStateOpen && !rs.Eof();
    db.CierraRecordset(rs);
    return found;
}

bool holdsTask(dbaccess::DB_Dll& db, const QString& user, const QStringList& tasks)
{
    QStringList alternatives;
    for (const QString& t : tasks)
        alternatives << QStringLiteral("TAREA = ") + quoted(t);
    return exists(db, QStringLiteral("SELECT TAREA FROM TA_TAREAS WHERE (") +
                          alternatives.join(QStringLiteral(" OR ")) + QStringLiteral(") AND USUARIO = ") +
                          quoted(user));
}

// A grant is written once: a second run must leave TA_TAREAS as it is.
void grant(dbaccess::DB_Dll& db, const QString& user, const QString& task)
{
    if (holdsTask(db, user, {task}))
        return;
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO,SISTEMA,TAREA) VALUES( ") +
                          quoted(user) + QStringLiteral(",'QELVIX', ") + quoted(task) + QLatin1Char(')'));
}

void showFirstError(catalogues::UpdateRun& run)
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
    if (!exists(db, QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D' AND CLAVE = 'D96'")))
        db.EjecutaConsultaSQL(
            QStringLiteral("INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,ORDEN, "
                           "HABILITADO)  VALUES('KEST','D','D96','Usuario','Utilidades','','D96',1)"));
    if (exists(db, QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D96' AND NOMBRE = ") +
                       quoted(Nombre)))
        return;
    // The next free number of the group's entries.
    int n = 1;
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT CLAVE FROM TA_MENU WHERE TITULO = 'D96'"), rs);
    while (rs.State() == ado::adStateOpen && !rs.Eof()) {
        const QString key = rs.value(0).toString().trimmed();
        bool ok = false;
        const int k = key.mid(3).toInt(&ok);
        if (ok && k >= n)
            n = k + 1;
        rs.MoveNext();
    }
    db.CierraRecordset(rs);
    const QString key = QStringLiteral("D96") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,ORDEN, "
                       "HABILITADO)  VALUES('KEST','D96',") +
        quoted(key) + QLatin1Char(',') + quoted(Nombre) + QStringLiteral(",'Utilidades',") +
        quoted(QStringLiteral("shell:") + Proceso) + QLatin1Char(',') + quoted(key) + QStringLiteral(",1)"));
    showFirstError(run);
    for (const QString& user : userNames(
             db, QStringLiteral(" select * from ta_usuarios where sistema = 'QELVIX' AND ESGRUPO = 0 "))) {
        if (exists(db, QStringLiteral("SELECT TAREA FROM TA_TAREAS WHERE USUARIO = ") + quoted(user) +
                           QStringLiteral(" AND SISTEMA = 'QELVIX' AND TAREA = ") + quoted(key)))
            continue;
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO,SISTEMA,TAREA) VALUES (") +
                              quoted(user) + QStringLiteral(",'QELVIX',") + quoted(key) + QLatin1Char(')'));
        showFirstError(run);
    }
}

void AutorizarUsuarios(catalogues::UpdateRun& run, const QString& Clave)
{
    dbaccess::DB_Dll& db = run.db();
    for (const QString& user : userNames(db, QStringLiteral("select * from ta_usuarios "))) {
        grant(db, user, Clave);
        run.session().services.pump.keepResponsive();
    }
}

void CorrigeUsuarios(catalogues::UpdateRun& run)
{
    struct Rule {
        QStringList held;
        QStringList granted;
    };
    static const QList<Rule> rules = {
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
    for (const QString& user : userNames(db, QStringLiteral("select * from ta_usuarios "))) {
        for (const Rule& rule : rules)
            if (holdsTask(db, user, rule.held))
                for (const QString& key : rule.granted)
                    grant(db, user, key);
        grant(db, user, QStringLiteral("D5099"));
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE TA_MENU SET ORDEN = TITULO WHERE ORDEN IS NULL "));
        run.session().services.pump.keepResponsive();
    }
}

} // namespace update::menu_tasks
