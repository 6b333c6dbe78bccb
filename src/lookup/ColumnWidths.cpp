/*
 * Works out grid column widths in characters and keeps column widths per table in a text file.
 * readRecords splits the file into lines, and parseLine splits each line into a table name and a
 * width list while keeping the raw bytes. readColumnWidths applies every record of one table.
 * writeColumnWidths copies the other tables' lines unchanged and appends the table's new line
 * through QSaveFile, so the old file is replaced only when commit succeeds.
 */
#include "lookup/ColumnWidths.h"

#include "platform/Text.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace lookup {

namespace {

bool named(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

struct WidthRecord {
    QString table;
    QString widths;
    QByteArray line; // as read, to be copied unchanged
};

// The two quoted fields of a line: a comma outside quotes separates them.
WidthRecord parseLine(const QByteArray& bytes)
{
    WidthRecord r;
    r.line = bytes;
    const QString line = platform::fromWindows1252(bytes);
    // Quotes toggle a flag and are dropped: "A,B","10|20|" gives the table A,B and the widths
    // 10|20|. A line without a comma gives empty widths, and fields after the second are ignored.
    QStringList fields{QString()};
    bool inQuotes = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char(',') && !inQuotes)
            fields << QString();
        else
            fields.last() += c;
    }
    r.table = fields.value(0).trimmed();
    r.widths = fields.value(1);
    return r;
}

QList<WidthRecord> readRecords(const QString& path)
{
    QList<WidthRecord> out;
    QFile f(path);
    // A missing or unreadable file gives no records, so a read finds nothing and a write starts
    // from an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines are dropped here, so a rewrite of the file leaves them out.
        if (!line.trimmed().isEmpty())
            out << parseLine(line);
    }
    return out;
}

} // namespace

int columnCharacters(const QString& fieldName, int adoType, qint64 definedSize, bool articlesStatement,
                     const QString& valoresDefault)
{
    qint64 w = definedSize;
    if (adoType == 6 || adoType == 131 || adoType == 3)
        w = 16;
    if (named(fieldName, "idtropa") || named(fieldName, "idPlanillaMatanza"))
        w = 12;
    if (named(fieldName, "idCOMPROBANTE"))
        w = 18;
    // The cap comes before the extra 10: a text field of size 80 becomes 60, and 70 with "@10"
    // outside an articles statement.
    if (w >= 60)
        w = 60;
    if (!articlesStatement && named(valoresDefault, "@10"))
        w += 10;
    return int(w);
}

QList<std::optional<double>> readColumnWidths(const QString& path, const QString& table, int columnCount)
{
    QList<std::optional<double>> out(columnCount);
    for (const WidthRecord& r : readRecords(path)) {
        if (r.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QString rest = r.widths;
        for (int i = 0; i < columnCount; ++i) {
            const int bar = rest.indexOf(QLatin1Char('|'));
            // Each width must be followed by a bar, so text after the last bar is ignored; columns
            // past the bars keep what an earlier record set.
            if (bar < 0)
                break;
            out[i] = platform::text::toCurrency(rest.left(bar));
            rest = rest.mid(bar + 1);
        }
    }
    return out;
}

bool writeColumnWidths(const QString& path, const QString& table, const QList<double>& widths)
{
    QByteArray content;
    for (const WidthRecord& r : readRecords(path))
        if (r.table.compare(table, Qt::CaseInsensitive) != 0)
            content += r.line + "\r\n";
    QString list;
    for (double w : widths)
        list += QString::number(qint64(std::llround(w))) + QLatin1Char('|');
    content += platform::toWindows1252(QLatin1Char('"') + table + QStringLiteral("\",\"") + list +
                                       QLatin1Char('"')) +
               "\r\n";
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(content);
    return out.commit();
}

int scrollMaximum(int holderWidthTwips)
{
    if (holderWidthTwips > 32700)
        return 32700;
    // nearbyint rounds in the current rounding mode: a holder of 1000 twips gives (1000 + 480) ×
    // 0.6 = 888.
    return int(std::nearbyint((holderWidthTwips + 480) * 0.6));
}

} // namespace lookup
