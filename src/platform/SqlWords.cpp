// The listed words found by their text: an open-addressing table made when the program is built.

#include "platform/SqlWords.h"

#include <array>

namespace platform::sql {

namespace {

constexpr std::size_t kSlots = 1024; // a power of two, past twice the list
static_assert(kSlots >= 2 * kListedWordCount);
constexpr std::uint32_t kHashBasis = 2166136261u;

constexpr std::uint32_t hashStep(std::uint32_t h, char16_t c)
{
    return (h ^ c) * 16777619u;
}

constexpr std::array<std::uint16_t, kSlots> makeSlots()
{
    std::array<std::uint16_t, kSlots> table{};
    for (std::size_t k = 0; k < kListedWordCount; ++k) {
        std::uint32_t h = kHashBasis;
        for (const char* c = kListedWords[k]; *c; ++c)
            h = hashStep(h, char16_t(*c));
        std::size_t at = h & (kSlots - 1);
        while (table[at] != 0)
            at = (at + 1) & (kSlots - 1);
        table[at] = std::uint16_t(k + 1);
    }
    return table;
}

constexpr std::array<std::uint16_t, kSlots> kWordSlots = makeSlots();

bool sameWord(QStringView upper, const char* word)
{
    const QChar* c = upper.data();
    const qsizetype n = upper.size();
    for (qsizetype i = 0; i < n; ++i)
        if (word[i] == '\0' || c[i].unicode() != char16_t(word[i]))
            return false;
    return word[n] == '\0';
}

} // namespace

std::uint16_t listedWordId(QStringView upper) noexcept
{
    std::uint32_t h = kHashBasis;
    for (const QChar c : upper) {
        if (c.unicode() >= 0x80)
            return 0;
        h = hashStep(h, c.unicode());
    }
    for (std::size_t at = h & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
        const std::uint16_t id = kWordSlots[at];
        if (id == 0 || sameWord(upper, kListedWords[id - 1]))
            return id;
    }
}

} // namespace platform::sql
