#pragma once

// The facts of a declared number type, read in one place: its form, name, precision, scale and limits.

#include <QString>
#include <QStringView>

namespace dialect {

struct TypeFacts {
    enum Form { Other, Exact, Integer, Approximate };
    Form form = Other;
    QString name; // as the server names it: "decimal", "money", "int", "float", ... ("integer" is "int")
    int precision = 0;
    int scale = 0;
    bool money = false; // money or smallmoney
    // Exact: the values allowed, in units of the last place; Integer: the range.
    __int128 maxUnits = 0;
    __int128 minUnits = 0;
};

// A declared type's lower-case name, with its length and scale (-1 when none) out of the parentheses.
QString baseType(const QString& type, int* length, int* scale);
bool isCharType(const QString& t);
// The length of a conversion to the text type `written` (as tsql_convert is given it): its own, 30 for a
// char, varchar, nchar or nvarchar written without one, 0 for a max or unbounded type.
int conversionLength(const QString& written);

// The most characters STRING_AGG joins of a value of the declared type `type` ("varchar(50)", "INT",
// "nvarchar(-1)"): the 8,000 bytes of varchar, 4,000 of nvarchar and of what is no text, none (0) of a max type.
int joinedTextLimit(const QString& type);
// The type a text function (UPPER, LEFT, REPLACE, ...) gives a value of the declared type `type`: that type
// when it is a character type, else varchar.
QString textResultType(const QString& type);

// The range of an integer type by its lower-case name ("int", "integer", "bigint", "smallint", "tinyint",
// "bit"); false for other names. Cheap enough for every row.
bool integerRange(QStringView name, qint64* min, qint64* max);

// SQL Server's data type precedence of a declared type (datetime2 above datetime above smalldatetime above date,
// the numbers below the dates, texts below them); 0 for a type it does not rank here.
int dataTypePrecedence(const QString& declared);
// The type a value of the declared type `own` converts to where it is compared with one of `other`: other's,
// when own is a text and other a date, a number or a uniqueidentifier, own a date type below other's, or own
// binary and other an integer; empty when own keeps its type.
QString comparedConversion(const QString& own, const QString& other);
// The number type a text converts to beside a number of the declared type ("int", "bigint", "numeric",
// "money", "float"); empty beside no number.
QString numberConversionOf(const QString& declared);
// The facts of `declared` ("decimal(12, 2)", "money", "INT", ...); form Other for no number type.
TypeFacts typeFacts(const QString& declared);
// A value written into a money or decimal column, rounded to the column's scale as the server stores it;
// scale -1 when the declared type has no fixed scale.
int declaredScale(const QString& declared);
// The type a decimal or money column's overflow error names ("numeric", "money", "smallmoney").
QString overflowType(const QString& declared);
// The collation text columns compare in: case and trailing blanks ignored (registered with the functions).
extern const char* const kCollation;
// Names of objects, columns, schemas and types compare as the server compares them, in that collation (the
// cases of every letter one letter): every look-up of a name writes COLLATE TSQL_NAMES, never SQLite's
// NOCASE, which folds ASCII letters alone. sameStoredName is the same rule over stored names in C++.
#define TSQL_NAMES "TSQLCI"
// uniqueidentifier's collation: the server's order of its byte groups (functions/Collations.cpp).
extern const char* const kGuidCollation;
// Modern_Spanish_CI_AS, which a COLLATE clause may name: the same, but ñ a letter of its own after n.
extern const char* const kSpanishCollation;
// The accent-insensitive collations a COLLATE clause may name (Latin1_General_CI_AI,
// SQL_Latin1_General_CP1_CI_AI, Modern_Spanish_CI_AI): the same two without regard to accents, ñ still a
// letter of its own in the Spanish one.
extern const char* const kAccentlessCollation;
extern const char* const kSpanishAccentlessCollation;
// The layer's table whose one column is declared in the database's own collation (CREATE DATABASE ... COLLATE,
// ALTER DATABASE ... COLLATE); none for the default one.
extern const char* const kDatabaseCollationTable;
// The server's name of the layer's default collation, which texts of the database compare in unless told.
extern const char* const kDefaultCollationName;

// How a collation compares texts, by the name SQLite knows it by: the layer's own names above or a server's
// name a column or a COLLATE clause keeps (TypeFacts.cpp).
struct CollationRules {
    bool text = false;          // a collation of texts the server has (false: uniqueidentifier's, unknown)
    bool caseSensitive = false; // _CS or _BIN: capitals are letters of their own
    bool accentless = false;    // _AI: accents never tell letters apart
    bool spanish = false;       // Modern_Spanish: ñ a letter of its own after n
    bool binary = false;        // _BIN or SQLite's BINARY: texts ordered by their bytes
};
CollationRules collationRules(QStringView name);
// Whether the collation SQLite knows by `name` is the layer's default one (or none: BINARY of a column of no
// text type, uniqueidentifier's).
bool defaultCollation(QStringView name);
// The server's name of the collation SQLite knows by `name`.
QString serverCollationName(QStringView name);
// The name SQLite knows the server's collation `name` by, a COLLATE clause's: the default collation's
// (SQL_Latin1_General_CP1_CI_AS) is the layer's own TSQLCI, others keep theirs.
QString engineCollationName(const QString& name);

} // namespace dialect
