// Constraints as SQL Server's objects. SQLite keeps no catalogue of them: a table's keys, defaults, checks
// and references live in its stored CREATE TABLE text, and a key added later is a unique index whose text
// ends in a mark of its kind. The list here is read off those texts, so it follows every ADD, DROP and rename
// of them and needs no writing of its own; databases of an earlier build answer from the texts they have.
//
// Each connection keeps the list read once until its schema changes (a kept statement that SQLite prepares
// again whenever the schema moved, a rollback included), and each table's part of it until its text changes.
// The same read keeps the names of the tables, views and triggers, so that OBJECT_ID, which upgrade scripts
// call before nearly every change, does not scan the catalogue again for each name.

#include "dbaccess/dialect/catalog/Constraints.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <QSet>

#include <algorithm>
#include <cctype>

namespace dialect {

namespace {

using detail::Range;
using detail::Toks;

// A deterministic stand-in for the random part of the names SQL Server gives unnamed constraints.
QString nameHash(const QString& text, int digits)
{
    quint64 h = 1469598103934665603ULL;
    for (QChar c : text) {
        h ^= c.toUpper().unicode();
        h *= 1099511628211ULL;
    }
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0')).right(digits).toUpper();
}

QString generatedName(const QString& xtype, const QString& table, const QString& column, int ordinal)
{
    const QString seed =
        table + QLatin1Char('.') + column + QLatin1Char('.') + xtype + QString::number(ordinal);
    if (xtype == QLatin1String("D") || xtype == QLatin1String("C") || xtype == QLatin1String("F"))
        return QStringLiteral("%1__%2__%3__%4")
            .arg(xtype == QLatin1String("D")   ? QStringLiteral("DF")
                 : xtype == QLatin1String("C") ? QStringLiteral("CK")
                                               : QStringLiteral("FK"),
                 table.left(9), column.left(5), nameHash(seed, 8));
    return QStringLiteral("%1__%2__%3").arg(xtype, table.left(8), nameHash(seed, 16));
}

// A default's or check's expression as SQL Server shows it: in parentheses, names in brackets, each constant
// in parentheses of its own, operators without spaces.
QString shownDefinition(QString expr)
{
    expr = expr.trimmed();
    while (expr.startsWith(QLatin1Char('(')) && expr.endsWith(QLatin1Char(')'))) {
        const LexResult lr = tokenize(expr);
        if (lr.tokens.empty() || detail::matchParen(lr.tokens, 0) != lr.tokens.size() - 1)
            break;
        expr = expr.mid(1, expr.size() - 2).trimmed();
    }
    // the calls the layer wrote for the clock, as they were written
    expr.replace(QLatin1String("strftime('%Y-%m-%dT%H:%M:%f','now','localtime')"),
                 QLatin1String("getdate()"));
    expr.replace(QLatin1String("strftime('%Y-%m-%dT%H:%M:%f','now')"), QLatin1String("getutcdate()"));
    expr.replace(QLatin1String("tsql_check_now(0)"), QLatin1String("getdate()"));
    expr.replace(QLatin1String("tsql_check_now(1)"), QLatin1String("getutcdate()"));
    static const QSet<QString> kWords = {
        QStringLiteral("AND"),  QStringLiteral("OR"),    QStringLiteral("NOT"),  QStringLiteral("IS"),
        QStringLiteral("NULL"), QStringLiteral("LIKE"),  QStringLiteral("IN"),   QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"), QStringLiteral("WHEN"),  QStringLiteral("THEN"), QStringLiteral("ELSE"),
        QStringLiteral("END"),  QStringLiteral("ESCAPE")};
    const LexResult lr = tokenize(expr);
    const Toks& t = lr.tokens;
    QString out;
    const auto word = [&](const QString& w) {
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char('(')))
            out += QLatin1Char(' ');
        out += w + QLatin1Char(' ');
    };
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& w = t[k];
        const bool unaryMinus = w.isOp("-") && k + 1 < t.size() && t[k + 1].kind == Token::Number &&
                                (k == 0 || t[k - 1].kind == Token::Op || t[k - 1].kind == Token::Word);
        if (w.isOp("(") && k + 2 < t.size() && t[k + 1].kind == Token::Number && t[k + 2].isOp(")")) {
            out += QLatin1Char('(') + t[k + 1].text + QLatin1Char(')');
            k += 2;
        } else if (unaryMinus) {
            out += QLatin1String("(-") + t[k + 1].text + QLatin1Char(')');
            ++k;
        } else if (w.kind == Token::Number) {
            out += QLatin1Char('(') + w.text + QLatin1Char(')');
        } else if (w.kind == Token::String) {
            out += quoteLiteral(w.text);
        } else if (w.kind == Token::NString) {
            out += QLatin1Char('N') + quoteLiteral(w.text);
        } else if (w.kind == Token::Word && kWords.contains(w.upper)) {
            word(w.upper);
        } else if ((w.kind == Token::Word || w.kind == Token::Quoted) &&
                   !(k + 1 < t.size() && t[k + 1].isOp("("))) {
            out += QLatin1Char('[') + w.text + QLatin1Char(']');
        } else {
            if (w.isOp(")") && out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            out += w.text;
        }
    }
    return QLatin1Char('(') + out.trimmed() + QLatin1Char(')');
}

// The end of the term a column's DEFAULT takes: a literal, a signed number, a word or a parenthesis.
size_t defaultEnd(const Toks& t, size_t k, size_t to)
{
    if (k >= to)
        return to;
    if (t[k].isOp("(")) {
        const size_t close = detail::matchParen(t, k);
        return close == detail::npos ? to : close + 1;
    }
    if ((t[k].isOp("-") || t[k].isOp("+")) && k + 1 < to)
        return k + 2;
    if (t[k].kind == Token::Word && k + 1 < to && t[k + 1].isOp("(")) {
        const size_t close = detail::matchParen(t, k + 1);
        return close == detail::npos ? to : close + 1;
    }
    return k + 1;
}

bool constraintWord(const Token& w)
{
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "DEFAULT", "CHECK", "REFERENCES", "NOT",
                             "NULL", "COLLATE", "GENERATED", "AS", "FOREIGN"})
        if (w.is(word))
            return true;
    return false;
}

// Where a constraint's clause ends inside its item: at the next clause at depth 0.
size_t clauseEnd(const Toks& t, size_t k, size_t to)
{
    for (; k < to; ++k) {
        if (t[k].isOp("(")) {
            const size_t close = detail::matchParen(t, k);
            if (close == detail::npos)
                return to;
            k = close;
            continue;
        }
        if (constraintWord(t[k]))
            return k;
    }
    return to;
}

bool hasMark(const QString& sql, int from, int to, const char* mark)
{
    return QStringView(sql).mid(from, to - from).contains(QLatin1String(mark));
}

void readMarks(const QString& sql, StoredConstraint& c)
{
    c.disabled = hasMark(sql, c.from, c.to, kNoCheckMark);
    c.notTrusted = c.disabled || hasMark(sql, c.from, c.to, kNotTrustedMark);
}

// Past REFERENCES' table, its columns and its ON DELETE / ON UPDATE actions (read into `actions`), whose
// words would otherwise read as clauses of their own (SET NULL, SET DEFAULT).
size_t referencesEnd(const Toks& t, size_t k, size_t to, int actions[2])
{
    while (k < to && (t[k].isOp(".") || (k > 0 && t[k - 1].isOp("."))))
        ++k;
    if (k < to && t[k].isOp("(")) {
        const size_t close = detail::matchParen(t, k);
        k = close == detail::npos ? to : close + 1;
    }
    while (k + 2 < to && t[k].is("ON") && (t[k + 1].is("DELETE") || t[k + 1].is("UPDATE"))) {
        int& action = actions[t[k + 1].is("DELETE") ? 0 : 1];
        k += 2;
        if (t[k].is("CASCADE")) {
            action = 1;
            k += 1;
        } else if (k + 1 < to && t[k].is("SET")) {
            action = t[k + 1].is("NULL") ? 2 : 3;
            k += 2;
        } else {
            action = 0;
            k += (k + 1 < to && t[k].is("NO")) ? 2 : 1;
        }
    }
    return std::min(k, to);
}

} // namespace

std::vector<StoredConstraint> tableConstraints(const QString& table, const QString& sql)
{
    std::vector<StoredConstraint> out;
    const LexResult lr = tokenize(sql);
    const Toks& t = lr.tokens;
    const auto items = detail::columnDefinitions(t);
    if (!items)
        return out;
    int columnId = 0;
    int ordinal = 0;
    const auto add = [&](QString name, const char* xtype, const QString& column, int colId, size_t from,
                         size_t to, QString definition, QString referenced) {
        StoredConstraint c;
        c.systemNamed = name.isEmpty();
        c.xtype = QLatin1String(xtype);
        c.name = c.systemNamed ? generatedName(c.xtype, table, column, ordinal) : name;
        c.column = column;
        c.columnId = colId;
        c.definition = std::move(definition);
        c.referenced = std::move(referenced);
        c.from = t[from].pos;
        c.to = t[to - 1].end;
        c.ordinal = ordinal++;
        c.key = c.name.toLower();
        out.push_back(std::move(c));
    };
    for (const Range& item : *items) {
        if (item.first >= item.second)
            continue;
        const bool tableLevel = detail::startsTableConstraint(t[item.first]);
        QString column;
        if (!tableLevel) {
            ++columnId;
            column = t[item.first].text;
        }
        QString pending;
        size_t clauseStart = item.first;
        for (size_t k = tableLevel ? item.first : item.first + 1; k < item.second; ++k) {
            const Token& w = t[k];
            if (w.isOp("(")) {
                const size_t close = detail::matchParen(t, k);
                if (close == detail::npos)
                    break;
                k = close;
                continue;
            }
            if (w.is("CONSTRAINT") && k + 1 < item.second) {
                pending = t[k + 1].text;
                clauseStart = k;
                ++k;
                continue;
            }
            const size_t from = pending.isEmpty() ? k : clauseStart;
            if (w.is("PRIMARY") || w.is("UNIQUE")) {
                const size_t end = clauseEnd(t, k + (w.is("PRIMARY") ? 2 : 1), item.second);
                const int textEnd = end < t.size() ? t[end].pos : int(sql.size());
                if (w.is("PRIMARY") && pending.isEmpty() &&
                    sql.mid(w.pos, textEnd - w.pos).contains(QLatin1String(kRowNumberMark))) {
                    k = end - 1;
                    continue;
                }
                add(pending, w.is("PRIMARY") ? "PK" : "UQ", QString(), 0, from, end, QString(), QString());
                k = end - 1;
            } else if (w.is("DEFAULT") && !tableLevel) {
                const size_t end = defaultEnd(t, k + 1, item.second);
                add(pending, "D", column, columnId, from, end,
                    shownDefinition(detail::sqlText(t, k + 1, end)), QString());
                k = end - 1;
            } else if (w.is("CHECK") && k + 1 < item.second && t[k + 1].isOp("(")) {
                const size_t close = detail::matchParen(t, k + 1);
                const size_t end = close == detail::npos ? item.second : close + 1;
                const bool off = hasMark(sql, t[from].pos, t[end - 1].end, kNoCheckMark);
                // a disabled check keeps its expression behind "1 OR"
                const bool wrapped = off && k + 4 < end && t[k + 2].text == QLatin1String("1") &&
                                     t[k + 3].is("OR") && t[k + 4].isOp("(");
                add(pending, "C", tableLevel ? QString() : column, tableLevel ? 0 : columnId, from, end,
                    shownDefinition(wrapped ? detail::sqlText(t, k + 4, end - 1)
                                            : detail::sqlText(t, k + 1, end)),
                    QString());
                readMarks(sql, out.back());
                k = end - 1;
            } else if (w.is("FOREIGN") || w.is("REFERENCES")) {
                size_t r = k;
                while (r < item.second && !t[r].is("REFERENCES"))
                    ++r;
                const QString referenced = r + 1 < item.second ? t[r + 1].text : QString();
                int actions[2] = {0, 0};
                const size_t end = clauseEnd(t, referencesEnd(t, r + 2, item.second, actions), item.second);
                add(pending, "F", tableLevel ? QString() : column, tableLevel ? 0 : columnId, from, end,
                    QString(), referenced);
                out.back().deleteAction = actions[0];
                out.back().updateAction = actions[1];
                readMarks(sql, out.back());
                k = end - 1;
            } else {
                continue;
            }
            pending.clear();
        }
    }
    return out;
}

QString indexConstraintType(const QString& indexName, const QString& indexSql)
{
    if (indexSql.endsWith(QLatin1String(kPrimaryKeyMark)))
        return QStringLiteral("PK");
    if (indexSql.endsWith(QLatin1String(kUniqueKeyMark)))
        return QStringLiteral("UQ");
    // An earlier build made both kinds without a mark: its primary keys are known by their usual names.
    if (indexSql.startsWith(QLatin1String("CREATE UNIQUE INDEX"), Qt::CaseInsensitive) &&
        indexName.startsWith(QLatin1String("PK"), Qt::CaseInsensitive) &&
        !indexSql.contains(QLatin1String("/*")))
        return QStringLiteral("PK");
    return QString();
}

namespace {

// The lower-case names that follow the word CONSTRAINT in a table text: a superset of its named constraints'
// names, read without parsing the text, so that a name can be looked for in the texts that may hold it.
QSet<QString> namesAfterConstraint(QByteArrayView sql)
{
    QSet<QString> names;
    static const QByteArrayView word("constraint");
    for (qsizetype at = 0; at < sql.size(); ++at) {
        const char c = sql[at];
        if ((c | 0x20) != 'c' || at + word.size() >= sql.size())
            continue;
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(sql[at - 1])) || sql[at - 1] == '_'))
            continue;
        bool same = true;
        for (qsizetype i = 1; i < word.size() && same; ++i)
            same = (sql[at + i] | 0x20) == word[i];
        if (!same)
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
        names.insert(QString::fromUtf8(sql.sliced(from, to - from)).toLower());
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

// SQLite's NOCASE: ASCII letters only.
void foldInPlace(char* name, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = char(name[i] + ('a' - 'A'));
}

QByteArray foldedName(QByteArrayView name)
{
    QByteArray out(name.data(), name.size());
    foldInPlace(out.data(), out.size());
    return out;
}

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
    // the tables, views and triggers in the catalogue's order, their folded names one after another in names
    struct ObjectRow {
        Object object;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<ObjectRow> objects;
    QByteArray names;

    const ObjectRow* object(QByteArrayView folded) const
    {
        for (const ObjectRow& o : objects)
            if (o.size == folded.size() && QByteArrayView(names).sliced(o.from, o.size) == folded)
                return &o;
        return nullptr;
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

bool readIdentityMark(const QString& tableSql, qint64* seed, qint64* increment)
{
    *seed = 1;
    *increment = 1;
    const qsizetype at = tableSql.indexOf(QLatin1String(kIdentityMarkStart));
    if (at < 0)
        return false;
    const qsizetype from = at + qsizetype(qstrlen(kIdentityMarkStart));
    const qsizetype end = tableSql.indexOf(QLatin1String("*/"), from);
    const QStringList parts = tableSql.mid(from, end - from).split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    *seed = parts[0].toLongLong();
    *increment = parts[1].toLongLong();
    return true;
}

ConstraintCatalogue::ConstraintCatalogue() : parts_(std::make_unique<Parts>()) {}

ConstraintCatalogue::~ConstraintCatalogue()
{
    release();
}

void ConstraintCatalogue::release()
{
    watch_.release();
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

// Reads the catalogue again: the objects' names, and the texts, of which a table's that is as it was keeps
// its constraints, the others are parsed when a look-up needs them.
bool ConstraintCatalogue::refresh(sqlite3* h)
{
    if (fresh(h))
        return true;
    read_ = false;
    parts_->allBuilt = false;
    parts_->indexes.clear();
    parts_->objects.clear();
    parts_->names.resize(0); // keeps its room for the next read
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h,
                           "SELECT rowid, type, name, CASE WHEN type IN ('table','index') THEN sql END, "
                           "tbl_name FROM main.sqlite_master WHERE type <> 'index' OR sql IS NOT NULL",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const quint64 pass = ++parts_->pass;
    std::vector<QByteArray> indexTables; // folded, for the indexes' parents once every table is known
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(st, 0);
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const char* storedName = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const QByteArrayView stored(storedName, storedName ? sqlite3_column_bytes(st, 2) : 0);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        const QByteArrayView sql(text, text ? sqlite3_column_bytes(st, 3) : 0);
        const bool index = qstrcmp(type, "index") == 0;
        const bool table = qstrcmp(type, "table") == 0;
        // the layer's own triggers are no objects
        if (!index && !(qstrcmp(type, "trigger") == 0 && startsWithFolded(stored, "_tsql_"))) {
            const char* xtype = table ? "U" : qstrcmp(type, "view") == 0 ? "V" : "TR";
            const qsizetype from = parts_->names.size();
            parts_->names.append(stored.data(), stored.size());
            foldInPlace(parts_->names.data() + from, stored.size());
            parts_->objects.push_back({{rowid, xtype}, from, stored.size()});
        }
        if (!text || !storedName || !(index || table) || !holdsConstraints(stored))
            continue;
        if (index) {
            const QString name = QString::fromUtf8(stored);
            const QString kind = indexConstraintType(name, QString::fromUtf8(sql));
            if (kind.isEmpty())
                continue;
            Constraint c;
            c.name = name;
            c.key = name.toLower();
            c.xtype = kind;
            c.id = rowid;
            const char* parent = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
            c.parent = QString::fromUtf8(parent);
            c.index = true;
            indexTables.push_back(foldedName(parent));
            parts_->indexes.push_back(std::move(c));
            continue;
        }
        const auto it = parts_->tables.find(rowid);
        if (it != parts_->tables.end() && it->sql == sql && it->stored == stored) {
            it->pass = pass;
            continue;
        }
        TablePart part;
        part.sql = sql.toByteArray();
        part.stored = stored.toByteArray();
        part.name = QString::fromUtf8(stored);
        part.rowid = rowid;
        part.pass = pass;
        part.named = namesAfterConstraint(sql);
        // the names of a text that changed go with it unless the new text has them
        if (it != parts_->tables.end()) {
            parts_->forget(*it, part.named);
            *it = std::move(part);
        }
        const TablePart& now =
            it != parts_->tables.end() ? *it : *parts_->tables.insert(rowid, std::move(part));
        for (const QString& n : now.named)
            parts_->namedIn.insert(n, rowid);
    }
    sqlite3_finalize(st);
    for (auto it = parts_->tables.begin(); it != parts_->tables.end();) {
        if (it->pass == pass) {
            ++it;
            continue;
        }
        parts_->forget(*it, {});
        it = parts_->tables.erase(it);
    }
    for (size_t i = 0; i < parts_->indexes.size(); ++i) {
        Constraint& c = parts_->indexes[i];
        const auto* o = parts_->object(indexTables[i]);
        qint64 parent = o && parts_->tables.contains(o->object.id) ? o->object.id : 0;
        for (auto t = parts_->tables.constBegin(); !parent && t != parts_->tables.constEnd(); ++t)
            if (t->name.compare(c.parent, Qt::CaseInsensitive) == 0)
                parent = t->rowid;
        c.parentId = parent;
    }
    read_ = true;
    return true;
}

const ConstraintCatalogue::Object* ConstraintCatalogue::objectByName(sqlite3* h, const QString& name)
{
    if (!refresh(h))
        return nullptr;
    const auto* o = parts_->object(foldedName(name.toUtf8()));
    return o ? &o->object : nullptr;
}

bool ConstraintCatalogue::moduleByName(sqlite3* h, const QString& name, qint64* id, QString* xtype)
{
    if (modules_ && sqlite3_db_handle(modules_) != h) {
        sqlite3_finalize(modules_);
        modules_ = nullptr;
    }
    sqlite3_stmt* st = modules_;
    modules_ = nullptr;
    if (!st &&
        sqlite3_prepare_v2(h, "SELECT id, xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE", -1,
                           &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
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

const ConstraintCatalogue::Constraint* ConstraintCatalogue::byName(sqlite3* h, const QString& name)
{
    if (!refresh(h))
        return nullptr;
    const QString key = name.toLower();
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

// The list as an eponymous virtual table, so that the catalogue views read it as rows and "WHERE id = ..."
// finds one constraint without reading the rest.
namespace dialect {

namespace {

enum ListColumn {
    LName,
    LId,
    LXtype,
    LParentObj,
    LColumnId,
    LDefinition,
    LReferenced,
    LSystemNamed,
    LColumnName,
    LParentName,
    LDisabled,
    LNotTrusted,
    LDeleteAction,
    LUpdateAction
};

struct ListTable {
    sqlite3_vtab base{};
    std::shared_ptr<ConstraintCatalogue> catalogue;
    sqlite3* h = nullptr;
};

// The cursor owns what it lists: a schema change while the result is read rebuilds the catalogue's own
// storage. A whole list is the catalogue's list as it was (shared, never changed); the few rows of one table
// or id are copies.
struct ListCursor {
    sqlite3_vtab_cursor base{};
    std::shared_ptr<const std::vector<ConstraintCatalogue::Constraint>> all;
    std::vector<ConstraintCatalogue::Constraint> some;
    const std::vector<ConstraintCatalogue::Constraint>* rows = &some;
    size_t at = 0;
};

int listConnect(sqlite3* h, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc =
        sqlite3_declare_vtab(h, "CREATE TABLE x(name TEXT, id INTEGER, xtype TEXT, parent_obj INTEGER, "
                                "column_id INTEGER, definition TEXT, referenced TEXT, system_named "
                                "INTEGER, column_name TEXT, parent_name TEXT, is_disabled INTEGER, "
                                "is_not_trusted INTEGER, delete_action INTEGER, update_action INTEGER)");
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new ListTable;
    t->catalogue = *static_cast<std::shared_ptr<ConstraintCatalogue>*>(aux);
    t->h = h;
    *out = &t->base;
    return SQLITE_OK;
}

int listDisconnect(sqlite3_vtab* v)
{
    delete reinterpret_cast<ListTable*>(v);
    return SQLITE_OK;
}

int listBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1000;
    int byParent = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn == LId) {
            info->idxNum = 1;
            info->aConstraintUsage[i].argvIndex = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
        if (c.iColumn == LParentObj)
            byParent = i;
    }
    if (byParent >= 0) {
        info->idxNum = 2;
        info->aConstraintUsage[byParent].argvIndex = 1;
        info->estimatedCost = 10;
    }
    return SQLITE_OK;
}

int listOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new ListCursor)->base;
    return SQLITE_OK;
}

int listClose(sqlite3_vtab_cursor* c)
{
    delete reinterpret_cast<ListCursor*>(c);
    return SQLITE_OK;
}

int listFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<ListCursor*>(cur);
    auto* t = reinterpret_cast<ListTable*>(cur->pVtab);
    c->all.reset();
    c->some.clear();
    c->rows = &c->some;
    c->at = 0;
    const bool keyed = idxNum != 0 && argc > 0;
    if (keyed && sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;
    const qint64 key = keyed ? sqlite3_value_int64(argv[0]) : 0;
    if (idxNum == 1) {
        if (const auto* one = t->catalogue->byId(t->h, key))
            c->some.push_back(*one);
        return SQLITE_OK;
    }
    if (idxNum == 2) {
        for (const auto* k : t->catalogue->ofTable(t->h, key))
            c->some.push_back(*k);
        return SQLITE_OK;
    }
    c->all = t->catalogue->all(t->h);
    if (c->all)
        c->rows = c->all.get();
    return SQLITE_OK;
}

int listNext(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<ListCursor*>(cur)->at;
    return SQLITE_OK;
}

int listEof(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<ListCursor*>(cur);
    return c->at >= c->rows->size();
}

void text(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

int listColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i)
{
    const auto* c = reinterpret_cast<ListCursor*>(cur);
    const ConstraintCatalogue::Constraint& k = (*c->rows)[c->at];
    switch (i) {
    case LName:
        text(ctx, k.name);
        break;
    case LId:
        sqlite3_result_int64(ctx, k.id);
        break;
    case LXtype:
        text(ctx, k.xtype);
        break;
    case LParentObj:
        sqlite3_result_int64(ctx, k.parentId);
        break;
    case LColumnId:
        sqlite3_result_int(ctx, k.columnId);
        break;
    case LDefinition:
        if (k.definition.isEmpty())
            sqlite3_result_null(ctx);
        else
            text(ctx, k.definition);
        break;
    case LReferenced:
        text(ctx, k.referenced);
        break;
    case LSystemNamed:
        sqlite3_result_int(ctx, k.systemNamed ? 1 : 0);
        break;
    case LColumnName:
        text(ctx, k.column);
        break;
    case LParentName:
        text(ctx, k.parent);
        break;
    case LDisabled:
        sqlite3_result_int(ctx, k.disabled ? 1 : 0);
        break;
    case LNotTrusted:
        sqlite3_result_int(ctx, k.notTrusted ? 1 : 0);
        break;
    case LDeleteAction:
        sqlite3_result_int(ctx, k.deleteAction);
        break;
    case LUpdateAction:
        sqlite3_result_int(ctx, k.updateAction);
        break;
    default:
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

int listRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    const auto* c = reinterpret_cast<ListCursor*>(cur);
    *rowid = (*c->rows)[c->at].id;
    return SQLITE_OK;
}

const sqlite3_module kListModule = {
    0,          nullptr,  listConnect, listBestIndex, listDisconnect, listDisconnect, listOpen, listClose,
    listFilter, listNext, listEof,     listColumn,    listRowid,      nullptr,        nullptr,  nullptr,
    nullptr,    nullptr,  nullptr,     nullptr,       nullptr,        nullptr,        nullptr,  nullptr};

} // namespace

bool registerConstraintList(sqlite3* h, const std::shared_ptr<ConstraintCatalogue>& catalogue)
{
    auto* holder = new std::shared_ptr<ConstraintCatalogue>(catalogue);
    return sqlite3_create_module_v2(h, "tsql_constraint_list", &kListModule, holder, [](void* p) {
               delete static_cast<std::shared_ptr<ConstraintCatalogue>*>(p);
           }) == SQLITE_OK;
}

} // namespace dialect
