// A get/set callback over a variable, as programs write them for their controls: asked with
// nothing it answers the variable, given a value it stores it (as a logical, a text, a value or a
// number, by the variable's type) first.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <string>
#include <type_traits>

namespace korvel_test {

template <class T> korvel::Callback<korvel::Opt<korvel::Value>> over(T& var) {
    return [&var](korvel::Opt<korvel::Value> v) -> korvel::Value {
        if (v) {
            if constexpr (std::is_same_v<T, bool>)
                var = v->AsLogical();
            else if constexpr (std::is_same_v<T, std::string>)
                var = v->AsText();
            else if constexpr (std::is_same_v<T, korvel::Value>)
                var = *v;
            else
                var = static_cast<T>(v->AsInt());
        }
        return korvel::Value(var);
    };
}

} // namespace korvel_test
