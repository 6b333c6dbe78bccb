#pragma once

#include "platform/SqlLexer.h"

#include <QString>
#include <QVariant>

namespace dialect {

using Token = platform::sql::Token;
using platform::sql::ListedWord;
using platform::sql::WordList;
using LexResult = platform::sql::LexResult;
using platform::sql::tokenize;

// Writes a token back as SQL (quotes doubled again, identifiers bracketed when quoted).
QString tokenSql(const Token& t);
// A number token as SQLite must read it: a binary literal past 16 hex digits becomes a blob literal.
QString binaryLiteralSql(const QString& number);
// A binary literal (0x...) of any length as an SQLite blob literal.
QString blobLiteral(const QString& hex);
// An SQL string literal for a text, quotes doubled.
QString quoteLiteral(const QString& s);
// An identifier quoted for SQLite.
QString quoteIdent(const QString& s);

} // namespace dialect
