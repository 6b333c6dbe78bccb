/*
 * Checks in two ways that the catalogue views answer the columns SQL Server documents for them.
 * One test makes a user table and then hands ok each query of kDocumentedColumns, where every
 * query names a set of a view's columns at once. The other hands runBatches the kValues table. In
 * that table, entries with one string are statements to run, and entries with a second string pair
 * a query with the text it must give. kValues runs in order on one database, so the schema, table,
 * statistics, index and functions made first are what the later queries read back.
 */
#include "Fixture.h"

// The catalogue views answer every column SQL Server documents for them, so that a module that names one is
// made and runs; the values the engine has are given, the others as SQL Server gives them where it has none.
class DocumentedColumnsTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

// Each view with the columns it has past those it had: a query naming them all prepares.
const char* const kDocumentedColumns[] = {
    "SELECT name, object_id, principal_id, schema_id, parent_object_id, type, type_desc, create_date, "
    "modify_date, is_ms_shipped, is_published, is_schema_published FROM sys.objects",
    "SELECT name, type, type_desc, create_date, lob_data_space_id, max_column_id_used, uses_ansi_nulls, "
    "lock_escalation_desc, is_memory_optimized, durability_desc, temporal_type_desc, history_table_id, "
    "is_external FROM sys.tables",
    "SELECT name, type_desc, with_check_option, is_date_correlation_view FROM sys.views",
    "SELECT name, type_desc, is_auto_executed, skips_repl_constraints FROM sys.procedures",
    "SELECT generated_always_type, generated_always_type_desc, encryption_type, is_hidden, is_masked, "
    "graph_type FROM sys.columns",
    "SELECT compression_delay, suppress_dup_key_messages, auto_created, optimize_for_sequential_key FROM "
    "sys.indexes",
    "SELECT column_store_order_ordinal FROM sys.index_columns",
    "SELECT object_id, stats_id, stats_column_id, column_id FROM sys.stats_columns",
    "SELECT has_persisted_sample, auto_drop FROM sys.stats",
    "SELECT SPECIFIC_CATALOG, SPECIFIC_SCHEMA, SPECIFIC_NAME, ROUTINE_CATALOG, ROUTINE_SCHEMA, ROUTINE_NAME, "
    "ROUTINE_TYPE, MODULE_CATALOG, UDT_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
    "COLLATION_NAME, CHARACTER_SET_NAME, NUMERIC_PRECISION, NUMERIC_PRECISION_RADIX, NUMERIC_SCALE, "
    "DATETIME_PRECISION, INTERVAL_TYPE, TYPE_UDT_NAME, SCOPE_NAME, MAXIMUM_CARDINALITY, DTD_IDENTIFIER, "
    "ROUTINE_BODY, ROUTINE_DEFINITION, EXTERNAL_NAME, PARAMETER_STYLE, IS_DETERMINISTIC, SQL_DATA_ACCESS, "
    "IS_NULL_CALL, SQL_PATH, SCHEMA_LEVEL_ROUTINE, MAX_DYNAMIC_RESULT_SETS, IS_USER_DEFINED_CAST, "
    "IS_IMPLICITLY_INVOCABLE, CREATED, LAST_ALTERED FROM INFORMATION_SCHEMA.ROUTINES",
    "SELECT CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION_RADIX, CHARACTER_SET_NAME, COLLATION_NAME, DOMAIN_NAME "
    "FROM INFORMATION_SCHEMA.COLUMNS",
    "SELECT CHECK_OPTION, IS_UPDATABLE FROM INFORMATION_SCHEMA.VIEWS",
    "SELECT CONSTRAINT_SCHEMA, CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION FROM "
    "INFORMATION_SCHEMA.KEY_COLUMN_USAGE",
    "SELECT CONSTRAINT_SCHEMA, CHECK_CLAUSE FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS",
    "SELECT CATALOG_NAME, SCHEMA_NAME, SCHEMA_OWNER, DEFAULT_CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.SCHEMATA",
};

// Worked values: numeric|14|3 is Neto's RETURNS numeric(14,3), and 40|80 for nvarchar(40) is 40
// characters at two bytes each. max_column_id_used 4 counts Id, Nombre, Sueldo and Alta, and the
// one rrhh row of CHECK_CONSTRAINTS is Sueldo's check. Alta's statistic is ix_Nombre because that
// index's second column is Alta. The CREATE TABLE text keeps its \r\n breaks as a script would
// send them.
const DocumentedColumnsTest::BatchAnswer kValues[] = {
    {"CREATE SCHEMA rrhh"},
    {"CREATE TABLE rrhh.Empleado (Id int CONSTRAINT PK_Empleado PRIMARY KEY, Nombre nvarchar(40) NOT NULL,\r\n"
     "  Sueldo decimal(12,2) CHECK (Sueldo>=0), Alta datetime)"},
    {"CREATE STATISTICS st_Nombre ON rrhh.Empleado (Nombre)"},
    {"CREATE INDEX ix_Nombre ON rrhh.Empleado (Nombre, Alta)"},
    {"CREATE FUNCTION rrhh.Neto (@bruto decimal(12,2)) RETURNS numeric(14,3) AS BEGIN RETURN @bruto*0.8 END"},
    {"CREATE FUNCTION dbo.Nombre (@id int) RETURNS nvarchar(40) AS BEGIN RETURN N'x' END"},
    {"CREATE FUNCTION dbo.Lista () RETURNS TABLE AS RETURN (SELECT 1 AS n)"},
    {"SELECT DATA_TYPE+'|'+CAST(NUMERIC_PRECISION AS varchar)+'|'+CAST(NUMERIC_SCALE AS varchar)+'|'+"
     "ROUTINE_SCHEMA FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME='Neto'",
     "numeric|14|3|rrhh"},
    {"SELECT DATA_TYPE+'|'+CAST(CHARACTER_MAXIMUM_LENGTH AS varchar)+'|'+CAST(CHARACTER_OCTET_LENGTH AS "
     "varchar)+'|'+COLLATION_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME='Nombre'",
     "nvarchar|40|80|SQL_Latin1_General_CP1_CI_AS"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME='Lista'", "TABLE"},
    // a procedure that reads them is made, and answers
    {"CREATE PROCEDURE dbo.Tipos @nombre sysname AS\r\nSELECT r.DATA_TYPE FROM INFORMATION_SCHEMA.ROUTINES r\r\n"
     "WHERE r.ROUTINE_NAME = @nombre"},
    {"EXEC dbo.Tipos @nombre = N'Neto'", "numeric"},
    {"SELECT CAST(CHARACTER_OCTET_LENGTH AS varchar)+'|'+CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.COLUMNS "
     "WHERE TABLE_NAME='Empleado' AND COLUMN_NAME='Nombre'",
     "80|UNICODE"},
    {"SELECT NUMERIC_PRECISION_RADIX FROM INFORMATION_SCHEMA.COLUMNS WHERE COLUMN_NAME='Sueldo'", "10"},
    {"SELECT TABLE_SCHEMA+'.'+COLUMN_NAME+'|'+CAST(ORDINAL_POSITION AS varchar) FROM "
     "INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE CONSTRAINT_NAME='PK_Empleado'",
     "rrhh.Id|1"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='rrhh'", "1"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME IN ('dbo','rrhh')", "2"},
    {"SELECT type+'|'+type_desc+'|'+CAST(max_column_id_used AS varchar) FROM sys.tables WHERE name='Empleado'",
     "U|USER_TABLE|4"},
    {"SELECT SCHEMA_NAME(schema_id) FROM sys.objects WHERE name='PK_Empleado'", "rrhh"},
    // the statistics of a column, as an upgrade looks them up before it drops the column
    {"SELECT s.name FROM sys.stats s JOIN sys.stats_columns sc ON sc.object_id=s.object_id AND "
     "sc.stats_id=s.stats_id JOIN sys.columns c ON c.object_id=sc.object_id AND c.column_id=sc.column_id "
     "WHERE s.object_id=OBJECT_ID('rrhh.Empleado') AND c.name='Alta'",
     "ix_Nombre"},
    // the key's, the index's two and st_Nombre's
    {"SELECT COUNT(*) FROM sys.stats_columns WHERE object_id=OBJECT_ID('rrhh.Empleado')", "4"},
};

} // namespace

// A column missing from a view makes the query naming it fail in ok, so each entry stands for one
// view's column list.
TEST_F(DocumentedColumnsTest, EveryDocumentedColumnIsThere)
{
    // A user table with a primary key puts a table, its column, an index and a key among the
    // objects the views list.
    ok("CREATE TABLE t (a int PRIMARY KEY)");
    // Each entry is a C string and is decoded from UTF-8 into the QString that ok takes.
    for (const char* query : kDocumentedColumns)
        ok(QString::fromUtf8(query));
}

// The values the engine holds come back as it holds them: for example, PK_Empleado's key column
// usage reads rrhh.Id|1, one column at position 1.
TEST_F(DocumentedColumnsTest, TheColumnsAnswerWhatTheEngineKnows)
{
    // Entries run in array order, so each query sees what the earlier statements made; moving a
    // query above the CREATE it reads would break it.
    runBatches(kValues);
}
