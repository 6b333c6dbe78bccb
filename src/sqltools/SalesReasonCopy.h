#pragma once

#include <QString>
#include <QStringList>

namespace runtime {
class Session;
}

namespace ModGlobal {

// The columns of V_TA_Input_Ventas the copy writes, the code first.
const QStringList& columnasInputVentas();

// The statement that copies sales reason 1's accounting row under `codigo` (already in its stored form).
QString copiaMotivoVentaSQL(const QString& codigo);

// Gives a new sales reason the accounting settings of reason 1. `codigo` receives its stored form (right
// aligned in 4). Server errors (a duplicate code, a missing table) stay in the connection's error list.
void CopiaMotivoVentaInput(runtime::Session& session, QString& codigo);

} // namespace ModGlobal
