/*
 * Provides test helpers. describe() flattens a Value tree into a short JSON-like string so that
 * table tests can compare whole trees as text. The QString PrintTo makes gtest show QString values
 * as quoted text in failure messages.
 */
#pragma once

#include "json/Value.h"

#include <QString>
#include <ostream>

namespace json::testing {

// Compact picture of a tree for expectations: JSON-like, the empty value as "~", texts quoted as is.
inline QString describe(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Empty:
        return QStringLiteral("~");
    case Value::Kind::Text:
        return u'"' + v.toText() + u'"';
    case Value::Kind::Dictionary: {
        QString s = QStringLiteral("{");
        // Dictionary keys are written bare and in stored order, so {"a":1} describes as {a:1}.
        const Dictionary& d = *v.toDictionary();
        for (int i = 0; i < d.Count(); ++i) {
            if (i)
                s += u',';
            s += d.keyAt(i) + u':' + describe(d.valueAt(i));
        }
        return s + u'}';
    }
    case Value::Kind::Collection: {
        QString s = QStringLiteral("[");
        bool first = true;
        for (const Value& item : v.toCollection()->items()) {
            if (!first)
                s += u',';
            s += describe(item);
            first = false;
        }
        return s + u']';
    }
    default:
        // The remaining kinds, such as numbers, booleans and null, print through scalarText.
        return v.scalarText();
    }
}

} // namespace json::testing

// gtest finds PrintTo by argument-dependent lookup, so it must sit in QString's own namespace; the
// Qt namespace macros put it there even when Qt is built inside a namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
