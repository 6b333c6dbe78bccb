/*
 * Holds two one-off update tasks that work through the run they are given. AgregaConsulta appends
 * a query mask for a table to the shared masks file, but only when no line of that file names the
 * table yet. CorrigeCuentaPrincipal makes each chequebook's bank account the main account of its
 * deferred account.
 */
#include "update/OneOffTasks.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"
#include "runtime/MascaraConsulta.h"
#include "runtime/Session.h"
#include "update/catalogues/UpdateRun.h"

#include <QFile>

namespace update::one_off_tasks {

void AgregaConsulta(catalogues::UpdateRun& run, const QString& TablaConsulta, const QString& TituloConsulta)
{
    // The lookups and the sign-in read this file: one name for all of them.
    const QString path = ModGlobal::RutaMascaraConsultas(run.session().programFolder);
    QFile file(path);
    // When the file is missing, the scan is skipped and the mask is appended directly.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return; // an unreadable file is not written blindly
        const QByteArray bytes = file.readAll();
        file.close();
        // Any mention counts, also inside a longer name or another mask's column list.
        for (const QByteArray& line : bytes.split('\n'))
            if (QString::fromLatin1(line).contains(TablaConsulta, Qt::CaseInsensitive))
                return;
    }
    ModGlobal::MascaraConsulta mask;
    mask.titulo = TituloConsulta.trimmed();
    mask.tabla = TablaConsulta;
    // Only this table gets a fixed column list. Any other table keeps whatever columns a new mask
    // starts with.
    if (TablaConsulta.compare(QLatin1String("V_MV_TARJETAS"), Qt::CaseInsensitive) == 0)
        mask.columnas = QStringLiteral("|CUENTA|FECHAHORA|NROSOCIO|NROCUPON|CUOTAS|IMPORTE|AUTORIZO|UNEGOCIO|"
                                       "NROLOTE|TIPO|OBSERVACIONES|CONCILIACION|RECEPCION|ID|");
    ModGlobal::AgregaMascaras(path, {mask});
}

void CorrigeCuentaPrincipal(catalogues::UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    // GROUP BY leaves one row per bank/deferred pair, so each pair is written once.
    db.AbrirRecordset(
        QStringLiteral("SELECT CUENTABANCO, CUENTABANCODIFERIDO FROM V_TA_CTRL_CHEQUERAS GROUP BY "
                       "CUENTABANCO,CUENTABANCODIFERIDO"),
        rs);
    // Returns here without calling CierraRecordset when the query did not open.
    if (rs.State() != ado::adStateOpen)
        return;
    while (!rs.Eof()) {
        // The update is keyed on the deferred account. If that account pairs with two bank
        // accounts, the row read last wins, and GROUP BY sets no order.
        db.executeWith(QStringLiteral("UPDATE MA_CUENTAS SET CUENTAPRINCIPAL=@banco WHERE CODIGO=@diferido"),
                       QStringLiteral("@banco nvarchar(4000), @diferido nvarchar(4000)"),
                       {platform::text::nullSafe(rs.value(QStringLiteral("CuentaBanco"))),
                        platform::text::nullSafe(rs.value(QStringLiteral("CuentaBancoDiferido")))});
        rs.MoveNext();
    }
    db.CierraRecordset(rs);
}

} // namespace update::one_off_tasks
