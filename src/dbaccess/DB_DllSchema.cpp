#include "dbaccess/DB_Dll.h"

#include "dbaccess/SqlLiterals.h"
#include "platform/Operator.h"
#include "platform/Text.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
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

// A listed name answers for the one asked when both, trimmed, are equal in any case.
bool sameName(const QString& listed, const QString& wanted)
{
    return platform::text::sameTrimmedCi(listed, wanted);
}

// Whether the walk finds a row whose column is the name.
ado::Status findName(ado::Recordset& rs, const QString& column, const QString& name, bool* found)
{
    if (rs.State() != ado::adStateOpen)
        return closedRowset();
    const QString wanted = name.trimmed();
    const ado::Field* field = rs.Fields().Item(column);
    if (rs.RecordCount() > 0)
        rs.MoveFirst();
    while (!rs.Eof()) {
        if (sameName((field ? field->Value() : QVariant()).toString(), wanted)) {
            *found = true;
            return {};
        }
        rs.MoveNext();
    }
    return {};
}

// Whether the text is one group in parentheses from its first character to its last, counting only
// parentheses outside quoted literals: "(0)" and "((0))" are, "(0) + (1)" is not.
bool oneParenthesisedGroup(const QString& text, qsizetype from)
{
    if (from >= text.size() || text.at(from) != QLatin1Char('(') || !text.endsWith(QLatin1Char(')')))
        return false;
    int depth = 0;
    bool inLiteral = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;
        else if (inLiteral)
            continue;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return i == text.size() - 1;
    }
    return false;
}

// A default text that is already an SQL expression goes in as it is: a number in any notation, NULL, a
// quoted or N-quoted literal, CURRENT_TIMESTAMP, an expression in parentheses, or a function call with or
// without its schema. Anything else is a bare word and becomes a string literal: unquoted, "   1" would
// lose its blanks.
QString defaultFromText(const QString& text)
{
    static const QRegularExpression literal(
        QStringLiteral("^(?:[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|0x[0-9A-Fa-f]+|null|"
                       "current_timestamp|N?'(?:[^']|'')*')$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression function(
        QStringLiteral("^(?:(?:\\[\\w+\\]|[A-Za-z_]\\w*)\\.)?(?:\\[\\w+\\]|[A-Za-z_]\\w*)\\s*(?=\\()"));
    if (literal.match(text).hasMatch() || oneParenthesisedGroup(text, 0))
        return text;
    if (const QRegularExpressionMatch call = function.match(text);
        call.hasMatch() && oneParenthesisedGroup(text, call.capturedLength()))
        return text;
    return sql::quoted(text);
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
        *out = sql::formatNumber(value.toDouble());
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
    // A row the rowset would hold for that name is the one findName would find.
    if (const std::optional<bool> listed = link_->tableListed(gCnn, QString(), Tabla.trimmed()))
        return *listed;
    ado::Recordset rs;
    bool found = false;
    bool stop = false;
    runTrapped(mainInstance(), QStringLiteral("VerificaCampos"),
               {[&] {
                    // Only the rows of that name: the list of every table was read for each check.
                    const QVariantList restrictions{QVariant(), QVariant(), Tabla.trimmed(), QVariant()};
                    return link_->openSchema(gCnn, ado::adSchemaTables, restrictions, &rs);
                },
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
    if (const std::optional<QStringList> names = link_->columnNames(gCnn, gDBName, Tabla)) {
        const QString wanted = Campo.trimmed();
        return std::any_of(names->begin(), names->end(), [&](const QString& n) { return sameName(n, wanted); });
    }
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

namespace {

// One column definition of ALTER TABLE ... ADD: name, type, nullability and its named default.
QString fieldDefinition(const QString& Tabla, const DB_Dll::NewField& f, const QString& defaultValue)
{
    // written into one buffer: a step adds many columns
    const QLatin1StringView nulls(f.PermiteNulos ? " Null " : " Not Null ");
    QString out;
    out.reserve(f.Campo.size() * 2 + f.Tipo.size() + Tabla.size() + defaultValue.size() + 40);
    out.append(f.Campo).append(QLatin1Char(' ')).append(f.Tipo).append(nulls);
    if (!defaultValue.isNull())
        out.append(QLatin1StringView(" CONSTRAINT DF_"))
            .append(QStringView(Tabla).trimmed())
            .append(QLatin1Char('_'))
            .append(QStringView(f.Campo).trimmed())
            .append(QLatin1StringView(" DEFAULT ("))
            .append(defaultValue)
            .append(QLatin1Char(')'));
    return out;
}

} // namespace

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const QVariant& ValorDefault)
{
    QString value;
    bool built = !ValorDefault.isValid();
    bool stop = false;
    runTrapped(mainInstance(), QStringLiteral("errAddField"),
               {[&] {
                    if (built)
                        return ado::Status();
                    const ado::Status st = defaultText(ValorDefault, &value);
                    built = st.ok();
                    return st;
                },
                [&] {
                    const QString sql =
                        QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") +
                        fieldDefinition(Tabla, {Campo, Tipo, PermiteNulos, ValorDefault}, value);
                    qint64 affected = 0;
                    EjecutaConsultaSQL(sql, &affected);
                    return ado::Status();
                }},
               stop);
}

bool DB_Dll::AddFields(const QList<NewFields>& Tablas)
{
    QStringList statements;
    for (const NewFields& t : Tablas) {
        QStringList definitions;
        for (const NewField& f : t.Campos) {
            QString value;
            if (f.ValorDefault.isValid() && !defaultText(f.ValorDefault, &value).ok())
                return false;
            definitions << fieldDefinition(t.Tabla, f, value);
        }
        statements << QStringLiteral("ALTER TABLE dbo.") + t.Tabla + QStringLiteral(" ADD ") +
                          definitions.join(QStringLiteral(", "));
    }
    gCnn.Errors().Clear();
    EjecutaConsultaSQL(statements.join(QStringLiteral(";\n")));
    if (gCnn.Errors().isEmpty())
        return true;
    gCnn.Errors().Clear();
    return false;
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
