#include "controls/codesearch/BusquedaCodigo.h"

#include "controls/codesearch/Statements.h"
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/ConnectionText.h"
#include "dbaccess/ado/Recordset.h"
#include "platform/Operator.h"
#include "platform/Text.h"

namespace codesearch {

namespace {

// The settings whose empty value falls back to the second value.
bool isMessageKey(const QString& campo)
{
    static const QStringList kKeys = {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida",
                                      "Mensaje_FueraHorario", "Mensaje_ContactosIgnorados"};
    return kKeys.contains(campo, Qt::CaseInsensitive);
}

// The database name of an OLE DB text reduced to start at its database item.
QString databaseName(const QString& reduced)
{
    const int semicolon = reduced.indexOf(QLatin1Char(';'));
    QString s = semicolon < 0 ? QString() : reduced.left(semicolon + 1);
    s.remove(QLatin1Char(';'));
    return s.mid(s.indexOf(QLatin1Char('=')) + 1);
}

} // namespace

// Connection and settings ----------------------------------------------------------------------

ado::Connection& BusquedaCodigo::connection()
{
    if (!cnn_)
        cnn_ = std::make_unique<ado::Connection>(environment_);
    return *cnn_;
}

void BusquedaCodigo::setgConnString(const QString& text)
{
    // A connected control follows a new text: the next BusquedaDisponible opens it.
    if (text != connString_ && conectado_) {
        connection().Close();
        conectado_ = false;
    }
    connString_ = text;
}

bool BusquedaCodigo::runConnectionStep(const std::function<ado::Status()>& step)
{
    for (;;) {
        const ado::Status st = step();
        if (st.ok())
            return true;
        const int answer = TratamientoErrores(st.error());
        if (answer == platform::Retry)
            continue;
        return answer == platform::Ignore;
    }
}

void BusquedaCodigo::AbrirConexion()
{
    if (connString_.trimmed().isEmpty()) {
        conectado_ = false;
        return;
    }
    QString reduced = connString_;
    const bool named = runConnectionStep([&] {
        const int at = connString_.indexOf(QLatin1String("database"), 0, Qt::CaseInsensitive);
        if (at < 0)
            return ado::Status::fail(5, QStringLiteral("Invalid procedure call or argument"),
                                     QStringLiteral("BusquedaCodigo"));
        reduced = connString_.mid(at);
        return ado::Status();
    });
    if (!named)
        return;
    const QString name = databaseName(reduced);
    ado::Connection& cnn = connection();
    if (!runConnectionStep([&] {
            if (cnn.State() != ado::adStateOpen)
                cnn.setConnectionString(connString_);
            return cnn.Open(QString(), QString(), QString());
        }))
        return;
    // Connected means open: an Ignore after a failed open leaves the control unconnected.
    conectado_ = cnn.State() == ado::adStateOpen;
    if (!runConnectionStep([&] { return cnn.setDefaultDatabase(name); }))
        return;
    cnn.setCommandTimeout(60);
    DeshabilitarBCArticulos = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"))
                                  .compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    DeshabilitarBCTodos = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo"))
                              .compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

QString BusquedaCodigo::sp_Cfg(const QString& Campo, QString* ValorAux)
{
    const QString routine = QStringLiteral("sp_Cfg");
    ado::Recordset rs;
    const ado::Status st = connection().Execute(settingStatement(Campo), nullptr, &rs);
    if (!st.ok()) {
        if (TratamientoErrores(st.error(), std::nullopt, routine) == platform::Ignore)
            // nothing came back, so reading the row fails in turn
            TratamientoErrores(
                ado::Status::fail(ado::errnum::ObjectClosed,
                                  QStringLiteral("Operation is not allowed when the object is closed."),
                                  QStringLiteral("ADODB.Recordset"))
                    .error(),
                std::nullopt, routine);
        return {};
    }
    QString result;
    QString aux;
    if (rs.Bof()) {
        result = QStringLiteral(" ");
    } else {
        result = FieldVal(rs.value(QStringLiteral("Valor")));
        aux = FieldVal(rs.value(QStringLiteral("ValorAux")));
    }
    if (isMessageKey(Campo) && result.isEmpty() && !aux.isEmpty())
        result = aux;
    if (ValorAux)
        *ValorAux = aux;
    return result;
}

qint16 BusquedaCodigo::TratamientoErrores(const ado::Error& CodErr, std::optional<int> Botones,
                                          const QString& Rutina)
{
    if (CodErr.Number == 0)
        return 0;
    const QString prompt = QStringLiteral("Ha ocurrido el Siguiente Error (") +
                           QString::number(CodErr.Number) + QStringLiteral(") ") +
                           CodErr.Description.trimmed();
    QString title = CodErr.Source;
    if (!Rutina.isEmpty())
        title += QStringLiteral(" - ") + Rutina;
    title += QStringLiteral(" Aviso al operador!!! ");
    const int style = Botones.value_or(platform::style::AbortRetryIgnore | platform::style::Critical);
    return qint16(op_.message(prompt, style, title, platform::defaultAnswerOf(style)));
}

QString BusquedaCodigo::FieldVal(const QVariant& recFieldVal)
{
    return platform::text::nullSafe(recFieldVal);
}

} // namespace codesearch
