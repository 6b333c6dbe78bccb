// The interpreter's cursors: DECLARE CURSOR, OPEN, FETCH, CLOSE and DEALLOCATE, and what CURSOR_STATUS and
// WHERE CURRENT OF read of them.

#include "dbaccess/dialect/procedural/Interpreter.h"

#include <sqlite3.h>

namespace dialect::procedural {

using namespace detail;

int cursorStatus(const Frame& f, const QString& name)
{
    const QChar scope = name.at(17);
    const bool variable = scope == QLatin1Char('v');
    QString key = name.mid(19);
    if (variable) {
        const auto it = f.vars.constFind(QLatin1Char('@') + key);
        if (it == f.vars.constEnd())
            return -3;
        key = it->second.toString();
        if (key.isEmpty())
            return -2;
    } else if (scope == QLatin1Char('l')) {
        key = f.localCursors.value(key);
    }
    const auto c = f.state.cursors.constFind(key);
    if (c == f.state.cursors.constEnd())
        return variable ? -2 : -3;
    if (!c->open)
        return -1;
    return c->rows.empty() && c->kind != QLatin1String("DYNAMIC") ? 0 : 1;
}

bool currentRow(const Frame& f, const QString& name, QVariant* rowid, SqlError* error)
{
    const bool variable = name.at(14) == QLatin1Char('v');
    QString key = variable || name.at(14) == QLatin1Char('g') ? name.mid(16) : f.cursorKey(name.mid(16));
    if (variable) {
        key = f.vars.value(QLatin1Char('@') + key).second.toString();
        if (key.isEmpty()) {
            *error = errors::cursorVariableEmpty(QLatin1Char('@') + name.mid(16));
            return false;
        }
    }
    const auto c = f.state.cursors.constFind(key);
    if (c == f.state.cursors.constEnd()) {
        *error = errors::cursorMissing(key);
        return false;
    }
    if (!c->open) {
        *error = errors::cursorNotOpen();
        return false;
    }
    if (!c->keyed && c->kind == QLatin1String("READ_ONLY")) {
        *error = errors::cursorReadOnly();
        return false;
    }
    if (!c->keyed) {
        *error = errors::notOnEmbeddedEngine(
            QStringLiteral("WHERE CURRENT OF a cursor over a view, a join or a grouped query"));
        return false;
    }
    if (c->position < 0 || c->position >= qsizetype(c->rows.size())) {
        *error = errors::rowNotFetched();
        return false;
    }
    *rowid = c->rows[size_t(c->position)].value(0);
    return true;
}

Flow Interpreter::declareCursor(const Stmt& s)
{
    State::Cursor c;
    c.plain = s.query;
    c.keyed = !s.kids.empty();
    c.query = c.keyed ? s.kids[0].query : s.query;
    if (c.keyed)
        c.reread = s.kids[1].query;
    c.kind = s.direction;
    for (const Declared& column : s.targets)
        c.columnParts.push_back(column.typeParts);
    if (s.variable.isEmpty()) {
        if (s.local ? f_.localCursors.contains(s.name) : s_.cursors.contains(s.name))
            return failed(errors::cursorExists(s.name));
        // a LOCAL one is its batch's or module's, released when that ends
        QString key = s.name;
        if (s.local) {
            key = s.name + QChar(1) + QString::number(++s_.cursorSerial);
            f_.localCursors.insert(s.name, key);
        }
        s_.cursors.insert(key, c);
        return Flow::Next;
    }
    // SET @c = CURSOR ...: a cursor of the variable's own, the one it held before released
    auto& slot = f_.vars[s.variable];
    s_.cursors.remove(slot.second.toString());
    const QString key = QStringLiteral("%1#%2").arg(s.variable).arg(++s_.cursorSerial);
    s_.cursors.insert(key, c);
    slot.second = key;
    return Flow::Next;
}

// The cursor a statement names, or the one its variable holds.
bool Interpreter::cursorKey(const Stmt& s, QString* key)
{
    if (s.variable.isEmpty()) {
        *key = s.global ? s.name : f_.cursorKey(s.name);
        return true;
    }
    *key = f_.vars.value(s.variable).second.toString();
    if (!key->isEmpty())
        return true;
    e_.fail(errors::cursorVariableEmpty(s.variable));
    return false;
}

// A cursor's rows at OPEN; a keyed read SQLite refuses (no rowid: a view) is read as written.
bool Interpreter::readCursor(const QString& key, std::vector<QVariantList>* out)
{
    const State::Cursor c = s_.cursors.value(key);
    if (allRows(c.query, out))
        return true;
    if (!c.keyed)
        return false;
    out->clear();
    if (!allRows(c.plain, out))
        return false;
    e_.fail(SqlError{});
    State::Cursor& again = s_.cursors[key];
    again.keyed = false;
    again.query = again.plain;
    return true;
}

Flow Interpreter::cursor(const Stmt& s)
{
    QString key;
    if (!cursorKey(s, &key))
        return lastFailed();
    auto it = s_.cursors.find(key);
    if (it == s_.cursors.end())
        return failed(errors::cursorMissing(s.name));
    State::Cursor& c = *it;
    switch (s.kind) {
    case Stmt::Open: {
        if (c.open)
            return failed(errors::cursorAlreadyOpen());
        std::vector<QVariantList> read;
        if (!readCursor(key, &read))
            return lastFailed();
        State::Cursor& again = s_.cursors[key];
        again.rows = std::move(read);
        again.position = -1;
        again.open = true;
        again.columnTypes.clear();
        for (const QStringList& parts : again.columnParts)
            again.columnTypes << valueType(e_, parts);
        s_.rowcount = qint64(again.rows.size());
        return Flow::Next;
    }
    case Stmt::Close:
        if (!c.open)
            return failed(errors::cursorNotOpen());
        c.open = false;
        c.rows.clear();
        return Flow::Next;
    case Stmt::Deallocate:
        s_.cursors.erase(it);
        if (!s.variable.isEmpty())
            f_.vars[s.variable].second = QVariant();
        else if (key != s.name)
            f_.localCursors.remove(s.name);
        return Flow::Next;
    default:
        break;
    }
    if (!c.open)
        return failed(errors::cursorNotOpen());
    const qsizetype count = qsizetype(c.rows.size());
    qsizetype at = -1;
    if (!fetchPosition(s, key, count, &at))
        return lastFailed();
    return fetchRow(s, key, count, at);
}

// The row a FETCH moves to, from the cursor's position and the FETCH's direction; false when its ABSOLUTE or
// RELATIVE number fails.
bool Interpreter::fetchPosition(const Stmt& s, const QString& key, qsizetype count, qsizetype* at)
{
    *at = s_.cursors[key].position;
    if (s.direction == QLatin1String("NEXT"))
        *at = *at < count ? *at + 1 : count;
    else if (s.direction == QLatin1String("PRIOR"))
        *at = *at >= 0 ? *at - 1 : -1;
    else if (s.direction == QLatin1String("FIRST"))
        *at = 0;
    else if (s.direction == QLatin1String("LAST"))
        *at = count - 1;
    else {
        QVariantList values;
        if (!lastRow(s.query, &values))
            return false;
        const qsizetype n = qsizetype(values.value(0).toLongLong());
        if (s.direction == QLatin1String("ABSOLUTE"))
            *at = n > 0 ? n - 1 : n < 0 ? count + n : -1;
        else
            *at = s_.cursors[key].position + n;
    }
    return true;
}

// Moves the cursor to `at` and reads that row into the FETCH's variables: a DYNAMIC cursor passes over rows
// deleted since OPEN, a KEYSET one stops on them (-2).
Flow Interpreter::fetchRow(const Stmt& s, const QString& key, qsizetype count, qsizetype at)
{
    const int step = s.direction == QLatin1String("PRIOR") || s.direction == QLatin1String("LAST") ? -1 : 1;
    for (;;) {
        State::Cursor& cur = s_.cursors[key];
        const bool inside = at >= 0 && at < count;
        cur.position = at < -1 ? -1 : at > count ? count : at;
        s_.fetchStatus = inside ? 0 : -1;
        if (!inside)
            return Flow::Next;
        QVariantList row = cur.rows[size_t(at)];
        const int skip = cur.keyed ? 1 : 0;
        const QStringList types = cur.columnTypes;
        if (cur.keyed && !cur.kind.isEmpty()) {
            const Query reread = cur.reread;
            const bool dynamic = cur.kind == QLatin1String("DYNAMIC");
            s_.cursorKey = row[0];
            QVariantList fresh;
            bool any = false;
            if (!lastRow(reread, &fresh, &any))
                return lastFailed();
            if (!any) {
                if (dynamic) {
                    at += step;
                    continue;
                }
                s_.fetchStatus = -2;
                return Flow::Next;
            }
            fresh.prepend(row[0]);
            row = std::move(fresh);
        }
        if (!s.targets.empty() && s.targets.size() != size_t(row.size() - skip))
            return failed(errors::fetchTargetsMismatch());
        for (size_t i = 0; i < s.targets.size(); ++i)
            if (!assignVariable(e_, f_, s.targets[i].name, row[qsizetype(i) + skip],
                                types.value(qsizetype(i))))
                return lastFailed();
        s_.rowcount = 1;
        return Flow::Next;
    }
}

} // namespace dialect::procedural
