/*
 * Gives values their text form and deep equality, and keeps Dictionary lookups quick. A dictionary
 * keeps its entries in a vector in insertion order and searches it linearly up to 16 entries;
 * adding the seventeenth builds a hash from key to vector index, and each later add extends it.
 * Entries are only appended or replaced in place here, so the stored indexes stay valid.
 * Collection exposes its items numbered from 1.
 */
#include "json/Value.h"

#include <QStringList>
#include <charconv>

namespace json {

namespace {
// Linear search over a few keys beats hashing them.
constexpr int linearLimit = 16;
} // namespace

QString Value::scalarText() const
{
    switch (kind()) {
    case Kind::Empty:
        return {};
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Boolean:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
        return toDecimal().toString();
    case Kind::Double: {
        char buf[64];
        // Shortest form that reads back to the same double, with "." whatever the locale; 0.1
        // gives "0.1".
        auto r = std::to_chars(buf, buf + sizeof buf, toDouble());
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    case Kind::Text:
        return toText();
    case Kind::Date: {
        const QDateTime& d = toDate();
        if (d.time() == QTime(0, 0))
            return d.date().toString(QStringLiteral("yyyy-MM-dd"));
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Kind::Dictionary:
    case Kind::Collection:
        break;
    }
    // Dictionaries and collections fall through to here and raise type mismatch.
    throw RuntimeError::typeMismatch();
}

bool operator==(const Value& a, const Value& b)
{
    // Different kinds are unequal, so a Number and a Double of equal value compare unequal.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::Dictionary: {
        const Dictionary& x = *a.toDictionary();
        const Dictionary& y = *b.toDictionary();
        // One object shared by both values is equal without walking it.
        if (&x == &y)
            return true;
        if (x.Count() != y.Count())
            return false;
        // Compared pair by pair in order, so the same members added in a different order are
        // unequal.
        for (int i = 0; i < x.Count(); ++i)
            if (x.keyAt(i) != y.keyAt(i) || x.valueAt(i) != y.valueAt(i))
                return false;
        return true;
    }
    case Value::Kind::Collection: {
        const Collection& x = *a.toCollection();
        const Collection& y = *b.toCollection();
        // Item vectors compare element by element through this operator, recursing into nested
        // containers.
        return &x == &y || x.items() == y.items();
    }
    default:
        // Scalars compare through the variant, which uses each type's own equality.
        return a.v_ == b.v_;
    }
}

int Dictionary::indexOf(const QString& key) const
{
    // Up to 16 entries index_ stays empty and is not consulted.
    if (entries_.size() <= linearLimit) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key)
                return static_cast<int>(i);
        return -1;
    }
    return index_.value(key, -1);
}

bool Dictionary::tryAdd(const QString& key, Value value)
{
    if (indexOf(key) >= 0)
        return false;
    entries_.emplace_back(key, std::move(value));
    const int n = Count();
    // At exactly the seventeenth entry all keys go into the hash at once; after that each add
    // inserts only its own key.
    if (n == linearLimit + 1) {
        index_.reserve(2 * n);
        for (int i = 0; i < n; ++i)
            index_.insert(entries_[static_cast<size_t>(i)].first, i);
    } else if (n > linearLimit + 1) {
        index_.insert(key, n - 1);
    }
    return true;
}

void Dictionary::Add(const QString& key, Value value)
{
    // tryAdd stores nothing on a duplicate, so the failure leaves the dictionary unchanged.
    if (!tryAdd(key, std::move(value)))
        throw RuntimeError::keyExists();
}

void Dictionary::set(const QString& key, Value value)
{
    const int i = indexOf(key);
    // Replacing keeps the key's position, so insertion order and hash indexes do not change.
    if (i >= 0)
        entries_[static_cast<size_t>(i)].second = std::move(value);
    else
        tryAdd(key, std::move(value));
}

Value Dictionary::item(const QString& key) const
{
    const Value* v = find(key);
    // A missing key gives the Empty value, not Null.
    return v ? *v : Value();
}

const Value* Dictionary::find(const QString& key) const
{
    const int i = indexOf(key);
    return i >= 0 ? &entries_[static_cast<size_t>(i)].second : nullptr;
}

QStringList Dictionary::Keys() const
{
    QStringList keys;
    keys.reserve(Count());
    for (const auto& e : entries_)
        keys.append(e.first);
    return keys;
}

void Collection::Add(Value value)
{
    items_.push_back(std::move(value));
}

const Value& Collection::Item(int index) const
{
    // Item(1) is the first element; 0 or anything above Count raises subscript.
    if (index < 1 || index > Count())
        throw RuntimeError::subscript();
    return items_[static_cast<size_t>(index - 1)];
}

} // namespace json
