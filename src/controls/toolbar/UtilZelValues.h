#pragma once

#include <QVariant>

#include <algorithm>
#include <cmath>

// Value conversions the toolbar's property setters, saving and painting share.
namespace toolbar::detail {

// A Boolean variant as the family's runtime converts it; false in *ok for texts that spell no Boolean.
bool toBoolean(const QVariant& v, bool* ok);

// The largest distance in twips a setting holds: far beyond any screen (about 66,000 pixels at 15 twips a
// pixel), far inside what the layout's integer pixels can hold.
constexpr double kLargestTwips = 1'000'000;

// A distance of at least `low`; NaN gives `low`.
inline double bounded(double v, double low)
{
    return std::isnan(v) ? low : std::clamp(v, low, kLargestTwips);
}

// A distance read from a saved state, which may hold anything: NaN gives `fallback`.
inline double sane(double v, double fallback)
{
    return std::isnan(v) ? fallback : std::clamp(v, -kLargestTwips, kLargestTwips);
}

inline int clamp16(int v)
{
    return std::clamp(v, -32768, 32767);
}

} // namespace toolbar::detail
