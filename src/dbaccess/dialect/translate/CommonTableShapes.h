#pragma once

// The expressions of a statement's WITH and the derived tables their queries read, each read as a change
// through it needs it: its columns, its sources and its stars (CommonTableShapes.cpp).

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// One common table expression of a WITH, or a derived table in the query of one: its name (a derived
// table's alias), its column list and its query, as token places.
struct CommonTable {
    QString name;
    size_t listOpen = npos; // "(" of its column list, when it has one
    size_t queryOpen = 0;   // "(" after AS; a derived table's own
    size_t queryClose = 0;
    size_t top = 0;         // the expression of the WITH it is written in (its own place for one)
    bool derived = false;
};

// What a column of the expression is: a column of one of its tables (`source`, -1 when the name alone does
// not tell which) or a value it computes.
struct Exposed {
    QString name;   // as the expression names it
    QString column; // the table's column; empty for a computed value
    int source = -1;
    size_t at = npos; // the column's name, when written without its table
};

// A select item of `*`: its tokens and the source it shows (-1: every source).
struct Star {
    Range at;
    int source = -1;
};

// An expression's query as a change through it reads it; `refused` when no change passes through it.
struct ExpressionShape {
    std::vector<Source> sources;
    std::vector<Exposed> columns;
    std::vector<int> stars; // sources whose columns all show under their names (-1: every source's)
    std::vector<Star> starItems;
    std::vector<size_t> starsBefore; // for each of `columns`, how many stars its select list has before it
    size_t fromAt = npos;   // FROM of the query
    size_t fromEnd = npos;
    std::optional<SqlError> refused;
};

// The expressions of the WITH before `body`, then the derived tables their queries read from.
std::vector<CommonTable> commonTablesOf(const Toks& t, size_t body);
// The expression of the WITH called `name`.
const CommonTable* namedCommonTable(const std::vector<CommonTable>& ctes, const QString& name);
// The shape of the query of `c`.
ExpressionShape shapeOf(const Toks& t, const CommonTable& c);
// The expression or derived table a source of the query of `of` names, when it names one: a derived table
// of that query, or an expression of the WITH written before the one `of` is in.
const CommonTable* commonSource(const std::vector<CommonTable>& ctes, const CommonTable& of, const Source& s);

} // namespace dialect::detail
