// Constraints as SQL Server's objects. SQLite keeps no catalogue of them: a table's keys, defaults, checks
// and references live in its stored CREATE TABLE text, and a key added later is a unique index whose text
// ends in a mark of its kind. The list here is read off those texts, so it follows every ADD, DROP and rename
// of them and needs no writing of its own; databases of an earlier build answer from the texts they have.
//
// Each connection keeps the list read once until its schema changes (a kept statement that SQLite prepares
// again whenever the schema moved, a rollback included), and each table's part of it until its text changes.
// OBJECT_ID, which upgrade scripts call before nearly every change, finds names in the catalogue's list of
// names (TableList), read once per schema generation without the texts.

#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QSet>

#include <array>
#include <cctype>
#include <cstring>

namespace dialect {

namespace {

// Where the word "constraint" is next, in any case, at or after `from`; -1 when nowhere. Each step moves by
// the byte under the word's last letter, most of a table text's bytes being no letter of the word.
qsizetype nextConstraintWord(QByteArrayView sql, qsizetype from)
{
    static constexpr char word[] = "constraint";
    static constexpr qsizetype m = sizeof(word) - 1;
    static constexpr auto skip = [] {
        std::array<unsigned char, 256> t{};
        t.fill(m);
        for (qsizetype i = 0; i + 1 < m; ++i) {
            t[static_cast<unsigned char>(word[i])] = static_cast<unsigned char>(m - 1 - i);
            t[static_cast<unsigned char>(word[i] - ('a' - 'A'))] = static_cast<unsigned char>(m - 1 - i);
        }
        return t;
    }();
    const auto* s = reinterpret_cast<const unsigned char*>(sql.data());
    const qsizetype n = sql.size();
    for (qsizetype at = from; at + m <= n; at += skip[s[at + m - 1]]) {
        if ((s[at + m - 1] | 0x20) != word[m - 1])
            continue;
        qsizetype i = 0;
        while (i + 1 < m && (s[at + i] | 0x20) == word[i])
            ++i;
        if (i + 1 == m)
            return at;
    }
    return -1;
}

// A name as the look-ups hold it, lower case; an ASCII one without Unicode's case tables.
QString loweredName(QByteArrayView name)
{
    char folded[64];
    if (name.size() <= qsizetype(sizeof folded)) {
        bool ascii = true;
        for (qsizetype i = 0; i < name.size() && ascii; ++i) {
            const char c = name[i];
            ascii = static_cast<unsigned char>(c) < 0x80;
            folded[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
        if (ascii)
            return QString::fromLatin1(folded, name.size());
    }
    return QString::fromUtf8(name).toLower();
}

// The lower-case names that follow the word CONSTRAINT in a table text: a superset of its named constraints'
// names, read without parsing the text, so that a name can be looked for in the texts that may hold it.
QSet<QString> namesAfterConstraint(QByteArrayView sql)
{
    QSet<QString> names;
    static const QByteArrayView word("constraint");
    for (qsizetype at = nextConstraintWord(sql, 0); at >= 0; at = nextConstraintWord(sql, at + 1)) {
        if (at + word.size() >= sql.size())
            break;
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(sql[at - 1])) || sql[at - 1] == '_'))
            continue;
        qsizetype k = at + word.size();
        if (k < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_'))
            continue;
        while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k])))
            ++k;
        if (k >= sql.size())
            break;
        qsizetype from = k;
        qsizetype to = k;
        if (sql[k] == '[' || sql[k] == '"' || sql[k] == '`') {
            const char close = sql[k] == '[' ? ']' : sql[k];
            from = k + 1;
            to = sql.indexOf(close, from);
            if (to < 0)
                break;
        } else {
            while (to < sql.size() && !std::isspace(static_cast<unsigned char>(sql[to])) && sql[to] != '(' &&
                   sql[to] != ',' && sql[to] != ')')
                ++to;
        }
        names.insert(loweredName(sql.sliced(from, to - from)));
        at = to;
    }
    return names;
}

struct TablePart {
    QByteArray sql;
    QByteArray stored; // the name as the catalogue holds it
    QString name;
    qint64 rowid = 0;
    quint64 pass = 0; // the last read that found this text
    bool parsed = false;
    std::vector<ConstraintCatalogue::Constraint> constraints; // once parsed
    QSet<QString> named;
};

bool startsWithFolded(QByteArrayView name, QByteArrayView prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) != prefix[i])
            return false;
    }
    return true;
}

// The texts that may hold constraints: not SQLite's own, not the layer's, not a work table.
bool holdsConstraints(QByteArrayView name)
{
    return !startsWithFolded(name, "sqlite_") && !startsWithFolded(name, "_tsql_") && !name.contains('$');
}

} // namespace

struct ConstraintCatalogue::Parts {
    QHash<qint64, TablePart> tables;
    std::vector<Constraint> indexes; // the added keys' unique indexes
    QHash<QString, qint64> namedIn;  // a name after CONSTRAINT, and a table text it is in
    // the names after CONSTRAINT in each of TableList's table texts, by row, with the text they were read in;
    // each text's names are counted in namedCount
    struct TextNames {
        QByteArray sql;
        QSet<QString> names;
        quint64 pass = 0;
    };
    QHash<qint64, TextNames> listedNames;
    QHash<QString, int> namedCount; // a name, and how many of those texts name it
    quint64 listedPass = 0;
    // the texts of listedNames in the order TableList holds them: a look-up that finds the same rows in the
    // same order need only see which arrays changed
    struct CountedText {
        qint64 rowid = 0;
        QByteArray sql;
    };
    std::vector<CountedText> counted;

    void count(const QSet<QString>& names)
    {
        for (const QString& n : names)
            ++namedCount[n];
    }
    void uncount(const QSet<QString>& names)
    {
        for (const QString& n : names) {
            const auto it = namedCount.find(n);
            if (it != namedCount.end() && --*it == 0)
                namedCount.erase(it);
        }
    }
    // The names of `sql`, the text of a row now, counted in place of the ones its last text had; a text that did
    // not change is the array read before.
    static bool sameArray(const QByteArray& a, const QByteArray& b)
    {
        return a.constData() == b.constData() && a.size() == b.size();
    }
    void recount(TextNames& known, const QByteArray& sql)
    {
        if (sameArray(known.sql, sql))
            return;
        uncount(known.names);
        known.sql = sql;
        known.names = namesAfterConstraint(sql);
        count(known.names);
    }

    quint64 pass = 0;
    bool allBuilt = false;

    void parse(TablePart& part)
    {
        if (part.parsed)
            return;
        part.parsed = true;
        for (const StoredConstraint& stored : tableConstraints(part.name, QString::fromUtf8(part.sql))) {
            Constraint c;
            static_cast<StoredConstraint&>(c) = stored;
            c.id = kFirstConstraintId + part.rowid * kConstraintsPerTable + stored.ordinal;
            c.parentId = part.rowid;
            c.parent = part.name;
            part.constraints.push_back(std::move(c));
        }
    }

    void forget(const TablePart& part, const QSet<QString>& stillNamed)
    {
        for (const QString& n : part.named) {
            if (stillNamed.contains(n))
                continue;
            const auto in = namedIn.constFind(n);
            if (in != namedIn.constEnd() && *in == part.rowid)
                namedIn.erase(in);
        }
    }
};

ConstraintCatalogue::ConstraintCatalogue() : parts_(std::make_unique<Parts>()) {}

ConstraintCatalogue::~ConstraintCatalogue()
{
    release();
}

void ConstraintCatalogue::release()
{
    watch_.release();
    tables_.release();
    if (modules_)
        sqlite3_finalize(modules_);
    modules_ = nullptr;
    read_ = false;
    released_ = true;
}

bool ConstraintCatalogue::fresh(sqlite3* h)
{
    // once the engine went, no statement is kept: every read reads again
    if (released_)
        return false;
    const quint64 now = watch_.mainGeneration(h);
    const bool same = now == seen_ && read_;
    seen_ = now;
    return same;
}

// Reads the catalogue again off TableList's rows and texts: a table's text that is as it was keeps its
// constraints, the others are parsed when a look-up needs them.
bool ConstraintCatalogue::refresh(sqlite3* h)
{
    const OwnLookup own(h);
    if (fresh(h))
        return true;
    read_ = false;
    parts_->allBuilt = false;
    parts_->indexes.clear();
    const std::vector<TableList::Row>* rows = tables_.rows(h, watch_);
    if (!rows)
        return false;
    // (while TableList holds no texts, each table's is read by its row)
    const QHash<qint64, QByteArray>* texts = tables_.tableTexts();
    const quint64 pass = ++parts_->pass;
    for (const TableList::Row& r : *rows) {
        const QByteArrayView stored = tables_.name(r);
        if (!holdsConstraints(stored))
            continue;
        if (r.kind == TableList::Kind::Index) {
            const QByteArrayView sql = tables_.objectText(r);
            const QString name = QString::fromUtf8(stored);
            const QString kind = sql.isNull() ? QString() : indexConstraintType(name, QString::fromUtf8(sql));
            if (kind.isEmpty())
                continue;
            Constraint c;
            c.name = name;
            c.key = name.toLower();
            c.xtype = kind;
            c.id = r.rowid;
            c.parent = QString::fromUtf8(tables_.table(r));
            c.index = true;
            // its table's row, kept below where that is a table holding constraints
            const TableList::Row* parent = tables_.tableOrView(tables_.table(r));
            c.parentId = parent ? parent->rowid : 0;
            parts_->indexes.push_back(std::move(c));
            continue;
        }
        if (r.kind != TableList::Kind::Table)
            continue;
        QByteArray sql = texts ? texts->value(r.rowid) : QByteArray();
        bool isNull = texts && sql.isNull();
        if ((!texts && !tables_.sqlOf(h, r.rowid, &sql, &isNull)) || isNull)
            continue;
        const auto it = parts_->tables.find(r.rowid);
        if (it != parts_->tables.end() && it->sql == sql && it->stored == stored) {
            it->pass = pass;
            continue;
        }
        TablePart part;
        part.sql = sql;
        part.stored = stored.toByteArray();
        part.name = QString::fromUtf8(stored);
        part.rowid = r.rowid;
        part.pass = pass;
        part.named = namesAfterConstraint(sql);
        // the names of a text that changed go with it unless the new text has them
        if (it != parts_->tables.end()) {
            parts_->forget(*it, part.named);
            *it = std::move(part);
        }
        const TablePart& now =
            it != parts_->tables.end() ? *it : *parts_->tables.insert(r.rowid, std::move(part));
        for (const QString& n : now.named)
            parts_->namedIn.insert(n, r.rowid);
    }
    for (auto it = parts_->tables.begin(); it != parts_->tables.end();) {
        if (it->pass == pass) {
            ++it;
            continue;
        }
        parts_->forget(*it, {});
        it = parts_->tables.erase(it);
    }
    for (Constraint& c : parts_->indexes)
        if (!parts_->tables.contains(c.parentId))
            c.parentId = 0;
    read_ = true;
    return true;
}

// From the list of names alone: a script asks before nearly every change it makes, and the texts need not be
// read again for that.
const ConstraintCatalogue::Object* ConstraintCatalogue::objectByName(sqlite3* h, const QString& name)
{
    const std::vector<TableList::Row>* rows = tables_.rows(h, watch_);
    if (!rows)
        return nullptr;
    const QByteArray wanted = name.toUtf8();
    for (const TableList::Row& r : *rows) {
        if (r.kind == TableList::Kind::Index || !sameStoredName(tables_.name(r), wanted))
            continue;
        // the layer's own triggers are no objects
        if (r.kind == TableList::Kind::Trigger && startsWithFolded(tables_.name(r), "_tsql_"))
            continue;
        found_ = {r.rowid, r.kind == TableList::Kind::Table  ? "U"
                           : r.kind == TableList::Kind::View ? "V"
                                                             : "TR"};
        return &found_;
    }
    return nullptr;
}

bool ConstraintCatalogue::moduleByName(sqlite3* h, const QString& name, qint64* id, QString* xtype)
{
    const OwnLookup own(h);
    if (namePastAscii(name)) {
        // a name past ASCII is compared in the collation, which no index on the name serves
        const auto row =
            ownRow(h, "SELECT id, xtype FROM main._tsql_modules WHERE name = ?1 COLLATE " TSQL_NAMES, {name});
        if (row) {
            *id = row->at(0).toLongLong();
            *xtype = row->at(1).toString();
        }
        return row.has_value();
    }
    // taken from its slot while it reads
    sqlite3_stmt* st =
        keptStatement(h, modules_, "SELECT id, xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE");
    modules_ = nullptr;
    if (!st)
        return false;
    const QByteArray a = name.toUtf8();
    sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *id = sqlite3_column_int64(st, 0);
        *xtype = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // kept for the next look-up while the engine lives and the statement still reads
    if (released_ || (rc != SQLITE_ROW && rc != SQLITE_DONE))
        sqlite3_finalize(st);
    else
        modules_ = st;
    return rc == SQLITE_ROW;
}

QString ConstraintCatalogue::functionType(const QString& name)
{
    const QString key = name.toLower();
    const auto known = functionTypes_.constFind(key);
    if (known != functionTypes_.constEnd())
        return *known;
    const QString type = readFunction_ ? readFunction_(name).toLower() : QString();
    functionTypes_.insert(key, type);
    return type;
}

void ConstraintCatalogue::knowFunctionType(const QString& name, const QString& type)
{
    functionTypes_.insert(name.toLower(), type.toLower());
}

// Every constraint parsed and listed, with the look-ups over them.
bool ConstraintCatalogue::buildAll(sqlite3* h)
{
    if (!refresh(h))
        return false;
    if (parts_->allBuilt)
        return true;
    // a new list: a reader of the last one keeps it
    all_ = std::make_shared<std::vector<Constraint>>();
    std::vector<Constraint>& all = *all_;
    byName_.clear();
    byId_.clear();
    defaults_.clear();
    for (TablePart& part : parts_->tables) {
        parts_->parse(part);
        all.insert(all.end(), part.constraints.begin(), part.constraints.end());
    }
    all.insert(all.end(), parts_->indexes.begin(), parts_->indexes.end());
    for (size_t i = 0; i < all.size(); ++i) {
        byName_.insert(all[i].key, i);
        byId_.insert(all[i].id, i);
        if (all[i].xtype == QLatin1String("D"))
            defaults_.insert({all[i].parentId, all[i].column.toLower()}, all[i].id);
    }
    parts_->allBuilt = true;
    return true;
}

// Whether no constraint can be named `key` (lower case, no system name): not an index's name, nor after
// CONSTRAINT in a table's text, as TableList read them at this schema generation. A name a script asks about
// before it makes the object is answered so without reading the catalogue again.
bool ConstraintCatalogue::surelyNone(sqlite3* h, const QString& key)
{
    const std::vector<TableList::Row>* rows = tables_.rows(h, watch_);
    const QHash<qint64, QByteArray>* texts = rows ? tables_.tableTexts() : nullptr;
    if (!texts)
        return false;
    const QByteArray wanted = key.toUtf8();
    // eight bytes at a time: every index's name is looked at on each call
    const auto ascii = [](QByteArrayView s) {
        const char* p = s.data();
        qsizetype n = s.size();
        quint64 seen = 0;
        for (; n >= 8; p += 8, n -= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            seen |= w;
        }
        for (; n > 0; ++p, --n)
            seen |= static_cast<unsigned char>(*p);
        return (seen & 0x8080808080808080ull) == 0;
    };
    const bool wantedAscii = ascii(wanted);
    for (const TableList::Row& r : *rows) {
        if (r.kind != TableList::Kind::Index)
            continue;
        const QByteArrayView n = tables_.name(r);
        if (ascii(n) ? wantedAscii && sameStoredName(n, wanted) : QString::fromUtf8(n).toLower() == key)
            return false;
    }
    auto& counted = parts_->counted;
    bool same = counted.size() == size_t(texts->size());
    size_t i = 0;
    for (auto t = texts->constBegin(); same && t != texts->constEnd(); ++t, ++i) {
        Parts::CountedText& c = counted[i];
        if (c.rowid != t.key()) {
            same = false;
        } else if (!Parts::sameArray(c.sql, *t)) {
            parts_->recount(parts_->listedNames[c.rowid], *t);
            c.sql = *t;
        }
    }
    if (!same) {
        // rows came or went: each text found by its row, and the names of one gone taken off
        auto& listed = parts_->listedNames;
        const quint64 pass = ++parts_->listedPass;
        counted.clear();
        for (auto t = texts->constBegin(); t != texts->constEnd(); ++t) {
            Parts::TextNames& known = listed[t.key()];
            known.pass = pass;
            parts_->recount(known, *t);
            counted.push_back({t.key(), *t});
        }
        for (auto it = listed.begin(); listed.size() > texts->size() && it != listed.end();) {
            if (it->pass == pass) {
                ++it;
                continue;
            }
            parts_->uncount(it->names);
            it = listed.erase(it);
        }
    }
    return !parts_->namedCount.contains(key);
}

const ConstraintCatalogue::Constraint* ConstraintCatalogue::byName(sqlite3* h, const QString& name)
{
    const QString key = name.toLower();
    if (!key.contains(QLatin1String("__")) && surelyNone(h, key))
        return nullptr;
    if (!refresh(h))
        return nullptr;
    for (const Constraint& c : parts_->indexes)
        if (c.key == key)
            return &c;
    // a named one is in a text that names it after CONSTRAINT; only an unnamed one's name needs them all
    if (!parts_->allBuilt) {
        const auto in = parts_->namedIn.constFind(key);
        if (in != parts_->namedIn.constEnd()) {
            TablePart& part = parts_->tables[*in];
            parts_->parse(part);
            for (const Constraint& c : part.constraints)
                if (c.key == key)
                    return &c;
        }
        if (!key.contains(QLatin1String("__")))
            return nullptr;
        if (!buildAll(h))
            return nullptr;
    }
    const auto it = byName_.constFind(key);
    return it == byName_.constEnd() ? nullptr : &(*all_)[*it];
}

const ConstraintCatalogue::Constraint* ConstraintCatalogue::byId(sqlite3* h, qint64 id)
{
    if (!refresh(h))
        return nullptr;
    if (id < kFirstConstraintId) {
        for (const Constraint& c : parts_->indexes)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    const auto part = parts_->tables.find((id - kFirstConstraintId) / kConstraintsPerTable);
    if (part == parts_->tables.end())
        return nullptr;
    parts_->parse(*part);
    for (const Constraint& c : part->constraints)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::vector<const ConstraintCatalogue::Constraint*> ConstraintCatalogue::ofTable(sqlite3* h, qint64 tableId)
{
    std::vector<const Constraint*> out;
    if (!refresh(h))
        return out;
    const auto part = parts_->tables.find(tableId);
    if (part != parts_->tables.end()) {
        parts_->parse(*part);
        for (const Constraint& c : part->constraints)
            out.push_back(&c);
    }
    for (const Constraint& c : parts_->indexes)
        if (c.parentId == tableId)
            out.push_back(&c);
    return out;
}

qint64 ConstraintCatalogue::defaultOf(sqlite3* h, qint64 tableId, const QString& column)
{
    return buildAll(h) ? defaults_.value({tableId, column.toLower()}, 0) : 0;
}

std::shared_ptr<const std::vector<ConstraintCatalogue::Constraint>> ConstraintCatalogue::all(sqlite3* h)
{
    return buildAll(h) ? all_ : nullptr;
}

} // namespace dialect
