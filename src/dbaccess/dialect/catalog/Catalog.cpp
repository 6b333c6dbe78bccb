#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/Errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

// A column's type as the column views give it: an identity that is its table's row number is INTEGER to
// SQLite, its declared type is kept in the table's text.
#define TSQL_COLUMN_TYPE                                                                                     \
    "(CASE WHEN c.pk > 0 AND c.type = 'INTEGER' THEN IFNULL(tsql_identity_type(m.sql), c.type) ELSE "        \
    "c.type END)"

namespace dialect {

namespace {

// Internal objects: SQLite's own, the layer's tables and the extra parts of multi-event triggers.
QString visible(const char* alias)
{
    return QStringLiteral(
               "%1.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND %1.name NOT LIKE '!_tsql!_%' ESCAPE '!' AND "
               "instr(%1.name, '$') = 0")
        .arg(QLatin1String(alias));
}

const QChar kPartSeparator(0x1e);

// A foreign key's ON DELETE / ON UPDATE number as its name, words joined by `blank`.
QString referentialAction(const char* column, const char* blank)
{
    return QStringLiteral("(CASE %1 WHEN 1 THEN 'CASCADE' WHEN 2 THEN 'SET%2NULL' WHEN 3 THEN 'SET%2DEFAULT' "
                          "ELSE 'NO%2ACTION' END) COLLATE %3")
        .arg(QLatin1String(column), QLatin1String(blank), QLatin1String(kCollation));
}

QString typeCase(const char* alias)
{
    return QStringLiteral(
               "(CASE %1.type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END) COLLATE %2")
        .arg(QLatin1String(alias), QLatin1String(kCollation));
}

bool triggerParts(Engine& e, const QString& where, const QVariantList& binds,
                  std::vector<SavedTrigger>* parts)
{
    std::vector<QVariantList> rows;
    if (!e.query(QLatin1String("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND ") +
                     where + QLatin1String(" ORDER BY name"),
                 binds, &rows))
        return false;
    for (const QVariantList& r : rows)
        parts->push_back({r[0].toString(), r[1].toString()});
    return true;
}

QString baseName(const QString& part)
{
    const int dollar = int(part.indexOf(QLatin1Char('$')));
    return dollar > 0 ? part.left(dollar) : part;
}

// SQL Server's catalogue views over SQLite's schema. SQLite parses TEMP views again at every reset of the
// schema (every ALTER of a table), so they are not made by default: a statement that names them gets them
// as common table expressions, and only a statement that cannot take those makes them as TEMP views.
struct CatalogView {
    QString name;
    QString body;
    int needs = -1; // the view the body reads, listed before it
};

const std::vector<CatalogView>& catalogViews()
{
    static const std::vector<CatalogView> views = [] {
        const QString coll = QLatin1String(kCollation);
        const QString visibleM = visible("m");
        std::vector<CatalogView> v;
        // main.sqlite_master, as the views may live in the temp schema
        // The compatibility columns old guards test (sysstat & 0xf: 2 view, 3 user table, 4 procedure, 6
        // default, 8 trigger) follow the first ones, so that SELECT * keeps its order.
        const QString compat = QStringLiteral("0 AS userstat, 0 AS info, 0 AS base_schema_ver, 0 AS "
                                              "replinfo, 0 AS ftcatid, 0 AS schema_ver, 0 AS "
                                              "stats_schema_ver, 0 AS indexdel, NULL AS refdate, 0 AS "
                                              "version, 0 AS deltrig, 0 AS instrig, 0 AS "
                                              "updtrig, 0 AS seltrig, 0 AS cache");
        // the arms after the first take their names from it
        const QString compatValues = QStringLiteral("0, 0, 0, 0, 0, 0, 0, 0, NULL, 0, 0, 0, 0, 0, 0");
        v.push_back(
            {QStringLiteral("sysobjects"),
             QStringLiteral(
                 "SELECT m.name COLLATE %1 AS name, m.rowid AS id, %2 AS xtype, %2 AS type, 1 AS uid, "
                 "(CASE WHEN m.type = 'trigger' THEN IFNULL((SELECT p.rowid FROM main.sqlite_master p "
                 "WHERE p.type = 'table' AND p.name = m.tbl_name), 0) ELSE 0 END) AS parent_obj, "
                 "NULL AS crdate, 0 AS status, 0 AS category, (CASE m.type WHEN 'table' THEN 3 WHEN 'view' "
                 "THEN 2 "
                 "ELSE 8 END) AS sysstat, %4 FROM main.sqlite_master m "
                 "WHERE m.type IN ('table','view','trigger') AND %3 "
                 "UNION ALL SELECT d.name, d.id, d.xtype, d.xtype, 1, IFNULL((SELECT p.rowid FROM "
                 "main.sqlite_master p WHERE p.type = 'table' AND p.name = d.parent COLLATE NOCASE), 0), "
                 "d.created, 0, 0, (CASE d.xtype WHEN 'P' THEN 4 WHEN 'V' THEN 2 WHEN 'TR' THEN 8 ELSE 0 "
                 "END), %5 "
                 "FROM main._tsql_modules d "
                 "UNION ALL SELECT k.name COLLATE %1, k.id, k.xtype COLLATE %1, k.xtype COLLATE %1, 1, "
                 "k.parent_obj, "
                 "NULL, 0, 0, (CASE k.xtype WHEN 'D' THEN 6 ELSE 0 END), %5 FROM tsql_constraint_list k")
                 .arg(coll, typeCase("m"), visibleM, compat, compatValues)});
        v.push_back({QStringLiteral("syscolumns"),
                     QStringLiteral(
                         "SELECT c.name COLLATE %1 AS name, m.rowid AS id, c.cid + 1 AS colid, "
                         "tsql_type_id(" TSQL_COLUMN_TYPE ") AS xtype, tsql_type_id(" TSQL_COLUMN_TYPE
                         ") AS xusertype, "
                         "tsql_type_bytes(" TSQL_COLUMN_TYPE ") AS length, 1 - c.\"notnull\" AS isnullable, "
                         "tsql_type_name(" TSQL_COLUMN_TYPE ") AS typename, c.cid + 1 AS colorder, "
                         "tsql_default_id(m.rowid, c.name) AS "
                         "cdefault, (CASE WHEN c.\"notnull\" THEN 0 ELSE 8 END) AS status, (CASE "
                         "tsql_type_id(" TSQL_COLUMN_TYPE ") "
                         "WHEN 167 THEN 39 WHEN 231 THEN 39 WHEN 175 THEN 47 WHEN 239 THEN 47 WHEN 165 "
                         "THEN 37 WHEN 173 "
                         "THEN 45 WHEN 104 THEN 50 WHEN 56 THEN (CASE WHEN c.\"notnull\" THEN 56 ELSE 38 "
                         "END) WHEN 61 THEN "
                         "(CASE WHEN c.\"notnull\" THEN 61 ELSE 111 END) WHEN 60 THEN (CASE WHEN "
                         "c.\"notnull\" THEN 60 "
                         "ELSE 110 END) WHEN 62 THEN (CASE WHEN c.\"notnull\" THEN 62 ELSE 109 END) ELSE "
                         "tsql_type_id("
                         "" TSQL_COLUMN_TYPE ") END) AS type, tsql_type_id(" TSQL_COLUMN_TYPE
                         ") AS usertype, 0 AS domain, 0 AS "
                         "number, 0 AS colstat, "
                         "(c.hidden >= 2) AS iscomputed, 0 AS isoutparam, (CASE WHEN "
                         "tsql_type_length(" TSQL_COLUMN_TYPE ") IS NOT NULL "
                         "THEN 'SQL_Latin1_General_CP1_CI_AS' END) AS collation FROM main.sqlite_master m "
                         "JOIN pragma_table_xinfo(m.name, 'main') c WHERE m.type IN ('table','view') AND "
                         "c.hidden <> 1 "
                         "AND %2")
                         .arg(coll, visibleM)});
        v.push_back({QStringLiteral("sysindexes"),
                     QStringLiteral(
                         "SELECT (CASE WHEN substr(m.name, 1, length(m.tbl_name) + 1) = m.tbl_name || '.' "
                         "COLLATE NOCASE THEN substr(m.name, length(m.tbl_name) + 2) ELSE m.name END) "
                         "COLLATE %1 AS name, IFNULL(t.rowid, 0) AS id, m.rowid AS indid "
                         "FROM main.sqlite_master m LEFT JOIN main.sqlite_master t ON t.type = 'table' AND "
                         "t.name = m.tbl_name WHERE m.type = 'index' AND %2")
                         .arg(coll, visibleM)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.TABLES"),
             QStringLiteral(
                 "SELECT DB_NAME() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE %1 AS "
                 "TABLE_NAME, (CASE m.type WHEN 'table' THEN 'BASE TABLE' ELSE 'VIEW' END) COLLATE %1 "
                 "AS TABLE_TYPE FROM main.sqlite_master m WHERE m.type IN ('table','view') AND %2")
                 .arg(coll, visibleM)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
             QStringLiteral(
                 "SELECT DB_NAME() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE %1 AS "
                 "TABLE_NAME, c.name COLLATE %1 AS COLUMN_NAME, c.cid + 1 AS ORDINAL_POSITION, "
                 "(SELECT k.definition FROM tsql_constraint_list k WHERE k.parent_obj = m.rowid AND "
                 "k.xtype = 'D' AND k.column_name = c.name COLLATE NOCASE) AS COLUMN_DEFAULT, (CASE "
                 "WHEN c.\"notnull\" THEN 'NO' ELSE 'YES' END) "
                 "AS IS_NULLABLE, tsql_type_name(" TSQL_COLUMN_TYPE ") COLLATE %1 AS DATA_TYPE, "
                 "tsql_type_length(" TSQL_COLUMN_TYPE ") AS CHARACTER_MAXIMUM_LENGTH, (CASE WHEN "
                 "tsql_type_name(" TSQL_COLUMN_TYPE
                 ") IN ('tinyint', 'smallint', 'int', 'bigint', 'decimal', "
                 "'numeric', 'money', 'smallmoney', 'float', 'real') THEN COLUMNPROPERTY(m.rowid, "
                 "c.name, 'Precision') END) AS NUMERIC_PRECISION, (CASE WHEN tsql_type_name(" TSQL_COLUMN_TYPE
                 ") IN "
                 "('tinyint', 'smallint', 'int', 'bigint', 'decimal', 'numeric', 'money', "
                 "'smallmoney') THEN IFNULL(COLUMNPROPERTY(m.rowid, c.name, 'Scale'), 0) END) AS "
                 "NUMERIC_SCALE, (CASE tsql_type_name(" TSQL_COLUMN_TYPE ") WHEN 'datetime' THEN 3 WHEN "
                 "'smalldatetime' THEN 0 WHEN 'date' THEN 0 WHEN 'datetime2' THEN 7 WHEN 'time' THEN 7 "
                 "WHEN 'datetimeoffset' THEN 7 END) AS DATETIME_PRECISION FROM main.sqlite_master m "
                 "JOIN pragma_table_info(m.name, 'main') c WHERE m.type IN ('table','view') AND %2")
                 .arg(coll, visibleM)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.VIEWS"),
             QStringLiteral("SELECT DB_NAME() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name COLLATE %1 AS "
                            "TABLE_NAME, m.sql AS VIEW_DEFINITION FROM main.sqlite_master m WHERE m.type = "
                            "'view' AND %2")
                 .arg(coll, visibleM)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.ROUTINES"),
             QStringLiteral("SELECT name COLLATE %1 AS SPECIFIC_NAME, DB_NAME() AS ROUTINE_CATALOG, 'dbo' AS "
                            "ROUTINE_SCHEMA, name COLLATE %1 AS ROUTINE_NAME, (CASE xtype WHEN 'P' THEN "
                            "'PROCEDURE' ELSE 'FUNCTION' END) COLLATE %1 AS ROUTINE_TYPE, definition AS "
                            "ROUTINE_DEFINITION FROM main._tsql_modules WHERE xtype IN ('P','FN','IF','TF')")
                 .arg(coll)});
        v.push_back({QStringLiteral("sys.objects"),
                     QStringLiteral(
                         "SELECT name, id AS object_id, xtype AS type, parent_obj AS "
                         "parent_object_id, 1 AS schema_id, NULL AS principal_id, (CASE xtype WHEN 'U' "
                         "THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'TR' THEN 'SQL_TRIGGER' WHEN 'P' THEN "
                         "'SQL_STORED_PROCEDURE' WHEN 'FN' THEN 'SQL_SCALAR_FUNCTION' WHEN 'IF' THEN "
                         "'SQL_INLINE_TABLE_VALUED_FUNCTION' WHEN 'TF' THEN 'SQL_TABLE_VALUED_FUNCTION' "
                         "WHEN 'PK' THEN 'PRIMARY_KEY_CONSTRAINT' WHEN 'UQ' THEN 'UNIQUE_CONSTRAINT' WHEN "
                         "'D' THEN 'DEFAULT_CONSTRAINT' WHEN 'C' THEN 'CHECK_CONSTRAINT' WHEN 'F' THEN "
                         "'FOREIGN_KEY_CONSTRAINT' END) AS type_desc, crdate AS create_date, crdate AS "
                         "modify_date, 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published "
                         "FROM sysobjects"),
                     0});
        v.push_back(
            {QStringLiteral("sys.types"),
             QStringLiteral(
                 "SELECT json_extract(j.value, '$[0]') COLLATE %1 AS name, json_extract(j.value, '$[1]') AS "
                 "system_type_id, json_extract(j.value, '$[2]') AS user_type_id, 1 AS schema_id, NULL AS "
                 "principal_id, json_extract(j.value, '$[3]') AS max_length, "
                 "json_extract(j.value, '$[4]') AS precision, json_extract(j.value, '$[5]') AS scale, "
                 "(CASE WHEN json_extract(j.value, '$[1]') IN (35, 99, 167, 175, 231, 239) "
                 "THEN 'SQL_Latin1_General_CP1_CI_AS' END) AS collation_name, "
                 "json_extract(j.value, '$[6]') AS is_nullable, json_extract(j.value, '$[7]') AS "
                 "is_user_defined, 0 AS is_assembly_type, 0 AS default_object_id, 0 AS rule_object_id, 0 "
                 "AS is_table_type FROM json_each(tsql_types()) j")
                 .arg(coll)});
        v.push_back({QStringLiteral("sys.tables"),
                     QStringLiteral("SELECT name, id AS object_id, 1 AS schema_id FROM sysobjects WHERE "
                                    "xtype = 'U'"),
                     0});
        v.push_back({QStringLiteral("sys.views"),
                     QStringLiteral("SELECT name, id AS object_id, 1 AS schema_id FROM sysobjects WHERE "
                                    "xtype = 'V'"),
                     0});
        v.push_back({QStringLiteral("sys.procedures"),
                     QStringLiteral("SELECT name, id AS object_id, 1 AS schema_id FROM sysobjects "
                                    "WHERE xtype = 'P'"),
                     0});
        const QString identity =
            QStringLiteral("(c.pk > 0 AND upper(c.type) = 'INTEGER' AND m.sql LIKE '%AUTOINCREMENT%')");
        v.push_back(
            {QStringLiteral("sys.columns"),
             QStringLiteral(
                 "SELECT m.rowid AS object_id, c.name COLLATE %1 AS name, c.cid + 1 AS column_id, "
                 "tsql_type_id(" TSQL_COLUMN_TYPE ") AS system_type_id, (CASE WHEN lower(" TSQL_COLUMN_TYPE
                 ") = 'sysname' THEN 256 ELSE "
                 "tsql_type_id(" TSQL_COLUMN_TYPE ") END) AS user_type_id, tsql_type_bytes(" TSQL_COLUMN_TYPE
                 ") AS max_length, "
                 "(CASE WHEN tsql_type_length(" TSQL_COLUMN_TYPE
                 ") IS NULL THEN IFNULL(COLUMNPROPERTY(m.rowid, c.name, "
                 "'Precision'), 0) ELSE 0 END) AS precision, IFNULL(COLUMNPROPERTY(m.rowid, c.name, "
                 "'Scale'), 0) AS "
                 "scale, (CASE WHEN tsql_type_length(" TSQL_COLUMN_TYPE
                 ") IS NOT NULL THEN 'SQL_Latin1_General_CP1_CI_AS' "
                 "END) "
                 "AS collation_name, 1 - (c.\"notnull\" OR %3) AS is_nullable, 0 AS is_ansi_padded, 0 AS "
                 "is_rowguidcol, "
                 "%3 AS is_identity, (c.hidden >= 2) AS is_computed, 0 AS is_filestream, 0 AS is_replicated, "
                 "0 AS is_non_sql_subscribed, 0 AS is_merge_published, 0 AS is_dts_replicated, 0 AS "
                 "is_xml_document, 0 AS xml_collection_id, tsql_default_id(m.rowid, c.name) AS "
                 "default_object_id, "
                 "0 AS rule_object_id, 0 AS is_sparse, 0 AS is_column_set FROM main.sqlite_master m "
                 "JOIN pragma_table_xinfo(m.name, 'main') c WHERE m.type IN ('table','view') AND c.hidden <> "
                 "1 "
                 "AND %2")
                 .arg(coll, visibleM, identity)});
        const int columns = int(v.size()) - 1;
        v.push_back(
            {QStringLiteral("sys.all_columns"), QStringLiteral("SELECT * FROM \"sys.columns\""), columns});
        v.push_back(
            {QStringLiteral("sys.identity_columns"),
             QStringLiteral("SELECT c.*, IDENT_SEED(m.name) AS seed_value, IDENT_INCR(m.name) AS "
                            "increment_value, IDENT_CURRENT(m.name) AS last_value, 0 AS "
                            "is_not_for_replication FROM \"sys.columns\" c JOIN main.sqlite_master m ON "
                            "m.rowid = c.object_id AND m.type = 'table' WHERE c.is_identity = 1"),
             columns});
        v.push_back(
            {QStringLiteral("sys.indexes"),
             QStringLiteral(
                 "SELECT t.rowid AS object_id, NULL AS name, 0 AS index_id, 0 AS type, 'HEAP' COLLATE %1 AS "
                 "type_desc, 0 AS is_unique, 1 AS data_space_id, 0 AS ignore_dup_key, 0 AS is_primary_key, "
                 "0 AS is_unique_constraint, 0 AS fill_factor, 0 AS is_padded, 0 AS is_disabled, 0 AS "
                 "is_hypothetical, 1 AS allow_row_locks, 1 AS allow_page_locks, 0 AS has_filter, NULL AS "
                 "filter_definition FROM main.sqlite_master t WHERE t.type = 'table' AND %2 AND NOT EXISTS "
                 "(SELECT "
                 "1 FROM tsql_constraint_list p WHERE p.parent_obj = t.rowid AND p.xtype = 'PK') "
                 "UNION ALL SELECT k.parent_obj, k.name COLLATE %1, (CASE k.xtype WHEN 'PK' THEN 1 ELSE 2 + "
                 "k.id "
                 "% 254 END), (CASE k.xtype WHEN 'PK' THEN 1 ELSE 2 END), (CASE k.xtype WHEN 'PK' THEN "
                 "'CLUSTERED' "
                 "ELSE 'NONCLUSTERED' END) COLLATE %1, 1, 1, 0, k.xtype = 'PK', k.xtype = 'UQ', 0, 0, 0, 0, "
                 "1, 1, 0, "
                 "NULL FROM tsql_constraint_list k WHERE k.xtype IN ('PK','UQ') "
                 "UNION ALL SELECT IFNULL(t.rowid, 0), (CASE WHEN substr(i.name, 1, length(i.tbl_name) + 1) "
                 "= "
                 "i.tbl_name || '.' COLLATE NOCASE THEN substr(i.name, length(i.tbl_name) + 2) ELSE i.name "
                 "END) COLLATE %1, "
                 "256 + i.rowid, 2, 'NONCLUSTERED' "
                 "COLLATE "
                 "%1, i.sql LIKE 'CREATE UNIQUE%', 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, i.sql LIKE '% WHERE %', "
                 "NULL "
                 "FROM main.sqlite_master i LEFT JOIN main.sqlite_master t ON t.type = 'table' AND t.name = "
                 "i.tbl_name WHERE i.type = 'index' AND %3 AND NOT EXISTS (SELECT 1 FROM "
                 "tsql_constraint_list k "
                 "WHERE k.id = i.rowid)")
                 .arg(coll, visible("t"), visible("i"))});
        const QString constraintColumns =
            QStringLiteral(
                "k.name COLLATE %1 AS name, k.id AS object_id, NULL AS principal_id, 1 AS schema_id, "
                "k.parent_obj AS "
                "parent_object_id, k.xtype COLLATE %1 AS type, (CASE k.xtype WHEN 'PK' THEN "
                "'PRIMARY_KEY_CONSTRAINT' "
                "WHEN 'UQ' THEN 'UNIQUE_CONSTRAINT' WHEN 'D' THEN 'DEFAULT_CONSTRAINT' WHEN 'C' THEN "
                "'CHECK_CONSTRAINT' ELSE 'FOREIGN_KEY_CONSTRAINT' END) COLLATE %1 AS type_desc, NULL AS "
                "create_date, "
                "NULL AS modify_date, 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published")
                .arg(coll);
        v.push_back(
            {QStringLiteral("sys.foreign_keys"),
             QStringLiteral(
                 "SELECT %1, IFNULL((SELECT r.rowid FROM main.sqlite_master r WHERE r.type = "
                 "'table' AND r.name = k.referenced COLLATE NOCASE), 0) AS referenced_object_id, "
                 "0 AS key_index_id, k.is_disabled AS is_disabled, 0 AS is_not_for_replication, "
                 "k.is_not_trusted AS is_not_trusted, k.delete_action AS delete_referential_action, "
                 "%2 AS delete_referential_action_desc, k.update_action AS update_referential_action, "
                 "%3 AS update_referential_action_desc, k.system_named AS is_system_named FROM "
                 "tsql_constraint_list k WHERE k.xtype = 'F'")
                 .arg(constraintColumns, referentialAction("k.delete_action", "_"),
                      referentialAction("k.update_action", "_"))});
        v.push_back({QStringLiteral("sys.default_constraints"),
                     QStringLiteral("SELECT %1, k.column_id AS parent_column_id, k.definition AS definition, "
                                    "k.system_named AS is_system_named FROM tsql_constraint_list k WHERE "
                                    "k.xtype = 'D'")
                         .arg(constraintColumns)});
        v.push_back({QStringLiteral("sys.check_constraints"),
                     QStringLiteral("SELECT %1, k.is_disabled AS is_disabled, 0 AS is_not_for_replication, "
                                    "k.is_not_trusted AS is_not_trusted, k.column_id AS parent_column_id, "
                                    "k.definition AS definition, "
                                    "0 AS uses_database_collation, k.system_named AS is_system_named FROM "
                                    "tsql_constraint_list k WHERE k.xtype = 'C'")
                         .arg(constraintColumns)});
        v.push_back(
            {QStringLiteral("sys.key_constraints"),
             QStringLiteral("SELECT %1, (CASE k.xtype WHEN 'PK' THEN 1 ELSE 2 + k.id % 254 END) AS "
                            "unique_index_id, k.system_named AS is_system_named FROM tsql_constraint_list k "
                            "WHERE k.xtype IN ('PK','UQ')")
                 .arg(constraintColumns)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.TABLE_CONSTRAINTS"),
             QStringLiteral(
                 "SELECT DB_NAME() AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, k.name COLLATE %1 AS "
                 "CONSTRAINT_NAME, DB_NAME() AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, k.parent_name COLLATE "
                 "%1 AS TABLE_NAME, (CASE k.xtype WHEN 'PK' THEN 'PRIMARY KEY' WHEN 'UQ' THEN 'UNIQUE' WHEN "
                 "'F' THEN 'FOREIGN KEY' ELSE 'CHECK' END) COLLATE %1 AS CONSTRAINT_TYPE, 'NO' AS "
                 "IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED FROM tsql_constraint_list k WHERE k.xtype IN "
                 "('PK','UQ','F','C')")
                 .arg(coll)});
        v.push_back(
            {QStringLiteral("INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS"),
             QStringLiteral(
                 "SELECT DB_NAME() AS CONSTRAINT_CATALOG, 'dbo' AS CONSTRAINT_SCHEMA, k.name COLLATE %1 AS "
                 "CONSTRAINT_NAME, DB_NAME() AS UNIQUE_CONSTRAINT_CATALOG, 'dbo' AS "
                 "UNIQUE_CONSTRAINT_SCHEMA, "
                 "(SELECT p.name FROM tsql_constraint_list p WHERE p.xtype = 'PK' AND p.parent_name = "
                 "k.referenced COLLATE NOCASE) COLLATE %1 AS UNIQUE_CONSTRAINT_NAME, 'SIMPLE' AS "
                 "MATCH_OPTION, "
                 "%2 AS UPDATE_RULE, %3 AS DELETE_RULE FROM tsql_constraint_list k WHERE "
                 "k.xtype = 'F'")
                 .arg(coll, referentialAction("k.update_action", " "),
                      referentialAction("k.delete_action", " "))});
        return v;
    }();
    return views;
}

// The view a name token stands for, or -1.
int catalogViewOf(const Token& t)
{
    if (!t.isName() || t.text.size() < 9)
        return -1;
    const std::vector<CatalogView>& views = catalogViews();
    for (size_t i = 0; i < views.size(); ++i)
        if (t.text.compare(views[i].name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Whether T-SQL tokens may name a view: sysobjects, or the first part of INFORMATION_SCHEMA.X and sys.x.
bool namesCatalogView(const std::vector<Token>& tokens)
{
    for (const Token& t : tokens) {
        // Every statement the engine has not seen passes here: most names are let go at their first letter.
        if (!t.isName() || t.text.size() < 3)
            continue;
        const char16_t first = t.text.front().toLower().unicode();
        if (first != u's' && first != u'i')
            continue;
        if (catalogViewOf(t) >= 0 || t.text.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
            t.text.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A statement SQLite takes a WITH clause in front of.
bool takesWith(const Token& first)
{
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "VALUES"})
        if (first.is(word))
            return true;
    return false;
}

// The views a SQLite text names, written in front of it; false when they cannot be.
bool withCatalogViews(Step& s)
{
    if (!s.sql.contains(QLatin1String("sys"), Qt::CaseInsensitive) &&
        !s.sql.contains(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive))
        return true;
    const LexResult lex = tokenize(s.sql);
    const std::vector<CatalogView>& views = catalogViews();
    std::vector<bool> named(views.size(), false);
    bool any = false;
    for (const Token& t : lex.tokens) {
        const int v = catalogViewOf(t);
        if (v >= 0) {
            named[size_t(v)] = true;
            if (views[size_t(v)].needs >= 0)
                named[size_t(views[size_t(v)].needs)] = true;
            any = true;
        }
    }
    if (!any)
        return true;
    if (lex.unterminated || lex.tokens.empty() || !takesWith(lex.tokens.front()))
        return false;
    QString with = QStringLiteral("WITH ");
    bool first = true;
    for (size_t i = 0; i < views.size(); ++i) {
        if (!named[i])
            continue;
        if (!first)
            with += QLatin1String(", ");
        with += quoteIdent(views[i].name) + QLatin1String(" AS (") + views[i].body + QLatin1Char(')');
        first = false;
    }
    with += QLatin1Char(' ');
    s.sql.prepend(with);
    if (s.kind == Step::Sql)
        s.utf8 = s.sql.toUtf8();
    if (s.insert && (s.insert->listAt >= 0 || s.insert->sourceAt >= 0)) {
        auto target = std::make_shared<InsertTarget>(*s.insert);
        if (target->listAt >= 0)
            target->listAt += with.size();
        if (target->sourceAt >= 0)
            target->sourceAt += with.size();
        s.insert = std::move(target);
    }
    if (s.texts) {
        // A statement written again with its values in their stored forms keeps the views in front.
        auto texts = std::make_shared<ColumnTexts>(*s.texts);
        texts->build = [with, build = s.texts->build](const std::vector<Token>& tokens) {
            return with + build(tokens);
        };
        s.texts = std::move(texts);
    }
    return true;
}

void inlineSteps(Program& program)
{
    for (Step& s : program) {
        if ((s.kind == Step::Sql || s.kind == Step::If) && !withCatalogViews(s))
            s.catalogViews = true;
        inlineSteps(s.thenSteps);
        inlineSteps(s.elseSteps);
    }
}

} // namespace

void inlineCatalogViews(Program& program, const LexResult& lex)
{
    if (namesCatalogView(lex.tokens))
        inlineSteps(program);
}

bool namesCatalogViews(const std::vector<Token>& statement)
{
    return namesCatalogView(statement);
}

void markCatalogViewNatives(const std::vector<Token>& statement, Program& program, size_t from)
{
    if (from >= program.size() || !namesCatalogView(statement))
        return;
    for (size_t i = from; i < program.size(); ++i)
        if (program[i].kind == Step::Native)
            program[i].catalogViews = true;
}

bool installCatalogViews(Engine& e)
{
    for (const CatalogView& v : catalogViews())
        if (!e.exec(
                QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS %1 AS %2").arg(quoteIdent(v.name), v.body)))
            return false;
    return true;
}

bool dropCatalogViews(Engine& e)
{
    bool ok = true;
    for (const CatalogView& v : catalogViews())
        ok = e.exec(QLatin1String("DROP VIEW IF EXISTS temp.") + quoteIdent(v.name)) && ok;
    return ok;
}

bool installCatalog(Engine& e)
{
    return e.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS main._tsql_modules (id INTEGER PRIMARY KEY, name TEXT NOT NULL "
        "COLLATE NOCASE UNIQUE, xtype TEXT NOT NULL, parent TEXT, definition TEXT, translated TEXT, "
        "reason TEXT, created TEXT)"));
}

bool moduleExists(Engine& e, const QString& name, QString* xtype)
{
    QVariant v;
    if (!e.value(QStringLiteral("SELECT xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE"),
                 {name}, &v))
        return false;
    if (xtype)
        *xtype = v.toString();
    return v.isValid();
}

bool objectExists(Engine& e, const QString& name, QString* type)
{
    QVariant v;
    const char* schema = name.startsWith(QLatin1Char('#')) ? "temp" : "main";
    if (e.value(QStringLiteral(
                    "SELECT type FROM %1.sqlite_master WHERE name = ?1 COLLATE NOCASE AND type <> 'index'")
                    .arg(QLatin1String(schema)),
                {name}, &v) &&
        v.isValid()) {
        *type = v.toString();
        return true;
    }
    QString xtype;
    if (moduleExists(e, name, &xtype)) {
        *type = QStringLiteral("module");
        return true;
    }
    type->clear();
    return false;
}

QString storedIndexName(const QString& table, const QString& name)
{
    return table + QLatin1Char('.') + name;
}

QString findIndex(Engine& e, const QString& table, const QString& name)
{
    std::vector<QVariantList> rows;
    const SqlError keep = e.lastError();
    const bool ok =
        table.isEmpty()
            ? e.query(
                  QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index' AND (name = ?1 "
                                 "COLLATE NOCASE OR name = tbl_name || '.' || ?1 COLLATE NOCASE)"),
                  {name}, &rows)
            : e.query(
                  QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                 "COLLATE NOCASE AND (name = ?2 COLLATE NOCASE OR name = ?1 || '.' || ?2 "
                                 "COLLATE NOCASE)"),
                  {table, name}, &rows);
    e.fail(keep);
    return ok && rows.size() == 1 ? rows.front().front().toString() : QString();
}

bool makeWayForObject(Engine& e, const QString& name)
{
    std::vector<QVariantList> rows;
    if (!e.query(
            QStringLiteral("SELECT tbl_name, sql FROM main.sqlite_master WHERE type = 'index' AND name = ?1 "
                           "COLLATE NOCASE AND sql IS NOT NULL"),
            {name}, &rows))
        return false;
    for (const QVariantList& row : rows) {
        const QString table = row[0].toString();
        const QString sql = row[1].toString();
        const LexResult lex = tokenize(sql);
        const std::vector<Token>& t = lex.tokens;
        size_t at = 0;
        while (at < t.size() && !t[at].is("INDEX"))
            ++at;
        if (++at >= t.size() || t[at].text.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString moved =
            sql.left(t[at].pos) + quoteIdent(storedIndexName(table, t[at].text)) + sql.mid(t[at].end);
        if (!e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(t[at].text)) || !e.exec(moved))
            return false;
    }
    return true;
}

bool recordModule(Engine& e, const QString& name, const QString& xtype, const QString& parent,
                  const QString& definition, const QString& reason, bool replace)
{
    QString existing;
    if (moduleExists(e, name, &existing)) {
        if (!replace)
            return e.fail(errors::objectAlreadyExists(name));
        if (!e.exec(QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE")
                        .arg(quoteLiteral(name))))
            return false;
    }
    QVariant ignored;
    return e.value(
        QStringLiteral(
            "INSERT INTO main._tsql_modules (id, name, xtype, parent, definition, reason, created) "
            "VALUES ((SELECT IFNULL(MAX(id), 1000000000) + 1 FROM main._tsql_modules), ?1, ?2, "
            "?3, ?4, ?5, strftime('%Y-%m-%dT%H:%M:%f','now','localtime'))"),
        {name, xtype, parent, definition, reason}, &ignored);
}

bool dropModule(Engine& e, const QString& name, const QString& xtype, const QString& kindWord)
{
    QString existing;
    if (!moduleExists(e, name, &existing) || (!xtype.isEmpty() && existing.trimmed() != xtype))
        return e.fail(errors::cannotDrop(kindWord, name));
    return e.exec(QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE")
                      .arg(quoteLiteral(name)));
}

bool suspendTriggers(Engine& e, const QString& table, std::vector<SavedTrigger>* saved)
{
    saved->clear();
    if (!triggerParts(e, QStringLiteral("tbl_name = ?1 COLLATE NOCASE"), {table}, saved))
        return false;
    for (const SavedTrigger& t : *saved)
        if (!e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(t.name)))
            return false;
    return true;
}

bool restoreTriggers(Engine& e, const std::vector<SavedTrigger>& saved)
{
    for (const SavedTrigger& t : saved)
        if (!e.exec(t.sql))
            return false;
    return true;
}

bool disableTrigger(Engine& e, const QString& name, const QString& table, bool all)
{
    std::vector<SavedTrigger> parts;
    const bool ok =
        all ? triggerParts(e,
                           QStringLiteral("tbl_name = ?1 COLLATE NOCASE AND substr(name, 1, 6) <> '_tsql_'"),
                           {table}, &parts)
            : triggerParts(
                  e, QStringLiteral("(name = ?1 COLLATE NOCASE OR name LIKE ?2 ESCAPE '!')"),
                  {name, QString(name).replace(QLatin1Char('_'), QLatin1String("!_")) + QLatin1String("$%")},
                  &parts);
    if (!ok)
        return false;
    if (parts.empty()) {
        QString xtype;
        if (all || moduleExists(e, name, &xtype))
            return true; // already disabled, or recorded only
        return e.fail(errors::cannotFindObject(1088, name));
    }
    // one saved definition per trigger; the parts of a multi-event trigger travel together
    QMap<QString, QStringList> byTrigger;
    QMap<QString, QString> tables;
    for (const SavedTrigger& p : parts) {
        byTrigger[baseName(p.name)] << p.sql;
        QVariant tbl;
        e.value(
            QStringLiteral("SELECT tbl_name FROM main.sqlite_master WHERE type = 'trigger' AND name = ?1"),
            {p.name}, &tbl);
        tables[baseName(p.name)] = tbl.toString();
    }
    Savepoint sp(e);
    bool good = true;
    for (auto it = byTrigger.cbegin(); good && it != byTrigger.cend(); ++it) {
        QVariant ignored;
        good = e.value(
            QStringLiteral("INSERT OR REPLACE INTO main._tsql_modules (id, name, xtype, parent, "
                           "translated, reason, created) VALUES ((SELECT IFNULL(MAX(id), 1000000000) + 1 "
                           "FROM main._tsql_modules), ?1, 'TR', ?2, ?3, 'disabled', "
                           "strftime('%Y-%m-%dT%H:%M:%f','now','localtime'))"),
            {it.key(), tables.value(it.key()), it.value().join(kPartSeparator)}, &ignored);
    }
    for (size_t i = 0; good && i < parts.size(); ++i)
        good = e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(parts[i].name));
    return sp.end(good);
}

bool enableTrigger(Engine& e, const QString& name, const QString& table, bool all)
{
    std::vector<QVariantList> rows;
    const bool ok =
        all ? e.query(QStringLiteral("SELECT name, translated FROM main._tsql_modules WHERE xtype = 'TR' AND "
                                     "reason = 'disabled' AND parent = ?1 COLLATE NOCASE"),
                      {table}, &rows)
            : e.query(QStringLiteral("SELECT name, translated FROM main._tsql_modules WHERE xtype = 'TR' AND "
                                     "reason = 'disabled' AND name = ?1 COLLATE NOCASE"),
                      {name}, &rows);
    if (!ok)
        return false;
    if (rows.empty()) {
        QString type;
        if (all || (objectExists(e, name, &type) &&
                    (type == QLatin1String("trigger") || type == QLatin1String("module"))))
            return true; // already enabled
        return e.fail(errors::cannotFindObject(1088, name));
    }
    Savepoint sp(e);
    bool good = true;
    for (const QVariantList& r : rows) {
        for (const QString& sql : r[1].toString().split(kPartSeparator, Qt::SkipEmptyParts)) {
            good = good && e.exec(sql);
        }
        good = good && e.exec(QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE")
                                  .arg(quoteLiteral(r[0].toString())));
    }
    return sp.end(good);
}

bool dropTrigger(Engine& e, const QString& name)
{
    std::vector<SavedTrigger> parts;
    if (!triggerParts(
            e, QStringLiteral("(name = ?1 COLLATE NOCASE OR name LIKE ?2 ESCAPE '!')"),
            {name, QString(name).replace(QLatin1Char('_'), QLatin1String("!_")) + QLatin1String("$%")},
            &parts))
        return false;
    for (const SavedTrigger& p : parts)
        if (!e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(p.name)))
            return false;
    return e.exec(
        QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE AND xtype = 'TR'")
            .arg(quoteLiteral(name)));
}

bool updateExistingRows(Engine& e, const QString& table, const QString& assignments)
{
    QVariant any;
    if (!e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any))
        return false;
    if (!any.isValid())
        return true;
    std::vector<SavedTrigger> saved;
    return suspendTriggers(e, table, &saved) &&
           e.exec(QStringLiteral("UPDATE %1 SET %2").arg(quoteIdent(table), assignments)) &&
           restoreTriggers(e, saved);
}

bool storedColumns(Engine& e, const QString& table, std::vector<StoredColumn>* columns)
{
    // The pragma itself, not its table-valued form: that prepares it again inside a second statement.
    const QByteArray sql =
        (QLatin1String("PRAGMA main.table_xinfo(") + quoteIdent(table) + QLatin1Char(')')).toUtf8();
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const auto sqliteError = [&] {
        return e.fail(mapSqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))));
    };
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        return sqliteError();
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    columns->clear();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto text = [raw](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                     sqlite3_column_bytes(raw, c));
        };
        columns->push_back({text(1), text(2), sqlite3_column_int(raw, 6)});
    }
    return rc == SQLITE_DONE || sqliteError();
}

bool tokensAsSqlite(const QString& sql, const LexResult& tokens)
{
    static const QSet<QString> kOperators = {QStringLiteral("("),  QStringLiteral(")"),  QStringLiteral(","),
                                             QStringLiteral("."),  QStringLiteral(";"),  QStringLiteral("="),
                                             QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                             QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!="),
                                             QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),
                                             QStringLiteral("/"),  QStringLiteral("%"),  QStringLiteral("|"),
                                             QStringLiteral("||"), QStringLiteral("&"),  QStringLiteral("~")};
    // SQLite takes other blanks (a no-break space) for letters of a name
    for (const QChar c : sql)
        if (c.unicode() >= 0x80 && c.isSpace())
            return false;
    if (tokens.unterminated)
        return false;
    for (const Token& t : tokens.tokens) {
        switch (t.kind) {
        case Token::Op:
            if (!kOperators.contains(t.text))
                return false;
            break;
        case Token::Variable:
        case Token::TempName:
        case Token::NString:
            return false;
        case Token::Quoted:
            // SQLite ends a bracketed name at the first ]
            if (sql.at(t.pos) == QLatin1Char('[') && t.text.contains(QLatin1Char(']')))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool sameDeclaredType(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < a.size() && a[i].isSpace())
            ++i;
        while (j < b.size() && b[j].isSpace())
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i].toUpper() != b[j].toUpper())
            return false;
        ++i;
        ++j;
    }
}

namespace {

// Inside the savepoint of an edit: SQLite reads the table (and the whole schema) again and finds exactly the
// expected columns. Records 102 for the table otherwise. The read itself makes SQLite load the schema anew
// (its version moved), every stored text, checks, defaults and generated columns resolved, so one read per
// table covers the whole schema and nothing else needs preparing.
bool readsBackAs(Engine& e, const QString& table, const std::vector<StoredColumn>& expected)
{
    std::vector<StoredColumn> now;
    bool same = storedColumns(e, table, &now) && now.size() == expected.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
        const StoredColumn& a = now[i];
        const StoredColumn& b = expected[i];
        same = a.name == b.name && a.hidden == b.hidden && sameDeclaredType(a.type, b.type);
    }
    return same || e.fail(errors::tableDefinitionFixed(table));
}

} // namespace

bool patchTable(Engine& e, const QString& table, const TableTextEdit& edit, TableRows rows,
                const ExpectedColumns& columns)
{
    return patchTables(e, {{table, edit, columns}}, rows);
}

bool patchTables(Engine& e, const std::vector<TableEdit>& edits, TableRows rows)
{
    struct Edited {
        QString realName;
        QString sql;
        std::vector<StoredColumn> before;
        std::vector<StoredColumn> expected;
    };
    std::vector<Edited> edited;
    for (const TableEdit& t : edits) {
        QString stored;
        QString realName;
        if (!storedTableSql(e, t.table, &stored, &realName))
            return false;
        std::vector<StoredColumn> before;
        if (!storedColumns(e, realName, &before))
            return false;
        std::vector<StoredColumn> expected = before;
        const SqlError err = errors::tableDefinitionFixed(t.table);
        if (t.columns && !t.columns(expected))
            return e.fail(err);
        // an edit of tokens read otherwise than SQLite reads them could change anything
        const LexResult tokens = tokenize(stored);
        QString sql = stored;
        if (!tokensAsSqlite(stored, tokens) || !t.edit(sql, tokens))
            return e.fail(err);
        if (sql == stored)
            continue;
        if (!sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive))
            return e.fail(err);
        edited.push_back({realName, sql, std::move(before), std::move(expected)});
    }
    if (edited.empty())
        return true;
    Savepoint sp(e);
    bool ok = true;
    // rows written before a column had its default must keep their values: rewrite them in full
    for (size_t i = 0; ok && rows == TableRows::RewrittenFirst && i < edited.size(); ++i) {
        const auto plain = std::find_if(edited[i].before.rbegin(), edited[i].before.rend(),
                                        [](const StoredColumn& c) { return c.hidden == 0; });
        ok =
            plain != edited[i].before.rend() &&
            updateExistingRows(e, edited[i].realName, QStringLiteral("%1 = %1").arg(quoteIdent(plain->name)));
    }
    // One new schema version for all the tables: the connection reads the schema again once.
    QVariant version;
    ok = ok && e.value(QStringLiteral("PRAGMA main.schema_version"), {}, &version);
    ok = ok && e.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    if (ok) {
        for (const Edited& t : edited) {
            QVariant ignored;
            ok = ok &&
                 e.value(QStringLiteral(
                             "UPDATE main.sqlite_master SET sql = ?1 WHERE type = 'table' AND name = ?2"),
                         {t.sql, t.realName}, &ignored);
        }
        ok = e.exec(QStringLiteral("PRAGMA main.schema_version = %1").arg(version.toLongLong() + 1)) && ok;
        ok = e.exec(QStringLiteral("PRAGMA writable_schema = OFF")) && ok;
    }
    // SQLite checks a stored text only when it reads it: it must read every edited one before they commit.
    for (size_t i = 0; ok && i < edited.size(); ++i)
        ok = readsBackAs(e, edited[i].realName, edited[i].expected);
    return sp.end(ok);
}

bool storedTableSql(Engine& e, const QString& table, QString* sql, QString* realName)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT sql, name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 "
                                "COLLATE NOCASE"),
                 {table}, &rows))
        return false;
    if (rows.empty())
        return e.fail(errors::cannotFindObject(4902, table));
    *sql = rows.front().value(0).toString();
    if (realName)
        *realName = rows.front().value(1).toString();
    return true;
}

// SQLite cannot drop a key it made an index for: the table is made again from the new text and
// the rows, indexes and triggers are carried over.
bool rebuildTable(Engine& e, const QString& table, const QString& newSql,
                  const std::vector<StoredColumn>& added)
{
    const QString realName = realTableName(e, table);
    const int open = int(newSql.indexOf(QLatin1Char('(')));
    const QStringList cols = tableColumns(e, realName);
    if (open < 0 || cols.isEmpty())
        return e.fail(errors::tableDefinitionFixed(table));
    std::vector<StoredColumn> before;
    if (!storedColumns(e, realName, &before))
        return false;
    const QString scratch = QStringLiteral("_tsql_rebuild");
    QStringList quoted;
    for (const QString& c : cols)
        quoted << quoteIdent(c);
    const QString columnList = quoted.join(QLatin1String(", "));
    std::vector<QVariantList> indexes;
    QVariant sequence;
    QVariant legacy;
    if (!e.query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                "AND sql IS NOT NULL"),
                 {realName}, &indexes) ||
        !e.value(QStringLiteral("PRAGMA legacy_alter_table"), {}, &legacy))
        return false;
    QVariant hasSequence;
    if (!e.value(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'"), {},
                 &hasSequence))
        return false;
    if (hasSequence.isValid() &&
        !e.value(QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ?1"), {realName},
                 &sequence))
        return false;
    Savepoint sp(e);
    std::vector<SavedTrigger> saved;
    bool ok = suspendTriggers(e, realName, &saved) &&
              e.exec(QLatin1String("CREATE TABLE main.") + quoteIdent(scratch) + QLatin1Char(' ') +
                     newSql.mid(open)) &&
              e.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM main.%3")
                         .arg(quoteIdent(scratch), columnList, quoteIdent(realName))) &&
              e.exec(QLatin1String("DROP TABLE main.") + quoteIdent(realName));
    // views that name the table must not be checked while it is missing
    ok = ok && e.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    ok = ok && e.exec(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2")
                          .arg(quoteIdent(scratch), quoteIdent(realName)));
    e.exec(QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy.toInt() ? 1 : 0));
    for (size_t i = 0; ok && i < indexes.size(); ++i)
        ok = e.exec(indexes[i].front().toString());
    ok = ok && restoreTriggers(e, saved);
    if (ok && sequence.isValid())
        ok = e.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = %1 WHERE name = %2")
                        .arg(sequence.toLongLong())
                        .arg(quoteLiteral(realName)));
    before.insert(before.end(), added.begin(), added.end());
    ok = ok && readsBackAs(e, realName, before);
    return sp.end(ok);
}

QStringList tableColumns(Engine& e, const QString& table)
{
    std::vector<QVariantList> rows;
    QStringList cols;
    if (!e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') ORDER BY cid"), {table},
                 &rows))
        return cols;
    for (const QVariantList& r : rows)
        cols << r[0].toString();
    return cols;
}

QString realTableName(Engine& e, const QString& name)
{
    QVariant v;
    if (e.value(
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                           "COLLATE NOCASE"),
            {name}, &v) &&
        v.isValid())
        return v.toString();
    return name;
}

} // namespace dialect
