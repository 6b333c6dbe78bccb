// Quick insertion runs: duplicate test, highest code, insert and, for the two reason tables, the
// eight accounting rows, all in one transaction; commit only when every statement succeeded.

#include "controls/codesearch/QuickInsert.h"

#include "dbaccess/Transaction.h"
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"
#include "platform/Text.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace codesearch {

using dbaccess::sql::quoted;

const char* const kDuplicateMessage = "El detalle ingresado ya existe, seleccionelo de la lista";
const char* const kInsertFailedMessage =
    "ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENU CORRESPONDIENTE.";

namespace {

struct OfferedTable {
    const char* name;
    const char* task;
    int width;
    bool columnsKnown = true;
};

// V_TA_STATUS and V_TA_TIPOACEITES are listed but not offered: the catalogue knows no columns for
// them, so an insert there could not be written.
const std::vector<OfferedTable>& offeredTables()
{
    static const std::vector<OfferedTable> kTables = {
        {"TA_ESTADOS", "D010301", 4},         {"TA_CCOSTO", "D010301", 4},
        {"TA_CLASIFICACIONES", "D010301", 4}, {"TA_TIPOVEHICULO", "D010301", 4},
        {"TA_MARCAVEHICULO", "D010301", 4},   {"TA_PAISES", "D010301", 4},
        {"TA_TIPICOS", "D010301", 4},         {"TA_TIPODOCUMENTO", "D010301", 4},
        {"V_TA_Bancos", "D010301", 4},        {"V_Ta_Cajas", "D010301", 4},
        {"V_TA_Categoria", "D010301", 4},     {"V_TA_Cpra_Vta", "D010301", 4},
        {"V_TA_DEPOSITO", "D010301", 4},      {"V_TA_DESTINO", "D010301", 4},
        {"V_TA_MotivoCpra", "D010301", 4},    {"V_TA_MotivoStock", "D010301", 4},
        {"V_TA_MotivoVta", "D010301", 4},     {"V_TA_Origen", "D010301", 4},
        {"V_TA_Rubros", "D010301", 4},        {"V_TA_STATUS", "D010301", 4, false},
        {"V_TA_Tecnicos", "D010301", 4},      {"V_TA_TIPOACEITES", "D010301", 4, false},
        {"V_TA_TipoArticulo", "D010301", 4},  {"V_TA_Unidad", "D010301", 4},
        {"V_TA_UnidadNegocio", "D010301", 4}, {"V_MA_MANTENIMIENTOS", "D010180", 25},
        {"V_TA_VENDEDORES", "D010160", 4},
    };
    return kTables;
}

const char* const kConditions[] = {"   1", "   2", "   3", "   4", "   5", "   6", "   7", "   8"};

// The columns copied from the model row; the first 25 are the same in both tables.
const QStringList& commonColumns()
{
    static const QStringList kColumns = {
        "Repuestos",    "Servicios",     "Otros",         "V_DFI_CTAVTA",    "V_DFI_IMPINT",
        "V_DFI_PERCIB", "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO", "C_CFI_CTACPRA",
        "C_CFI_IMPINT", "C_CFI_PERCIB",  "C_CFI_PERCIVA", "C_CFI_PERCGAN",   "C_CFI_DESCUENTO",
        "PG_DESCUENTO", "PG_RETGAN",     "PG_RETIB",      "PG_RETIVA",       "PG_ANTICIPOS",
        "CB_DESCUENTO", "CB_RETGAN",     "CB_RETIB",      "CB_RETIVA",       "CB_ANTICIPOS",
    };
    return kColumns;
}

const QStringList& purchaseColumns()
{
    static const QStringList kColumns =
        commonColumns() + QStringList{"CFI_IVARI", "CFI_IVARNI", "C_CFI_IMPITC", "CFI_IVARI1", "CFI_IVARI2"};
    return kColumns;
}

const QStringList& salesColumns()
{
    static const QStringList kColumns =
        commonColumns() + QStringList{"DFI_IVARI", "DFI_IVARNI", "COSTO_MERCADERIA", "V_DFI_IMPITC"};
    return kColumns;
}

QString modelValue(ado::Recordset& model, const QString& column)
{
    return platform::text::nullSafe(model.value(column));
}

QString purchaseInsert(const QString& code, const char* condition, ado::Recordset& model)
{
    const QStringList& columns = purchaseColumns();
    QString sql = QStringLiteral("INSERT INTO V_TA_Input_Compras ") + QString(18, QLatin1Char(' ')) +
                  QStringLiteral("([IdMotivoCpra]  ,[CondIva]");
    for (const QString& c : columns)
        sql += QStringLiteral("  ,[") + c + QLatin1Char(']');
    sql += QStringLiteral(") vALUES           (  ") + quoted(code) + QStringLiteral("  ,") +
           quoted(QLatin1String(condition));
    for (const QString& c : columns)
        sql += QStringLiteral("  ,") + quoted(modelValue(model, c));
    return sql + QStringLiteral("  )");
}

QString salesInsert(const QString& code, const char* condition, ado::Recordset& model)
{
    const QStringList& columns = salesColumns();
    QString sql = QStringLiteral("INSERT INTO [dbo].[V_TA_Input_Ventas] ( [IdMotivoVta] , [CondIva]");
    for (int i = 0; i < columns.size(); ++i)
        sql += (i < 9 ? QStringLiteral(" , [") : QStringLiteral(" ,[")) + columns[i] + QLatin1Char(']');
    sql += QStringLiteral(") Values  ( ") + quoted(code) + QStringLiteral(" ,") +
           quoted(QLatin1String(condition));
    for (const QString& c : columns)
        sql += QStringLiteral(" ,") + quoted(modelValue(model, c));
    return sql + QLatin1Char(')');
}

QuickInsertResult refused(const QString& message)
{
    return {QuickInsertResult::Refused, {}, message};
}

// The message of a failed run: the table immediately followed by the insert statement.
QString failure(const SearchDefinition& def, const QString& insert)
{
    return QLatin1String(kInsertFailedMessage) + QStringLiteral("\r\n") + def.tabla + insert;
}

// Tries a code as far as this many numbers past the computed one before giving up.
constexpr int MaxCodeProbes = 1000;

} // namespace

std::optional<QuickInsertTable> quickInsertTable(const QString& tabla)
{
    for (const OfferedTable& t : offeredTables())
        if (t.columnsKnown && tabla.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return QuickInsertTable{QLatin1String(t.task), t.width};
    return std::nullopt;
}

QStringList quickInsertTableNames()
{
    QStringList names;
    for (const OfferedTable& t : offeredTables())
        names << QLatin1String(t.name);
    return names;
}

QString taskQuery(const QString& task, const QString& usuario)
{
    return QStringLiteral("SELECT tarea FROM ta_tareas where tarea = ") + quoted(task) +
           QStringLiteral(" and usuario = ") + quoted(usuario);
}

QString codeText(qint64 number, int width)
{
    const QString digits = QString::number(number);
    return digits.size() >= width ? digits : QString(width - digits.size(), QLatin1Char(' ')) + digits;
}

std::optional<qint32> nextNumber(const QVariant& highest)
{
    if (highest.isNull())
        return 1;
    const double next = std::nearbyint(dbaccess::sql::leadingNumber(highest.toString()) + 1);
    if (next > 2147483647.0 || next < -2147483648.0)
        return std::nullopt;
    return qint32(next);
}

QString duplicateQuery(const SearchDefinition& def, const QString& typed)
{
    return QStringLiteral("SELECT ") + def.campoDescripcion + QStringLiteral(" FROM ") + def.tabla +
           QStringLiteral(" where ltrim(rtrim(") + def.campoDescripcion + QStringLiteral(")) = ") +
           quoted(typed) + QLatin1Char(' ');
}

QString highestCodeQuery(const SearchDefinition& def)
{
    const QString& c = def.campoCodigo;
    return QStringLiteral("SELECT MAX(") + c + QStringLiteral(") as ") + c + QStringLiteral(" FROM ") +
           def.tabla + QStringLiteral(" where (left(") + c + QStringLiteral(",1) = ' ' or left(") + c +
           QStringLiteral(",1) = '9') ");
}

QString codeTakenQuery(const SearchDefinition& def, const QString& code)
{
    return QStringLiteral("SELECT ") + def.campoCodigo + QStringLiteral(" FROM ") + def.tabla +
           QStringLiteral(" where ") + def.campoCodigo + QStringLiteral(" = ") + quoted(code);
}

QString storedDescription(const QString& typed)
{
    QString d = typed.trimmed().left(50);
    d += QString(50 - d.size(), QLatin1Char(' '));
    return platform::text::removeChar(platform::text::removeChar(d, QLatin1Char(',')), QLatin1Char('\''));
}

QString insertStatement(const SearchDefinition& def, const QString& code, const QString& description,
                        const QString& cuenta, const QDate& today, dbaccess::SqlDialect dialect)
{
    const QString head = QStringLiteral("INSERT INTO ") + def.tabla + QLatin1Char('(') + def.campoCodigo +
                         QLatin1Char(',') + def.campoDescripcion;
    const QString values =
        QStringLiteral(" VALUES (") + quoted(code) + QLatin1Char(',') + quoted(description);
    if (def.tabla.compare(QLatin1String("V_TA_Cpra_Vta"), Qt::CaseInsensitive) == 0)
        return head + QStringLiteral(",CantidadDias,HabilitadoPara,DtoMaximo,FechaHora_Grabacion)") + values +
               QStringLiteral(",1,'VC',100,") + dbaccess::sql::dateLiteral(today.startOfDay(), dialect) +
               QLatin1Char(')');
    if (def.tabla.compare(QLatin1String("V_MA_MANTENIMIENTOS"), Qt::CaseInsensitive) == 0)
        return head + QStringLiteral(", CUENTA)") + values + QLatin1Char(',') + quoted(cuenta.trimmed()) +
               QLatin1Char(')');
    return head + QLatin1Char(')') + values + QLatin1Char(')');
}

ReasonKind reasonKind(const QString& tabla)
{
    if (tabla.compare(QLatin1String("V_TA_MotivoVta"), Qt::CaseInsensitive) == 0)
        return ReasonKind::Sales;
    if (tabla.compare(QLatin1String("V_TA_MotivoCpra"), Qt::CaseInsensitive) == 0)
        return ReasonKind::Purchase;
    return ReasonKind::None;
}

QString modelRowQuery(ReasonKind kind)
{
    return kind == ReasonKind::Sales
               ? QStringLiteral("SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc")
               : QStringLiteral("SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc");
}

QString accountingBatch(ReasonKind kind, const QString& code, ado::Recordset& model)
{
    QString batch;
    for (const char* condition : kConditions)
        batch +=
            QStringLiteral("\r\n") + (kind == ReasonKind::Sales ? salesInsert(code, condition, model)
                                                                : purchaseInsert(code, condition, model));
    return batch;
}

QuickInsertResult runQuickInsert(ado::Connection& cnn, const QuickInsertRequest& r)
{
    const QString typed = r.typed.trimmed();
    if (r.def.tabla.trimmed().isEmpty() || typed.isEmpty())
        return {};
    const dbaccess::SqlDialect dialect =
        cnn.isEmbedded() ? dbaccess::SqlDialect::Embedded : dbaccess::SqlDialect::SqlServer;
    QString insert;
    dbaccess::Transaction tran(cnn);
    if (!tran.active())
        return refused(failure(r.def, insert));

    ado::Recordset rs;
    if (!cnn.Execute(duplicateQuery(r.def, typed), nullptr, &rs).ok())
        return refused(failure(r.def, insert));
    if (!rs.Bof())
        return refused(QLatin1String(kDuplicateMessage));

    if (!cnn.Execute(highestCodeQuery(r.def), nullptr, &rs).ok())
        return refused(failure(r.def, insert));
    std::optional<qint32> number = nextNumber(rs.Bof() ? QVariant() : rs.value(0));
    // Codes that do not begin with a blank or a 9 are not seen by the highest-code rule: step over them.
    QString code;
    for (int probe = 0; number && probe < MaxCodeProbes; ++probe) {
        code = codeText(*number, r.largoCodigo);
        if (!cnn.Execute(codeTakenQuery(r.def, code), nullptr, &rs).ok())
            return refused(failure(r.def, insert));
        if (rs.Bof())
            break;
        code.clear();
        number = *number < 2147483647 ? std::optional<qint32>(*number + 1) : std::nullopt;
    }
    if (code.isEmpty())
        return refused(failure(r.def, insert));

    insert = insertStatement(r.def, code, storedDescription(typed), r.cuenta, r.today, dialect);
    qint64 affected = -1;
    if (!cnn.Execute(insert, &affected).ok())
        return refused(failure(r.def, insert));
    if (affected < 1)
        return refused(QLatin1String(kInsertFailedMessage) + QStringLiteral("\r\n") + r.def.tabla +
                       QStringLiteral("\r\n") + insert);

    if (const ReasonKind kind = reasonKind(r.def.tabla); kind != ReasonKind::None) {
        if (!cnn.Execute(modelRowQuery(kind), nullptr, &rs).ok())
            return refused(failure(r.def, insert));
        if (!rs.Bof() && !cnn.Execute(accountingBatch(kind, code, rs)).ok())
            return refused(failure(r.def, insert));
    }
    if (!tran.commit().ok())
        return refused(failure(r.def, insert));
    return {QuickInsertResult::Inserted, code, {}};
}

} // namespace codesearch
