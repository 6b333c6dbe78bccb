/*
 * Seeded generators for the JSON fuzz runs. randomTree builds value trees of the kinds the reader
 * yields, randomText draws strings from characters the reader treats specially, and mutate damages
 * a valid document with a few random edits. Each takes the caller's std::mt19937, so the same seed
 * replays the same inputs.
 */
#pragma once

// Seeded generators shared by the random-input test and the sanitizer run.

#include "json/Value.h"

#include <QString>
#include <random>

namespace json::fuzz {

// A random tree of the kinds the reader produces (no empty values), keys unique per dictionary.
inline Value randomTree(std::mt19937& rng, int depth = 0)
{
    // pick(n) returns 0 to n-1 by modulo, so n must be positive.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto text = [&] {
        // Mixes quotes, backslash, control and non-ASCII characters with JSON punctuation, so the
        // strings exercise every escape path of the writer.
        static constexpr char16_t alphabet[] = u"ab Z09\"\\/\n\t\u00e9\u20ac{}[],:'\x01";
        QString s;
        const int len = pick(8);
        // The size minus one leaves out the array's terminating zero; the same pattern is used in
        // the other two alphabets.
        for (int i = 0; i < len; ++i)
            s += QChar(alphabet[pick(static_cast<int>(std::size(alphabet)) - 1)]);
        // About one string in ten gets a valid surrogate pair appended, so characters beyond the
        // first plane are covered.
        if (pick(10) == 0)
            s += QChar(0xD83D), s += QChar(0xDE00); // a surrogate pair
        return s;
    };
    // Below depth 5 all seven kinds can be picked; deeper, only kinds 0 to 4, which are leaves, so
    // a tree never nests containers more than five levels.
    const int kind = depth > 4 ? pick(5) : pick(7);
    switch (kind) {
    case 0:
        return Value::null();
    case 1:
        return pick(2) == 0;
    case 2: {
        Decimal d;
        // rng() yields 32 unsigned bits, so subtracting 2^31 gives a mantissa in [-2^31, 2^31).
        // Its magnitude and sign go to fromParts together with a random 0 to 28.
        const std::int64_t mant = static_cast<std::int64_t>(rng()) - (1LL << 31);
        Decimal::fromParts(static_cast<unsigned __int128>(mant < 0 ? -mant : mant), pick(29), mant < 0, d);
        return d;
    }
    case 3:
    case 4:
        return text();
    case 5: {
        DictionaryPtr d = Dictionary::create();
        const int n = pick(6);
        // Appending the loop index to each key makes the keys of one dictionary distinct even when
        // text() repeats, e.g. "a0" and "a1".
        for (int i = 0; i < n; ++i)
            d->tryAdd(text() + QString::number(i), randomTree(rng, depth + 1));
        return d;
    }
    default: {
        CollectionPtr c = Collection::create();
        const int n = pick(6);
        for (int i = 0; i < n; ++i)
            c->Add(randomTree(rng, depth + 1));
        return c;
    }
    }
}

// Random text biased towards the reader's own characters.
inline QString randomText(std::mt19937& rng, int maxLength)
{
    static constexpr char16_t alphabet[] = u"{}[](),:'\"\\/*\n\r\t truefalsn0123456789.+-eEu\u00e9\xD800";
    QString s;
    const int len = static_cast<int>(rng() % static_cast<unsigned>(maxLength + 1));
    s.reserve(len);
    // The length is 0 to maxLength inclusive, so empty input is also produced.
    for (int i = 0; i < len; ++i)
        s += QChar(alphabet[rng() % (std::size(alphabet) - 1)]);
    return s;
}

// A valid document with a few characters changed, inserted, deleted or duplicated.
inline QString mutate(QString s, std::mt19937& rng)
{
    static constexpr char16_t alphabet[] = u"{}[],:'\"\\/*\n t0.e-";
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !s.isEmpty(); ++e) {
        // The loop condition stops editing once deletions have emptied the string, which also
        // keeps this modulo from dividing by zero.
        const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(s.size()));
        switch (rng() % 4) {
        case 0:
            s[at] = QChar(alphabet[rng() % (std::size(alphabet) - 1)]);
            break;
        case 1:
            s.insert(at, QChar(alphabet[rng() % (std::size(alphabet) - 1)]));
            break;
        case 2:
            s.remove(at, 1 + static_cast<qsizetype>(rng() % 3));
            break;
        default:
            // Copies up to eight characters starting at the position and inserts the copy in front
            // of them, doubling a run of text.
            s.insert(at, s.mid(at, 1 + static_cast<qsizetype>(rng() % 8)));
        }
    }
    return s;
}

} // namespace json::fuzz
