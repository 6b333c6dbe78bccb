#include "json/JsonReader.h"

#include <QByteArray>
#include <algorithm>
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

// Writes straight into the storage of a QString (UTF-16) or a QByteArray (UTF-8); an append call per
// token costs more than the writing itself.
template <typename Str, typename Char> class Output {
public:
    using CharType = Char;
    explicit Output(Str& s) : s_(s), used_(s.size()) { grow(used_ + 256); }
    ~Output() { s_.resize(used_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    qsizetype used() const { return used_; }
    Q_ALWAYS_INLINE void reserve(qsizetype extra)
    {
        if (used_ + extra > cap_)
            grow(used_ + extra);
    }
    // Room for n characters at the end; done(end) takes what was written up to end into the text.
    Q_ALWAYS_INLINE Char* tail(qsizetype n)
    {
        reserve(n);
        return p_ + used_;
    }
    void done(Char* end) { used_ = end - p_; }
    Q_ALWAYS_INLINE void put(char16_t c)
    {
        reserve(1);
        p_[used_++] = static_cast<Char>(c);
    }
    template <std::size_t N> void put(const char16_t (&lit)[N])
    {
        Char* w = tail(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i)
            w[i] = static_cast<Char>(lit[i]);
        used_ += static_cast<qsizetype>(N - 1);
    }

private:
    Q_NEVER_INLINE void grow(qsizetype need)
    {
        cap_ = std::max(need, cap_ * 2);
        s_.reserve(cap_); // exactly: resize alone would let the container grow it further
        s_.resize(cap_);
        p_ = reinterpret_cast<Char*>(s_.data());
    }

    Str& s_;
    qsizetype used_;
    qsizetype cap_ = 0;
    Char* p_ = nullptr;
};

// Text output is written in UTF-16 directly: widening UTF-8 afterwards is slow for any text that is not
// mostly ASCII, and holds both copies at once.
using Utf16Output = Output<QString, char16_t>;
using Utf8Output = Output<QByteArray, char>;

template <typename Char> Char* putEscape(char16_t c, Char* w)
{
    static constexpr char hex[] = "0123456789abcdef";
    *w++ = '\\';
    switch (c) {
    case u'"':
        *w++ = '"';
        break;
    case u'\\':
        *w++ = '\\';
        break;
    case u'\b':
        *w++ = 'b';
        break;
    case u'\f':
        *w++ = 'f';
        break;
    case u'\n':
        *w++ = 'n';
        break;
    case u'\r':
        *w++ = 'r';
        break;
    case u'\t':
        *w++ = 't';
        break;
    default:
        *w++ = 'u';
        *w++ = hex[(c >> 12) & 15];
        *w++ = hex[(c >> 8) & 15];
        *w++ = hex[(c >> 4) & 15];
        *w++ = hex[c & 15];
    }
    return w;
}

// One UTF-16 unit c, or the surrogate pair c lo when lo is not 0, in the output's encoding.
inline char16_t* putText(char16_t c, char16_t lo, char16_t* w)
{
    *w++ = c;
    if (lo)
        *w++ = lo;
    return w;
}

inline char* putText(char16_t c, char16_t lo, char* w)
{
    if (lo) {
        const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (lo - 0xDC00u);
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (c < 0x80) {
        *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return w;
}

template <bool Key, typename Out> void writeString(QStringView s, Out& out)
{
    // Room is taken a block at a time: at most 6 output units for each input unit.
    constexpr qsizetype block = 4096;
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    auto* w = out.tail(6 * std::min(n, block) + 8);
    *w++ = '"';
    qsizetype blockEnd = std::min(n, block);
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= blockEnd) {
            out.done(w);
            w = out.tail(6 * std::min(n - i, block) + 8);
            blockEnd = std::min(n, i + block);
        }
        const char16_t c = p[i];
        if (c < 0x80 && c >= 0x20 && c != u'"' && c != u'\\' && (!Key || (c != u' ' && c != u'\''))) {
            *w++ = static_cast<typename Out::CharType>(c);
            continue;
        }
        if (!(Key ? needsKeyEscape(c) : needsEscape(c))) {
            w = putText(c, 0, w);
            continue;
        }
        // A well-formed surrogate pair is written as it is; a lone half is escaped so the text stays valid.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            w = putText(c, p[i + 1], w);
            ++i;
            continue;
        }
        w = putEscape(c, w);
    }
    *w++ = '"';
    out.done(w);
}

// The most units a string asks room for at once (writeString's block at six units a character).
constexpr qsizetype kStringRoom = 6 * 4096 + 8;
// A list longer than kPaceItems * 4 takes the room for the rest at once, at the pace of its first items.
constexpr size_t kPaceItems = 64;

template <typename Out> void writeAscii(const char16_t* text, qsizetype n, Out& out)
{
    auto* w = out.tail(n);
    for (qsizetype i = 0; i < n; ++i)
        *w++ = static_cast<typename Out::CharType>(text[i]);
    out.done(w);
}

// Reading hints for the tree walk: the object behind a container, a dictionary's members, a text's
// characters.
inline void prefetchJsonContainer(const Value& v)
{
    if (v.isDictionary())
        __builtin_prefetch(v.toDictionary().get());
    else if (v.isCollection())
        __builtin_prefetch(v.toCollection().get());
}

inline void prefetchJsonMembers(const Value& v)
{
    if (!v.isDictionary())
        return;
    const Dictionary& d = *v.toDictionary();
    if (d.Count() == 0)
        return;
    const char* from = reinterpret_cast<const char*>(&d.keyAt(0));
    const char* to = reinterpret_cast<const char*>(&d.valueAt(d.Count() - 1) + 1);
    for (const char* p = from; p < to; p += 64)
        __builtin_prefetch(p);
}

inline void prefetchJsonText(const Value& v)
{
    if (v.isText())
        __builtin_prefetch(v.toText().constData());
}

template <typename Out> void writeValue(const Value& v, Out& out)
{
    switch (v.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Null:
        out.put(u"null");
        return;
    case Value::Kind::Boolean:
        if (v.toBool())
            out.put(u"true");
        else
            out.put(u"false");
        return;
    case Value::Kind::Number: {
        char16_t buf[Decimal::MaxTextLength];
        writeAscii(buf, v.toDecimal().format(buf), out);
        return;
    }
    case Value::Kind::Double: {
        if (!std::isfinite(v.toDouble())) {
            out.put(u"null");
            return;
        }
        char buf[64];
        char16_t wide[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
        std::copy(buf, r.ptr, wide);
        writeAscii(wide, r.ptr - buf, out);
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
        out.put(u'{');
        const int n = d.Count();
        for (int i = 0; i < n; ++i) {
            if (i + 2 < n)
                prefetchJsonText(d.valueAt(i + 2));
            if (i)
                out.put(u',');
            writeString<true>(d.keyAt(i), out);
            out.put(u':');
            writeValue(d.valueAt(i), out);
        }
        out.put(u'}');
        return;
    }
    case Value::Kind::Collection: {
        const std::vector<Value>& items = v.toCollection()->items();
        out.put(u'[');
        const size_t n = items.size();
        const qsizetype start = out.used();
        for (size_t i = 0; i < n; ++i) {
            // A long list (a whole document, as a rule) takes the room for its other items at once, at the
            // pace of its first ones and an eighth more, rather than by doubling: doubling copies the text at
            // every step and, in a fresh process, takes fresh pages from the system for every copy. Room
            // left unwritten is never touched.
            if (i == kPaceItems && n > 4 * kPaceItems) {
                const qsizetype pace = (out.used() - start) / qsizetype(kPaceItems) + 1;
                out.reserve(pace * qsizetype(n - kPaceItems) / 8 * 9 + kStringRoom);
            }
            // The tree is scattered over the heap: what the next items need is asked for ahead of use.
            if (i + 2 < n)
                prefetchJsonContainer(items[i + 2]);
            if (i + 1 < n)
                prefetchJsonMembers(items[i + 1]);
            if (i)
                out.put(u',');
            writeValue(items[i], out);
        }
        out.put(u']');
        return;
    }
    }
}

} // namespace

void JSON::WriteJson(const Value& value, QString& out)
{
    Utf16Output o(out);
    writeValue(value, o);
}

QString JSON::WriteJson(const Value& value)
{
    QString out;
    WriteJson(value, out);
    return out;
}

QByteArray JSON::WriteJsonUtf8(const Value& value)
{
    QByteArray out;
    {
        Utf8Output o(out);
        writeValue(value, o);
    }
    return out;
}

} // namespace json
