// What a database written by an earlier build of the layer holds is brought to the forms this build writes
// and reads, once per database: the level reached is kept in the file's user_version. Nothing else runs on
// a database whose upgrade is due: when it cannot be made now, the open fails and the next one tries again.
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/upgrade/StoredTableTexts.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace dialect {

namespace {

// 1: the text collation orders accented letters with their base letter, and date columns hold no numbers.
// 2: date columns hold their type's one text form (the other forms earlier builds wrote are converted,
//    read year-month-day as those builds read them) and date defaults are dates. Stored view and trigger
//    texts of earlier builds keep their calls: the functions they name are registered still.
// 3: the same again for what level 2 left: 8-digit integers (yyyymmdd) and the texts trigger bodies wrote
//    as given, whose statements now write their columns' stored forms. A value whose conversion would
//    break a unique index, or that names no date, is left as it was and listed.
// 4: money and decimal columns hold their values at their scale: the doubles earlier builds wrote as computed
//    (2.3333333333333335 into money) are the amounts the column stores of them. A value past its type, or
//    whose amount would break a unique index, is left as it was and listed. A value longer than its sized
//    text or binary column (written before lengths were checked) is listed and left; an unmarked unique index
//    named as a UNIQUE constraint (UQ...) is made again as that constraint.
//    Foreign keys are enforced by the layer's triggers: each key an earlier build stored gets them (SQL
//    Server would have enforced it), trusted only when no row there breaks it.
// 5: amounts hold every digit of their type: the double nearest a limit no double holds, which earlier builds
//    kept for it (922337203685477.6 in money), is the limit itself.
// 6: a foreign key's triggers leave a broken row to be checked again when its statement ends, and its
//    referencing rows are found through an index of the key's columns.
// 7: uniqueidentifier columns hold their one form (upper case, 36 characters) and compare without regard to
//    case. A value whose form another row holds under a unique index, or that is no uniqueidentifier, is left
//    as it was and listed, and its column compares as before until an open finds its rows mended.
// 8: a double-quoted name that a stored view or trigger holds where it names no column is the text SQLite
//    read it as when that build stored it: SQLite no longer reads such a name as a text.
// 9: a unique index admits its NULL key once (catalog/NullKeys.cpp). One whose rows hold a key twice is left
//    admitting them and listed, and tried again at each open.
// 10: uniqueidentifier columns order as the server orders them, by their byte groups, in their indexes too.
// 11: datetime, smalldatetime and date columns hold what their type keeps of a moment: a datetime on 1/300 s
//     (.000, .003, .007), a smalldatetime on the minute, a date without its time (the clock a default read was
//     stored as read). Their defaults that read the clock read it as the column keeps it.
// 12: the triggers SQLite runs itself mark where their body begins and ends, so that a statement failing in
//     one is told from one failing in its own rows.
// 13: a date keeps its day: a moment whose rounding to its type would reach the next day (a year's, a month's
//     last moment) is its day's last tick, 23:59:59.997 (a smalldatetime 23:59), and a date column's value
//     that names no date is listed. The date columns whose values were left are kept in _tsql_pending_dates
//     and tried again at every open until none is left.
// 14: text columns declared in the layer's own names of the server's collations (Modern_Spanish_CI_AS, the
//     accent-insensitive ones) are declared in the server's names, which the catalogue shows.
// 15: case-sensitive texts order as the server's (a < A < b), not by bytes: their indexes are made again.
constexpr int kStoredFormsLevel = 15;

// The wait of an open for a lock another program holds, as the opening connection waits.
constexpr int kOpeningWaitMs = 5000;

// A table of the file and its columns, in their order.
struct TableColumns {
    QString table;
    std::vector<TableColumn> columns;
};

// What an upgrade changed and left: one line each, without the database's name; the date columns it left
// values in, to be tried again at the next open.
struct UpgradeReport {
    QStringList changed;
    QStringList left;
    std::vector<std::pair<QString, QString>> pendingDates;

    // Both lists to the engine's, under the database's name.
    void to(Engine& e, const QString& database) const
    {
        for (const QString& l : changed)
            e.upgradeChanges().append(QStringLiteral("%1: %2").arg(database, l));
        for (const QString& l : left)
            e.upgradeLeftovers().append(QStringLiteral("%1: %2").arg(database, l));
    }
};

// A row of table, column and declared type: the column after the table's others.
void addColumn(std::vector<TableColumns>* tables, const QVariantList& r)
{
    if (tables->empty() || tables->back().table != r[0].toString())
        tables->push_back({r[0].toString(), {}});
    tables->back().columns.push_back({r[1].toString(), r[2].toString()});
}

// Every table of the file but SQLite's own, with its columns: one read of the schema serves every level.
bool listTables(Engine& e, std::vector<TableColumns>* tables)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT m.name, c.name, c.type FROM main.sqlite_master m, "
                                "pragma_table_info(m.name, 'main') c WHERE m.type = 'table' AND m.name NOT "
                                "LIKE 'sqlite!_%' ESCAPE '!' ORDER BY m.rowid, c.cid"),
                 {}, &rows))
        return false;
    for (const QVariantList& r : rows)
        addColumn(tables, r);
    return true;
}

// How the operator finds a row again in the console: its primary key, or its rowid.
QString rowKey(Engine& e, const QString& table, const QVariant& rowid)
{
    std::vector<QVariantList> keys;
    if (!e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0 ORDER BY pk"),
                 {table}, &keys) ||
        keys.empty())
        return QStringLiteral("rowid %1").arg(rowid.toString());
    QStringList names;
    for (const QVariantList& k : keys)
        names << quoteIdent(k[0].toString());
    std::vector<QVariantList> values;
    if (!e.query(QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid = ?1")
                     .arg(names.join(QLatin1String(", ")), quoteIdent(table)),
                 {rowid}, &values) ||
        values.empty())
        return QStringLiteral("rowid %1").arg(rowid.toString());
    QStringList parts;
    for (size_t i = 0; i < keys.size(); ++i)
        parts << keys[i][0].toString() + QLatin1Char('=') + values[0].value(int(i)).toString();
    return parts.join(QLatin1String(", "));
}

QString leftover(Engine& e, const QString& table, const QString& column, const QVariant& rowid,
                 const QVariant& value, const char* why)
{
    return QStringLiteral("%1.%2 (%3): '%4' se dejó como estaba: %5")
        .arg(table, column, rowKey(e, table, rowid), value.toString(), QString::fromUtf8(why));
}

// What the levels below `at` change in one table's rows and stored text, with one read of its rows for all
// of them (and one statement for its dates). The rows are the same rows: the table's triggers are set aside
// while they are written. What it changes is counted by column, what it leaves listed in `report`.
class TableUpgrade {
public:
    TableUpgrade(Engine& e, const TableColumns& t, int at, UpgradeReport* report)
        : e_(e), table_(t.table), report_(report), at_(at)
    {
        for (const TableColumn& c : t.columns) {
            const ColumnForm form = columnForm(c.declared);
            const auto look = [&](Check check) {
                Checked k;
                k.name = c.name;
                k.form = form;
                k.check = check;
                k.declared = c.declared;
                checked_.push_back(std::move(k));
            };
            if (isDateType(c.declared) &&
                (at < 3 || (at < 13 && dateKind(c.declared) != DateKind::DateTime2))) {
                dates_.push_back(c);
                look(Check::NoDate);
            }
            if (at < 5 && form.kind == ColumnForm::Exact)
                look(Check::Amount);
            if (at < 4 && form.sized() && !table_.startsWith(QLatin1String("_tsql_")))
                look(Check::Longer);
            if (at < 7 &&
                c.declared.trimmed().compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0)
                look(Check::Guid);
        }
        std::stable_sort(checked_.begin(), checked_.end(),
                         [](const Checked& a, const Checked& b) { return a.check < b.check; });
    }

    // False when the file cannot be written.
    bool run()
    {
        bool ok = (dates_.empty() || upgradeDates()) && checkRows();
        if (suspended_)
            ok = restoreTriggers(e_, saved_) && ok;
        return ok;
    }

    // The edit of the stored text, when it needs one: date defaults as dates, and the collation on the
    // uniqueidentifier columns whose values all took their one form.
    std::optional<TableEdit> edit() const
    {
        QStringList collated;
        for (const Checked& c : checked_)
            if (c.check == Check::Guid && c.whole)
                collated << c.name;
        if (!collated.isEmpty()) {
            // a text the layer reads otherwise than SQLite is left as it is, its columns comparing as before
            QString sql;
            if (!storedTableSql(e_, table_, &sql) || !tokensAsSqlite(sql, tokenize(sql)))
                collated.clear();
        }
        // the defaults of date columns took their forms by level 11
        const std::vector<TableColumn> dates = at_ < 11 ? dates_ : std::vector<TableColumn>();
        if (dates.empty() && collated.isEmpty())
            return std::nullopt;
        return TableEdit{table_,
                         [dates, collated](QString& sql, const LexResult& lr) {
                             return datesInDefaults(sql, lr, dates) &&
                                    (collated.isEmpty() || collateColumns(sql, tokenize(sql), collated));
                         },
                         {}};
    }

private:
    // What a level looks at in a column, in the order the levels list what they leave: values that name no
    // date (2, 3), amounts off their scale or past their type (4, 5), values longer than their column, as
    // no statement now writes them (4: listed only), uniqueidentifiers in another form (7).
    enum class Check { NoDate, Amount, Longer, Guid };
    struct Checked {
        QString name;
        ColumnForm form;
        Check check = Check::NoDate;
        QString declared;
        bool whole = true;  // Guid: every value has the one form now
        QStringList listed; // what is left as it was, in the rows' order
    };

    bool writing()
    {
        if (suspended_)
            return true;
        suspended_ = true;
        return suspendTriggers(e_, table_, &saved_);
    }

    QString from() const { return QLatin1String(" FROM main.") + quoteIdent(table_); }

    // `n` values of a column brought to its stored form.
    void counted(const QString& column, qint64 n)
    {
        if (n > 0)
            report_->changed << QStringLiteral("%1.%2: %3 %4 a la forma guardada de la columna")
                                    .arg(table_, column)
                                    .arg(n)
                                    .arg(QLatin1String(n == 1 ? "valor llevado" : "valores llevados"));
    }

    // A date column that holds a value the upgrade left, to be tried again at the next open.
    void pendingDate(const QString& column)
    {
        const std::pair<QString, QString> p{table_, column};
        if (std::find(report_->pendingDates.begin(), report_->pendingDates.end(), p) ==
            report_->pendingDates.end())
            report_->pendingDates.push_back(p);
    }

    // The date columns in their stored forms: one read of the table makes each value's conversion once,
    // counting by column what changes and listing what names no date (the column's NoDate check); then, when
    // anything changes, one UPDATE writes every changed value of the table. A value that would meet another
    // row's under a unique index once converted is left as it was and listed.
    bool upgradeDates()
    {
        sqlite3_stmt* raw = nullptr;
        const QByteArray read = datesRead().toUtf8();
        const int prepared =
            sqlite3_prepare_v2(e_.handle(), read.constData(), int(read.size()), &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK)
            return e_.fail(sqliteError(e_.handle()));
        std::vector<qint64> counts(dates_.size(), 0);
        bool changes = false;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int i = 0; i < int(dates_.size()); ++i) {
                const int what = sqlite3_column_type(raw, 2 * i + 2);
                if (what == SQLITE_NULL)
                    continue;
                if (what == SQLITE_TEXT) {
                    ++counts[size_t(i)];
                    changes = true;
                } else {
                    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2 * i + 1));
                    noDate(dates_[size_t(i)].name).listed
                        << leftover(e_, table_, dates_[size_t(i)].name, sqlite3_column_int64(raw, 0),
                                    QString::fromUtf8(value), "no es una fecha del tipo de la columna");
                }
            }
        }
        if (rc != SQLITE_DONE)
            return e_.fail(sqliteError(e_.handle()));
        if (!changes)
            return true;
        if (!writing())
            return false;
        std::vector<QStringList> listed(dates_.size());
        if (!writeDates(&listed))
            return false;
        for (size_t i = 0; i < dates_.size(); ++i) {
            counted(dates_[i].name, counts[i] - listed[i].size());
            if (!listed[i].isEmpty())
                pendingDate(dates_[i].name);
            report_->left << listed[i];
        }
        return true;
    }

    // The rows with a date value to change or that names no date: their rowid, then each date column's value
    // and what tsql_earlier_date makes of it (null: nothing changes; a text: its new form; 0: no date).
    QString datesRead() const
    {
        QStringList items;
        QStringList found;
        for (size_t i = 0; i < dates_.size(); ++i) {
            const TableColumn& c = dates_[i];
            items << quoteIdent(c.name)
                  << QStringLiteral("tsql_earlier_date(%1, %2, 1) AS w%3")
                         .arg(quoteIdent(c.name), quoteLiteral(c.declared))
                         .arg(i);
            found << QStringLiteral("w%1 IS NOT NULL").arg(i);
        }
        // The LIMIT keeps SQLite from copying the conversions into the WHERE, which would make each twice.
        return QLatin1String("SELECT * FROM (SELECT rowid, ") + items.join(QLatin1String(", ")) + from() +
               QLatin1String(" LIMIT -1) WHERE ") + found.join(QLatin1String(" OR "));
    }

    // Whether what the read of the dates gives for a value is its new form (else nothing changes, or 0: it
    // names no date).
    static bool written(const QVariant& what)
    {
        return !what.isNull() && what.typeId() == QMetaType::QString;
    }

    // The NoDate check of a date column.
    Checked& noDate(const QString& column)
    {
        return *std::find_if(checked_.begin(), checked_.end(), [&](const Checked& c) {
            return c.check == Check::NoDate && c.name == column;
        });
    }

    // The rows' new dates in one statement, under one savepoint; where a unique index refuses them, each row
    // alone, and in a row that cannot take them all each of its columns alone: what still cannot is listed by
    // column in `listed`.
    bool writeDates(std::vector<QStringList>* listed)
    {
        {
            // A value whose conversion changes nothing is written as it is: only the rows the read found
            // changing are written, and in them only the values it found changing change.
            QStringList sets;
            QStringList changing;
            for (const TableColumn& c : dates_) {
                sets << QStringLiteral("%1 = tsql_earlier_date(%1, %2)")
                            .arg(quoteIdent(c.name), quoteLiteral(c.declared));
                changing << QStringLiteral("typeof(tsql_earlier_date(%1, %2, 1)) = 'text'")
                                .arg(quoteIdent(c.name), quoteLiteral(c.declared));
            }
            Savepoint whole(e_);
            if (whole.end(e_.exec(QStringLiteral("UPDATE main.%1 SET ").arg(quoteIdent(table_)) +
                                  sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") +
                                  changing.join(QLatin1String(" OR ")))))
                return true;
            if (!errors::duplicateKey(e_.lastError().native))
                return false;
        }
        std::vector<QVariantList> rows;
        if (!e_.query(datesRead(), {}, &rows))
            return false;
        std::vector<const QVariantList*> changing;
        for (const QVariantList& row : rows)
            for (size_t i = 0; i < dates_.size(); ++i)
                if (written(row[2 * int(i) + 2])) {
                    changing.push_back(&row);
                    break;
                }
        sqlite3* h = e_.handle();
        QStringList sets;
        for (size_t i = 0; i < dates_.size(); ++i)
            sets << QStringLiteral("%1 = coalesce(?%2, %1)").arg(quoteIdent(dates_[i].name)).arg(i + 2);
        const QByteArray sql = (QStringLiteral("UPDATE main.%1 SET ").arg(quoteIdent(table_)) +
                                sets.join(QLatin1String(", ")) + QLatin1String(" WHERE rowid = ?1"))
                                   .toUtf8();
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> all(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK)
            return e_.fail(sqliteError(h));
        // Writes the row's new values, those of column `only` alone when it is not -1 (the others keep theirs).
        const auto run = [&](sqlite3_stmt* st, const QVariantList& row, int only) {
            sqlite3_bind_int64(st, 1, row[0].toLongLong());
            for (int i = 0; i < int(dates_.size()); ++i) {
                const QVariant& what = row[2 * i + 2];
                if ((only < 0 || only == i) && written(what)) {
                    const QByteArray text = what.toString().toUtf8();
                    sqlite3_bind_text(st, i + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(st, i + 2);
                }
            }
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            return rc == SQLITE_DONE || e_.fail(sqliteError(h));
        };
        for (const QVariantList* row : changing) {
            Savepoint one(e_);
            if (one.end(run(raw, *row, -1)))
                continue;
            if (!errors::duplicateKey(e_.lastError().native))
                return false;
            for (int i = 0; i < int(dates_.size()); ++i) {
                if (!written((*row)[2 * i + 2]))
                    continue;
                Savepoint single(e_);
                if (single.end(run(raw, *row, i)))
                    continue;
                if (!errors::duplicateKey(e_.lastError().native))
                    return false;
                (*listed)[size_t(i)] << leftover(e_, table_, dates_[size_t(i)].name, (*row)[0],
                                                 (*row)[2 * i + 1],
                                                 "otra fila tiene la misma fecha en un índice único");
            }
        }
        return true;
    }

    // The condition of a value the check looks at.
    static QString test(const Checked& c)
    {
        const QString col = quoteIdent(c.name);
        switch (c.check) {
        case Check::NoDate:
            break; // read with the conversions (upgradeDates)
        case Check::Amount:
            // Only the values off their scale (a whole number never is) or at or past the type's limits: a
            // large table holds few. The limits are written as the doubles they are (17 digits), so that no
            // row converts them. Where the value's units at the scale pass 15 digits, ROUND at the scale
            // decides.
            return QStringLiteral("coalesce(tsql_amount_off(%1, %2, %3, %4), round(%1, %2) <> %1)")
                .arg(col, QString::number(c.form.scale),
                     QString::number(exact::toDouble({c.form.maxUnits, c.form.scale}), 'g', 17),
                     QString::number(exact::toDouble({c.form.minUnits, c.form.scale}), 'g', 17));
        case Check::Longer:
            if (c.form.binary)
                return QStringLiteral("(length(%1) > %2)").arg(col).arg(c.form.length);
            // A text's trailing blanks past the length are what the server drops, not a longer value. Its
            // bytes, which SQLite counts without copying it, are never fewer than its characters: only a
            // value of more bytes than the length is trimmed and counted.
            return QStringLiteral("(length(CAST(%1 AS BLOB)) > %2 AND length(rtrim(%1, ' ')) > %2)")
                .arg(col)
                .arg(c.form.length);
        case Check::Guid:
            return QStringLiteral(
                       "(typeof(%1) <> 'null' AND (typeof(%1) <> 'text' OR length(%1) <> 36 OR %1 GLOB "
                       "'*[a-f]*'))")
                .arg(col);
        }
        return QString();
    }

    // One read of the rows for every column a level looks at, a batch of columns at a time (SQLite limits the
    // depth of an expression): each column gives its value where its test holds, NULL otherwise (no value a
    // test looks at is NULL). Each column's values are then handled in the rows' order, and what the columns
    // leave is listed column by column.
    bool checkRows()
    {
        constexpr size_t kBatch = 64;
        // the NoDate checks come first (checked_ is in the order of the checks)
        const size_t read = size_t(std::count_if(checked_.begin(), checked_.end(),
                                                 [](const Checked& c) { return c.check == Check::NoDate; }));
        for (size_t first = read; first < checked_.size(); first += kBatch) {
            const size_t end = std::min(checked_.size(), first + kBatch);
            QStringList items;
            QStringList tests;
            for (size_t i = first; i < end; ++i) {
                tests << test(checked_[i]);
                items << QStringLiteral("CASE WHEN %1 THEN %2 END")
                             .arg(tests.back(), quoteIdent(checked_[i].name));
            }
            std::vector<QVariantList> rows;
            if (!e_.query(QLatin1String("SELECT rowid, ") + items.join(QLatin1String(", ")) + from() +
                              QLatin1String(" WHERE ") + tests.join(QLatin1String(" OR ")),
                          {}, &rows))
                return false;
            for (size_t i = first; i < end; ++i)
                if (!checkColumn(checked_[i], rows, 1 + int(i - first)))
                    return false;
        }
        for (const Checked& c : checked_) {
            if (c.check == Check::NoDate && !c.listed.isEmpty())
                pendingDate(c.name);
            report_->left << c.listed;
        }
        return true;
    }

    // Column `c` of the rows read, its value at `at` of each row.
    bool checkColumn(Checked& c, const std::vector<QVariantList>& rows, int at)
    {
        std::vector<Change> changes;
        for (const QVariantList& row : rows) {
            const QVariant& value = row[at];
            if (value.isNull())
                continue;
            switch (c.check) {
            case Check::NoDate: // listed by upgradeDates
                break;
            case Check::Longer:
                c.listed << leftover(e_, table_, c.name, row[0], value, "es más largo que la columna");
                break;
            case Check::Amount: {
                WrittenValue in;
                in.kind = WrittenValue::Real;
                in.real = value.toDouble();
                WrittenValue out;
                SqlError error;
                if (!storedValue(c.form, in, &out, &error, DateOrder::Ymd))
                    c.listed << leftover(e_, table_, c.name, row[0], value,
                                         "el tipo de su columna no puede guardarlo");
                else if (out.kind == WrittenValue::Real && out.real != in.real)
                    changes.push_back({&row, out.real});
                else if (out.kind == WrittenValue::Wide)
                    changes.push_back({&row, exact::wideForm(out.wide)});
                break;
            }
            case Check::Guid: {
                QString stored;
                if (guidText(value.toString(), &stored)) {
                    changes.push_back({&row, stored});
                } else {
                    // listed in the rows' order with the values another row's holds
                    changes.push_back({&row, QVariant()});
                    c.whole = false;
                }
                break;
            }
            }
        }
        return changes.empty() || write(c, changes, at);
    }

    // A row and its column's new value; none: a value that is no uniqueidentifier, listed in its place.
    struct Change {
        const QVariantList* row;
        QVariant value;
    };

    // The new values of column `c`, through one statement under one savepoint; when one would meet another
    // row's value under a unique index, each row alone, and those that would are left as they were and
    // listed.
    bool write(Checked& c, const std::vector<Change>& changes, int at)
    {
        if (!writing())
            return false;
        const char* why = c.check == Check::Amount
                              ? "otra fila tiene el mismo importe en un índice único"
                              : "otra fila tiene el mismo uniqueidentifier en un índice único";
        sqlite3* h = e_.handle();
        const QByteArray sql = QStringLiteral("UPDATE main.%1 SET %2 = ?1 WHERE rowid = ?2")
                                   .arg(quoteIdent(table_), quoteIdent(c.name))
                                   .toUtf8();
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK)
            return e_.fail(sqliteError(h));
        const auto run = [&](const Change& ch) {
            // bound as the engine binds a value: the form of a number no double holds as bytes, others as
            // text
            if (ch.value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = ch.value.toByteArray();
                sqlite3_bind_blob(raw, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = ch.value.toString().toUtf8();
                sqlite3_bind_text(raw, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            sqlite3_bind_int64(raw, 2, ch.row->at(0).toLongLong());
            const int rc = sqlite3_step(raw);
            sqlite3_reset(raw);
            return rc == SQLITE_DONE || e_.fail(sqliteError(h));
        };
        {
            Savepoint all(e_);
            bool ok = true;
            qint64 made = 0;
            for (size_t i = 0; ok && i < changes.size(); ++i)
                ok = changes[i].value.isNull() || (run(changes[i]) && ++made);
            if (all.end(ok)) {
                counted(c.name, made);
                return listNoGuids(c, changes, at);
            }
            if (!errors::duplicateKey(e_.lastError().native))
                return false;
        }
        qint64 made = 0;
        for (const Change& ch : changes) {
            if (ch.value.isNull()) {
                c.listed << leftover(e_, table_, c.name, ch.row->at(0), ch.row->at(at),
                                     "no es un uniqueidentifier");
                continue;
            }
            Savepoint one(e_);
            if (one.end(run(ch))) {
                ++made;
                continue;
            }
            if (!errors::duplicateKey(e_.lastError().native))
                return false;
            c.listed << leftover(e_, table_, c.name, ch.row->at(0), ch.row->at(at), why);
            c.whole = false;
        }
        counted(c.name, made);
        return true;
    }

    bool listNoGuids(Checked& c, const std::vector<Change>& changes, int at)
    {
        for (const Change& ch : changes)
            if (ch.value.isNull())
                c.listed << leftover(e_, table_, c.name, ch.row->at(0), ch.row->at(at),
                                     "no es un uniqueidentifier");
        return true;
    }

    Engine& e_;
    QString table_;
    UpgradeReport* report_;
    int at_;
    std::vector<TableColumn> dates_;
    std::vector<Checked> checked_;
    std::vector<SavedTrigger> saved_;
    bool suspended_ = false;
};

// The date columns `report` says values were left in, kept for the next open: the table holds them only
// while there are some.
bool keepPendingDates(Engine& e, const UpgradeReport& report)
{
    const QString table = QLatin1String("main.") + QLatin1String(kPendingDates);
    if (!e.exec(QLatin1String("DROP TABLE IF EXISTS ") + table))
        return false;
    if (report.pendingDates.empty())
        return true;
    if (!e.exec(
            QStringLiteral("CREATE TABLE %1 (tbl TEXT NOT NULL, col TEXT NOT NULL, PRIMARY KEY (tbl, col)) "
                           "WITHOUT ROWID")
                .arg(table)))
        return false;
    for (const auto& [t, c] : report.pendingDates)
        if (!e.value(QStringLiteral("INSERT INTO %1 (tbl, col) VALUES (?1, ?2)").arg(table), {t, c}))
            return false;
    return true;
}

// The rows of `tables` for the levels below `at`, and the edits of their stored texts.
bool upgradeTables(Engine& e, const std::vector<TableColumns>& tables, int at, UpgradeReport* report,
                   std::vector<TableEdit>* edits)
{
    for (const TableColumns& t : tables) {
        TableUpgrade upgrade(e, t, at, report);
        if (!upgrade.run())
            return false;
        if (std::optional<TableEdit> edit = upgrade.edit())
            edits->push_back(std::move(*edit));
    }
    return true;
}

// Every table's rows once for all the levels below `at`; then one edit of the stored texts for all tables.
bool upgradeRows(Engine& e, int at, UpgradeReport* report)
{
    std::vector<TableColumns> tables;
    if (!listTables(e, &tables))
        return false;
    std::vector<TableEdit> edits;
    return upgradeTables(e, tables, at, report, &edits) && patchTables(e, edits, TableRows::AsTheyAre) &&
           keepPendingDates(e, *report);
}

// The date columns an upgrade left values in: tried again at every open, each value taking its column's
// stored form once its row allows it (the row that held its date under a unique index mended, a number
// that names no date written again); what is still left is listed again. Only a file that has such columns
// is read. A file that cannot be written now is tried again at the next open.
void mendPendingDates(Engine& e, const QString& database)
{
    std::vector<QVariantList> rows;
    QVariant pending;
    if (!e.value(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1"),
                 {QLatin1String(kPendingDates)}, &pending) ||
        !pending.isValid() || !e.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        e.fail(SqlError{});
        return;
    }
    // a column dropped or no longer of a date type since is no longer pending
    std::vector<TableColumns> tables;
    bool ok = e.query(QStringLiteral("SELECT p.tbl, c.name, c.type FROM main.%1 p, pragma_table_info(p.tbl, "
                                     "'main') c WHERE c.name = p.col COLLATE NOCASE ORDER BY p.tbl")
                          .arg(QLatin1String(kPendingDates)),
                      {}, &rows);
    for (const QVariantList& r : rows)
        if (isDateType(r[2].toString()))
            addColumn(&tables, r);
    // their date columns alone, through every level's look at dates
    UpgradeReport report;
    std::vector<TableEdit> unused;
    if (!ok || !upgradeTables(e, tables, 0, &report, &unused) || !keepPendingDates(e, report) ||
        !e.exec(QStringLiteral("COMMIT"))) {
        e.exec(QStringLiteral("ROLLBACK"));
        e.fail(SqlError{});
        return;
    }
    report.to(e, database);
    e.fail(SqlError{});
}

// The uniqueidentifier columns an upgrade left comparing as before (another row held a value's form under a
// unique index, or a value was none): tried again at every open, and made to compare as the others once
// their rows allow it. A file that cannot be written now is tried again at the next open.
void mendDeferredGuids(Engine& e, const QString& database)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT m.name, c.name, c.type FROM main.sqlite_master m, "
                                "pragma_table_info(m.name, 'main') c WHERE m.type = 'table' AND m.sql LIKE "
                                "'%uniqueidentifier%' AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND "
                                "c.type LIKE 'uniqueidentifier'"),
                 {}, &rows) ||
        rows.empty()) {
        e.fail(SqlError{});
        return;
    }
    std::vector<TableColumns> deferred;
    for (const QVariantList& r : rows) {
        const QByteArray table = r[0].toString().toUtf8();
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(e.handle(), "main", table.constData(),
                                          r[1].toString().toUtf8().constData(), nullptr, &collation, nullptr,
                                          nullptr, nullptr) != SQLITE_OK ||
            !collation || qstricmp(collation, "BINARY") != 0)
            continue;
        addColumn(&deferred, r);
    }
    if (deferred.empty() || !e.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        e.fail(SqlError{});
        return;
    }
    UpgradeReport report;
    std::vector<TableEdit> edits;
    if (!upgradeTables(e, deferred, 6, &report, &edits) || !patchTables(e, edits, TableRows::AsTheyAre) ||
        !e.exec(QLatin1String("REINDEX ") + QLatin1String(kGuidCollation)) ||
        !e.exec(QStringLiteral("COMMIT"))) {
        e.exec(QStringLiteral("ROLLBACK"));
        e.fail(SqlError{});
        return;
    }
    report.to(e, database);
}

} // namespace

bool upgradeStoredForms(Engine& e, const QString& database)
{
    const Engine::OwnStatements own(e);
    QVariant level;
    if (!e.value(QStringLiteral("PRAGMA main.user_version"), {}, &level))
        return e.fail(errors::databaseNotUpgraded(database, e.lastError().description));
    if (level.toInt() >= kStoredFormsLevel) {
        mendDeferredGuids(e, database);
        mendNullKeys(e, database);
        mendPendingDates(e, database);
        return true;
    }
    // The write lock is taken first, waiting as the connection waits: an earlier build's indexes must not be
    // written through in the new order, nor its dates compared in the new form, by this or any statement.
    if (!e.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return e.fail(errors::databaseNotUpgraded(database, e.lastError().description));
    // Indexes built under the earlier order would no longer be found in order.
    UpgradeReport report;
    const int at = level.toInt();
    const bool ok = (at >= 1 || e.exec(QLatin1String("REINDEX ") + QLatin1String(kCollation))) &&
                    (at >= 13 || upgradeRows(e, at, &report)) && (at >= 3 || upgradeTriggerBodies(e)) &&
                    (at >= 4 || (markUniqueKeys(e) && enforceEarlierForeignKeys(e))) &&
                    (at < 4 || at >= 6 || remakeForeignKeyTriggers(e)) && doubleQuotedTexts(e) &&
                    (at >= 10 || orderGuids(e)) && (at >= 9 || upgradeNullKeys(e, &report.left)) &&
                    (at >= 12 || markNativeTriggerBodies(e)) && (at >= 15 || reorderCaseSensitive(e, &report.left)) &&
                    (at >= 14 || nameServerCollations(e, &report.changed)) &&
                    e.exec(QStringLiteral("PRAGMA main.user_version = %1").arg(kStoredFormsLevel));
    if (!ok || !e.exec(QStringLiteral("COMMIT"))) {
        const SqlError keep = e.lastError();
        e.exec(QStringLiteral("ROLLBACK"));
        return e.fail(errors::databaseNotUpgraded(database, keep.description));
    }
    report.to(e, database);
    return true;
}

bool upgradeDatabaseFile(Engine& e, const QString& file, const QString& database)
{
    sqlite3* h = nullptr;
    const QByteArray path = QFile::encodeName(file);
    const auto close = [&h] { sqlite3_close(h); };
    if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = h ? sqliteError(h).description : QStringLiteral("cannot open");
        close();
        return e.fail(errors::databaseNotUpgraded(database, why));
    }
    sqlite3_busy_timeout(h, kOpeningWaitMs);
    sqlite3_stmt* st = nullptr;
    int level = -1;
    if (sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        level = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // (its views and triggers read by the gate before the file is attached)
    if (level >= kStoredFormsLevel && storedTextsPass(e, h)) {
        close();
        return true;
    }
    // The layer's functions and collation on a connection of the file's own, as at its open.
    bool ok = false;
    SqlError error;
    {
        ServerContext context = e.context();
        context.databaseName = database;
        Engine own(QSqlDatabase(), context, h);
        ok = own.install(&error);
        e.upgradeChanges().append(own.upgradeChanges());
        e.upgradeLeftovers().append(own.upgradeLeftovers());
    }
    close();
    return ok || e.fail(error.native == errors::native::DatabaseNotUpgraded
                            ? error
                            : errors::databaseNotUpgraded(database, error.description));
}

} // namespace dialect
