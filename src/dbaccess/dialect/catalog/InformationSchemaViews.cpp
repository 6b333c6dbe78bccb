// SQL Server's INFORMATION_SCHEMA views over SQLite's schema and the layer's catalogue, with the columns SQL
// Server documents for them.

#include "dbaccess/dialect/catalog/CatalogViewTexts.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

namespace dialect::views {

namespace {

const char* const kCharacterTypes = "('char', 'varchar', 'text', 'nchar', 'nvarchar', 'ntext')";

// CHARACTER_OCTET_LENGTH of a column or result of the type named `name` and `length` characters.
QString octetLength(const char* name, const char* length)
{
    return QStringLiteral("(CASE WHEN %1 IN ('nchar', 'nvarchar', 'ntext') AND %2 > 0 THEN %2 * 2 ELSE %2 END) "
                          "AS CHARACTER_OCTET_LENGTH")
        .arg(QLatin1String(name), QLatin1String(length));
}

QString precisionRadix(const char* name)
{
    return QStringLiteral("(CASE WHEN %1 IN ('tinyint', 'smallint', 'int', 'bigint', 'decimal', 'numeric', "
                          "'money', 'smallmoney') THEN 10 WHEN %1 IN ('float', 'real') THEN 2 END) AS "
                          "NUMERIC_PRECISION_RADIX")
        .arg(QLatin1String(name));
}

QString characterSet(const char* name)
{
    return QStringLiteral("(CASE WHEN %1 IN ('nchar', 'nvarchar', 'ntext') THEN 'UNICODE' WHEN %1 IN %2 THEN "
                          "'iso_1' END) AS CHARACTER_SET_NAME")
        .arg(QLatin1String(name), QLatin1String(kCharacterTypes));
}

// `collation`: the SQLite expression of a text's collation, the default one's when none is given.
QString collationName(const char* name, const char* collation = "'SQL_Latin1_General_CP1_CI_AS'")
{
    return QStringLiteral("(CASE WHEN %1 IN %2 THEN %3 END) AS COLLATION_NAME")
        .arg(QLatin1String(name), QLatin1String(kCharacterTypes), QLatin1String(collation));
}

// The columns of a declared type, from CHARACTER_MAXIMUM_LENGTH to DATETIME_PRECISION in the order
// ROUTINES lists them, of the type text the SQLite expression `type` holds.
QString typeColumns(const QString& type)
{
    const QString name = QStringLiteral("tsql_type_name(%1)").arg(type);
    const QByteArray n = name.toLatin1();
    const QString length = QStringLiteral("(CASE WHEN %1 IN %2 THEN tsql_type_length(%3) END)")
                               .arg(name, QLatin1String(kCharacterTypes), type);
    const QByteArray l = length.toLatin1();
    return QStringLiteral(
               "%1 AS CHARACTER_MAXIMUM_LENGTH, %2, NULL AS COLLATION_CATALOG, NULL AS COLLATION_SCHEMA, %3, "
               "NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA, %4, (CASE %5 WHEN 'tinyint' THEN 3 "
               "WHEN 'smallint' THEN 5 WHEN 'int' THEN 10 WHEN 'bigint' THEN 19 WHEN 'money' THEN 19 WHEN "
               "'smallmoney' THEN 10 WHEN 'float' THEN 53 WHEN 'real' THEN 24 WHEN 'decimal' THEN "
               "IFNULL(CAST(substr(%6, instr(%6, '(') + 1) AS INTEGER), 18) WHEN 'numeric' THEN "
               "IFNULL(CAST(substr(%6, instr(%6, '(') + 1) AS INTEGER), 18) END) AS NUMERIC_PRECISION, %7, "
               "(CASE WHEN %5 IN ('money', 'smallmoney') THEN 4 WHEN %5 IN ('decimal', 'numeric') THEN "
               "IFNULL(CAST(substr(%6, instr(%6, ',') + 1) AS INTEGER) * (instr(%6, ',') > 0), 0) WHEN %5 IN "
               "('tinyint', 'smallint', 'int', 'bigint') THEN 0 END) AS NUMERIC_SCALE, (CASE %5 WHEN 'datetime' "
               "THEN 3 WHEN 'smalldatetime' THEN 0 WHEN 'date' THEN 0 WHEN 'datetime2' THEN 7 WHEN 'time' THEN "
               "7 WHEN 'datetimeoffset' THEN 7 END) AS DATETIME_PRECISION")
        .arg(length, octetLength(n.constData(), l.constData()), collationName(n.constData()),
             characterSet(n.constData()), name, type, precisionRadix(n.constData()));
}

} // namespace

void addInformationSchemaViews(std::vector<CatalogView>& v)
{
    const QString coll = QLatin1String(kCollation);
    const QString visibleM = visible("m");
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.TABLES"),
         QStringLiteral(
             "SELECT DB_NAME() AS TABLE_CATALOG, " TSQL_SCHEMA_OF("m.name") " COLLATE %1 AS TABLE_SCHEMA, "
             TSQL_NAME_IN_SCHEMA("m.name") " COLLATE %1 AS "
             "TABLE_NAME, (CASE m.type WHEN 'table' THEN 'BASE TABLE' ELSE 'VIEW' END) COLLATE %1 "
             "AS TABLE_TYPE FROM main.sqlite_master m WHERE m.type IN ('table','view') AND %2")
             .arg(coll, visibleM)});
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
         QStringLiteral(
             "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, "
             "IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, %3, NUMERIC_PRECISION, %4, NUMERIC_SCALE, "
             "DATETIME_PRECISION, NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA, %5, NULL AS "
             "COLLATION_CATALOG, NULL AS COLLATION_SCHEMA, %6, NULL AS DOMAIN_CATALOG, NULL AS "
             "DOMAIN_SCHEMA, "
             "NULL AS DOMAIN_NAME FROM ("
             "SELECT DB_NAME() AS TABLE_CATALOG, " TSQL_SCHEMA_OF("m.name") " COLLATE %1 AS TABLE_SCHEMA, "
             TSQL_NAME_IN_SCHEMA("m.name") " COLLATE %1 AS "
             "TABLE_NAME, c.name COLLATE %1 AS COLUMN_NAME, c.cid + 1 AS ORDINAL_POSITION, "
             "tsql_collation_name(m.name, c.name) AS declared_collation, "
             "(SELECT k.definition FROM tsql_constraint_list k WHERE k.parent_obj = m.rowid AND "
             "k.xtype = 'D' AND k.column_name = c.name COLLATE " TSQL_NAMES ") AS COLUMN_DEFAULT, (CASE "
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
             "JOIN pragma_table_xinfo(m.name, 'main') c WHERE (m.type = 'table' OR (m.type = 'view' AND "
             "tsql_view_reads(m.name))) AND c.hidden <> 1 AND %2)")
             .arg(coll, visibleM, octetLength("DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH"),
                  precisionRadix("DATA_TYPE"), characterSet("DATA_TYPE"),
                  collationName("DATA_TYPE", "declared_collation"))});
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.VIEWS"),
         QStringLiteral("SELECT DB_NAME() AS TABLE_CATALOG, " TSQL_SCHEMA_OF("m.name") " COLLATE %1 AS "
                        "TABLE_SCHEMA, " TSQL_NAME_IN_SCHEMA("m.name") " COLLATE %1 AS "
                        "TABLE_NAME, m.sql AS VIEW_DEFINITION, (CASE WHEN m.sql LIKE '%WITH%CHECK%OPTION%' THEN "
                        "'CASCADE' ELSE 'NONE' END) AS CHECK_OPTION, 'NO' AS IS_UPDATABLE FROM main.sqlite_master m "
                        "WHERE m.type = 'view' AND %2")
             .arg(coll, visibleM)});
    // a routine's own columns and then its result's type, read off a scalar function's RETURNS
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.ROUTINES"),
         QStringLiteral(
             "SELECT DB_NAME() AS SPECIFIC_CATALOG, ROUTINE_SCHEMA AS SPECIFIC_SCHEMA, ROUTINE_NAME AS "
             "SPECIFIC_NAME, DB_NAME() AS ROUTINE_CATALOG, ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE, NULL AS "
             "MODULE_CATALOG, NULL AS MODULE_SCHEMA, NULL AS MODULE_NAME, NULL AS UDT_CATALOG, NULL AS "
             "UDT_SCHEMA, NULL AS UDT_NAME, (CASE WHEN xtype IN ('IF','TF') THEN 'TABLE' ELSE "
             "tsql_type_name(r) END) COLLATE %1 AS DATA_TYPE, %2, NULL AS INTERVAL_TYPE, NULL AS "
             "INTERVAL_PRECISION, NULL AS TYPE_UDT_CATALOG, NULL AS TYPE_UDT_SCHEMA, NULL AS TYPE_UDT_NAME, "
             "NULL AS SCOPE_CATALOG, NULL AS SCOPE_SCHEMA, NULL AS SCOPE_NAME, NULL AS MAXIMUM_CARDINALITY, "
             "NULL AS DTD_IDENTIFIER, 'SQL' AS ROUTINE_BODY, definition AS ROUTINE_DEFINITION, NULL AS "
             "EXTERNAL_NAME, NULL AS EXTERNAL_LANGUAGE, NULL AS PARAMETER_STYLE, 'NO' AS IS_DETERMINISTIC, "
             "(CASE xtype WHEN 'P' THEN 'MODIFIES' ELSE 'READS' END) AS SQL_DATA_ACCESS, (CASE WHEN xtype <> "
             "'P' THEN 'YES' END) AS IS_NULL_CALL, NULL AS SQL_PATH, 'YES' AS SCHEMA_LEVEL_ROUTINE, (CASE xtype "
             "WHEN 'P' THEN -1 ELSE 0 END) AS MAX_DYNAMIC_RESULT_SETS, 'NO' AS IS_USER_DEFINED_CAST, 'NO' AS "
             "IS_IMPLICITLY_INVOCABLE, created AS CREATED, created AS LAST_ALTERED FROM (SELECT "
             TSQL_SCHEMA_OF("name") " COLLATE %1 AS ROUTINE_SCHEMA, " TSQL_NAME_IN_SCHEMA("name") " COLLATE %1 "
             "AS ROUTINE_NAME, (CASE xtype WHEN 'P' THEN 'PROCEDURE' ELSE 'FUNCTION' END) COLLATE %1 AS "
             "ROUTINE_TYPE, xtype, definition, created, (CASE xtype WHEN 'FN' THEN tsql_function_type(name) "
             "END) AS r FROM main._tsql_modules WHERE xtype IN ('P','FN','IF','TF'))")
             .arg(coll, typeColumns(QStringLiteral("r")))});
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.TABLE_CONSTRAINTS"),
         QStringLiteral(
             "SELECT DB_NAME() AS CONSTRAINT_CATALOG, " TSQL_SCHEMA_OF("k.parent_name") " COLLATE %1 AS "
             "CONSTRAINT_SCHEMA, k.name COLLATE %1 AS CONSTRAINT_NAME, DB_NAME() AS TABLE_CATALOG, "
             TSQL_SCHEMA_OF("k.parent_name") " COLLATE %1 AS TABLE_SCHEMA, " TSQL_NAME_IN_SCHEMA(
                 "k.parent_name") " COLLATE %1 AS TABLE_NAME, (CASE k.xtype WHEN 'PK' THEN 'PRIMARY KEY' WHEN 'UQ' THEN 'UNIQUE' WHEN "
             "'F' THEN 'FOREIGN KEY' ELSE 'CHECK' END) COLLATE %1 AS CONSTRAINT_TYPE, 'NO' AS "
             "IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED FROM tsql_constraint_list k WHERE k.xtype IN "
             "('PK','UQ','F','C')")
             .arg(coll)});
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS"),
         QStringLiteral(
             "SELECT DB_NAME() AS CONSTRAINT_CATALOG, " TSQL_SCHEMA_OF(
                 "k.parent_name") " COLLATE %1 AS "
                                  "CONSTRAINT_SCHEMA, k.name COLLATE %1 AS CONSTRAINT_NAME, DB_NAME() AS "
                                  "UNIQUE_CONSTRAINT_CATALOG, " TSQL_SCHEMA_OF(
                                      "k.referenced") " COLLATE %1 AS UNIQUE_CONSTRAINT_SCHEMA, "
                                                      "(SELECT p.name FROM tsql_constraint_list p WHERE "
                                                      "p.xtype = 'PK' AND p.parent_name = "
                                                      "k.referenced COLLATE " TSQL_NAMES
                                                      ") COLLATE %1 AS UNIQUE_CONSTRAINT_NAME, 'SIMPLE' AS "
                                                      "MATCH_OPTION, "
                                                      "%2 AS UPDATE_RULE, %3 AS DELETE_RULE FROM "
                                                      "tsql_constraint_list k WHERE "
                                                      "k.xtype = 'F'")
             .arg(coll, referentialAction("k.update_action", " "),
                  referentialAction("k.delete_action", " "))});
    // the columns of each key (by the index that keeps it), and of each check and foreign key of one column
    const QString keyColumns = QStringLiteral(
        "SELECT DB_NAME() AS CONSTRAINT_CATALOG, " TSQL_SCHEMA_OF("k.parent_name") " COLLATE %1 AS "
        "CONSTRAINT_SCHEMA, k.name COLLATE %1 AS CONSTRAINT_NAME, DB_NAME() AS TABLE_CATALOG, "
        TSQL_SCHEMA_OF("k.parent_name") " COLLATE %1 AS TABLE_SCHEMA, " TSQL_NAME_IN_SCHEMA("k.parent_name")
        " COLLATE %1 AS TABLE_NAME, COL_NAME(ic.object_id, ic.column_id) COLLATE %1 AS COLUMN_NAME, "
        "ic.key_ordinal AS ORDINAL_POSITION FROM tsql_constraint_list k JOIN \"sys.index_columns\" ic ON "
        "ic.object_id = k.parent_obj AND ic.index_id = (CASE k.xtype WHEN 'PK' THEN 1 ELSE 2 + k.id % 254 END) "
        "WHERE k.xtype IN ('PK','UQ') UNION ALL SELECT DB_NAME(), " TSQL_SCHEMA_OF("k.parent_name") " COLLATE "
        "%1, k.name COLLATE %1, DB_NAME(), " TSQL_SCHEMA_OF("k.parent_name") " COLLATE %1, "
        TSQL_NAME_IN_SCHEMA("k.parent_name") " COLLATE %1, k.column_name COLLATE %1, 1 FROM "
        "tsql_constraint_list k WHERE k.xtype IN (%2) AND k.column_name IS NOT NULL")
                                   .arg(coll);
    v.push_back({QStringLiteral("INFORMATION_SCHEMA.KEY_COLUMN_USAGE"), keyColumns.arg(QStringLiteral("'F'")),
                 QStringLiteral("sys.index_columns")});
    v.push_back({QStringLiteral("INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE"),
                 QStringLiteral("SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, CONSTRAINT_CATALOG, "
                                "CONSTRAINT_SCHEMA, CONSTRAINT_NAME FROM (%1)")
                     .arg(keyColumns.arg(QStringLiteral("'C','F'"))),
                 QStringLiteral("sys.index_columns")});
    v.push_back({QStringLiteral("INFORMATION_SCHEMA.CHECK_CONSTRAINTS"),
                 QStringLiteral("SELECT DB_NAME() AS CONSTRAINT_CATALOG, " TSQL_SCHEMA_OF("k.parent_name")
                                " COLLATE %1 AS CONSTRAINT_SCHEMA, k.name COLLATE %1 AS CONSTRAINT_NAME, "
                                "k.definition AS CHECK_CLAUSE FROM tsql_constraint_list k WHERE k.xtype = 'C'")
                     .arg(coll)});
    // each routine's parameters in order, a function's result first as its place 0
    v.push_back(
        {QStringLiteral("INFORMATION_SCHEMA.PARAMETERS"),
         QStringLiteral(
             "SELECT DB_NAME() AS SPECIFIC_CATALOG, " TSQL_SCHEMA_OF("name") " COLLATE %1 AS SPECIFIC_SCHEMA, "
             TSQL_NAME_IN_SCHEMA("name") " COLLATE %1 AS SPECIFIC_NAME, o AS ORDINAL_POSITION, mode COLLATE %1 AS "
             "PARAMETER_MODE, result COLLATE %1 AS IS_RESULT, 'NO' COLLATE %1 AS AS_LOCATOR, parameter COLLATE %1 "
             "AS PARAMETER_NAME, (CASE WHEN p = 'table' THEN 'TABLE' ELSE tsql_type_name(p) END) COLLATE %1 AS "
             "DATA_TYPE, %2, NULL AS INTERVAL_TYPE, NULL AS INTERVAL_PRECISION, NULL AS USER_DEFINED_TYPE_CATALOG, "
             "NULL AS USER_DEFINED_TYPE_SCHEMA, NULL AS USER_DEFINED_TYPE_NAME, NULL AS SCOPE_CATALOG, NULL AS "
             "SCOPE_SCHEMA, NULL AS SCOPE_NAME FROM (SELECT m.name, json_extract(j.value, '$[0]') AS o, "
             "json_extract(j.value, '$[1]') AS parameter, json_extract(j.value, '$[2]') AS p, "
             "json_extract(j.value, '$[3]') AS mode, json_extract(j.value, '$[4]') AS result FROM "
             "main._tsql_modules m JOIN json_each(tsql_routine_parameters(m.name)) j WHERE m.xtype IN ('P', "
             "'FN', 'IF', 'TF'))")
             .arg(coll, typeColumns(QStringLiteral("p")))});
    v.push_back({QStringLiteral("INFORMATION_SCHEMA.SCHEMATA"),
                 QStringLiteral("SELECT DB_NAME() AS CATALOG_NAME, json_extract(j.value, '$[0]') COLLATE %1 AS "
                                "SCHEMA_NAME, 'dbo' AS SCHEMA_OWNER, NULL AS DEFAULT_CHARACTER_SET_CATALOG, NULL "
                                "AS DEFAULT_CHARACTER_SET_SCHEMA, 'iso_1' AS DEFAULT_CHARACTER_SET_NAME FROM "
                                "json_each(tsql_schemas()) j")
                     .arg(coll)});
}

} // namespace dialect::views
