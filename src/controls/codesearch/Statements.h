#pragma once

// The statements of the code search box. Texts from outside (the typed text, the account, the user,
// the price-list code) stay inside their literals; where the embedded engine reads T-SQL differently
// the statement is written for it.

#include "controls/codesearch/Catalogue.h"
#include "dbaccess/SqlLiterals.h"

#include <QString>

#include <optional>

namespace codesearch {

using dbaccess::SqlDialect;

// At most this many rows are listed per search.
constexpr int MaxRows = 100;

// The customers' phone numbers and those written on the documents of account `cuenta`.
QString phoneTable(const QString& cuenta, SqlDialect dialect);

// `buscar` has its blanks replaced by "%" already.
QString generalStatement(const SearchDefinition& def, const QString& buscar, SqlDialect dialect);
QString articleStatement(const QString& idLista, const QString& buscar, const QString& filtroAdicional);
QString modelsStatement(const QString& buscar);

// The installation's settings procedure for one key.
QString settingStatement(const QString& campo);

// A code laid out in a field `largo` wide: a numeric code right-aligned (cut to `largo` when longer),
// any other code trimmed; without a positive width the width is the code's own length.
QString FmtLeerCodigo(const QString& codigo, std::optional<int> largo = std::nullopt);

} // namespace codesearch
