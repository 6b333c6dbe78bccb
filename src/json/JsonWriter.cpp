#include "json/JsonReader.h"

#include <charconv>
#include <cmath>

namespace json {

namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == u'"' || c == u'\\' || (c >= 0xD800 && c <= 0xDFFF);
}

// The reader drops raw blanks from keys and takes an apostrophe in a key for a quote, so keys carry
// those as escapes to read back unchanged.
bool needsKeyEscape(char16_t c)
{
    return needsEscape(c) || c == u' ' || c == u'\'';
}

void writeHex(char16_t c, QString& out)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    const char16_t buf[6] = {u'\\',      u'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                             hex[c & 15]};
    out.append(QStringView(buf, 6));
}

template <bool Key> void writeString(QStringView s, QString& out)
{
    out.append(u'"');
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (!(Key ? needsKeyEscape(c) : needsEscape(c)))
            continue;
        // A well-formed surrogate pair is written as it is; a lone half is escaped so the text stays valid.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        out.append(QStringView(p + runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\b':
            out.append(u"\\b");
            break;
        case u'\f':
            out.append(u"\\f");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        default:
            writeHex(c, out);
        }
    }
    out.append(QStringView(p + runStart, n - runStart));
    out.append(u'"');
}

void writeValue(const Value& v, QString& out)
{
    switch (v.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Null:
        out.append(u"null");
        return;
    case Value::Kind::Boolean:
        out.append(v.toBool() ? QStringView(u"true") : QStringView(u"false"));
        return;
    case Value::Kind::Number:
        v.toDecimal().appendTo(out);
        return;
    case Value::Kind::Double: {
        if (!std::isfinite(v.toDouble())) {
            out.append(u"null");
            return;
        }
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
        out.append(QLatin1String(buf, r.ptr - buf));
        return;
    }
    case Value::Kind::Text:
        writeString<false>(v.toText(), out);
        return;
    case Value::Kind::Date:
        writeString<false>(v.scalarText(), out);
        return;
    case Value::Kind::Dictionary: {
        const Dictionary& d = *v.toDictionary();
        out.append(u'{');
        for (int i = 0; i < d.Count(); ++i) {
            if (i)
                out.append(u',');
            writeString<true>(d.keyAt(i), out);
            out.append(u':');
            writeValue(d.valueAt(i), out);
        }
        out.append(u'}');
        return;
    }
    case Value::Kind::Collection: {
        const Collection& c = *v.toCollection();
        out.append(u'[');
        bool first = true;
        for (const Value& item : c.items()) {
            if (!first)
                out.append(u',');
            first = false;
            writeValue(item, out);
        }
        out.append(u']');
        return;
    }
    }
}

} // namespace

void JSON::WriteJson(const Value& value, QString& out)
{
    writeValue(value, out);
}

QString JSON::WriteJson(const Value& value)
{
    QString out;
    writeValue(value, out);
    return out;
}

} // namespace json
