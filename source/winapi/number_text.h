// A number as the framework shows it in a window's text: whole numbers as integers, anything
// else in the shortest form ("%g"). Infinities, NaN and whole numbers beyond the integer range
// take the "%g" form too (converting them to an integer would be undefined).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace korvel {

inline std::string KvNumberText(double d) {
    char buf[64];
    // -2^63 <= d < 2^63: the range a long long holds.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d))
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
        std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

} // namespace korvel
