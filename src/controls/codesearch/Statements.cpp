#include "controls/codesearch/Statements.h"

#include <QStringList>

namespace codesearch {

using dbaccess::sql::quoted;

namespace {

// Keeps the numbers that hold no letter and at least six digits.
QString phoneCondition()
{
    const QString noLetters = QStringLiteral("TELEFONO NOT LIKE '%[a-zA-Z]%'");
    return QStringLiteral("TELEFONO IS NOT NULL AND ") + noLetters +
           QStringLiteral(
               " AND (LEN(TELEFONO) - LEN(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
               "REPLACE(REPLACE(REPLACE(TELEFONO,'0',''),'1',''),'2',''),'3',''),'4',''),'5',''),'6',''),"
               "'7',''),'8',''),'9',''))) >= 6");
}

// The phone number followed by " - " and the name when there is one.
QString phoneWithName(const char* nameColumn)
{
    const QString name = QStringLiteral("NULLIF(LTRIM(RTRIM(%1)), '')").arg(QLatin1String(nameColumn));
    return QStringLiteral("(TELEFONO + ISNULL(' - ' + %1, ''))").arg(name);
}

// A description of several columns, joined with blanks (a null part empty).
QString descriptionExpression(const QString& campoDescripcion)
{
    const QStringList columns = campoDescripcion.split(QLatin1Char(','));
    if (columns.size() < 2)
        return campoDescripcion;
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("ISNULL(%1, '')").arg(c.trimmed());
    return QStringLiteral("(") + parts.join(QStringLiteral(" + ' ' + ")) + QStringLiteral(")");
}

QString anywhere(const QString& buscar)
{
    return quoted(QLatin1Char('%') + buscar + QLatin1Char('%'));
}

} // namespace

QString phoneTable(const QString& cuenta)
{
    const QString condition = phoneCondition();
    return QStringLiteral("(SELECT CODIGO, ") + phoneWithName("RAZON_SOCIAL") +
           QStringLiteral(" AS TELEFONO FROM VT_CLIENTES WHERE ") + condition + QStringLiteral(" ") +
           QStringLiteral("UNION SELECT DISTINCT IDCOMPROBANTE AS CODIGO, ") +
           phoneWithName("NOMBRE") + QStringLiteral(" AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = ") +
           quoted(cuenta.trimmed()) + QStringLiteral(" AND ") + condition + QStringLiteral(") AS X");
}

QString generalStatement(const SearchDefinition& def, const QString& buscar)
{
    const QString description = descriptionExpression(def.campoDescripcion);
    return QStringLiteral("select top %1 ").arg(MaxRows) + description + QLatin1Char(',') + def.campoCodigo +
           QStringLiteral(" from ") + def.tabla + QStringLiteral(" where (") + description +
           QStringLiteral(" like ") + anywhere(buscar) + QStringLiteral(" or ") + def.campoCodigo +
           QStringLiteral(" like ") + anywhere(buscar) + QStringLiteral(" )  ") + def.filtroAdicional +
           QStringLiteral(" order by ") + description;
}

QString articleStatement(const QString& idLista, const QString& buscar, const QString& filtroAdicional)
{
    return QStringLiteral(
               "select top %1 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
               "v_ma_precios on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = ")
               .arg(MaxRows) +
           quoted(FmtLeerCodigo(idLista, 4)) + QStringLiteral("   where (v_ma_articulos.idarticulo like ") +
           anywhere(buscar) + QStringLiteral(" or Descripcion like ") + anywhere(buscar) +
           QStringLiteral(")  ") + filtroAdicional + QStringLiteral(" order by DESCRIPCION ");
}

QString modelsStatement(const QString& buscar)
{
    return QStringLiteral("select top %1 NOMBRE from MA_MODELOS where NOMBRE like ").arg(MaxRows) +
           anywhere(buscar) + QStringLiteral("  GROUP BY NOMBRE ");
}

QString settingStatement(const QString& campo)
{
    return QStringLiteral("EXEC sp1_getCfg @Campo = ") + quoted(campo);
}

QString FmtLeerCodigo(const QString& codigo, std::optional<int> largo)
{
    const int n = largo && *largo > 0 ? *largo : int(codigo.size());
    const QString trimmed = codigo.trimmed();
    bool numeric = false;
    trimmed.toDouble(&numeric);
    if (!numeric)
        return trimmed;
    if (trimmed.size() >= n)
        return trimmed.left(n);
    return QString(n - trimmed.size(), QLatin1Char(' ')) + trimmed;
}

} // namespace codesearch
