// The main database's catalogue as a list of its objects, read once per schema generation (TableList.h).

#include "dbaccess/dialect/schema/TableList.h"
#include "dbaccess/dialect/schema/OwnLookup.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace dialect {

namespace {

TableList::Kind kindOf(const char* type)
{
    if (!type)
        return TableList::Kind::Other;
    if (std::strcmp(type, "table") == 0)
        return TableList::Kind::Table;
    if (std::strcmp(type, "index") == 0)
        return TableList::Kind::Index;
    if (std::strcmp(type, "view") == 0)
        return TableList::Kind::View;
    if (std::strcmp(type, "trigger") == 0)
        return TableList::Kind::Trigger;
    return TableList::Kind::Other;
}

} // namespace

bool sameStoredName(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if ((a[i] | b[i]) & 0x80)
            return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + ('a' - 'A')) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + ('a' - 'A')) : b[i];
        if (x != y)
            return false;
    }
    return a.size() == b.size();
}

bool namePastAscii(QStringView name)
{
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

TableList::~TableList()
{
    release();
}

void TableList::release()
{
    sqlite3_finalize(list_);
    sqlite3_finalize(text_);
    list_ = nullptr;
    text_ = nullptr;
    read_ = false;
    released_ = true;
}

bool TableList::refresh(sqlite3* h, SchemaWatch& watch)
{
    const OwnLookup own(h);
    if (list_ && sqlite3_db_handle(list_) != h)
        read_ = false;
    const quint64 now = watch.mainGeneration(h);
    if (read_ && now == seen_)
        return true;
    seen_ = now;
    read_ = false;
    // a table's text costs little more to read here than its row does, and only a changed one is copied; an
    // index's or trigger's is short
    sqlite3_stmt* st =
        keptStatement(h, list_,
                      "SELECT rowid, type, name, tbl_name, CASE type WHEN 'view' THEN NULL ELSE sql END "
                      "FROM main.sqlite_master");
    if (!st)
        return false;
    textsKnown_ = false;
    rows_.clear();
    names_.clear(); // keeps its room for the next read
    textRows_.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        row.rowid = sqlite3_column_int64(st, 0);
        row.kind = kindOf(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        row.nameSize = name ? sqlite3_column_bytes(st, 2) : 0;
        row.nameAt = qsizetype(names_.size());
        names_.append(name ? name : "", size_t(row.nameSize));
        const char* table = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        row.tableSize = table ? sqlite3_column_bytes(st, 3) : 0;
        row.tableAt = qsizetype(names_.size());
        names_.append(table ? table : "", size_t(row.tableSize));
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
        if (text && row.kind != Kind::Table) {
            row.textAt = qsizetype(names_.size());
            row.textSize = sqlite3_column_bytes(st, 4);
            names_.append(text, size_t(row.textSize));
        }
        rows_.push_back(row);
        if (text && row.kind == Kind::Table) {
            const QByteArrayView sql(text, sqlite3_column_bytes(st, 4));
            const auto known = texts_.find(row.rowid);
            if (known == texts_.end())
                texts_.insert(row.rowid, sql.toByteArray());
            else if (QByteArrayView(*known) != sql)
                *known = sql.toByteArray();
            textRows_.push_back(row.rowid);
        }
    }
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
        if (size_t(texts_.size()) > textRows_.size()) {
            QHash<qint64, QByteArray> now;
            now.reserve(qsizetype(textRows_.size()));
            for (qint64 r : textRows_)
                now.insert(r, texts_.value(r));
            texts_ = std::move(now);
        }
        textsKnown_ = true;
    }
    if (released_)
        release();
    read_ = rc == SQLITE_DONE && !released_;
    return rc == SQLITE_DONE;
}

void TableList::keep(sqlite3* h, SchemaWatch& watch, const QStringList& edited, const QList<QByteArray>& texts)
{
    if (read_)
        seen_ = watch.mainGeneration(h);
    // the rows stand; an edited table's text is the caller's, or read again by its row
    for (qsizetype i = 0; i < edited.size(); ++i) {
        const Row* r = textsKnown_ ? tableOrView(edited[i].toUtf8()) : nullptr;
        QByteArray sql = texts.value(i);
        bool isNull = sql.isNull();
        if (!r || r->kind != Kind::Table || (isNull && (!sqlOf(h, r->rowid, &sql, &isNull) || isNull))) {
            textsKnown_ = false;
            return;
        }
        const auto known = texts_.find(r->rowid);
        if (known == texts_.end() || *known != sql)
            texts_.insert(r->rowid, sql);
    }
}

const std::vector<TableList::Row>* TableList::rows(sqlite3* h, SchemaWatch& watch)
{
    return refresh(h, watch) ? &rows_ : nullptr;
}

const std::vector<TableList::Row>* TableList::rowsIfRead(sqlite3* h, SchemaWatch& watch)
{
    const OwnLookup own(h);
    const bool current = read_ && list_ && sqlite3_db_handle(list_) == h && watch.mainGeneration(h) == seen_;
    return current ? &rows_ : nullptr;
}

const TableList::Row* TableList::tableOrView(QByteArrayView name) const
{
    for (const Row& r : rows_)
        if ((r.kind == Kind::Table || r.kind == Kind::View) && sameStoredName(this->name(r), name))
            return &r;
    return nullptr;
}

const std::vector<StoredColumn>* TableList::columnsOf(const QString& table, const QString& sql) const
{
    const auto it = columns_.constFind(table);
    return it != columns_.constEnd() && it->sql == sql ? &it->columns : nullptr;
}

void TableList::knowColumns(const QString& table, const QString& sql,
                            const std::vector<StoredColumn>& columns, qsizetype appendAt)
{
    columns_.insert(table, {sql, columns, appendAt});
}

qsizetype TableList::appendPointOf(const QString& table, const QString& sql) const
{
    const auto it = columns_.constFind(table);
    return it != columns_.constEnd() && it->sql == sql ? it->appendAt : -1;
}

bool TableList::sqlOf(sqlite3* h, qint64 rowid, QByteArray* sql, bool* isNull)
{
    const OwnLookup own(h);
    sqlite3_stmt* st = keptStatement(h, text_, "SELECT sql FROM main.sqlite_master WHERE rowid = ?1");
    if (!st)
        return false;
    sqlite3_bind_int64(st, 1, rowid);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *isNull = sqlite3_column_type(st, 0) == SQLITE_NULL;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        *sql = text ? QByteArray(text, sqlite3_column_bytes(st, 0)) : QByteArray();
    }
    sqlite3_reset(st);
    if (released_)
        release();
    return rc == SQLITE_ROW;
}

} // namespace dialect
