// Minimal forms of members that belong with the restricted views, the Oracle dialect and the row lookups;
// those parts of the class replace them.
#include "dbaccess/DB_Dll.h"

#include <QRegularExpression>

namespace dbaccess {

QString DB_Dll::removeAdminMarker(const QString& SentenciaSQL)
{
    QString out = SentenciaSQL;
    out.replace(QStringLiteral("@Admin_"), QString(), Qt::CaseInsensitive);
    return out;
}

QString DB_Dll::SS_TSinonimos(const QString& SentenciaSQL)
{
    return removeAdminMarker(SentenciaSQL);
}

QString DB_Dll::ORACLE_Dicc(const QString& SentenciaSQL)
{
    return SentenciaSQL;
}

void DB_Dll::EjecutaScriptOracle(QString& SentenciaSQL, qint64* RecordsAffected)
{
    link_->execute(gCnn, SentenciaSQL, RecordsAffected, nullptr);
}

QString DB_Dll::DatosTabla(const QString& Tabla, const QString& Valor, const QString& Campo,
                           const QString& Clave, int, const QString& Condicion, bool Trimear, bool)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(Tabla).hasMatch() || !name.match(Campo).hasMatch() || !name.match(Clave).hasMatch())
        return {};
    QString value = Valor;
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(Campo, Tabla, Clave, value);
    if (!Condicion.trimmed().isEmpty())
        sql += QStringLiteral(" AND ") + Condicion;
    ado::Recordset rs;
    if (!link_->execute(gCnn, sql, nullptr, &rs).ok() || rs.State() != ado::adStateOpen || rs.Eof())
        return {};
    const QString text = rs.value(0).toString();
    return Trimear ? text.trimmed() : text;
}

} // namespace dbaccess
