/*
 * Reads a lenient form of JSON into dictionaries and collections by recursive descent over the
 * UTF-16 units of one text. ReadJson resets the shared state and starts at a root object or array,
 * and ReadValue dispatches on the first character after SkipBlanks. Problems never throw; they
 * append lines to ErrorText. The fields failure_ and aborted_ carry a failed number, a duplicate
 * key or the depth limit up through every open level, and each level keeps the containers it has
 * read so far.
 */
#include "json/JsonReader.h"

#include <QVarLengthArray>
#include <algorithm>

namespace json {

namespace {

// Counts one open container while the guard lives, so every return path of ReadObject and
// ReadArray leaves depth_ as it found it.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

bool isNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

Value JSON::ReadJson(const QString& text)
{
    ErrorText.clear();
    failure_.clear();
    aborted_ = false;
    badLiteral_ = false;
    depth_ = 0;
    text_ = text;
    // s_ points into text_, which is held until the read ends so that the pointer stays valid.
    s_ = reinterpret_cast<const char16_t*>(text_.utf16());
    n_ = text_.size();
    pos_ = 0;

    Value result;
    SkipBlanks();
    if (pos_ < n_ && s_[pos_] == u'{')
        result = ReadObject();
    else if (pos_ < n_ && s_[pos_] == u'[')
        result = ReadArray();
    else
        ErrorText = QStringLiteral("Invalid JSON");

    // Any text after the root is ignored. The copy and the intern cache are released, so no
    // document text is held between reads.
    text_ = QString();
    cache_.fill(QString());
    s_ = nullptr;
    n_ = 0;
    return result;
}

void JSON::addLine(QStringView a, QStringView b, QStringView c, QStringView d)
{
    // Once the limit is reached, later lines are dropped whole; the line that crosses the limit is
    // cut at it.
    if (ErrorText.size() >= MaxErrorText)
        return;
    ErrorText.append(a).append(b).append(c).append(d).append(u"\r\n");
    if (ErrorText.size() > MaxErrorText)
        ErrorText.truncate(MaxErrorText);
}

QStringView JSON::rest() const
{
    return QStringView(s_ + pos_, n_ - pos_);
}

QStringView JSON::next20() const
{
    return QStringView(s_ + pos_, std::min<qsizetype>(20, n_ - pos_));
}

QStringView JSON::last20() const
{
    const qsizetype k = std::min<qsizetype>(20, n_);
    return QStringView(s_ + n_ - k, k);
}

// Skips spaces, tabs, line breaks and parentheses. Two slashes start a comment that a line break
// ends, and a slash then a star start one that only a star then a slash end. pending marks a slash
// or star waiting for its partner; any other character outside a comment stops the skip there.
void JSON::SkipBlanks()
{
    bool pending = false;
    bool comment = false;
    bool block = false;
    while (pos_ < n_) {
        const char16_t c = s_[pos_];
        switch (c) {
        case u'\r':
        case u'\n':
            if (!block) {
                pending = false;
                comment = false;
            }
            break;
        case u'\t':
        case u' ':
        case u'(':
        case u')':
            break;
        case u'/':
            if (!block) {
                if (!pending) {
                    pending = true;
                    comment = false;
                } else {
                    pending = false;
                    comment = true;
                }
            } else if (pending) {
                block = false;
                pending = false;
                comment = false;
            }
            break;
        case u'*':
            if (!pending) {
                pending = true;
            } else {
                pending = false;
                comment = true;
                block = true;
            }
            break;
        default:
            if (!comment)
                return;
        }
        ++pos_;
    }
}

Value JSON::ReadValue()
{
    SkipBlanks();
    // At the end of the text, ReadNumber finds nothing and returns the empty value without setting
    // a failure.
    if (pos_ >= n_)
        return ReadNumber();
    switch (s_[pos_]) {
    case u'{':
    case u'[':
        // Checked before entering, so depth_ never exceeds MaxDepth; aborted_ then makes each open
        // level return at once with what it has.
        if (depth_ >= MaxDepth) {
            addLine(u"Nesting too deep at position ", position());
            aborted_ = true;
            return {};
        }
        if (s_[pos_] == u'{')
            return ReadObject();
        return ReadArray();
    case u'"':
    case u'\'':
        return ReadString();
    case u't':
    case u'f':
        return ReadBoolean();
    case u'n':
        return ReadNull();
    default:
        return ReadNumber();
    }
}

DictionaryPtr JSON::ReadObject()
{
    DictionaryPtr d = Dictionary::create();
    SkipBlanks();
    if (pos_ >= n_ || s_[pos_] != u'{') {
        addLine(u"Invalid Object at position ", position(), u" : ", rest());
        return d;
    }
    ++pos_;
    DepthGuard guard(depth_);
    for (;;) {
        SkipBlanks();
        if (pos_ < n_ && s_[pos_] == u'}') {
            ++pos_;
            return d;
        }
        // The comma is optional, so members may also follow one another directly.
        if (pos_ < n_ && s_[pos_] == u',') {
            ++pos_;
            SkipBlanks();
        } else if (pos_ >= n_) {
            addLine(u"Missing '}': ", last20());
            return d;
        }
        const QString key = ReadKey();
        badLiteral_ = false;
        Value v = ReadValue();
        if (aborted_) {
            if (v.isContainer())
                d->tryAdd(key, std::move(v));
            return d;
        }
        if (!failure_.isEmpty()) {
            // A child container keeps what it read; the failure goes on up.
            if (v.isContainer())
                d->tryAdd(key, std::move(v));
            // failure_ stays set, so each enclosing level adds its own line naming its key; the
            // lines run from the innermost member outwards.
            addLine(failure_, u": ", key);
            return d;
        }
        if (!d->tryAdd(key, std::move(v))) {
            failure_ = RuntimeError::keyExists().description();
            addLine(failure_, u": ", key);
            return d;
        }
    }
}

CollectionPtr JSON::ReadArray()
{
    CollectionPtr c = Collection::create();
    SkipBlanks();
    if (pos_ >= n_ || s_[pos_] != u'[') {
        addLine(u"Invalid Array at position ", position(), u" : ", next20());
        return c;
    }
    ++pos_;
    DepthGuard guard(depth_);
    for (;;) {
        SkipBlanks();
        if (pos_ < n_ && s_[pos_] == u']') {
            ++pos_;
            return c;
        }
        if (pos_ < n_ && s_[pos_] == u',') {
            ++pos_;
            SkipBlanks();
        } else if (pos_ >= n_) {
            addLine(u"Missing ']': ", last20());
            return c;
        }
        badLiteral_ = false;
        Value v = ReadValue();
        if (aborted_) {
            if (v.isContainer())
                c->Add(std::move(v));
            return c;
        }
        if (!failure_.isEmpty()) {
            if (v.isContainer())
                c->Add(std::move(v));
            addLine(failure_, u": ", next20());
            return c;
        }
        // badLiteral_ may still be set by a literal deep inside a returned container, whose own
        // reading did move on, so containers do not count as stuck.
        const bool stuck = badLiteral_ && !v.isContainer();
        c->Add(std::move(v));
        // An invalid true, false or null does not move on; reading it again would never end.
        if (stuck)
            return c;
    }
}

// Reads a key up to its colon, which it consumes. Keys may be double-quoted, single-quoted or
// bare. Blanks are left out wherever they appear, a colon inside quotes belongs to the key, and a
// backslash is an escape only inside quotes. After a closing quote the next non-blank must be the
// colon; otherwise an error line is added and the key is returned with the position left there.
QString JSON::ReadKey()
{
    QVarLengthArray<char16_t, 64> key;
    auto keyText = [&] { return QStringView(key.constData(), key.size()); };
    SkipBlanks();
    bool doubleQuoted = false;
    bool singleQuoted = false;
    while (pos_ < n_) {
        const char16_t c = s_[pos_];
        switch (c) {
        case u'"':
        case u'\'': {
            bool& flag = c == u'"' ? doubleQuoted : singleQuoted;
            flag = !flag;
            ++pos_;
            if (!flag) {
                SkipBlanks();
                if (pos_ >= n_ || s_[pos_] != u':') {
                    addLine(u"Invalid Key at position ", position(), u" : ", keyText());
                    return intern(keyText());
                }
            }
            break;
        }
        case u':':
            ++pos_;
            if (!doubleQuoted && !singleQuoted)
                return intern(keyText());
            key.append(c);
            break;
        case u'\r':
        case u'\n':
        case u'\t':
        case u' ':
            ++pos_;
            break;
        case u'\\':
            if (doubleQuoted || singleQuoted) {
                ++pos_;
                // An undefined escape appends nothing here, and the following character goes to
                // the default branch, so \q gives q.
                const int e = readEscape();
                if (e >= 0)
                    key.append(static_cast<char16_t>(e));
                break;
            }
            [[fallthrough]];
        default:
            key.append(c);
            ++pos_;
        }
    }
    return intern(keyText());
}

// Position on the character after a backslash: the escaped character, or -1 for an undefined escape,
// which leaves the position there so that character is read as an ordinary one.
int JSON::readEscape()
{
    if (pos_ >= n_)
        return -1;
    char16_t out;
    const char16_t c = s_[pos_];
    switch (c) {
    case u'"':
    case u'\\':
    case u'/':
    case u'\'':
        out = c;
        break;
    case u'b':
        out = 8;
        break;
    case u'f':
        out = 12;
        break;
    case u'n':
        out = 10;
        break;
    case u'r':
        out = 13;
        break;
    case u't':
        out = 9;
        break;
    case u'u': {
        // Read like a hexadecimal numeric value: blanks ignored, stops at the first other character.
        unsigned v = 0;
        const qsizetype end = std::min(pos_ + 5, n_);
        for (qsizetype i = pos_ + 1; i < end; ++i) {
            const char16_t h = s_[i];
            if (h == u' ' || h == u'\t' || h == u'\n')
                continue;
            const int digit = hexValue(h);
            if (digit < 0)
                break;
            v = v * 16 + static_cast<unsigned>(digit);
        }
        out = static_cast<char16_t>(v & 0xFFFF);
        pos_ = end - 1; // moved on by 1 and 4 below
        break;
    }
    default:
        return -1;
    }
    ++pos_;
    return out;
}

// Texts over 32 characters are copied each time. Shorter ones share the copy held in one of 1024
// slots chosen by hash; the mask needs the slot count to be a power of two. A different text
// landing in the same slot replaces the old one.
QString JSON::intern(QStringView text)
{
    if (text.size() > 32)
        return text.toString();
    QString& slot = cache_[qHash(text) & (cache_.size() - 1)];
    if (slot != text)
        slot = text.toString();
    return slot;
}

// Expects the position to be on the opening quote, which is also the closing one; ReadValue checks
// that it is there.
QString JSON::ReadString()
{
    SkipBlanks();
    const char16_t close = s_[pos_];
    ++pos_;
    qsizetype start = pos_;
    // A string with no backslash is taken straight from the input. Otherwise sb_ gathers the plain
    // runs and the escaped characters.
    while (pos_ < n_ && s_[pos_] != close && s_[pos_] != u'\\')
        ++pos_;
    if (pos_ >= n_ || s_[pos_] == close) {
        const QStringView plain(s_ + start, pos_ - start);
        if (pos_ < n_)
            ++pos_;
        return intern(plain);
    }
    sb_.Remove(0, sb_.Length());
    sb_.Append(QStringView(s_ + start, pos_ - start));
    // A missing closing quote ends the string at the end of the text, with no error line.
    while (pos_ < n_) {
        const char16_t c = s_[pos_];
        if (c == u'\\') {
            ++pos_;
            const int e = readEscape();
            if (e >= 0) {
                const char16_t ch = static_cast<char16_t>(e);
                sb_.Append(QStringView(&ch, 1));
            }
        } else if (c == close) {
            ++pos_;
            break;
        } else {
            start = pos_;
            while (pos_ < n_ && s_[pos_] != close && s_[pos_] != u'\\')
                ++pos_;
            sb_.Append(QStringView(s_ + start, pos_ - start));
        }
    }
    return intern(sb_.view());
}

// Takes the longest run of digits, signs, points and e's. An empty run parses as Malformed, so an
// unexpected character fails as a type mismatch that unwinds the containers.
Value JSON::ReadNumber()
{
    SkipBlanks();
    const qsizetype start = pos_;
    while (pos_ < n_ && isNumberChar(s_[pos_]))
        ++pos_;
    if (pos_ >= n_)
        return {}; // ran to the end of the text: no conversion
    Decimal d;
    switch (Decimal::parse(QStringView(s_ + start, pos_ - start), d)) {
    case Decimal::ParseResult::Ok:
        return d;
    case Decimal::ParseResult::Malformed:
        failure_ = RuntimeError::typeMismatch().description();
        return {};
    case Decimal::ParseResult::Overflow:
        failure_ = RuntimeError::overflow().description();
        return {};
    }
    return {};
}

bool JSON::ReadBoolean()
{
    SkipBlanks();
    const QStringView at(s_ + pos_, n_ - pos_);
    // Only a prefix is checked, so "trueish" reads as true and leaves "ish" for the next step.
    if (at.startsWith(u"true")) {
        pos_ += 4;
        return true;
    }
    if (at.startsWith(u"false")) {
        pos_ += 5;
        return false;
    }
    addLine(u"Invalid Boolean at position ", position(), u" : ", rest());
    // Returns false without moving; badLiteral_ tells ReadArray not to read at the same place
    // again.
    badLiteral_ = true;
    return false;
}

Value JSON::ReadNull()
{
    SkipBlanks();
    if (QStringView(s_ + pos_, n_ - pos_).startsWith(u"null")) {
        pos_ += 4;
        // Value::null() is a JSON null, distinct from the empty value that an invalid literal
        // returns.
        return Value::null();
    }
    addLine(u"Invalid null value at position ", position(), u" : ", rest());
    badLiteral_ = true;
    return {};
}

} // namespace json
