#include "dbaccess/DB_Dll.h"

#include "platform/Operator.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <functional>
#include <initializer_list>

namespace dbaccess {

namespace {

const QString kRecordsetSource = QStringLiteral("ADODB.Recordset");

ado::Status closedRowset()
{
    return ado::Status::fail(ado::errnum::ObjectClosed,
                             QStringLiteral("Operation is not allowed when the object is closed."),
                             kRecordsetSource);
}

// Whether the walk finds a row whose column, trimmed, equals the name, trimmed, in any case.
ado::Status findName(ado::Recordset& rs, const QString& column, const QString& name, bool* found)
{
    if (rs.State() != ado::adStateOpen)
        return closedRowset();
    const QString wanted = name.trimmed();
    if (rs.RecordCount() > 0)
        rs.MoveFirst();
    while (!rs.Eof()) {
        if (rs.value(column).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            *found = true;
            return {};
        }
        rs.MoveNext();
    }
    return {};
}

// A default text that is neither a number, NULL, a quoted literal nor a function call is a string
// literal: unquoted, "   1" would lose its blanks.
QString defaultFromText(const QString& text)
{
    static const QRegularExpression verbatim(
        QStringLiteral(
            "^(?:[-+]?\\d+(?:\\.\\d+)?|null|N?'(?:[^']|'')*'|[A-Za-z_][A-Za-z0-9_]*\\s*\\(.*\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    if (verbatim.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

ado::Status defaultText(const QVariant& value, QString* out)
{
    if (value.isNull())
        return ado::Status::fail(94, QStringLiteral("Invalid use of Null"), QStringLiteral("DB_Dll"));
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        *out = defaultFromText(value.toString());
        return {};
    case QMetaType::Bool:
        *out = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
        *out = QString::number(value.toDouble(), 'g', 15);
        return {};
    case QMetaType::QDate:
        *out = QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
        return {};
    case QMetaType::QDateTime:
        *out = QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss")) +
               QLatin1Char('\'');
        return {};
    default:
        break;
    }
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return ado::Status::fail(13, QStringLiteral("Type mismatch"), QStringLiteral("DB_Dll"));
    *out = QString::number(n);
    return {};
}

// Runs the steps in order. A failing step goes to the error dialog: Retry runs it again, Ignore goes on
// with the next step, any other answer ends the run.
void runTrapped(DB_Dll& reporter, const QString& routine,
                std::initializer_list<std::function<ado::Status()>> steps, const bool& stop)
{
    for (const auto& step : steps) {
        if (stop)
            return;
        for (;;) {
            const ado::Status st = step();
            if (st.ok())
                break;
            const int answer = reporter.TratamientoErrores(st.error(), std::nullopt, routine);
            if (answer == platform::Retry)
                continue;
            if (answer == platform::Ignore)
                break;
            return;
        }
    }
}

} // namespace

bool DB_Dll::ExisteTablaDB(const QString& Tabla)
{
    ado::Recordset rs;
    bool found = false;
    bool stop = false;
    runTrapped(mainInstance(), QStringLiteral("VerificaCampos"),
               {[&] { return link_->openSchema(gCnn, ado::adSchemaTables, {}, &rs); },
                [&] {
                    if (rs.State() != ado::adStateOpen)
                        return closedRowset();
                    stop = rs.Bof() && rs.Eof();
                    return ado::Status();
                },
                [&] { return findName(rs, QStringLiteral("TABLE_NAME"), Tabla, &found); }},
               stop);
    return found;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo)
{
    if (mainInstance().gProveedor.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return true;
    ado::Recordset rs;
    bool found = false;
    bool stop = false;
    const QVariantList restrictions{gDBName, QVariant(), Tabla, QVariant()};
    runTrapped(mainInstance(), QStringLiteral("VerificaCampos"),
               {[&] { return link_->openSchema(gCnn, ado::adSchemaColumns, restrictions, &rs); },
                [&] {
                    if (rs.State() != ado::adStateOpen)
                        return closedRowset();
                    stop = rs.Bof() && rs.Eof();
                    return ado::Status();
                },
                [&] { return findName(rs, QStringLiteral("COLUMN_NAME"), Campo, &found); }},
               stop);
    return found;
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const QVariant& ValorDefault)
{
    QString clause;
    bool built = !ValorDefault.isValid();
    bool stop = false;
    runTrapped(mainInstance(), QStringLiteral("errAddField"),
               {[&] {
                    if (built)
                        return ado::Status();
                    QString value;
                    const ado::Status st = defaultText(ValorDefault, &value);
                    if (st.ok()) {
                        clause = QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() + QLatin1Char('_') +
                                 Campo.trimmed() + QStringLiteral(" DEFAULT (") + value + QLatin1Char(')');
                        built = true;
                    }
                    return st;
                },
                [&] {
                    const QString sql =
                        QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo +
                        QLatin1Char(' ') + Tipo +
                        (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null ")) + clause;
                    qint64 affected = 0;
                    EjecutaConsultaSQL(sql, &affected);
                    return ado::Status();
                }},
               stop);
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const QVariant& ValorDefault)
{
    if (!ExisteTablaDB(Tabla))
        return true;
    if (ExisteCampoDB(Tabla, Campo))
        return true;
    if (Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}

} // namespace dbaccess
