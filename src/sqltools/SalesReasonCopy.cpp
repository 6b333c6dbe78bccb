#include "sqltools/SalesReasonCopy.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"
#include "runtime/Session.h"

namespace ModGlobal {

const QStringList& columnasInputVentas()
{
    static const QStringList list = {QStringLiteral("IdMotivoVta"),     QStringLiteral("CondIva"),
                                     QStringLiteral("Repuestos"),       QStringLiteral("Servicios"),
                                     QStringLiteral("Otros"),           QStringLiteral("V_DFI_CTAVTA"),
                                     QStringLiteral("V_DFI_IMPINT"),    QStringLiteral("V_DFI_PERCIB"),
                                     QStringLiteral("V_DFI_PERCIVA"),   QStringLiteral("V_DFI_PERCGAN"),
                                     QStringLiteral("V_DFI_DESCUENTO"), QStringLiteral("C_CFI_CTACPRA"),
                                     QStringLiteral("C_CFI_IMPINT"),    QStringLiteral("C_CFI_PERCIB"),
                                     QStringLiteral("C_CFI_PERCIVA"),   QStringLiteral("C_CFI_PERCGAN"),
                                     QStringLiteral("C_CFI_DESCUENTO"), QStringLiteral("PG_DESCUENTO"),
                                     QStringLiteral("PG_RETGAN"),       QStringLiteral("PG_RETIB"),
                                     QStringLiteral("PG_RETIVA"),       QStringLiteral("PG_ANTICIPOS"),
                                     QStringLiteral("CB_DESCUENTO"),    QStringLiteral("CB_RETGAN"),
                                     QStringLiteral("CB_RETIB"),        QStringLiteral("CB_RETIVA"),
                                     QStringLiteral("CB_ANTICIPOS"),    QStringLiteral("DFI_IVARI"),
                                     QStringLiteral("DFI_IVARNI"),      QStringLiteral("COSTO_MERCADERIA"),
                                     QStringLiteral("V_DFI_IMPITC")};
    return list;
}

QString copiaMotivoVentaSQL(const QString& codigo)
{
    const QString indent(12, QLatin1Char(' '));
    const QStringList& columns = columnasInputVentas();
    QString sql = QStringLiteral(" INSERT INTO [dbo].[V_TA_Input_Ventas]");
    sql += indent + QStringLiteral("([") + columns[0] + QLatin1Char(']');
    for (int i = 1; i < columns.size(); ++i)
        sql += indent + QStringLiteral(",[") + columns[i] + QLatin1Char(']');
    sql += QLatin1Char(')');
    // The code goes in as a quoted literal, so no code can change the statement.
    sql += QStringLiteral("      (select") + indent + dbaccess::sql::quoted(codigo);
    for (int i = 1; i < columns.size(); ++i)
        sql += indent + QLatin1Char(',') + columns[i];
    sql += indent + QStringLiteral("From V_TA_Input_VENTAS");
    sql += QStringLiteral("             WHERE IdMotivoVta = '   1')");
    return sql;
}

void CopiaMotivoVentaInput(runtime::Session& session, QString& codigo)
{
    codigo = platform::text::padCode(codigo.trimmed(), 4);
    session.gBaseDatos().EjecutaConsultaSQL(copiaMotivoVentaSQL(codigo));
}

} // namespace ModGlobal
