/*
 * Carries out the named tasks of the 2003-2005 catalogue against the database behind an UpdateRun.
 * AseguraClave rewrites or inserts a TA_CONFIGURACION row for a key, dated today.
 * descuentoItemStock first zeroes null item discounts in v_mv_stock, then copies each discounted
 * voucher line's PorcDto onto the stock rows with the same article, TC and voucher, under a
 * temporary index. importaImpresoras reads PRINTERS.PRN whole, splits it into fixed-width records
 * with printerRecords and inserts one row per record. Each row's values are bound to a single
 * statement text handed to run.runActions, and a failure that leaves the step nothing to work on
 * throws StopRun.
 */
#include "update/catalogues/Catalogue2004Tasks.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/Session.h"
#include "update/catalogues/UpdateRun.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace catalogues::tasks2004 {

using dbaccess::sql::quoted;

namespace {

// Looks the column up by its Latin-1 name and passes the value through nullSafe before it is
// bound.
QString field(const ado::Recordset& rs, const char* name)
{
    return platform::text::nullSafe(rs.value(QString::fromLatin1(name)));
}

// Copies and lines are digits, blank-padded to their width; anything else would reach the SQL raw.
bool digits(const QString& value)
{
    // Built once, on the first call. Blanks may surround the digits because callers trim before
    // converting: " 12" and "3  " match, while "", "   ", "1.5" and "-2" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\d+\\s*$"));
    return pattern.match(value).hasMatch();
}

// Each discount line changes the stock rows of one article and voucher: without an index on those columns
// every one of its statements reads the whole stock table, and the step grows with the square of the rows.
// The index lives for the copy only; one that cannot be made leaves the copy as it was, only slower.
class StockLineIndex {
public:
    explicit StockLineIndex(dbaccess::DB_Dll& db) : db_(db)
    {
        // made_ holds whether the CREATE succeeded; any failure leaves it false, and the
        // destructor then drops nothing.
        made_ = db_.gCnn
                    .Execute(QStringLiteral("CREATE INDEX ") + kName +
                             QStringLiteral(" ON v_mv_stock (idarticulo, tc, idcomprobante)"))
                    .ok();
        // A failed CREATE leaves its errors in the connection's collection; clearing them here
        // keeps them from being read as errors of the copy.
        db_.gCnn.Errors().Clear();
    }
    ~StockLineIndex()
    {
        if (!made_)
            return;
        // The copy's own outcome stays in the collection, whatever the drop does.
        ado::Errors& errors = db_.gCnn.Errors();
        // The errors present before the drop are copied out and put back after it, so anything the
        // DROP adds is discarded.
        QList<ado::Error> kept(errors.begin(), errors.end());
        db_.gCnn.Execute(QStringLiteral("DROP INDEX v_mv_stock.") + kName);
        errors.replace(std::move(kept));
    }
    StockLineIndex(const StockLineIndex&) = delete;
    StockLineIndex& operator=(const StockLineIndex&) = delete;

private:
    static inline const QString kName = QStringLiteral("IX_ACT_DTOITEM_STOCK");
    dbaccess::DB_Dll& db_;
    bool made_ = false;
};

} // namespace

// The SELECT matches key as given, while the written row uses key.trimmed(). An existing row is
// rewritten in place with group DATOS and today's date; when there is no row, an INSERT writes the
// same three values.
void AseguraClave(UpdateRun& run, const QString& key)
{
    dbaccess::DB_Dll& db = run.db();
    // For 4 January 2006 this gives "04/01/2006", the same form the catalogue keys use.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = ") + quoted(key), rs,
                      &db.gCnn, ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    if (rs.State() != ado::adStateOpen)
        throw StopRun(QStringLiteral("No se pudo leer la clave ") + key +
                      QStringLiteral(". La actualizacion se detiene."));
    if (!rs.Eof()) {
        rs.setValue(QStringLiteral("Grupo"), QStringLiteral("DATOS"));
        rs.setValue(QStringLiteral("Clave"), key.trimmed());
        rs.setValue(QStringLiteral("Valor"), today);
        const ado::Status st = rs.Update();
        if (!st.ok())
            throw StopRun(QStringLiteral("No se pudo grabar la clave ") + key + QStringLiteral(": ") +
                          st.description() + QStringLiteral(". La actualizacion se detiene."));
    } else {
        db.EjecutaConsultaSQL(
            QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO,CLAVE,VALOR) VALUES ('DATOS',") +
            quoted(key.trimmed()) + QLatin1Char(',') + quoted(today) + QLatin1Char(')'));
    }
    db.CierraRecordset(rs);
}

void descuentoItemStock(UpdateRun& run)
{
    run.runActions(
        {DirectStatement{QStringLiteral("update v_mv_stock set dtoitem = 0 where dtoitem is null")}});
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("select * from v_mv_cpteinsumos where PorcDto > 0"), rs, nullptr,
                      ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (rs.State() != ado::adStateOpen)
        throw StopRun(QStringLiteral("No se pudieron leer los descuentos de v_mv_cpteinsumos. "
                                     "La actualizacion se detiene."));
    // On a freshly opened recordset, Bof means there are no rows; returning here also skips
    // creating the index.
    if (rs.Bof())
        return;
    // Lives until the function leaves, by return or by exception, so the index is dropped after
    // the last line's update.
    const StockLineIndex index(db);
    rs.MoveFirst();
    // One statement read once, each line's values bound to it.
    const QString copy = QStringLiteral("update v_mv_stock set dtoitem = @dto where idarticulo = @articulo and "
                                        "tc = @tc and idcomprobante = @comprobante");
    const QString parameters = QStringLiteral(
        "@dto float, @articulo nvarchar(4000), @tc nvarchar(4000), @comprobante nvarchar(4000)");
    // One runActions call per discount line; PorcDto is bound as read, and the three key columns
    // go through field.
    while (!rs.Eof()) {
        run.runActions({DirectStatement{
            copy, BoundValues{parameters,
                              {rs.value(QStringLiteral("PorcDto")), field(rs, "IdArticulo"), field(rs, "TC"),
                               field(rs, "IdComprobante")}}}});
        rs.MoveNext();
        // Called after each line, so the interface keeps being serviced during a long copy.
        run.session().services.pump.keepResponsive();
    }
}

std::vector<PrinterRecord> printerRecords(const QByteArray& bytes)
{
    std::vector<PrinterRecord> out;
    const auto piece = [](const QByteArray& record, int offset, int width) {
        return platform::fromWindows1252(record.mid(offset, width));
    };
    // Only whole records are taken: 1600 bytes give records at offsets 0 and 796, and the last 8
    // bytes are ignored.
    for (qsizetype at = 0; at + kPrinterRecordLength <= bytes.size(); at += kPrinterRecordLength) {
        const QByteArray r = bytes.mid(at, kPrinterRecordLength);
        // Bytes 0 to 254 are not read. The last field starts at 776 and is 20 bytes wide, so it
        // ends exactly at 796, and each text keeps its padding.
        out.push_back(PrinterRecord{piece(r, 255, 4), piece(r, 259, 1), piece(r, 260, 510), piece(r, 770, 3),
                                    piece(r, 773, 3), piece(r, 776, 20)});
    }
    return out;
}

void importaImpresoras(UpdateRun& run)
{
    const QString path = run.resolveScript(run.scriptPath(QStringLiteral("PRINTERS.PRN")));
    if (path.isEmpty())
        return;
    // The whole file first: a file that cannot be read stops the step before its first row.
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A file that fails to open leaves isOpen false, and a failed read sets error(); either case
    // throws with the path and Qt's error text.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw StopRun(QStringLiteral("No se pudo leer ") + path + QStringLiteral(": ") + file.errorString() +
                      QStringLiteral(". La actualizacion se detiene."));
    file.close();
    // One statement read once, each record's values bound to it.
    const QString insert =
        QStringLiteral("insert into TA_CONFIG_IMP_CPTE (TC,Descripcion,Sistema,Letra,Impresora,CantCopias,"
                       "CantLineas,DestinoDefault) values (@tc,'','',@letra,@impresora,@copias,@lineas,@destino)");
    const QString parameters =
        QStringLiteral("@tc nvarchar(4000), @letra nvarchar(4000), @impresora nvarchar(4000), @copias bigint, "
                       "@lineas bigint, @destino nvarchar(4000)");
    // Counts every record, skipped ones included, so the logged number is the record's 1-based
    // place in the file.
    int number = 0;
    for (const PrinterRecord& r : printerRecords(bytes)) {
        ++number;
        // Both fields are three bytes wide, so a value that passes is at most 999 and toLongLong
        // cannot overflow.
        if (!digits(r.cantCopias) || !digits(r.cantLineas)) {
            run.appendLine(QStringLiteral("PRINTERS.PRN: registro ") + QString::number(number) +
                           QStringLiteral(" omitido, copias o lineas no numericas"));
            continue;
        }
        run.runActions({Statement{insert, false,
                                  BoundValues{parameters,
                                              {r.tc, r.letra, r.impresora, r.cantCopias.trimmed().toLongLong(),
                                               r.cantLineas.trimmed().toLongLong(), r.destinoDefault}}},
                        ErrorNotice{}});
    }
}

} // namespace catalogues::tasks2004
