/*
 * Builds the SQL text of single-row lookups: the largest or smallest value of a column, whether a
 * row with a key exists, and the first row with a key. keyOperand chooses the key operand by type
 * code. Code 8 is quoted, 7 goes through sql::dateOperand, 3 to 5 go through sql::numberText, and
 * any other code goes through sql::untypedOperand. Conditions are added as text, joined with WHERE
 * or AND.
 */
#include "dbaccess/RowLookups.h"

namespace dbaccess::lookups {

QString maximoSql(const QString& tabla, const QString& campo, const std::optional<QString>& condicion)
{
    QString sql = QStringLiteral("SELECT MAX(") + campo + QStringLiteral(") AS MAYOR FROM ") + tabla;
    // A blank condition would leave a bare WHERE behind.
    if (condicion && !condicion->trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condicion->trimmed();
    return sql;
}

QString minimoSql(const QString& tabla, const QString& campo, const std::optional<QString>& condicion)
{
    // Unlike maximoSql, this query puts a with(nolock) hint on the table.
    QString sql = QStringLiteral("SELECT MIN(") + campo + QStringLiteral(") AS MENOR FROM ") + tabla +
                  QStringLiteral("  with(nolock) ");
    // A blank condition would leave a bare WHERE behind.
    if (condicion && !condicion->trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condicion->trimmed();
    return sql;
}

QString ultimoCodigoSql(const QString& tabla, const QString& campo, const QString& condicion)
{
    QString sql = QStringLiteral("SELECT MAX(") + campo + QStringLiteral(") AS MAYOR FROM ") + tabla;
    // The condition is trimmed only for the blank test; it is appended as given.
    if (!condicion.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condicion;
    return sql;
}

QString articleRule(const std::optional<QString>& condicion)
{
    // An absent or empty condition gives the rule alone, with its leading blank. Otherwise the
    // rule is joined with "and" to the end, so "a=1" becomes "a=1 and
    // substring(ltrim(idarticulo),1,1)<>'0'".
    if (!condicion || condicion->isEmpty())
        return QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'");
    return *condicion + QStringLiteral(" and substring(ltrim(idarticulo),1,1)<>'0'");
}

bool articleRuleApplies(const QString& tabla, const QString& maximo)
{
    // True only for V_MA_ARTICULOS, in any case, when the largest value, trimmed, starts with '0'.
    return tabla.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0 &&
           maximo.trimmed().startsWith(QLatin1Char('0'));
}

QString keyOperand(const QString& valor, int tipodato, bool trim, SqlDialect dialect)
{
    switch (tipodato) {
    case 8:
        return sql::quoted(trim ? valor.trimmed() : valor);
    case 7:
        return sql::dateOperand(valor, dialect);
    case 3:
    case 4:
    case 5:
        return sql::numberText(valor);
    default:
        return sql::untypedOperand(valor);
    }
}

QString existeSql(const QString& tabla, const QString& valor, const QString& campo, int tipodato,
                  const QString& condicion, bool st, SqlDialect dialect)
{
    // A non-empty condition replaces the key test, and valor, campo and tipodato go unused. A
    // condition that already holds " WHERE " is appended after a single blank.
    if (!condicion.isEmpty()) {
        const QString joint = condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)
                                  ? QStringLiteral(" ")
                                  : QStringLiteral(" WHERE ");
        return (st ? QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  ")
                   : QStringLiteral("SELECT TOP 1 * FROM ") + tabla + QStringLiteral(" with(nolock) ")) +
               joint + condicion;
    }
    // st drops TOP 1, so the query returns every matching row.
    const QString where =
        st ? QStringLiteral(" with(nolock)   WHERE ") : QStringLiteral(" with(nolock)  WHERE ");
    const QString head = st ? QStringLiteral("SELECT * FROM ") : QStringLiteral("SELECT TOP 1 * FROM ");
    switch (tipodato) {
    case 8:
        if (st)
            return head + tabla + where + campo + QStringLiteral(" =") + sql::quoted(valor);
        // Without st, text keys are compared trimmed on both sides. existeSql("T"," 7
        // ","C",8,"",false,d) gives "SELECT TOP 1  * FROM T with(nolock)  WHERE LTRIM(RTRIM(C)) ="
        // followed by sql::quoted("7").
        return QStringLiteral("SELECT TOP 1  * FROM ") + tabla + where + QStringLiteral("LTRIM(RTRIM(") +
               campo + QStringLiteral(")) =") + sql::quoted(valor.trimmed());
    case 7:
        return head + tabla + where + campo + QStringLiteral(" = ") + sql::dateOperand(valor, dialect) +
               QStringLiteral(" ");
    default:
        return head + tabla + where + campo + QStringLiteral(" = ") +
               keyOperand(valor, tipodato, false, dialect);
    }
}

QString datosSql(const QString& tabla, const QString& valor, const QString& campo, const QVariant& tipodato,
                 const QString& condicion, bool usaTrim, SqlDialect dialect)
{
    int tipo = 0;
    // A tipodato holding a single quote mark selects the text branch. A value that toInt cannot
    // read gives 0, and so the default branch.
    if (tipodato.toString() == QLatin1String("'"))
        tipo = 8;
    else
        tipo = tipodato.toInt();
    const QString head =
        QStringLiteral("SELECT TOP 1 * FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE ");
    QString sql;
    switch (tipo) {
    case 8:
        sql = usaTrim ? head + QStringLiteral("LTRIM(RTRIM(") + campo + QStringLiteral(")) =") +
                            sql::quoted(valor.trimmed()) + QStringLiteral(" ")
                      : head + campo + QStringLiteral(" =") + sql::quoted(valor) + QStringLiteral(" ");
        break;
    case 7:
        sql = head + campo + QStringLiteral(" = ") + sql::dateOperand(valor, dialect) + QStringLiteral(" ");
        break;
    default:
        sql = head + campo + QStringLiteral(" = ") + keyOperand(valor, tipo, false, dialect);
        break;
    }
    // AND is added only for a non-blank condition, but the condition is appended either way, so a
    // blank one adds only its whitespace.
    if (!condicion.trimmed().isEmpty())
        sql += QStringLiteral(" AND ");
    return sql + condicion;
}

} // namespace dbaccess::lookups
