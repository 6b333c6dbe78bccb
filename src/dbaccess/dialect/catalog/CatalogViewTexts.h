#pragma once

// The catalogue views' texts as their list holds them (CatalogViews.cpp; the INFORMATION_SCHEMA views in
// InformationSchemaViews.cpp).

#include <QString>

#include <vector>

// A column's type as the column views give it: an identity that is its table's row number is INTEGER to
// SQLite, its declared type is kept in the table's text.
#define TSQL_COLUMN_TYPE                                                                                     \
    "(CASE WHEN c.pk > 0 AND c.type = 'INTEGER' THEN IFNULL(tsql_identity_type(m.sql), c.type) WHEN "        \
    "c.hidden >= 2 THEN IFNULL(tsql_computed_type(m.sql, c.name), c.type) ELSE c.type END)"

namespace dialect::views {

// SQL Server's catalogue views over SQLite's schema. SQLite parses TEMP views again at every reset of the
// schema (every ALTER of a table), so they are not made by default: a statement that names them gets them
// as common table expressions, and only a statement that cannot take those makes them as TEMP views.
struct CatalogView {
    QString name;
    QString body;
    QString needs = {}; // the view the body reads, listed before it
};

// Internal objects: SQLite's own, the layer's tables and the extra parts of multi-event triggers.
QString visible(const char* alias);
// A foreign key's ON DELETE / ON UPDATE number as its name, words joined by `blank`.
QString referentialAction(const char* column, const char* blank);
// The INFORMATION_SCHEMA views, after the sys views they read.
void addInformationSchemaViews(std::vector<CatalogView>& v);

} // namespace dialect::views
