// The number of live native objects of every kind (windows, DCs, fonts, brushes...), to check
// that using something and ending it leaves none behind.
#pragma once

#include "platform/handles.h"

#include <array>
#include <cstddef>
#include <string>

namespace korvel_test {

constexpr int kObjectKinds = static_cast<int>(korvel::platform::ObjectKind::Count);
using ObjectCounts = std::array<std::size_t, kObjectKinds>;

inline ObjectCounts live_object_counts() {
    ObjectCounts c{};
    for (int k = 1; k < kObjectKinds; ++k)
        c[static_cast<std::size_t>(k)] =
            korvel::platform::live_handle_count(static_cast<korvel::platform::ObjectKind>(k));
    return c;
}

// "kind K: before -> after" for each kind whose count changed; empty when none did.
inline std::string object_count_changes(const ObjectCounts& before, const ObjectCounts& after) {
    std::string out;
    for (int k = 1; k < kObjectKinds; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (before[i] != after[i])
            out += "kind " + std::to_string(k) + ": " + std::to_string(before[i]) + " -> " +
                   std::to_string(after[i]) + "\n";
    }
    return out;
}

} // namespace korvel_test
