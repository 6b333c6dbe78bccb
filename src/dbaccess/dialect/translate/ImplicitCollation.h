#pragma once

// The collation SQL Server's precedence gives an expression: a COLLATE clause's (explicit), else the one of
// the columns it is built from (implicit), else the database's (ImplicitCollation.cpp).

#include "dbaccess/dialect/translate/OperatorTypes.h"

#include <QHash>

#include <optional>

namespace dialect::detail {

struct ExpressionCollation {
    bool named = false; // a COLLATE clause names it
    QString name;       // SQLite's name for it; empty: no column gives one (a literal, a variable, a number)
    QString other;      // a second column's, when two differ: the expression has none
};

// The collations of a statement's expressions, read off its columns once a database's column has another
// than the layer's default; before that, no expression has one of its own.
class ImplicitCollations {
public:
    explicit ImplicitCollations(const Toks& t);

    bool active() const { return known_ != nullptr; }
    // The collation of [from, to) of the statement's rewritten tokens.
    ExpressionCollation of(size_t from, size_t to);
    // SQL Server's 468 for a comparison (`op` its token) of operands of these collations, when neither names
    // one and their columns' differ.
    std::optional<SqlError> conflict(const ExpressionCollation& l, const ExpressionCollation& r, const Token& op);

private:
    QString columnCollation(const QString& qualifier, const QString& column);

    const Toks& t_;
    const DatabaseNames* known_ = nullptr;
    std::optional<StatementTables> tables_;
    QHash<QString, QString> seen_; // qualifier '.' column -> its collation
};

} // namespace dialect::detail
