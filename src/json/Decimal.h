#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace json {

// A decimal number as the reader produces it: a 96-bit unsigned coefficient, a sign and a
// power-of-ten scale from 0 to 28 (value = coefficient / 10^scale).
class Decimal {
public:
    enum class ParseResult { Ok, Malformed, Overflow };

    static constexpr int MaxScale = 28;

    Decimal() = default;
    // Exact value of an integer.
    static Decimal fromInt(std::int64_t v);
    // From parts; false when the coefficient needs more than 96 bits or the scale is beyond 28.
    static bool fromParts(unsigned __int128 coefficient, int scale, bool negative, Decimal& out);

    // Reads [sign] digits [. digits] [e|E [sign] digits] with "." as the decimal separator; at least one
    // mantissa digit. Digits beyond 28 decimal places, or beyond what 96 bits hold, round half-even;
    // an integer part beyond 96 bits is Overflow.
    static ParseResult parse(QStringView text, Decimal& out);

    unsigned __int128 coefficient() const { return (static_cast<unsigned __int128>(hi_) << 64) | lo_; }
    int scale() const { return scale_; }
    bool isNegative() const { return negative_; }
    bool isZero() const { return lo_ == 0 && hi_ == 0; }

    // Shortest plain text: "-0.0025", "1000", "0"; no exponent, no trailing fractional zeros.
    QString toString() const;
    // Writes toString() to out, which has room for MaxTextLength characters; returns the length.
    static constexpr int MaxTextLength = 48;
    int format(char16_t* out) const;
    double toDouble() const;

    // Numeric comparison: 1.50 equals 1.5.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend bool operator!=(const Decimal& a, const Decimal& b) { return !(a == b); }

private:
    std::uint64_t lo_ = 0;
    std::uint32_t hi_ = 0;
    std::uint8_t scale_ = 0;
    bool negative_ = false;
};

} // namespace json
