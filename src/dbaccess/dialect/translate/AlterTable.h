#pragma once

// The parts of ALTER TABLE shared by its files: AlterTable.cpp reads the statement (its trigger and
// constraint switches and DROP items with it) and hands the column forms to AlterColumns.cpp, the constraint
// forms to AlterConstraints.cpp.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <functional>
#include <memory>
#include <vector>

namespace dialect::detail {

// The table an ALTER TABLE names, and whether it checks existing rows (WITH CHECK).
struct AlterTarget {
    QString table;
    QString tableSql;
    QStringList attach;
    bool check = true;
};

// Columns (AlterColumns.cpp) --------------------------------------------------------------------
// True when no row of `table` meets `condition` (SQL over its columns); false, with `refusal` when one does.
bool noRowWhere(Engine& e, const QString& table, const QString& condition, const SqlError& refusal);
// Edits the stored definition of one column; *found tells whether the table has the column. `columns` is what
// the edit leaves of the table's columns (none: the same).
bool editColumn(Engine& e, const QString& table, const QString& column, bool* found,
                const std::function<bool(QString& sql, const Toks& tk, Range definition)>& edit,
                const ExpectedColumns& columns = {});
// The first index, key or constraint of the table that names the column; empty when none.
bool dependentOf(Engine& e, const QString& table, const QString& column, QString* object);
// ALTER COLUMN column definition.
void alterColumn(const ColumnDef& column, const AlterTarget& a, Program& out);
// ADD of one column.
void addColumn(const ColumnDef& column, const AlterTarget& a, Program& out);
// Whether SQLite's ADD COLUMN would take the column as written.
bool takenAsWritten(const Toks& t, Range item, const ColumnDef& c);

struct AddedColumn {
    ColumnDef def;
    bool asWritten = false;
};

struct ColumnAddition {
    QString table;
    std::vector<AddedColumn> columns;
};

// ADD of one or more columns, all or none; `oneEdit` when one edit of the table texts may take them all.
void addColumns(const std::shared_ptr<const ColumnAddition>& addition, bool oneEdit, const AlterTarget& a,
                Program& out);

// Constraints (AlterConstraints.cpp) ------------------------------------------------------------
// DROP CONSTRAINT of one constraint, by its name or the name an unnamed one is known by.
bool dropConstraint(Engine& e, const QString& table, const QString& cname, bool ifExists);
// ADD [CONSTRAINT cname] of a PRIMARY KEY or UNIQUE key, a DEFAULT ... FOR column, a CHECK or a FOREIGN KEY:
// the item `item` of the ADD, its kind's word at `j`; `cname` is empty when the item names none.
void addKey(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a, Program& out);
void addDefault(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a,
                Program& out);
void addCheckOrForeignKey(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a,
                          DateOrder dateOrder, Program& out);

} // namespace dialect::detail
