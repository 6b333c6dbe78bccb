/*
 * Loads postal codes from a comma-separated file into ta_codigospostales, and creates the
 * catalogue tables from scripts beside the program when a SQL Server check finds them missing.
 * VerificaTablasCatalogos calls CrearTablaDesdeScript once per table. That function asks
 * ExisteTablaSQL before running the script through the driver's script runner, and asks again
 * afterwards to choose its log line. All work goes through the UpdateDriver: its connection,
 * script path lookup, log lines and message label.
 */
#include "update/DataTasks.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/Busquedas.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "update/UpdateDriver.h"

#include <QFile>
#include <QFileInfo>

namespace update::data_tasks {

void InsertaCP(UpdateDriver& run)
{
    const QString path = run.resolveScript(run.scriptPath(QStringLiteral("CodigosPostales.sql")));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    dbaccess::DB_Dll& db = run.db();
    // Each line is handled alone. Field 0 is the code, field 1 the province description and field
    // 2 the locality, and any further fields are ignored.
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        // Both CR and LF are stripped, so files with Windows or Unix line ends split alike and the
        // last field carries no line break.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QStringList fields = platform::fromWindows1252(raw).split(QLatin1Char(','));
        // Lines with fewer than four fields, such as blank lines, are passed over without a
        // message.
        if (fields.size() < 4)
            continue;
        run.setLblMensaje(QStringLiteral("insertando ") + fields.at(2));
        const double number = ModGlobal::ValorNumerico(fields.at(0));
        // Written as a negated comparison, so a zero, negative or NaN value skips the row.
        if (!(number > 0))
            continue;
        // The code is written in its shortest form, so a value of 1425 gives "1425" and not
        // "1425.000000", and is then padded by padCode to 13, the width of the cp column.
        const QString cp =
            platform::text::padCode(QString::number(number, 'f', QLocale::FloatingPointShortest), 13);
        QString province = ModGlobal::BuscaProvinciaPorDescripcion(run.session(), fields.at(1));
        // A description that matches no province falls back to code "1".
        if (province.isEmpty())
            province = QStringLiteral("1");
        // Apostrophes are removed from the locality before it is quoted into the statement.
        const QString locality = platform::text::removeChar(fields.at(2).trimmed(), QLatin1Char('\''));
        // A code already in the table fails here and is passed over.
        db.EjecutaConsultaSQL(
            QStringLiteral("insert into ta_codigospostales (cp,IDPROVINCIA,localidad) values(") +
            dbaccess::sql::quoted(cp) + QLatin1Char(',') +
            dbaccess::sql::quoted(platform::text::padCode(province, 4)) + QLatin1Char(',') +
            dbaccess::sql::quoted(locality) + QLatin1Char(')'));
    }
    // Clears the label left by the last row's message.
    run.setLblMensaje(QString());
}

// Asks OBJECT_ID for a user table ('U') in the dbo schema only, so a table of that name under
// another schema counts as missing.
bool ExisteTablaSQL(UpdateDriver& run, const QString& table)
{
    ado::Recordset rs;
    const ado::Status st =
        run.db().gCnn.Execute(QStringLiteral("SELECT CASE WHEN OBJECT_ID(") +
                                  dbaccess::sql::quoted(QStringLiteral("dbo.") + table) +
                                  QStringLiteral(",'U') IS NULL THEN 0 ELSE 1 END AS Existe"),
                              nullptr, &rs);
    // A failed query or an empty result reads as "not there", as the header states.
    if (!st.ok() || rs.Eof())
        return false;
    return ModGlobal::ValorNumerico(platform::text::nullSafe(rs.value(QStringLiteral("Existe")))) == 1;
}

void CrearTablaDesdeScript(UpdateDriver& run, const QString& table, const QString& script)
{
    // An existing table is left untouched and nothing is logged.
    if (ExisteTablaSQL(run, table))
        return;
    const QString path = run.resolveScript(run.scriptPath(script));
    if (path.isEmpty()) {
        run.appendLine(QStringLiteral("FALTA la tabla ") + table + QStringLiteral(" y no se encontró ") +
                       script + QStringLiteral(" junto al programa."));
        return;
    }
    run.appendLine(QStringLiteral("Creando la tabla ") + table + QStringLiteral("..."));
    // The runner gets a flag that does not permit drops; it is passed by reference.
    bool dropAllowed = false;
    run.scriptRunner(path, {}, dropAllowed);
    // The runner's own result is not used: existence is checked again to decide between the
    // success and failure lines.
    if (ExisteTablaSQL(run, table))
        run.appendLine(QStringLiteral("Tabla ") + table + QStringLiteral(" creada."));
    else
        run.appendLine(QStringLiteral("No se pudo crear la tabla ") + table + QStringLiteral(" (revisar ") +
                       script + QStringLiteral(")."));
}

void VerificaTablasCatalogos(UpdateDriver& run)
{
    CrearTablaDesdeScript(run, QStringLiteral("CATALOGOS"), QStringLiteral("CATALOGOS_CREATE.sql"));
    CrearTablaDesdeScript(run, QStringLiteral("CATALOGOS_DETALLE"),
                          QStringLiteral("CATALOGOS_DETALLE_CREATE.sql"));
    CrearTablaDesdeScript(run, QStringLiteral("CATALOGOS_OFERTAS_PROCESADAS"),
                          QStringLiteral("CATALOGOS_OFERTAS_PROCESADAS_CREATE.sql"));
}

} // namespace update::data_tasks
