#pragma once

#include "json/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace json {

// A run-time failure with the platform's error number and wording; raised to the caller.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description)
    {
    }
    int number() const { return number_; }
    const QString& description() const { return description_; }

    static RuntimeError invalidCall() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
    static RuntimeError overflow() { return {6, QStringLiteral("Overflow")}; }
    static RuntimeError subscript() { return {9, QStringLiteral("Subscript out of range")}; }
    static RuntimeError typeMismatch() { return {13, QStringLiteral("Type mismatch")}; }
    static RuntimeError invalidNull() { return {94, QStringLiteral("Invalid use of Null")}; }
    static RuntimeError objectRequired() { return {424, QStringLiteral("Object required")}; }
    static RuntimeError keyExists()
    {
        return {457, QStringLiteral("This key is already associated with an element of this collection")};
    }

private:
    int number_;
    QString description_;
};

class Dictionary;
class Collection;
using DictionaryPtr = std::shared_ptr<Dictionary>;
using CollectionPtr = std::shared_ptr<Collection>;

// One value of a tree: empty (no value at all), null, Boolean, decimal number, text, a dictionary
// (JSON object) or an ordered collection (JSON array). Hosts may also hand in dates and doubles.
// Containers are shared: copying a Value copies the reference, as object variables do.
class Value {
public:
    enum class Kind { Empty, Null, Boolean, Number, Double, Text, Date, Dictionary, Collection };

    Value() = default;
    static Value null()
    {
        Value v;
        v.v_ = NullTag{};
        return v;
    }
    Value(bool b) : v_(b) {}
    Value(const Decimal& d) : v_(d) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char16_t* s) : v_(QString::fromUtf16(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const QDateTime& d) : v_(d) {}
    Value(DictionaryPtr d) : v_(std::move(d)) {}
    Value(CollectionPtr c) : v_(std::move(c)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isCollection() const { return kind() == Kind::Collection; }
    bool isContainer() const { return isDictionary() || isCollection(); }

    bool toBool() const { return std::get<bool>(v_); }
    const Decimal& toDecimal() const { return std::get<Decimal>(v_); }
    double toDouble() const { return std::get<double>(v_); }
    const QString& toText() const { return std::get<QString>(v_); }
    const QDateTime& toDate() const { return std::get<QDateTime>(v_); }
    const DictionaryPtr& toDictionary() const { return std::get<DictionaryPtr>(v_); }
    const CollectionPtr& toCollection() const { return std::get<CollectionPtr>(v_); }

    // The text of a scalar: "" for empty, "null", "true"/"false", numbers with "." as separator,
    // dates as "yyyy-MM-dd HH:mm:ss" (date only at midnight). Containers have no text form.
    QString scalarText() const;

    // Deep comparison: same kinds, same values, same keys and order.
    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };
    std::variant<std::monostate, NullTag, bool, Decimal, double, QString, QDateTime, DictionaryPtr,
                 CollectionPtr>
        v_;
};

// Insertion-ordered dictionary; keys compared exactly.
class Dictionary {
public:
    static DictionaryPtr create() { return std::make_shared<Dictionary>(); }

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Exists(const QString& key) const { return indexOf(key) >= 0; }
    // Adds a new key; false (nothing changes) when the key exists.
    bool tryAdd(const QString& key, Value value);
    // Adds a new key; raises the key-exists failure when it is there.
    void Add(const QString& key, Value value);
    // Adds or replaces.
    void set(const QString& key, Value value);
    // The value under key, or the empty value when there is none.
    Value item(const QString& key) const;
    const Value* find(const QString& key) const;

    // 0-based access in insertion order.
    const QString& keyAt(int i) const { return entries_[static_cast<size_t>(i)].first; }
    const Value& valueAt(int i) const { return entries_[static_cast<size_t>(i)].second; }
    QStringList Keys() const;

private:
    int indexOf(const QString& key) const;

    std::vector<std::pair<QString, Value>> entries_;
    // Built once the dictionary outgrows a linear search.
    QHash<QString, int> index_;
};

// Ordered collection, items numbered from 1.
class Collection {
public:
    static CollectionPtr create() { return std::make_shared<Collection>(); }

    int Count() const { return static_cast<int>(items_.size()); }
    void Add(Value value);
    // 1-based; raises the subscript failure outside 1..Count.
    const Value& Item(int index) const;
    const std::vector<Value>& items() const { return items_; }

private:
    std::vector<Value> items_;
};

} // namespace json
