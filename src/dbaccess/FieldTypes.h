#pragma once

#include "dbaccess/ado/Errors.h"

#include <QString>
#include <QVariant>

namespace dbaccess::fieldtypes {

// ADO data type numbers grouped as the classifiers ask. A type given as text counts as its number; text
// that is no number sets *error (type mismatch, 13) and the answer is false / empty.
bool adodate(const QVariant& Qtype, ado::Status* error = nullptr);
QString ADOComilla(const QVariant& Qtype, ado::Status* error = nullptr);
bool ADOText(const QVariant& Qtype, ado::Status* error = nullptr);
bool ADONumeric(const QVariant& Qtype, ado::Status* error = nullptr);
// A null type is refused (invalid use of null, 94).
bool ADOCurrency(const QVariant& Qtype, ado::Status* error = nullptr);
bool ADOBoolean(const QVariant& Qtype, ado::Status* error = nullptr);

// Object-name helpers.
QString stSTF(QString& rsName, qint16 rnPart);
QString AddBrackets(const QString& rObjName);
// "->" at the very start is refused (invalid argument, 5): the name is then returned unchanged.
QString StripConnect(const QString& rsTblName, ado::Status* error = nullptr);
// A lone "[" is refused (invalid argument, 5).
QString StripBrackets(const QString& rsObjName, ado::Status* error = nullptr);
QString StripOwner(QString& rsTblName);
QString StripFileName(const QString& rsFileName);

} // namespace dbaccess::fieldtypes
