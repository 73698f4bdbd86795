// What TListBox and TComboBox share: their items are texts (`aItems`, what the control shows)
// and, beside them, the values the program gave (`aValues_`: any type, kept while they still
// match the texts). Sorted controls keep both in the order of the texts without regard to case.
// Not for use outside the two classes.
#pragma once

#include "base/value.h"
#include "function/resources.h"
#include "platform/gfx/case_fold.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvel::list_items {

inline bool less_folded(const std::string& a, const std::string& b) {
    return platform::gfx::compare_folded(a, b) < 0;
}

// Where a new item's text goes: at the end, or after the items that sort before or with it.
inline std::size_t insert_position(const std::vector<std::string>& aItems, const std::string& text,
                                   bool lSort) {
    if (!lSort) return aItems.size();
    return static_cast<std::size_t>(std::upper_bound(aItems.begin(), aItems.end(), text,
                                                     less_folded) -
                                    aItems.begin());
}

// Takes a new list of values: sorted by their texts when asked, the texts made from them.
inline void set_values(std::vector<std::string>& aItems, ValueList& aValues_, ValueList aNew,
                       bool lSort) {
    if (lSort)
        std::stable_sort(aNew.begin(), aNew.end(), [](const Value& a, const Value& b) {
            return less_folded(CVALTOCHAR(a), CVALTOCHAR(b));
        });
    aItems.clear();
    for (const Value& v : aNew)
        aItems.push_back(CVALTOCHAR(v));
    aValues_ = std::move(aNew);
}

// The items' values: those kept while they match the texts shown, else the texts themselves.
inline ValueList values(const std::vector<std::string>& aItems, const ValueList& aValues_) {
    bool same = aValues_.size() == aItems.size();
    for (std::size_t i = 0; same && i < aItems.size(); ++i)
        same = CVALTOCHAR(aValues_[i]) == aItems[i];
    if (same) return aValues_;
    return ValueList(aItems.begin(), aItems.end());
}

// Adds a value at its place (see insert_position) to both lists; answers the place.
inline std::size_t add_value(std::vector<std::string>& aItems, ValueList& aValues_,
                             const Value& xItem, bool lSort) {
    ValueList all = values(aItems, aValues_);
    const std::string text = CVALTOCHAR(xItem);
    const std::size_t at = insert_position(aItems, text, lSort);
    aItems.insert(aItems.begin() + static_cast<std::ptrdiff_t>(at), text);
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), xItem);
    aValues_ = std::move(all);
    return at;
}

} // namespace korvel::list_items
