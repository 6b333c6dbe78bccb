// Sequences: CREATE, ALTER and DROP SEQUENCE and the numbers NEXT VALUE FOR hands out. A sequence is an object
// of the modules' table (type SO); its options and numbers are its record's `translated`, as JSON.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "dbaccess/dialect/functions/Registration.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace dialect {

namespace {

struct Sequence {
    QString type;
    qint64 start = 0;
    qint64 increment = 1;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool cycle = false;
    std::optional<qint64> cache;
    qint64 current = 0;            // as sys.sequences shows it
    std::optional<qint64> last;    // the last number handed out since it was made or restarted
};

SqlError optionsError(int number, const QString& name)
{
    return errors::sequenceOptions(number, detail::nameOfStored(name));
}

// The range of the numbers of a sequence's type: an integer type's, or a decimal's or numeric's of scale 0
// (as far as a bigint holds).
bool typeRange(const QString& type, qint64* min, qint64* max)
{
    const TypeFacts f = typeFacts(type);
    if (f.form == TypeFacts::Integer && f.name != QLatin1String("bit")) {
        *min = qint64(f.minUnits);
        *max = qint64(f.maxUnits);
        return true;
    }
    if (f.form != TypeFacts::Exact || f.money || f.scale != 0)
        return false;
    constexpr __int128 top = std::numeric_limits<qint64>::max();
    *max = qint64(std::min(f.maxUnits, top));
    *min = qint64(std::max(f.minUnits, -top - 1));
    return true;
}

QString recordOf(const Sequence& s)
{
    QJsonObject o{{QStringLiteral("type"), s.type},
                  {QStringLiteral("start"), s.start},
                  {QStringLiteral("increment"), s.increment},
                  {QStringLiteral("minimum"), s.minimum},
                  {QStringLiteral("maximum"), s.maximum},
                  {QStringLiteral("cycle"), s.cycle ? 1 : 0},
                  {QStringLiteral("current"), s.current}};
    o.insert(QStringLiteral("cache"), s.cache ? QJsonValue(*s.cache) : QJsonValue());
    o.insert(QStringLiteral("last"), s.last ? QJsonValue(*s.last) : QJsonValue());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A number of the record: JSON keeps a bigint's digits only as text, so each is read back by SQLite.
bool readSequence(Engine& e, const QString& name, Sequence* s)
{
    const Engine::OwnStatements own(e);
    std::vector<QVariantList> rows;
    if (!e.query(
            QStringLiteral("SELECT json_extract(translated, '$.type'), json_extract(translated, '$.start'), "
                           "json_extract(translated, '$.increment'), json_extract(translated, '$.minimum'), "
                           "json_extract(translated, '$.maximum'), json_extract(translated, '$.cycle'), "
                           "json_extract(translated, '$.cache'), json_extract(translated, '$.current'), "
                           "json_extract(translated, '$.last') FROM main._tsql_modules WHERE name = ?1 "
                           "COLLATE " TSQL_NAMES " AND xtype = 'SO'"),
            {name}, &rows))
        return false;
    if (rows.empty())
        return false;
    const QVariantList& r = rows.front();
    s->type = r[0].toString();
    s->start = r[1].toLongLong();
    s->increment = r[2].toLongLong();
    s->minimum = r[3].toLongLong();
    s->maximum = r[4].toLongLong();
    s->cycle = r[5].toInt() != 0;
    s->cache = r[6].isNull() ? std::nullopt : std::optional<qint64>(r[6].toLongLong());
    s->current = r[7].toLongLong();
    s->last = r[8].isNull() ? std::nullopt : std::optional<qint64>(r[8].toLongLong());
    return true;
}

bool writeSequence(Engine& e, const QString& name, const Sequence& s)
{
    const Engine::OwnStatements own(e);
    return e.value(
        QStringLiteral("UPDATE main._tsql_modules SET translated = ?2 WHERE name = ?1 COLLATE " TSQL_NAMES " "
                       "AND xtype = 'SO'"),
        {name, recordOf(s)});
}

// The options a CREATE or ALTER gave, checked as the server checks them.
bool apply(Engine& e, const QString& name, const SequenceOptions& o, bool creating, Sequence* s)
{
    qint64 typeMin = 0;
    qint64 typeMax = 0;
    if (!typeRange(s->type, &typeMin, &typeMax))
        return e.fail(optionsError(11702, name));
    if (o.increment)
        s->increment = *o.increment;
    if (o.minimum || o.noMinimum || creating)
        s->minimum = o.minimum.value_or(typeMin);
    if (o.maximum || o.noMaximum || creating)
        s->maximum = o.maximum.value_or(typeMax);
    if (o.cycle)
        s->cycle = *o.cycle;
    if (o.cache || o.noCache)
        s->cache = o.noCache ? std::nullopt : o.cache;
    else if (creating)
        s->cache = std::nullopt;
    if (creating)
        s->start = o.start.value_or(s->increment > 0 ? s->minimum : s->maximum);
    const auto range = [&](qint64 v) { return v >= typeMin && v <= typeMax; };
    if (!range(s->minimum) || !range(s->maximum) || !range(s->start) || (o.restart && !range(*o.restart)))
        return e.fail(errors::sequenceArgumentValue(QStringLiteral("START WITH")));
    if (s->increment == 0)
        return e.fail(optionsError(11700, name));
    if (s->minimum >= s->maximum)
        return e.fail(optionsError(11705, name));
    if (s->cache && *s->cache <= 0)
        return e.fail(optionsError(11706, name));
    const __int128 span = __int128(s->maximum) - s->minimum;
    const __int128 step = s->increment < 0 ? -__int128(s->increment) : __int128(s->increment);
    if (step > span)
        return e.fail(optionsError(11701, name));
    const qint64 next = o.restart                       ? *o.restart
                        : creating || o.restartAtStart ? s->start
                                                       : s->last.value_or(s->current);
    if (next < s->minimum || next > s->maximum || s->start < s->minimum || s->start > s->maximum)
        return e.fail(optionsError(11703, name));
    if (creating || o.restart || o.restartAtStart) {
        s->current = next;
        s->last.reset();
        e.sequenceNumbers().remove(name.toLower());
    }
    return true;
}

void nextValueFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    if (argc < 1 || argc > 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT ||
        (argc == 2 && sqlite3_value_type(argv[1]) != SQLITE_INTEGER))
        return sqlite3_result_error(ctx, "tsql_next_value", -1);
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                           sqlite3_value_bytes(argv[0]));
    // one of several places of the statement: the row's number, unless this place took it already
    Engine::SequenceRow* row = nullptr;
    quint64 place = 0;
    if (argc == 2) {
        const sqlite3_int64 n = std::clamp<sqlite3_int64>(sqlite3_value_int64(argv[1]), 1, 64);
        place = quint64(1) << (n - 1);
        row = &e->sequenceRows()[name.toLower()];
        if (row->places != 0 && (row->places & place) == 0) {
            row->places |= place;
            return sqlite3_result_int64(ctx, row->number);
        }
    }
    const SqlError before = e->lastError();
    const Engine::OwnStatements own(*e);
    const Bindings* was = e->setBindings(nullptr);
    Sequence s;
    SqlError failure;
    if (!readSequence(*e, name, &s)) {
        failure = errors::invalidObject(name);
    } else {
        // a number a rollback or a failed statement took back from the record is still handed out
        const auto held = e->sequenceNumbers().constFind(name.toLower());
        if (held != e->sequenceNumbers().cend() &&
            (!s.last || (s.increment > 0 ? *held > *s.last : *held < *s.last)))
            s.last = *held;
        qint64 v = s.current;
        if (s.last) {
            const bool past = s.increment > 0 ? *s.last > s.maximum - s.increment
                                              : *s.last < s.minimum - s.increment;
            v = past ? (s.increment > 0 ? s.minimum : s.maximum) : *s.last + s.increment;
            if (past && !s.cycle)
                failure = optionsError(11728, name);
        }
        if (!failure.native) {
            s.last = v;
            s.current = v;
            if (writeSequence(*e, name, s)) {
                e->sequenceNumbers().insert(name.toLower(), v);
                if (row)
                    *row = {v, place};
                e->setBindings(was);
                e->fail(before);
                return sqlite3_result_int64(ctx, v);
            }
            failure = e->lastError();
        }
    }
    e->setBindings(was);
    e->fail(before);
    const QByteArray m = errors::functionMessage(failure);
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

} // namespace

bool createSequence(Engine& e, const QString& name, const SequenceOptions& options)
{
    QString type;
    if (objectExists(e, name, &type))
        return e.fail(errors::objectAlreadyExists(detail::nameOfStored(name)));
    if (!makeWayForObject(e, name))
        return false;
    Sequence s;
    s.type = options.type.isEmpty() ? QStringLiteral("bigint") : options.type;
    if (options.restart || options.restartAtStart)
        return e.fail(errors::sequenceArgumentNotHere(false));
    return apply(e, name, options, true, &s) &&
           recordModule(e, name, QStringLiteral("SO"), QString(), QString(), QString(), false) &&
           writeSequence(e, name, s);
}

bool alterSequence(Engine& e, const QString& name, const SequenceOptions& options)
{
    Sequence s;
    if (!readSequence(e, name, &s))
        return e.fail(errors::principalMissing(QStringLiteral("alter"), QStringLiteral("sequence"), name));
    if (options.start)
        return e.fail(errors::sequenceArgumentNotHere(true));
    return apply(e, name, options, false, &s) && writeSequence(e, name, s);
}

bool dropSequence(Engine& e, const QString& name, bool ifExists)
{
    QString xtype;
    if (!moduleExists(e, name, &xtype) || xtype != QLatin1String("SO")) {
        if (ifExists)
            return true;
        return e.fail(errors::cannotDrop(QStringLiteral("sequence"), name));
    }
    e.sequenceNumbers().remove(name.toLower());
    return dropModule(e, name, QStringLiteral("SO"), QStringLiteral("sequence"));
}

bool registerSequences(Engine& e)
{
    if (createFunction(e.handle(), "tsql_next_value", 1, SQLITE_UTF8, &e, nextValueFunction, nullptr, nullptr,
                       nullptr) == SQLITE_OK &&
        createFunction(e.handle(), "tsql_next_value", 2, SQLITE_UTF8, &e, nextValueFunction, nullptr, nullptr,
                       nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("sequences"));
}

} // namespace dialect
