#pragma once

// The main database's catalogue (sqlite_master) as a list of its objects' kinds, names and tables, read once
// per schema generation, so that the edits of a table find its row and its objects without a scan of the
// catalogue for each question; a stored text is then read by its row alone. The tables' texts come with the
// rows, and only a changed one is copied.

#include "dbaccess/dialect/schema/SchemaWatch.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dialect {

// One column as SQLite reads the stored table text (table_xinfo).
struct StoredColumn {
    QString name;
    QString type;   // declared type
    int hidden = 0; // 1 hidden, 2 or 3 generated
};

// Whether two stored names are one name to the server: the cases of every letter are one letter (SQLite's
// NOCASE folds ASCII letters alone).
bool sameStoredName(QByteArrayView a, QByteArrayView b);
// Whether a name holds a character past ASCII. A look-up of any other name may compare in SQLite's NOCASE,
// which answers as TSQL_NAMES does there and lets an index on the name serve.
bool namePastAscii(QStringView name);

class TableList {
public:
    enum class Kind : quint8 { Table, Index, View, Trigger, Other };
    struct Row {
        qint64 rowid = 0;
        Kind kind = Kind::Other;
        qsizetype nameAt = 0; // the stored name and the table's (tbl_name), in names()
        qsizetype nameSize = 0;
        qsizetype tableAt = 0;
        qsizetype tableSize = 0;
        qsizetype textAt = 0; // an index's or trigger's stored text, in names(); -1 for none
        qsizetype textSize = -1;
    };
    TableList() = default;
    ~TableList();
    TableList(const TableList&) = delete;
    TableList& operator=(const TableList&) = delete;

    // The rows in the catalogue's order; null when they cannot be read. They stay until the next question.
    const std::vector<Row>* rows(sqlite3* h, SchemaWatch& watch);
    // The rows when they were read at the schema's present generation, else null (nothing is read): for a
    // question a scan answers for less than a whole read of the catalogue costs.
    const std::vector<Row>* rowsIfRead(sqlite3* h, SchemaWatch& watch);
    // The rows the last question read.
    const std::vector<Row>& listed() const { return rows_; }
    QByteArrayView name(const Row& r) const { return QByteArrayView(names_.data() + r.nameAt, r.nameSize); }
    QByteArrayView table(const Row& r) const
    {
        return QByteArrayView(names_.data() + r.tableAt, r.tableSize);
    }
    // The table or view `name` in rows() (the first, as a query by name finds it), null when there is none.
    const Row* tableOrView(QByteArrayView name) const;
    // The tables' stored texts as the rows were read, by row; null while they may be older than the rows
    // (keep()). A text that did not change stays the same shared array from read to read, so a reader that
    // kept a copy tells a changed one by its data pointer.
    const QHash<qint64, QByteArray>* tableTexts() const { return textsKnown_ ? &texts_ : nullptr; }
    // An index's or trigger's stored text as the rows were read (null for a key's own index): it changes only
    // with the rows.
    QByteArrayView objectText(const Row& r) const
    {
        return r.textSize < 0 ? QByteArrayView() : QByteArrayView(names_.data() + r.textAt, r.textSize);
    }
    // The stored text of the row `rowid`; false when it cannot be read. *isNull for a row without one.
    bool sqlOf(sqlite3* h, qint64 rowid, QByteArray* sql, bool* isNull);
    // The rows stay as read although the schema moved: the caller's own change since the read left every row's
    // kind, name, table and place as they were (a table made again with its objects in their rows), and the
    // texts of the tables `edited` alone may differ. `texts`, where given, are their stored texts as the caller
    // wrote them (one null: read it).
    void keep(sqlite3* h, SchemaWatch& watch, const QStringList& edited, const QList<QByteArray>& texts = {});
    // The columns SQLite read off the text `sql` of `table` when that was its text: a text gives the same
    // columns whatever else the schema does. Null when they were not read off that text.
    const std::vector<StoredColumn>* columnsOf(const QString& table, const QString& sql) const;
    // With them, where in that text columns appended go (-1: not known), as the edit that wrote it found.
    void knowColumns(const QString& table, const QString& sql, const std::vector<StoredColumn>& columns,
                     qsizetype appendAt = -1);
    qsizetype appendPointOf(const QString& table, const QString& sql) const;
    // Gives back the statements kept on the connection, which must go before it closes; later questions read
    // the catalogue each time.
    void release();

private:
    bool refresh(sqlite3* h, SchemaWatch& watch);

    sqlite3_stmt* list_ = nullptr;
    sqlite3_stmt* text_ = nullptr;
    std::vector<Row> rows_;
    std::string names_; // one after another
    struct ReadColumns {
        QString sql;
        std::vector<StoredColumn> columns;
        qsizetype appendAt = -1;
    };
    QHash<QString, ReadColumns> columns_; // by the table's stored name
    QHash<qint64, QByteArray> texts_;
    std::vector<qint64> textRows_; // the rows of texts_ the last read found
    bool textsKnown_ = false;
    quint64 seen_ = 0;
    bool read_ = false;
    bool released_ = false;
};

} // namespace dialect
