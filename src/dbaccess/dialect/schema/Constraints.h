#pragma once

// Constraints as objects (Constraints.cpp; the texts read in ConstraintTexts.cpp, the list as a table in
// ConstraintList.cpp): what a stored table text and the marked unique indexes hold, with the names, types and
// ids SQL Server's catalogue gives them.

#include "dbaccess/dialect/schema/SchemaWatch.h"
#include "dbaccess/dialect/schema/TableList.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dialect {

// The marks at the end of a unique index's text that make it a PRIMARY KEY or UNIQUE constraint.
inline constexpr const char* kPrimaryKeyMark = "/*tsql:PK*/";
inline constexpr const char* kUniqueKeyMark = "/*tsql:UQ*/";
// The mark after an identity's PRIMARY KEY AUTOINCREMENT when the key is only the row's number, no
// constraint.
inline constexpr const char* kRowNumberMark = "/*tsql:rowid*/";
// After an identity column whose seed or increment is not 1: "/*tsql:identity=seed,increment*/".
inline constexpr const char* kIdentityMarkStart = "/*tsql:identity=";
// In a CHECK or FOREIGN KEY clause, after its keyword: the constraint is disabled (NOCHECK CONSTRAINT; a
// disabled CHECK's expression is kept behind "1 OR"), or its rows were not checked (WITH NOCHECK).
inline constexpr const char* kNoCheckMark = "/*tsql:nocheck*/";
inline constexpr const char* kNotTrustedMark = "/*tsql:untrusted*/";
// The name of a column's DEFAULT clause that a default object bound to the column (sp_bindefault) gives:
// "_tsql_default$<its id>". It is no constraint of the server's: the catalogue does not list it.
inline constexpr const char* kBoundDefaultPrefix = "_tsql_default$";
// The seed and increment a table text keeps; false when it keeps none (both are then 1).
bool readIdentityMark(const QString& tableSql, qint64* seed, qint64* increment);
// A nullable column added with a default to a table with rows: SQL Server leaves the rows there NULL. Their
// records end before the column, and SQLite reads such a column as its default only when the default is a
// plain value, so the default is kept as "(/*tsql:late*/value COLLATE BINARY)", which a new row still gets
// and the rows there read as NULL without being written again.
inline constexpr const char* kLateDefaultMark = "/*tsql:late*/";
// `columnSql`, a column definition, with its DEFAULT so kept (as it is when it has none).
QString lateDefault(const QString& columnSql);

// After a computed column's name: the SQL Server type of its expression, "/*tsql:type=decimal(21,2)*/" (SQLite
// declares none, so its values stay as computed).
inline constexpr const char* kComputedTypeMarkStart = "/*tsql:type=";
// The type the table text keeps for its computed column `column`; empty when it keeps none.
QString computedTypeMark(const QString& tableSql, const QString& column);
// A computed column's definition `columnSql`, its name ending at `nameEnd`, with the mark of its type `type`.
QString withComputedTypeMark(QString columnSql, qsizetype nameEnd, const QString& type);

// Ids of the constraints a table text holds: apart from the catalogue's own row numbers (tables, views, the
// indexes of added keys), the modules' (from 1000000001) and the temporary objects' (from 1500000000).
inline constexpr qint64 kFirstConstraintId = 1600000000;
inline constexpr qint64 kConstraintsPerTable = 256;

struct StoredConstraint {
    QString name;       // as written, or the name SQL Server would give an unnamed one
    QString key;        // the name in lower case, as it is looked up
    QString xtype;      // PK, UQ, D, C or F
    QString column;     // a column constraint's column (empty for a table constraint)
    int columnId = 0;   // its place among the columns, from 1 (0: a table constraint)
    QString definition; // D and C: the expression as SQL Server shows it
    QString referenced; // F: the table it references
    bool systemNamed = false;
    bool disabled = false;   // C and F
    bool notTrusted = false; // C and F
    // F: ON DELETE and ON UPDATE as sys.foreign_keys numbers them (0 no action, 1 cascade, 2 set null,
    // 3 set default)
    int deleteAction = 0;
    int updateAction = 0;
    int from = 0; // the clause in the table text, CONSTRAINT name included
    int to = 0;
    int ordinal = 0;
};

// The name SQL Server gives an unnamed constraint of kind `xtype` (PK, UQ, D, C or F) on `table` (and
// `column`), its number made from `seed`.
QString systemConstraintName(const QString& xtype, const QString& table, const QString& column,
                             const QString& seed);
// The constraints of one stored CREATE TABLE text, in order.
std::vector<StoredConstraint> tableConstraints(const QString& table, const QString& sql);
// "PK" or "UQ" for a unique index that stands for an added key, empty for a plain index.
QString indexConstraintType(const QString& indexName, const QString& indexSql);

// One connection's constraints and object names, read again only when its schema changed.
class ConstraintCatalogue {
public:
    struct Constraint : StoredConstraint {
        qint64 id = 0;
        qint64 parentId = 0;
        QString parent;
        bool index = false; // an added key's unique index
    };
    ConstraintCatalogue();
    ~ConstraintCatalogue();
    ConstraintCatalogue(const ConstraintCatalogue&) = delete;
    ConstraintCatalogue& operator=(const ConstraintCatalogue&) = delete;

    // A table, view or trigger of the main database by name, matched as the server compares names
    // (sameStoredName; the first in the catalogue's order); from the list of the catalogue's names
    // (tables()), without the texts. The answer stays until the next question.
    struct Object {
        qint64 id = 0;
        const char* xtype = ""; // U, V or TR
    };
    const Object* objectByName(sqlite3* h, const QString& name);
    // A module's id and type by name; false when there is none.
    bool moduleByName(sqlite3* h, const QString& name, qint64* id, QString* xtype);

    const Constraint* byName(sqlite3* h, const QString& name);
    const Constraint* byId(sqlite3* h, qint64 id);
    // The constraints of one table (its id), without reading the others.
    std::vector<const Constraint*> ofTable(sqlite3* h, qint64 tableId);
    // The id of a column's default constraint, 0 when it has none.
    qint64 defaultOf(sqlite3* h, qint64 tableId, const QString& column);
    // Null when the catalogue cannot be read. The list stays as it is while its holder keeps it, whatever the
    // schema does meanwhile (a changed schema makes a new one).
    std::shared_ptr<const std::vector<Constraint>> all(sqlite3* h);
    // Gives back the statements kept on the connection, which must go before the connection closes.
    void release();
    // The connection's one detector of a changed schema, which this catalogue asks too.
    SchemaWatch& watch() { return watch_; }
    // The catalogue's rows as the schema is now, read once per generation (TableList).
    TableList& tables() { return tables_; }
    const TableList& tables() const { return tables_; }

    // The RETURNS type of the connection's scalar function `name` (lower case; empty when there is none),
    // which types a call's result: read once by `read` (the procedural part's reading of a module's head)
    // and kept until a module is made, changed or dropped (forgetFunctionTypes) or a call reads another.
    QString functionType(const QString& name);
    void setFunctionReader(std::function<QString(const QString& name)> read)
    {
        readFunction_ = std::move(read);
    }
    void knowFunctionType(const QString& name, const QString& type);
    void forgetFunctionTypes() { functionTypes_.clear(); }

private:
    bool fresh(sqlite3* h);
    bool refresh(sqlite3* h);
    bool buildAll(sqlite3* h);
    bool surelyNone(sqlite3* h, const QString& key);

    struct Parts;
    std::unique_ptr<Parts> parts_;
    SchemaWatch watch_;
    TableList tables_;
    Object found_; // the last objectByName answer
    quint64 seen_ = 0; // the main schema's generation the catalogue was read at
    sqlite3_stmt* modules_ = nullptr;
    bool read_ = false;
    bool released_ = false;
    std::shared_ptr<std::vector<Constraint>> all_ = std::make_shared<std::vector<Constraint>>();
    QHash<QString, size_t> byName_;
    QHash<qint64, size_t> byId_;
    QHash<std::pair<qint64, QString>, qint64> defaults_;
    std::function<QString(const QString&)> readFunction_;
    QHash<QString, QString> functionTypes_; // by lower-case name
};

// Releases a connection's catalogue when its owner (the engine of the connection) goes.
struct ConstraintCatalogueHolder {
    std::shared_ptr<ConstraintCatalogue> catalogue;
    ConstraintCatalogueHolder() = default;
    ConstraintCatalogueHolder(const ConstraintCatalogueHolder&) = delete;
    ConstraintCatalogueHolder& operator=(const ConstraintCatalogueHolder&) = delete;
    ~ConstraintCatalogueHolder()
    {
        if (catalogue)
            catalogue->release();
    }
};

// The eponymous table tsql_constraint_list(name, id, xtype, parent_obj, column_id, definition, referenced,
// system_named, column_name, parent_name, is_disabled, is_not_trusted, delete_action, update_action), over
// the connection's catalogue.
bool registerConstraintList(sqlite3* h, const std::shared_ptr<ConstraintCatalogue>& catalogue);

} // namespace dialect
