#pragma once

// int's range, which the server holds an int result to (OperatorFunctions.cpp and AggregateFunctions.cpp).

#include <QtGlobal>

namespace dialect::functions {

constexpr qint64 kIntMin = -2147483648LL;
constexpr qint64 kIntMax = 2147483647LL;

inline bool inIntRange(qint64 v)
{
    return v >= kIntMin && v <= kIntMax;
}

} // namespace dialect::functions
