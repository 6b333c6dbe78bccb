#pragma once

#include "dbaccess/SqlLiterals.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace dbaccess::lookups {

// The SELECT statements of the row lookups. Values go in through the quoting function and the number
// and date writers of SqlLiterals, so a value can never change what a statement does; a value without a
// quote gives the statement text the lookups have always sent.

// "SELECT MAX(campo) AS MAYOR FROM tabla[ WHERE condicion]".
QString maximoSql(const QString& tabla, const QString& campo, const std::optional<QString>& condicion);
QString minimoSql(const QString& tabla, const QString& campo, const std::optional<QString>& condicion);
QString ultimoCodigoSql(const QString& tabla, const QString& campo, const QString& condicion);

// The condition the article rule of BuscaMaximo adds (at most once per lookup).
QString articleRule(const std::optional<QString>& condicion);
bool articleRuleApplies(const QString& tabla, const QString& maximo);

// ExisteEnTabla (st false) and ExisteEnTablaST (st true).
QString existeSql(const QString& tabla, const QString& valor, const QString& campo, int tipodato,
                  const QString& condicion, bool st, SqlDialect dialect);

// DatosTabla; tipodato "'" counts as 8.
QString datosSql(const QString& tabla, const QString& valor, const QString& campo, const QVariant& tipodato,
                 const QString& condicion, bool usaTrim, SqlDialect dialect);

// The key test's right side for an ADO type code: 8 text, 7 date, 3/4/5 number, other untyped.
QString keyOperand(const QString& valor, int tipodato, bool trim, SqlDialect dialect);

} // namespace dbaccess::lookups
