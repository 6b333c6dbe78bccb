#pragma once

// The statements of the code search box. Texts from outside (the typed text, the account, the user,
// the price-list code) stay inside their literals; both engines get the same T-SQL.

#include "controls/codesearch/Catalogue.h"
#include "dbaccess/SqlLiterals.h"

#include <QString>

#include <optional>

namespace codesearch {

// At most this many rows are listed per search.
constexpr int MaxRows = 100;

// The customers' phone numbers and those written on the documents of account `cuenta`.
QString phoneTable(const QString& cuenta);

// `buscar` has its blanks replaced by "%" already.
QString generalStatement(const SearchDefinition& def, const QString& buscar);
QString articleStatement(const QString& idLista, const QString& buscar, const QString& filtroAdicional);
QString modelsStatement(const QString& buscar);

// The installation's settings procedure for one key.
QString settingStatement(const QString& campo);

// A code laid out in a field `largo` wide: a numeric code right-aligned (cut to `largo` when longer),
// any other code trimmed; without a positive width the width is the code's own length.
QString FmtLeerCodigo(const QString& codigo, std::optional<int> largo = std::nullopt);

} // namespace codesearch
