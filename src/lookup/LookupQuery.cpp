/*
 * Builds the text of the lookup statements without a window or a connection. It parses the
 * row-limit setting, scans fixed-width mask records from a file, and composes SELECT TOP queries
 * from a mask or from a probe's field names. It also splices F5 filter conditions into an existing
 * statement. splitClauses is the one SQL scanner; addCondition relies on it to find the top-level
 * WHERE and the first GROUP BY or ORDER BY, so quoted text and subqueries are not taken for
 * clauses.
 */
#include "lookup/LookupQuery.h"

#include "dbaccess/SqlLiterals.h"
#include "platform/TextCodec.h"
#include "runtime/MascaraConsulta.h"
#include "sqltools/ServerAdmin.h"

#include <QFile>

#include <cmath>

namespace lookup {

using dbaccess::sql::quoted;

namespace {

bool equalsNoCase(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A fixed-width field of a mask record without the characters 0 and 255, wherever they stand.
QString cleanField(const QByteArray& record, int offset, int width)
{
    // A record always holds the full width here, since findMask reads only whole records. The 0
    // and 0xFF bytes are dropped before the Windows-1252 decoding, and the text is trimmed after
    // it.
    QByteArray b = record.mid(offset, width);
    b.removeIf([](char c) { return c == '\0' || static_cast<unsigned char>(c) == 0xFF; });
    return platform::fromWindows1252(b).trimmed();
}

bool isWordChar(QChar c)
{
    // Characters that continue an identifier. A keyword touching one on either side is part of a
    // longer name, e.g. "WHEREVER", "@WHERE" or "X_ORDER".
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// The keyword at `at` as a whole word ("GROUP BY" with any blanks between its words); its length, or 0.
int keywordAt(const QString& s, int at, const char* first, const char* second = nullptr)
{
    const QLatin1String w(first);
    if (s.mid(at, w.size()).compare(w, Qt::CaseInsensitive) != 0)
        return 0;
    // Rejects a match that continues a word on its left, e.g. the "WHERE" inside "SOMEWHERE".
    if (at > 0 && isWordChar(s[at - 1]))
        return 0;
    int end = at + int(w.size());
    if (second) {
        int k = end;
        while (k < s.size() && s[k].isSpace())
            ++k;
        // At least one blank must separate the two words, so "GROUPBY" is not taken.
        if (k == end)
            return 0;
        const QLatin1String w2(second);
        if (s.mid(k, w2.size()).compare(w2, Qt::CaseInsensitive) != 0)
            return 0;
        end = k + int(w2.size());
    }
    if (end < s.size() && isWordChar(s[end]))
        return 0;
    // The length covers the blanks between the words: "ORDER  BY" with two blanks gives 9.
    return end - at;
}

} // namespace

int RowLimit(const QString& topConsArt)
{
    // nearbyint rounds in the current rounding mode, which is half to even by default, so "2.5"
    // gives 2 and "3.5" gives 4.
    const double n = std::nearbyint(dbaccess::sql::leadingNumber(topConsArt));
    // Written as !(n > 0) so that a NaN falls here as well as zero and negatives.
    if (!(n > 0))
        return 1000;
    // Values beyond int range are clamped to the largest int, not wrapped.
    return n > 2147483647.0 ? 2147483647 : int(n);
}

bool isTableName(const QString& name)
{
    QString rest = name;
    // The 7-character "@Admin_" marker is stripped before the check, e.g.
    // "@Admin_dbo.V_TA_FAMILIAS" checks "dbo" and "V_TA_FAMILIAS".
    if (rest.startsWith(QLatin1String("@Admin_"), Qt::CaseInsensitive))
        rest = rest.mid(7);
    const QStringList parts = rest.split(QLatin1Char('.'));
    // Four or more dotted parts are refused; each remaining part must pass isPlainIdentifier.
    if (parts.size() > 3)
        return false;
    for (const QString& p : parts)
        if (!sqltools::isPlainIdentifier(p))
            return false;
    return true;
}

std::optional<MaskRecord> findMask(const QString& path, const QString& table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString wanted = table.trimmed();
    using namespace ModGlobal;
    while (!f.atEnd()) {
        // Records are fixed-length and read one after another; a trailing partial record ends the
        // scan.
        const QByteArray record = f.read(kLargoRegistroMascara);
        if (record.size() < kLargoRegistroMascara)
            break;
        // The record starts with the title field, which is skipped; the table, columns and filter
        // fields follow at consecutive offsets.
        const QString tabla = cleanField(record, kLargoTituloMascara, kLargoTablaMascara);
        // The comparison ignores case, and the first matching record wins.
        if (tabla.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const int columnsAt = kLargoTituloMascara + kLargoTablaMascara;
        return MaskRecord{tabla, cleanField(record, columnsAt, kLargoColumnasMascara),
                          cleanField(record, columnsAt + kLargoColumnasMascara, kLargoFiltroMascara)};
    }
    return std::nullopt;
}

BuiltQuery queryFromMask(const MaskRecord& mask, const QString& where, const QString& campoBusqueda,
                         int rowLimit)
{
    BuiltQuery out;
    out.campoBusqueda = campoBusqueda;
    // The table name is placed bare after FROM, so it is checked before anything is built.
    if (!isTableName(mask.tabla)) {
        out.outcome = BuiltQuery::Outcome::BadTableName;
        return out;
    }
    // Mask columns are separated by "|". For example, "|IdFamilia|Descripcion|" becomes
    // ",IdFamilia,Descripcion," and then "IdFamilia,Descripcion" once one leading and one trailing
    // comma are removed.
    QString columns = QString(mask.columnas).replace(QLatin1Char('|'), QLatin1Char(',')).trimmed();
    if (columns.startsWith(QLatin1Char(',')))
        columns.remove(0, 1);
    if (columns.endsWith(QLatin1Char(',')))
        columns.chop(1);
    if (columns.trimmed().isEmpty())
        columns = QStringLiteral("*");

    // Without a search column, the first listed column is used, e.g. "IdFamilia". A single column
    // or "*" has no comma, so the mask must be configured instead.
    if (campoBusqueda.isEmpty()) {
        const int comma = columns.indexOf(QLatin1Char(','));
        if (comma < 0) {
            out.outcome = BuiltQuery::Outcome::NeedsConfiguration;
            return out;
        }
        out.campoBusqueda = columns.left(comma);
    }

    // Precedence is the mask's own filter, then the caller's where, then a per-table default that
    // keeps only rows with Dada_De_Baja or SUSPENDIDO equal to 0.
    QString filter = mask.filtro;
    if (filter.isEmpty() && !where.trimmed().isEmpty())
        filter = where;
    if (filter.trimmed().isEmpty()) {
        if (equalsNoCase(mask.tabla, "VT_PROVEEDORES") || equalsNoCase(mask.tabla, "VT_CLIENTES"))
            filter = QStringLiteral("Dada_De_Baja = 0");
        else if (equalsNoCase(mask.tabla, "V_MA_ARTICULOS"))
            filter = QStringLiteral("SUSPENDIDO = 0");
    }

    // For example, a limit of 1000, columns "IdFamilia,Descripcion", table V_TA_FAMILIAS and no
    // filter give "SELECT TOP 1000 IdFamilia,Descripcion FROM V_TA_FAMILIAS ORDER BY IdFamilia".
    out.sql = QStringLiteral("SELECT TOP ") + QString::number(rowLimit) + QLatin1Char(' ') + columns +
              QStringLiteral(" FROM ") + mask.tabla;
    if (!filter.trimmed().isEmpty())
        out.sql += QStringLiteral(" WHERE ") + filter;
    if (!out.campoBusqueda.isEmpty())
        out.sql += QStringLiteral(" ORDER BY ") + out.campoBusqueda;
    return out;
}

QString probeQuery(const QString& table)
{
    // Only the field names of the result are used; TOP 1 keeps the probe to at most one row.
    return QStringLiteral("select top 1 * from ") + table;
}

BuiltQuery defaultQuery(const QString& table, const QStringList& fieldNames, const QString& campoBusqueda,
                        int rowLimit)
{
    BuiltQuery out;
    out.campoBusqueda = campoBusqueda;
    if (!isTableName(table.trimmed())) {
        out.outcome = BuiltQuery::Outcome::BadTableName;
        return out;
    }
    QString list;
    // Each kept name goes in front of the list, which ends in reverse field order with a trailing
    // comma. Fields ID, CODIGO, NOMBRE, PRECIO give "PRECIO,NOMBRE,CODIGO,". The search column is
    // the first kept field, then each later DESCRIPCION, NOMBRE or DETALLE replaces it, here
    // ending as NOMBRE.
    for (const QString& name : fieldNames) {
        if (equalsNoCase(name, "ID") || equalsNoCase(name, "FECHAHORA_MODIFICACION") ||
            equalsNoCase(name, "FECHAHORA_GRABACION"))
            continue;
        if (equalsNoCase(name, "DESCRIPCION") || equalsNoCase(name, "NOMBRE") ||
            equalsNoCase(name, "DETALLE") || list.trimmed().isEmpty())
            out.campoBusqueda = name;
        list = name + QLatin1Char(',') + list;
    }
    // Drops the trailing comma. With no kept field the columns are " * ", and ORDER BY uses the
    // caller's campoBusqueda unchanged.
    const QString columns = list.trimmed().isEmpty() ? QStringLiteral(" * ") : list.left(list.size() - 1);
    out.sql = QStringLiteral("SELECT TOP ") + QString::number(rowLimit) + QLatin1Char(' ') + columns +
              QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ") + out.campoBusqueda;
    return out;
}

bool listSortsRows(const QString& finalSql)
{
    // A plain substring test ignoring case: an ORDER BY inside a subquery or quoted text counts
    // too, while "ORDER  BY" with two blanks does not match.
    return !finalSql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
}

SqlClauses splitClauses(const QString& sql)
{
    SqlClauses out;
    int depth = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Quoted text ('...', "..." or [...]) is skipped whole, and a doubled closer such as
        // 'it''s' stays inside it. An unclosed quote runs to the end of the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != close)
                    continue;
                // A doubled quote stays inside the text.
                if (i + 1 < sql.size() && sql[i + 1] == close)
                    ++i;
                else
                    break;
            }
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // An unbalanced ")" never drives the depth below zero.
            depth = qMax(0, depth - 1);
            continue;
        }
        // Only depth 0 counts, so a WHERE or ORDER BY inside a subquery is ignored.
        if (depth > 0)
            continue;
        // Only the first top-level WHERE before any GROUP BY or ORDER BY is recorded.
        if (out.where < 0 && out.tail < 0 && keywordAt(sql, i, "WHERE")) {
            out.where = i;
            continue;
        }
        // For example, "SELECT a FROM t WHERE x=1 ORDER BY a" gives where 16 and tail 26.
        if (out.tail < 0 && (keywordAt(sql, i, "GROUP", "BY") || keywordAt(sql, i, "ORDER", "BY")))
            out.tail = i;
    }
    return out;
}

QString addCondition(const QString& sql, const QString& condition, bool firstAdded)
{
    const SqlClauses c = splitClauses(sql);
    const int tailAt = c.tail < 0 ? int(sql.size()) : c.tail;
    QString head = sql.left(tailAt);
    const QString tail = sql.mid(tailAt);
    // Trailing blanks are cut so that each join below adds exactly one blank.
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    const QString added = QLatin1Char('(') + condition + QLatin1Char(')');
    // With no WHERE, one is appended. On the first call, the text after the 5-letter "WHERE" is
    // wrapped so an OR in it cannot escape the new AND. For example, "... WHERE x=1 OR y=2 ORDER
    // BY a" becomes "... WHERE (x=1 OR y=2) AND (new) ORDER BY a".
    if (c.where < 0)
        head += QStringLiteral(" WHERE ") + added;
    else if (firstAdded)
        head = head.left(c.where) + QStringLiteral("WHERE (") + head.mid(c.where + 5).trimmed() +
               QStringLiteral(") AND ") + added;
    else
        head += QStringLiteral(" AND ") + added;
    // The head is always followed by a blank, so a statement without a tail ends in a space.
    return tail.isEmpty() ? head + QLatin1Char(' ') : head + QLatin1Char(' ') + tail;
}

namespace {
QString bracketed(const QString& name)
{
    // Doubles any "]" inside the name so it cannot close the bracket early, e.g. "a]b" becomes
    // "[a]]b]".
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}
} // namespace

QString gridFilterCondition(const QString& prefix, const QString& dataField, const QString& typed,
                            bool wordSearch)
{
    // A word search turns "red wine" into "%red%wine%"; a prefix search turns "ab*c" into "ab%c%".
    // The pattern then goes through quoted.
    const QString pattern =
        wordSearch
            ? QLatin1Char('%') + QString(typed).replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%')
            : QString(typed).replace(QLatin1Char('*'), QLatin1Char('%')) + QLatin1Char('%');
    return prefix + bracketed(dataField) + QStringLiteral(" like ") + quoted(pattern);
}

QString treeFilterCondition(const QString& typed)
{
    return QStringLiteral("Descripcion like ") + quoted(QLatin1Char('%') + typed + QLatin1Char('%'));
}

QString similarProbeQuery(const QString& storedCode)
{
    // Any equivalence row naming the code on either side makes the probe return a row.
    return QStringLiteral("select idarticulo1 from b_articulos_equivalencias where idarticulo1 = ") +
           quoted(storedCode) + QStringLiteral(" OR  idArticulo2 = ") + quoted(storedCode);
}

QString similarArticlesQuery(const QString& storedCode)
{
    const QString p = QStringLiteral("Precio1");
    const QString c = quoted(storedCode);
    // The inner query takes up to 50 articles joined to the equivalence rows that name the code on
    // either side, with their stock quantity and price. The outer query then drops the article
    // itself. Joins compare codes under Latin1_General_CI_AI, which ignores case and accents.
    return QStringLiteral(
               "SELECT IDARTICULO,DESCRIPCION,DescripAbrev,DescrTipo as Marca,isnull(CANTIDADUD,0) AS "
               "CANTIDADUD,CodigoArtProveedor,") +
           p + QStringLiteral(" AS PRECIO FROM(") +
           QStringLiteral(" SELECT TOP 50 m.IDARTICULO, m.DESCRIPCION, m.DescripAbrev, s.CantidadUD, "
                          "DescrTipo,m.CodigoArtProveedor, dbo.VT_RubroTipoArtDesc.") +
           p + QStringLiteral(" FROM dbo.VT_RubroTipoArtDesc RIGHT OUTER JOIN") +
           QStringLiteral(
               " dbo.V_MA_ARTICULOS AS m ON dbo.VT_RubroTipoArtDesc.IDARTICULO  COLLATE "
               "Latin1_General_CI_AI = m.IDARTICULO  COLLATE Latin1_General_CI_AI  RIGHT OUTER JOIN") +
           QStringLiteral(" dbo.b_articulos_equivalencias AS e ON ") +
           QStringLiteral(
               " e.IdArticulo1  COLLATE Latin1_General_CI_AI = m.IDARTICULO  COLLATE "
               "Latin1_General_CI_AI OR e.IdArticulo2  COLLATE Latin1_General_CI_AI = m.IDARTICULO  "
               "COLLATE Latin1_General_CI_AI OR") +
           QStringLiteral(
               " e.IdArticulo2  COLLATE Latin1_General_CI_AI = m.IDARTICULO  COLLATE "
               "Latin1_General_CI_AI OR e.IdArticulo1  COLLATE Latin1_General_CI_AI = m.IDARTICULO  "
               "COLLATE Latin1_General_CI_AI LEFT OUTER JOIN") +
           QStringLiteral(
               " dbo.Stk_Stock_UDKG AS s ON m.IDARTICULO  COLLATE Latin1_General_CI_AI = s.IDArticulo "
               "COLLATE Latin1_General_CI_AI ") +
           QStringLiteral(" WHERE (e.IdArticulo1 = ") + c + QStringLiteral(" OR e.IdArticulo2 = ") + c +
           QStringLiteral(") ") + QStringLiteral(" ") + QStringLiteral(" ) AS A WHERE IDARTICULO <> ") + c;
}

} // namespace lookup
