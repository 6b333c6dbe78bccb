#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace catalogues {

class UpdateRun;

// The named functions of the 2003-2005 table.
namespace tasks2004 {

// Records the one-off update `key` (group DATOS) as run today, dd/mm/yyyy.
void AseguraClave(UpdateRun& run, const QString& key);

// 13/10/2004: the item discount of every voucher line with one copied to its stock rows.
void descuentoItemStock(UpdateRun& run);

// One record of PRINTERS.PRN, texts at their full width.
struct PrinterRecord {
    QString tc;
    QString letra;
    QString impresora;
    QString cantCopias;
    QString cantLineas;
    QString destinoDefault;
};
constexpr int kPrinterRecordLength = 796;
// The whole records of the file's bytes; a shorter remainder is left alone.
std::vector<PrinterRecord> printerRecords(const QByteArray& bytes);

// 29/12/2004: PRINTERS.PRN of the program folder into TA_CONFIG_IMP_CPTE, one row per record.
void importaImpresoras(UpdateRun& run);

} // namespace tasks2004
} // namespace catalogues
