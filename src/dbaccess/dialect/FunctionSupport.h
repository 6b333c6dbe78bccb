#pragma once

// What the T-SQL functions registered on every connection share: argument and result helpers, the date
// texts, and each family's functions, which Functions.cpp lists in its table.

#include "dbaccess/dialect/Engine.h"

#include <QDateTime>

#include <sqlite3.h>

namespace dialect::functions {

struct FunctionData {
    ServerContext context;
};

QString argText(sqlite3_value* v);
bool isNull(sqlite3_value* v);
void resultText(sqlite3_context* ctx, const QString& s);
// Raises a server error of the layer's table from inside a function; the engine reports its number.
void resultError(sqlite3_context* ctx, const SqlError& e);
const ServerContext& contextOf(sqlite3_context* ctx);
QString trimRight(const QString& s);

// Date and time values are ISO texts, as QSQLITE writes QDateTime values.
QDateTime parseDate(const QString& text, int style = 0);
QString formatIso(const QDateTime& dt);
// smalldatetime keeps whole minutes, rounded
QDateTime toMinute(const QDateTime& dt);
QString formatStyle(const QDateTime& dt, int style);

// Text and numbers (TextFunctions.cpp).
void fnLen(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** v);
void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** v);
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** v);
void fnRight(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** v);
void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** v);
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** v);
void fnCeiling(sqlite3_context* ctx, int, sqlite3_value** v);
void fnFloor(sqlite3_context* ctx, int, sqlite3_value** v);
void fnPower(sqlite3_context* ctx, int, sqlite3_value** v);
void fnNewId(sqlite3_context* ctx, int, sqlite3_value**);

// Arithmetic operators and AVG as the server computes them (OperatorFunctions.cpp).
// `left -> 'op'` and its `->> right`; 'op' is + - * / % with "int" before it when both operands are int.
void fnOperationLeft(sqlite3_context* ctx, int, sqlite3_value** v);
void fnOperationRight(sqlite3_context* ctx, int, sqlite3_value** v);
void fnAverageIntegerStep(sqlite3_context* ctx, int, sqlite3_value** v);
void fnAverageColumnStep(sqlite3_context* ctx, int, sqlite3_value** v);
void fnAverageFinal(sqlite3_context* ctx);

// CONVERT and CAST (Convert.cpp).
// A declared type's lower-case name, with its length and scale (-1 when none) out of the parentheses.
QString baseType(const QString& type, int* length, int* scale);
bool isCharType(const QString& t);
void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** v);

// Dates (DateFunctions.cpp).
enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
    Bad
};
void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** v);
// YEAR, MONTH and DAY.
template <Part P> void fnPart(sqlite3_context* ctx, int, sqlite3_value** v);
void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**);
void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** v);

// The server and the catalogue (ServerFunctions.cpp).
void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnVersion(sqlite3_context* ctx, int, sqlite3_value**);
void fnSystemUser(sqlite3_context* ctx, int, sqlite3_value**);
void fnUserName(sqlite3_context* ctx, int, sqlite3_value**);
void fnDbName(sqlite3_context* ctx, int, sqlite3_value**);
void fnHostName(sqlite3_context* ctx, int, sqlite3_value**);
void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeLength(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v);

} // namespace dialect::functions
