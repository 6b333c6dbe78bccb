// Row lookups, SQL literals, classifiers and name helpers.
#include "dbaccess/DB_Dll.h"
#include "dbaccess/DB_DllShared.h"

#include "dbaccess/FieldTypes.h"
#include "dbaccess/RowLookups.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace dbaccess {

namespace {

constexpr int kClosedObject = 3704;
constexpr int kItemNotFound = 3265;

ado::Status closedRecordset()
{
    return ado::Status::fail(kClosedObject,
                             QStringLiteral("Operation is not allowed when the object is closed."),
                             QStringLiteral("ADODB.Recordset"));
}

} // namespace

int DB_Dll::dialectOf() const
{
    if (gCnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return int(SqlDialect::Oracle);
    if (gCnn.isEmbedded())
        return int(SqlDialect::Embedded);
    return int(SqlDialect::SqlServer);
}

QVariant DB_Dll::aggregate(const QString& sql, const QString& column, bool dateResult, QString* raw,
                           ado::Status* error)
{
    ado::Recordset rs;
    const ado::Status st =
        link_->openRecordset(rs, sql, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    if (!st.ok()) {
        if (error)
            *error = st;
        return {};
    }
    if (rs.Eof())
        return {};
    rs.MoveFirst();
    const QVariant value = rs.value(column);
    const QString text = platform::text::nullSafe(value);
    if (raw)
        *raw = text;
    rs.Close();
    if (dateResult)
        return value.isNull() ? QVariant(QString()) : value;
    return sql::leadingNumber(text);
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             QString* Condicion, ado::Status* error)
{
    std::optional<QString> condicion;
    if (Condicion)
        condicion = *Condicion;
    const bool dateResult = Tipo.isValid() && !Tipo.isNull() && Tipo.toInt() == ado::adDate;
    bool extended = false;
    for (;;) {
        QString raw;
        const QVariant value = aggregate(lookups::maximoSql(QueTabla, QueCampo, condicion),
                                         QStringLiteral("MAYOR"), dateResult, &raw, error);
        // Codes that begin with "0" are not counted; the rule extends the condition once, so it ends.
        if (!extended && lookups::articleRuleApplies(QueTabla, raw)) {
            condicion = lookups::articleRule(condicion);
            if (Condicion)
                *Condicion = *condicion;
            extended = true;
            continue;
        }
        return value;
    }
}

QVariant DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant&,
                             const std::optional<QString>& Condicion, ado::Status* error)
{
    return aggregate(lookups::minimoSql(QueTabla, QueCampo, Condicion), QStringLiteral("MENOR"), false,
                     nullptr, error);
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant&,
                                   const QString& Condicion, ado::Status* error)
{
    return aggregate(lookups::ultimoCodigoSql(QueTabla, QueCampo, Condicion), QStringLiteral("MAYOR"), false,
                     nullptr, error);
}

DB_Dll::LookupNext DB_Dll::lookupTrap(const ado::Status& error, int& counter, bool datosTabla)
{
    const ado::Errors& errors = mainInstance().gCnn.Errors();
    const bool lost = errors.Count() >= 1 && errors.Item(0).NativeError == kNetworkError;
    if (lost && datosTabla) {
        for (;;) {
            ReintentaConectar();
            if (gOpenFlag)
                return LookupNext::Retry;
            if (++counter >= 3)
                break;
        }
        if (SinMensajes)
            return LookupNext::Leave;
        for (;;) {
            if (!PreguntaConexionPerdida())
                return LookupNext::Leave;
            ReintentaConectar();
            if (gOpenFlag)
                return LookupNext::Retry;
        }
    }
    if (lost) {
        ReintentaConectar();
        if (!gOpenFlag)
            ReintentaConectar();
        while (!gOpenFlag) {
            if (SinMensajes || !PreguntaConexionPerdida())
                return LookupNext::Leave;
            ReintentaConectar();
        }
        // Reconnected too often: reported like any other error.
        if (++counter < 3)
            return LookupNext::Retry;
    }
    if (SinMensajes)
        return LookupNext::Leave;
    const int answer = services_.op.message(error.description(),
                                            platform::style::Critical | platform::style::AbortRetryIgnore,
                                            QStringLiteral("Aviso al Operador"), platform::Abort);
    if (answer == platform::Retry)
        return LookupNext::Retry;
    if (answer == platform::Ignore)
        return LookupNext::Ignore;
    return LookupNext::Leave;
}

bool DB_Dll::existe(bool st, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                    ado::Recordset* LRCS, int Tipodato, const QString& Condicion, bool SoloLectura)
{
    QString sql =
        lookups::existeSql(Tabla, ValorBuscado, Campo, Tipodato, Condicion, st, SqlDialect(dialectOf()));
    if (!st)
        sql = SS_TSinonimos(sql);
    ado::Connection& cnn = st ? mainInstance().gCnn : gCnn;
    int counter = 0;
    for (;;) {
        ado::Status status;
        bool found = false;
        if (LRCS) {
            if (LRCS->State() != ado::adStateClosed)
                LRCS->Close();
            status =
                SoloLectura
                    ? link_->openRecordset(*LRCS, sql, cnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1)
                    : link_->openRecordset(*LRCS, sql, cnn, LRCS->CursorType(), LRCS->LockType(), -1);
            found = status.ok() && LRCS->State() == ado::adStateOpen && !LRCS->Eof();
        } else {
            ado::Recordset rs;
            status = link_->openRecordset(rs, st ? sql : ORACLE_Dicc(sql), cnn, ado::adOpenForwardOnly,
                                          ado::adLockReadOnly, -1);
            found = status.ok() && rs.State() == ado::adStateOpen && !rs.Eof();
            if (rs.State() == ado::adStateOpen)
                rs.Close();
        }
        if (status.ok())
            return found;
        if (lookupTrap(status, counter, false) != LookupNext::Retry)
            return false;
    }
}

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           ado::Recordset* LRCS, int Tipodato, const QString& Condicion, bool SoloLectura)
{
    return existe(false, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                             ado::Recordset* LRCS, int Tipodato, const QString& Condicion, bool SoloLectura)
{
    return existe(true, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

QString DB_Dll::DatosTabla(const QString& Tabla, const QString& Valor, const QString& Campo,
                           const QString& Clave, int Tipo, const QString& Condicion, bool Trimear,
                           bool IgnoraErrores)
{
    const QString sql =
        lookups::datosSql(Tabla, Valor, Clave, Tipo, Condicion, Trimear, SqlDialect(dialectOf()));
    int counter = 0;
    for (;;) {
        QString statement = sql;
        ado::Recordset rs;
        AbrirRecordset(statement, rs, &gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        if (!gOpenFlag || programEnded_)
            return {};
        ado::Status status;
        QString result;
        if (rs.State() != ado::adStateOpen) {
            status = closedRecordset();
        } else if (!rs.Eof()) {
            if (rs.Fields().indexOf(Campo) < 0)
                status =
                    ado::Status::fail(kItemNotFound,
                                      QStringLiteral("Item cannot be found in the collection corresponding "
                                                     "to the requested name or ordinal."),
                                      QStringLiteral("ADODB.Fields"));
            else
                result = platform::text::nullSafe(rs.value(Campo));
        }
        if (rs.State() == ado::adStateOpen)
            rs.Close();
        if (status.ok())
            return result;
        if (IgnoraErrores)
            return {};
        if (lookupTrap(status, counter, true) != LookupNext::Retry)
            return {};
    }
}

QString DB_Dll::SQLValue(const QVariant& Valor, const QString& Tipo)
{
    return sql::SQLValue(Valor, Tipo);
}

QString DB_Dll::SQLValue2(const QVariant& Valor, const QString& Tipo)
{
    return sql::SQLValue(Valor, Tipo);
}

bool DB_Dll::adodate(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::adodate(Qtype, error);
}

QString DB_Dll::ADOComilla(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::ADOComilla(Qtype, error);
}

bool DB_Dll::ADOText(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::ADOText(Qtype, error);
}

bool DB_Dll::ADONumeric(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::ADONumeric(Qtype, error);
}

bool DB_Dll::ADOCurrency(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::ADOCurrency(Qtype, error);
}

bool DB_Dll::ADOBoolean(const QVariant& Qtype, ado::Status* error)
{
    return fieldtypes::ADOBoolean(Qtype, error);
}

QString DB_Dll::stSTF(QString& rsName, qint16 rnPart)
{
    return fieldtypes::stSTF(rsName, rnPart);
}

QString DB_Dll::AddBrackets(const QString& rObjName)
{
    return fieldtypes::AddBrackets(rObjName);
}

QString DB_Dll::StripConnect(const QString& rsTblName, ado::Status* error)
{
    return fieldtypes::StripConnect(rsTblName, error);
}

QString DB_Dll::StripBrackets(const QString& rsObjName, ado::Status* error)
{
    return fieldtypes::StripBrackets(rsObjName, error);
}

QString DB_Dll::StripOwner(QString& rsTblName)
{
    return fieldtypes::StripOwner(rsTblName);
}

QString DB_Dll::StripFileName(const QString& rsFileName)
{
    return fieldtypes::StripFileName(rsFileName);
}

} // namespace dbaccess
