// Edits of a table's stored CREATE TABLE text, in place (patchTable) or by making the table again
// (rebuildTable, and patchTable for an empty table), each read back by SQLite before it stands.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace dialect {

bool tokensAsSqlite(const QString& sql, const LexResult& tokens)
{
    static const QSet<QString> kOperators = {QStringLiteral("("),  QStringLiteral(")"),  QStringLiteral(","),
                                             QStringLiteral("."),  QStringLiteral(";"),  QStringLiteral("="),
                                             QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                             QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!="),
                                             QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),
                                             QStringLiteral("/"),  QStringLiteral("%"),  QStringLiteral("|"),
                                             QStringLiteral("||"), QStringLiteral("&"),  QStringLiteral("~")};
    // SQLite takes other blanks (a no-break space) for letters of a name
    for (const QChar c : sql)
        if (c.unicode() >= 0x80 && c.isSpace())
            return false;
    if (tokens.unterminated)
        return false;
    for (const Token& t : tokens.tokens) {
        switch (t.kind) {
        case Token::Op:
            if (!kOperators.contains(t.text))
                return false;
            break;
        case Token::Variable:
        case Token::TempName:
        case Token::NString:
            return false;
        case Token::Quoted:
            // SQLite ends a bracketed name at the first ]
            if (sql.at(t.pos) == QLatin1Char('[') && t.text.contains(QLatin1Char(']')))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool sameDeclaredType(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < a.size() && a[i].isSpace())
            ++i;
        while (j < b.size() && b[j].isSpace())
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i].toUpper() != b[j].toUpper())
            return false;
        ++i;
        ++j;
    }
}

namespace {

// SQLite's error of a statement the edit prepared itself, as the engine's error; false.
bool failedHere(Engine& e)
{
    return e.fail(sqliteError(e.handle()));
}

// The schema's rows written directly: set on the connection, not by a pragma, which would also make every
// statement prepared on it be prepared again.
bool writableSchema(Engine& e, bool on)
{
    int now = 0;
    return sqlite3_db_config(e.handle(), SQLITE_DBCONFIG_WRITABLE_SCHEMA, on ? 1 : 0, &now) == SQLITE_OK ||
           e.fail(mapSqliteError(SQLITE_ERROR, QString::fromUtf8(sqlite3_errmsg(e.handle()))));
}

// The AUTOINCREMENT counter of a table; an invalid value when it has none. *counters: whether the database
// keeps counters at all.
bool tableSequence(Engine& e, const QString& realName, QVariant* sequence, bool* counters = nullptr)
{
    *sequence = QVariant();
    QVariant hasSequence;
    if (const TableList* list = catalogueList(e)) {
        for (const TableList::Row& r : list->listed())
            if (list->name(r) == "sqlite_sequence")
                hasSequence = 1;
    } else if (!e.value(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_sequence'"), {},
                        &hasSequence)) {
        return false;
    }
    if (counters)
        *counters = hasSequence.isValid();
    return !hasSequence.isValid() ||
           e.value(QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ?1"), {realName},
                   sequence);
}

// Whether a row of the list is one of the objects of table `table` SQLite keeps rows of (the table, its
// indexes and triggers).
bool ofTable(const TableList& list, const TableList::Row& r, QByteArrayView table)
{
    // the length first: most rows are of other tables
    return r.tableSize == table.size() &&
           (r.kind == TableList::Kind::Table || r.kind == TableList::Kind::Index ||
            r.kind == TableList::Kind::Trigger) &&
           sameStoredName(list.table(r), table);
}

// What the catalogue's list says around a table: the last row of the objects of other tables, and the rows of
// the table's own objects, in one pass over the list.
struct AroundTable {
    qint64 others = 0;
    std::vector<TableList::Row> mine;
};

AroundTable aroundTable(const TableList& list, QByteArrayView table)
{
    AroundTable around;
    for (const TableList::Row& r : list.listed()) {
        if (ofTable(list, r, table))
            around.mine.push_back(r);
        else
            around.others = std::max(around.others, r.rowid);
    }
    return around;
}

// A table's objects SQLite keeps rows of: rowid, type, name, text, in the catalogue's order. The table's own
// text is not read from the list: its new text replaces it.
bool tableObjects(Engine& e, const QString& realName, const AroundTable* around,
                  std::vector<QVariantList>* objects)
{
    objects->clear();
    const QString query =
        QStringLiteral("SELECT rowid, type, name, sql FROM main.sqlite_master WHERE "
                       "tbl_name = ?1 COLLATE " TSQL_NAMES " AND type IN ('table', 'index', "
                       "'trigger') ORDER BY rowid");
    TableList* list = around ? catalogueList(e) : nullptr;
    if (!list)
        return e.query(query, {realName}, objects);
    objects->reserve(around->mine.size());
    for (const TableList::Row& r : around->mine) {
        static const char* const kTypes[] = {"table", "index", "view", "trigger", ""};
        const QByteArrayView sql = list->objectText(r);
        objects->push_back({qlonglong(r.rowid), QString::fromLatin1(kTypes[int(r.kind)]),
                            QString::fromUtf8(list->name(r)),
                            r.kind == TableList::Kind::Table || sql.isNull()
                                ? QVariant(QMetaType::fromType<QString>())
                                : QVariant(QString::fromUtf8(sql))});
    }
    return true;
}

// The rows a table takes with it when it is made again, as SQLite holds them (each value's storage class
// kept): its columns before the edit, and those of the new text they read as NULL; the others appended take
// their defaults, as the rows read them after an edit in place.
constexpr int kCarriedRows = 128;

class CarriedRows {
public:
    CarriedRows(const std::vector<StoredColumn>& columns, const std::vector<StoredColumn>& after,
                const QStringList& readNull)
        : columns_(columns), after_(after), readNull_(readNull)
    {
    }
    ~CarriedRows()
    {
        for (sqlite3_value* v : values_)
            sqlite3_value_free(v);
    }
    CarriedRows(const CarriedRows&) = delete;
    CarriedRows& operator=(const CarriedRows&) = delete;

    // False where they cannot be read so (a table without rowids, or one whose columns take every name of
    // the rowid); SQLite's error is then no failure of the edit, which is made in place.
    bool read(sqlite3* h, const QString& table)
    {
        // a name neither the table nor the one made again declares (a column added may take one)
        for (const char* name : {"rowid", "_rowid_", "oid"})
            if (std::none_of(columns_.begin(), columns_.end(),
                             [&](const StoredColumn& c) { return sameStoredName(c.name.toUtf8(), name); }) &&
                std::none_of(after_.begin(), after_.end(),
                             [&](const StoredColumn& c) { return sameStoredName(c.name.toUtf8(), name); })) {
                rowid_ = QLatin1String(name);
                break;
            }
        if (rowid_.isEmpty())
            return false;
        QString select = QLatin1String("SELECT ") + rowid_;
        for (const StoredColumn& c : columns_)
            select += QLatin1String(", ") + quoteIdent(c.name);
        select += QLatin1String(" FROM main.") + quoteIdent(table);
        const QByteArray sql = select.toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
        const int width = int(columns_.size()) + 1;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            for (int c = 0; c < width; ++c)
                values_.push_back(sqlite3_value_dup(sqlite3_column_value(raw, c)));
        return rc == SQLITE_DONE &&
               std::none_of(values_.begin(), values_.end(), [](sqlite3_value* v) { return v == nullptr; });
    }

    // Into the table made again, before its indexes and triggers are: none fires, each index is built once.
    bool write(sqlite3* h, const QString& table) const
    {
        QString insert =
            QLatin1String("INSERT INTO main.") + quoteIdent(table) + QLatin1String(" (") + rowid_;
        QString values = QStringLiteral("?1");
        int n = 1;
        for (const StoredColumn& c : columns_) {
            insert += QLatin1String(", ") + quoteIdent(c.name);
            values += QLatin1String(", ?") + QString::number(++n);
        }
        for (const QString& c : readNull_) {
            insert += QLatin1String(", ") + quoteIdent(c);
            values += QLatin1String(", NULL");
        }
        const QByteArray sql = (insert + QLatin1String(") VALUES (") + values + QLatin1Char(')')).toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
        const size_t width = columns_.size() + 1;
        for (size_t row = 0; row < values_.size(); row += width) {
            for (size_t c = 0; c < width; ++c)
                sqlite3_bind_value(raw, int(c) + 1, values_[row + c]);
            if (sqlite3_step(raw) != SQLITE_DONE)
                return false;
            sqlite3_reset(raw);
        }
        return true;
    }

private:
    const std::vector<StoredColumn>& columns_;
    const std::vector<StoredColumn>& after_; // the columns of the table made again
    const QStringList& readNull_;
    QString rowid_;
    std::vector<sqlite3_value*> values_;
};

// What a table to be made again holds: its rows (as many as can be carried, and one more), whether a
// temporary object stands in the way, and its counter (none when the database keeps none, or the table
// counts no rows and has none to write back: the edit then leaves any counter as it is).
struct TableHolds {
    qint64 rows = 0;
    bool inTheWay = false;
    bool counters = false;
    QVariant sequence;
};

bool tableHolds(Engine& e, const QString& realName, int carriable, TableHolds* holds)
{
    sqlite3* h = e.handle();
    const QByteArray count = (QLatin1String("SELECT 1 FROM main.") + quoteIdent(realName) +
                              QLatin1String(" LIMIT ") + QString::number(carriable + 1))
                                 .toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h, count.constData(), int(count.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return failedHere(e);
    }
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        ++holds->rows;
    if (rc != SQLITE_DONE)
        return failedHere(e);
    // SQLite's schema answers without a statement for a name of ASCII alone, found as TSQL_NAMES finds it. A
    // main table's temporary objects are triggers, which the layer never makes: a temporary table or view of
    // its name stands in the way. The table counts its rows where its rowid does (AUTOINCREMENT); a column of
    // that name outside the key hides the rowid, and the counter's row is read.
    int key = 0;
    int counts = 1;
    if (const QByteArray name = realName.toUtf8(); !namePastAscii(realName)) {
        holds->inTheWay = sqlite3_table_column_metadata(h, "temp", name.constData(), nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr) == SQLITE_OK;
        if (sqlite3_table_column_metadata(h, "main", name.constData(), "rowid", nullptr, nullptr, nullptr, &key,
                                          &counts) != SQLITE_OK ||
            !key)
            counts = 1;
    } else {
        QVariant any;
        if (!e.value(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE tbl_name = ?1 COLLATE " TSQL_NAMES),
                     {realName}, &any))
            return false;
        holds->inTheWay = any.isValid();
    }
    return (!counts && holds->rows == 0) || tableSequence(e, realName, &holds->sequence, &holds->counters);
}

// The objects in the schema's rows past `others`: rowid, type, name, table, and a table's text as SQLite wrote
// it (bytes), which the list then keeps.
bool objectsPast(Engine& e, qint64 others, std::vector<QVariantList>* rows)
{
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h,
                           "SELECT rowid, type, name, tbl_name, CASE type WHEN 'table' THEN sql END FROM "
                           "main.sqlite_master WHERE rowid > ?1 ORDER BY rowid",
                           -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return failedHere(e);
    }
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    sqlite3_bind_int64(raw, 1, others);
    const auto text = [raw](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                 sqlite3_column_bytes(raw, c));
    };
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* sql = static_cast<const char*>(sqlite3_column_blob(raw, 4));
        rows->push_back({qlonglong(sqlite3_column_int64(raw, 0)), text(1), text(2), text(3),
                         sql ? QByteArray(sql, sqlite3_column_bytes(raw, 4)) : QByteArray()});
    }
    return rc == SQLITE_DONE ||
           failedHere(e);
}

// Every object of the table made again moved back to its row of the schema (`before`, as they were;
// `remade`, as they are): the catalogue's ids are the rows. *same is false when other objects, or others
// than before, are there.
bool objectsBackInTheirRows(Engine& e, const QByteArray& name, const std::vector<QVariantList>& before,
                            const std::vector<QVariantList>& remade, bool* same)
{
    sqlite3* h = e.handle();
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> move(nullptr, &sqlite3_finalize);
    const auto moveRow = [&](qint64 to, qint64 from) {
        if (!move) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(h, "UPDATE main.sqlite_master SET rowid = ?1 WHERE rowid = ?2", -1, &raw,
                                   nullptr) != SQLITE_OK) {
                sqlite3_finalize(raw);
                return failedHere(e);
            }
            move.reset(raw);
        }
        sqlite3_bind_int64(move.get(), 1, to);
        sqlite3_bind_int64(move.get(), 2, from);
        const bool moved = sqlite3_step(move.get()) == SQLITE_DONE;
        const SqlError why =
            moved ? SqlError() : sqliteError(h);
        sqlite3_reset(move.get());
        return moved || e.fail(why);
    };
    if (!writableSchema(e, true))
        return false;
    bool ok = true;
    for (const QVariantList& now : remade) {
        const QString type = now[1].toString();
        if ((type != QLatin1String("table") && type != QLatin1String("index") && type != QLatin1String("trigger")) ||
            !sameStoredName(now[3].toString().toUtf8(), name)) {
            *same = false;
            continue;
        }
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&](const QVariantList& b) { return b[1] == now[1] && b[2] == now[2]; });
        *same = *same && was != before.end();
        if (was != before.end() && (*was)[0] != now[0])
            ok = ok && moveRow((*was)[0].toLongLong(), now[0].toLongLong());
    }
    return writableSchema(e, false) && ok;
}

// A table made again from its new text `sql` rather than edited in place: SQLite then parses only what is
// made (the table, and its indexes and triggers from their texts), where an edit in place makes the
// connection read every stored text again. Each object keeps its row of the schema, and so its id. Inside
// the edit's savepoint. A table with rows is made so only when `carried` can take them (a few, of an edit
// that only appends columns). *made is false, and nothing changed, where it cannot be made so: rows it
// cannot take, a temporary object of its name or on it (the texts would name that one), a text SQLite
// refuses to make (it may still read it), rows the new text refuses. *asListed is false where the catalogue's
// rows moved (its list is then read again).
bool remakeTable(Engine& e, const QString& realName, const QString& sql, CarriedRows* carried, bool* made,
                 bool* asListed)
{
    *made = false;
    *asListed = true;
    const QString table = quoteIdent(realName);
    TableList* list = catalogueList(e);
    const QByteArray name = realName.toUtf8();
    std::optional<AroundTable> around;
    if (list)
        around = aroundTable(*list, name);
    const int carriable = carried ? kCarriedRows : 0;
    TableHolds holds;
    if (!tableHolds(e, realName, carriable, &holds))
        return false;
    const qint64 rows = holds.rows;
    if (holds.inTheWay || rows > carriable)
        return true;
    if (rows > 0 && !carried->read(e.handle(), realName))
        return true;
    std::vector<QVariantList> before;
    if (!tableObjects(e, realName, around ? &*around : nullptr, &before))
        return false;
    // What is made again takes rows after every other object's: only those are read back.
    const qint64 others = around ? around->others : 0;
    Savepoint sp(e);
    // the new text, and the rows it takes, as a script's statements: it holds the script's clauses
    bool ok = e.exec(QLatin1String("DROP TABLE main.") + table) && onStoredObject(e, realName, sql);
    if (ok && rows > 0) {
        const Engine::StoredText script(e);
        ok = carried->write(e.handle(), realName);
    }
    for (size_t i = 0; ok && i < before.size(); ++i)
        if (before[i][1].toString() != QLatin1String("table") && !before[i][3].isNull())
            ok = e.exec(before[i][3].toString());
    // the rows written back moved the counter: it is as it was, or none
    if (ok && rows > 0 && holds.counters)
        ok = e.value(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?1"), {realName});
    if (ok && holds.sequence.isValid())
        ok = e.value(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?1, ?2)"),
                     {realName, holds.sequence});
    std::vector<QVariantList> remade;
    ok = ok && objectsPast(e, others, &remade);
    // the catalogue's rows are as they were when the same objects are back in the same rows, and no other
    bool same = remade.size() == before.size();
    ok = ok && objectsBackInTheirRows(e, name, before, remade, &same);
    // What SQLite refuses here is left to the edit in place, which says why when it fails too.
    *made = sp.end(ok);
    *asListed = !*made || same;
    if (*made && same && list) {
        const auto mine = std::find_if(remade.begin(), remade.end(), [](const QVariantList& r) {
            return r[1].toString() == QLatin1String("table");
        });
        keepCatalogueList(e, {realName}, {mine != remade.end() ? (*mine)[4].toByteArray() : QByteArray()});
    }
    return true;
}

// Where columns appended to a stored table text go: after its last column, before the table's own
// constraints, as ADD COLUMN puts them; -1 where the text takes none so (no columns, or a STRICT table, whose
// types SQLite checks).
qsizetype appendPoint(const LexResult& lr)
{
    const auto items = detail::columnDefinitions(lr.tokens);
    if (!items || items->empty())
        return -1;
    for (size_t k = items->back().second; k < lr.tokens.size(); ++k)
        if (lr.tokens[k].is("STRICT"))
            return -1;
    qsizetype at = -1;
    for (const detail::Range& item : *items) {
        if (item.first >= item.second || detail::startsTableConstraint(lr.tokens[item.first]))
            break;
        at = lr.tokens[item.second - 1].end;
    }
    return at;
}

// The text `stored` with the columns `appended` after its last column. *next is where columns appended to the
// new text go, or -1 where that needs reading it: the appended part is read alone, and the new text's
// tokens are the old ones with these between them where nothing of the old text sticks to its last one.
bool appendedText(const QString& stored, qsizetype knownAt, const QString& appended, QString* sql,
                  qsizetype* next)
{
    *next = -1;
    qsizetype at = knownAt;
    if (at < 0) {
        const LexResult tokens = tokenize(stored);
        if (!tokensAsSqlite(stored, tokens) || (at = appendPoint(tokens)) < 0)
            return false;
    }
    *sql = stored;
    sql->insert(at, appended);
    const LexResult added = tokenize(appended);
    const qsizetype after = at + appended.size();
    if (!added.tokens.empty() && tokensAsSqlite(appended, added) &&
        (after == sql->size() || sql->at(after).isSpace() || sql->at(after) == QLatin1Char(',') ||
         sql->at(after) == QLatin1Char(')')))
        *next = at + added.tokens.back().end;
    return true;
}

// Whether the UTF-8 bytes spell the text; without a copy where both are ASCII.
bool sameText(QStringView text, const char* bytes, int size)
{
    if (text.size() != size) {
        bool ascii = true;
        for (int i = 0; ascii && i < size; ++i)
            ascii = (static_cast<unsigned char>(bytes[i]) & 0x80) == 0;
        if (ascii)
            return false;
        return QString::fromUtf8(bytes, size) == text;
    }
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c & 0x80)
            return QString::fromUtf8(bytes, size) == text;
        if (text[i].unicode() != c)
            return false;
    }
    return true;
}

// Inside the savepoint of an edit: SQLite reads the table (and the whole schema) again and finds exactly the
// expected columns. Records 102 for the table otherwise. After an edit in place the read itself makes SQLite
// load the schema anew (its version moved), every stored text, checks, defaults and generated columns
// resolved, so one read per table covers the whole schema and nothing else needs preparing; a table made
// again was read as it was made. `appendAt`: where columns appended to `sql` go, when known.
bool readsBackAs(Engine& e, const QString& table, const std::vector<StoredColumn>& expected,
                 const QString& sql = QString(), qsizetype appendAt = -1)
{
    // Read as storedColumns() reads them, each column set beside the expected one as it comes: one spelt as
    // expected takes the expected texts, with no copy of SQLite's.
    const QByteArray pragma =
        (QLatin1String("PRAGMA main.table_xinfo(") + quoteIdent(table) + QLatin1Char(')')).toUtf8();
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const bool prepared =
        sqlite3_prepare_v2(h, pragma.constData(), int(pragma.size()), &raw, nullptr) == SQLITE_OK;
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    // a text SQLite cannot read is a definition it refuses, whatever its own error says
    if (!prepared)
        return e.fail(errors::tableDefinitionFixed(table));
    std::vector<StoredColumn> now;
    now.reserve(expected.size());
    bool same = true;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        const int nameSize = sqlite3_column_bytes(raw, 1);
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
        const int typeSize = sqlite3_column_bytes(raw, 2);
        const int hidden = sqlite3_column_int(raw, 6);
        const size_t i = now.size();
        if (i < expected.size() && sameText(expected[i].name, name, nameSize) &&
            sameText(expected[i].type, type, typeSize)) {
            now.push_back({expected[i].name, expected[i].type, hidden});
        } else {
            now.push_back({QString::fromUtf8(name, nameSize), QString::fromUtf8(type, typeSize), hidden});
            const StoredColumn& a = now.back();
            same = same && i < expected.size() && a.name == expected[i].name &&
                   sameDeclaredType(a.type, expected[i].type);
        }
        same = same && hidden == (i < expected.size() ? expected[i].hidden : -1);
    }
    same = same && rc == SQLITE_DONE && now.size() == expected.size();
    // kept for the next edit of the same text
    if (same && !sql.isEmpty())
        if (ConstraintCatalogue* catalogue = e.constraints())
            catalogue->tables().knowColumns(table, sql, now, appendAt);
    return same || e.fail(errors::tableDefinitionFixed(table));
}

} // namespace

bool patchTable(Engine& e, const QString& table, const TableTextEdit& edit, TableRows rows,
                const ExpectedColumns& columns)
{
    return patchTables(e, {{table, edit, columns}}, rows);
}

namespace {

// A table's text as an edit leaves it, with its columns before and as the edit expects them.
struct EditedTable {
    QString realName;
    QString sql;
    std::vector<StoredColumn> before;
    std::vector<StoredColumn> expected;
    const TableEdit* edit;
    qsizetype appendAt; // in sql, when known
};

// Applies one edit to its table's stored text: false with the error set when it cannot be made, `out` left
// empty when the text stays as it was.
bool editTableText(Engine& e, const TableEdit& t, std::optional<EditedTable>* out)
{
    QString stored;
    QString realName;
    if (!storedTableSql(e, t.table, &stored, &realName))
        return false;
    std::vector<StoredColumn> before;
    const ConstraintCatalogue* catalogue = e.constraints();
    if (const std::vector<StoredColumn>* known =
            catalogue ? catalogue->tables().columnsOf(realName, stored) : nullptr)
        before = *known;
    else if (!storedColumns(e, realName, &before))
        return false;
    std::vector<StoredColumn> expected = before;
    const SqlError err = errors::tableDefinitionFixed(t.table);
    if (t.columns && !t.columns(expected))
        return e.fail(err);
    QString sql = stored;
    qsizetype appendAt = -1;
    if (!t.edit) {
        if (!appendedText(stored, catalogue ? catalogue->tables().appendPointOf(realName, stored) : -1,
                          t.appended, &sql, &appendAt))
            return e.fail(err);
    } else {
        // an edit of tokens read otherwise than SQLite reads them could change anything
        const LexResult tokens = tokenize(stored);
        if (!tokensAsSqlite(stored, tokens) || !t.edit(sql, tokens))
            return e.fail(err);
    }
    if (sql == stored)
        return true;
    if (!sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive))
        return e.fail(err);
    out->emplace(EditedTable{realName, sql, std::move(before), std::move(expected), &t, appendAt});
    return true;
}

// Writes the texts of the tables edited in place into SQLite's schema under one new schema version, after
// rewriting the rows that must keep their values, and reads each back before they commit.
bool writeTextsInPlace(Engine& e, const std::vector<const EditedTable*>& inPlace, TableRows rows, bool asListed)
{
    bool ok = true;
    // rows written before a column had its default must keep their values: rewrite them in full
    for (size_t i = 0; ok && rows == TableRows::RewrittenFirst && i < inPlace.size(); ++i) {
        const auto plain = std::find_if(inPlace[i]->before.rbegin(), inPlace[i]->before.rend(),
                                        [](const StoredColumn& c) { return c.hidden == 0; });
        ok = plain != inPlace[i]->before.rend() &&
             updateExistingRows(e, inPlace[i]->realName,
                                QStringLiteral("%1 = %1").arg(quoteIdent(plain->name)));
    }
    // One new schema version for all the tables: the connection reads the schema again once.
    QVariant version;
    ok = ok && e.value(QStringLiteral("PRAGMA main.schema_version"), {}, &version);
    // each text by its row where the list has it (a search by name reads the whole catalogue), by name otherwise
    const TableList* list = ok ? catalogueList(e) : nullptr;
    ok = ok && writableSchema(e, true);
    if (ok) {
        for (const EditedTable* t : inPlace) {
            const TableList::Row* row = list ? list->tableOrView(t->realName.toUtf8()) : nullptr;
            bool byRow = false;
            if (ok && row && row->kind == TableList::Kind::Table) {
                ok = e.value(
                    QStringLiteral("UPDATE main.sqlite_master SET sql = ?1 WHERE rowid = ?3 AND type = "
                                   "'table' AND name = ?2"),
                    {t->sql, t->realName, row->rowid});
                byRow = ok && sqlite3_changes(e.handle()) == 1;
            }
            ok = ok && (byRow || e.value(QStringLiteral("UPDATE main.sqlite_master SET sql = ?1 WHERE type = "
                                                        "'table' AND name = ?2"),
                                         {t->sql, t->realName}));
        }
        ok = e.exec(QStringLiteral("PRAGMA main.schema_version = %1").arg(version.toLongLong() + 1)) && ok;
        ok = writableSchema(e, false) && ok;
    }
    // SQLite checks a stored text only when it reads it: it must read every edited one before they commit.
    for (size_t i = 0; ok && i < inPlace.size(); ++i)
        ok = readsBackAs(e, inPlace[i]->realName, inPlace[i]->expected, inPlace[i]->sql,
                         inPlace[i]->appendAt);
    // texts alone changed: every object is where the list has it
    if (ok && asListed) {
        QStringList names;
        QList<QByteArray> texts;
        for (const EditedTable* t : inPlace) {
            names.append(t->realName);
            texts.append(t->sql.toUtf8());
        }
        keepCatalogueList(e, names, texts);
    }
    return ok;
}

} // namespace

bool patchTables(Engine& e, const std::vector<TableEdit>& edits, TableRows rows, bool enclosed)
{
    std::vector<EditedTable> edited;
    for (const TableEdit& t : edits) {
        std::optional<EditedTable> one;
        if (!editTableText(e, t, &one))
            return false;
        if (one)
            edited.push_back(std::move(*one));
    }
    if (edited.empty())
        return true;
    std::optional<Savepoint> sp;
    if (!enclosed)
        sp.emplace(e);
    const auto end = [&](bool ok) { return sp ? sp->end(ok) : ok; };
    const Engine::OwnStatements own(e);
    bool ok = true;
    // Empty tables are made again, and those of a few rows where the edit only appends columns; the others
    // are edited in place.
    std::vector<const EditedTable*> inPlace;
    bool asListed = rows == TableRows::AsTheyAre;
    for (size_t i = 0; ok && i < edited.size(); ++i) {
        bool made = false;
        bool listed = true;
        std::optional<CarriedRows> carried;
        if (edited[i].edit->onlyAppends)
            carried.emplace(edited[i].before, edited[i].expected, edited[i].edit->readNull);
        ok = remakeTable(e, edited[i].realName, edited[i].sql, carried ? &*carried : nullptr, &made, &listed) &&
             (!made ||
              readsBackAs(e, edited[i].realName, edited[i].expected, edited[i].sql, edited[i].appendAt));
        if (!made)
            inPlace.push_back(&edited[i]);
        asListed = asListed && listed;
    }
    if (!ok || inPlace.empty())
        return end(ok);
    return end(writeTextsInPlace(e, inPlace, rows, asListed));
}

// SQLite cannot drop a key it made an index for: the table is made again from the new text and
// the rows, indexes and triggers are carried over.
bool rebuildTable(Engine& e, const QString& table, const QString& newSql,
                  const std::vector<StoredColumn>& added, const QString& dropped)
{
    const Engine::OwnStatements own(e);
    const QString realName = realTableName(e, table);
    const int open = int(newSql.indexOf(QLatin1Char('(')));
    QStringList cols = tableColumns(e, realName);
    cols.removeIf([&](const QString& c) { return !dropped.isEmpty() && c == dropped; });
    if (open < 0 || cols.isEmpty())
        return e.fail(errors::tableDefinitionFixed(table));
    std::vector<StoredColumn> before;
    if (!storedColumns(e, realName, &before))
        return false;
    std::erase_if(before, [&](const StoredColumn& c) { return !dropped.isEmpty() && c.name == dropped; });
    // made from the script's clauses, so of a name a script may make, and one no script's table takes: its
    // #tables are temporary
    const QString scratch = QStringLiteral("#tsql_rebuild");
    QStringList quoted;
    for (const QString& c : cols)
        quoted << quoteIdent(c);
    const QString columnList = quoted.join(QLatin1String(", "));
    std::vector<QVariantList> indexes;
    QVariant sequence;
    QVariant legacy;
    if (!e.query(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                "AND sql IS NOT NULL"),
                 {realName}, &indexes) ||
        !e.value(QStringLiteral("PRAGMA legacy_alter_table"), {}, &legacy))
        return false;
    if (!tableSequence(e, realName, &sequence))
        return false;
    Savepoint sp(e);
    std::vector<SavedTrigger> saved;
    // the table's text holds the script's clauses (defaults, checks, collations, computed columns): it is
    // made, and takes the rows, as a script's statement; the rest is the layer's
    bool ok = suspendTriggers(e, realName, &saved) &&
              onStoredObject(e, realName,
                             QLatin1String("CREATE TABLE main.") + quoteIdent(scratch) + QLatin1Char(' ') +
                                 newSql.mid(open)) &&
              onStoredObject(e, realName,
                             QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM main.%3")
                                 .arg(quoteIdent(scratch), columnList, quoteIdent(realName))) &&
              e.exec(QLatin1String("DROP TABLE main.") + quoteIdent(realName));
    // views that name the table must not be checked while it is missing
    ok = ok && e.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    ok = ok && e.exec(QStringLiteral("ALTER TABLE main.%1 RENAME TO %2")
                          .arg(quoteIdent(scratch), quoteIdent(realName)));
    e.exec(QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy.toInt() ? 1 : 0));
    for (size_t i = 0; ok && i < indexes.size(); ++i)
        ok = e.exec(indexes[i].front().toString());
    ok = ok && restoreTriggers(e, saved);
    if (ok && sequence.isValid())
        ok = e.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = %1 WHERE name = %2")
                        .arg(sequence.toLongLong())
                        .arg(quoteLiteral(realName)));
    before.insert(before.end(), added.begin(), added.end());
    ok = ok && keepNullKeys(e, realName) && readsBackAs(e, realName, before);
    return sp.end(ok);
}

} // namespace dialect
