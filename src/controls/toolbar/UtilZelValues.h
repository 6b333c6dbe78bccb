#pragma once

#include <QVariant>

#include <algorithm>

// Value conversions the toolbar's property setters, saving and painting share.
namespace toolbar::detail {

// A Boolean variant as the family's runtime converts it; false in *ok for texts that spell no Boolean.
bool toBoolean(const QVariant& v, bool* ok);

inline double bounded(double v, double low)
{
    return v < low ? low : v;
}

inline int clamp16(int v)
{
    return std::clamp(v, -32768, 32767);
}

} // namespace toolbar::detail
