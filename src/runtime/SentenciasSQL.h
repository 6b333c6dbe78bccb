#pragma once

#include "runtime/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace ModGlobal {

// A text as an SQL literal of the given type marker: "'" quoted text (embedded quotes doubled), "@" a
// number (a text that is not a number is quoted instead, so it can never become SQL). The one quoting
// function of the statement builders.
QString LiteralSQL(const QString& valor, const QString& tipo);

// Adds a column and its value to the list (a new list of one entry when `nuevaLista`). Every single quote
// is removed from `valor`, in the caller's text too; "NULL" in any case becomes the literal Null. False when
// the list is to be extended but has no entries yet (nothing added).
bool AgregaCampoValor(runtime::CamposValores& lista, const QString& campo, QString& valor,
                      const QString& tipo = QStringLiteral("'"), bool nuevaLista = false);

// "INSERT INTO T (A,B) VALUES (1,2)" or "UPDATE T SET A = 1,B = 2  WHERE cond", appended to `sentencias`.
// A condition without "WHERE" gets " WHERE " in front, in the caller's text too. Unless `mantenerLista`,
// the list is left as one empty entry. False (nothing built) when the list is empty.
bool ArmaSentenciaSQL(runtime::CamposValores& lista, QStringList& sentencias, const QString& tabla,
                      bool actualizar, QString& condicion, bool mantenerLista = false);

// Appends "(A,B) VALUES (1,2)" to the caller's beginning of an INSERT; `vaciarLista` empties the list.
// False (nothing appended) when the list is empty.
bool ArmaInsertSQL(QString& sentencia, runtime::CamposValores& lista, bool vaciarLista = true);

// On an Oracle connection, "Select TOP n * from T" becomes "Select  *  from T WHERE ROWNUM <= n" and the
// single word LEN becomes LENGTH; otherwise the statement comes back unchanged. nullopt when a "top "
// has no "*" after it (the rewrite cannot be made).
std::optional<QString> LimitarFilasSQL(runtime::Session& session, const QString& sentencia);

// The server's date and time to the second; when the server cannot answer, the FECHAOPERHASTA setting
// (only with UTILIZARFECHADIA on) or the local clock. Never fails.
QDateTime FechaServidor(runtime::Session& session);

// A date value read from the database or a setting ("dd/mm/yyyy[ hh:mm[:ss]]" or ISO); invalid if none.
QDateTime LeeFechaHora(const QVariant& value);

} // namespace ModGlobal
