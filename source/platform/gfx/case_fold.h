// Case-insensitive matching of single characters, as hot keys, mnemonics and type-ahead need
// it: Unicode simple case folding, the same for every user whatever their locale.
#pragma once

#include <optional>
#include <string_view>

namespace korvel::platform::gfx {

// The character's case-folded form (Unicode simple folding: one character for one): two
// characters that differ only in case fold to the same one ('A' and 'a', 'Ä' and 'ä', 'Ж' and
// 'ж', 'Σ', 'σ' and 'ς'). Characters without case come back unchanged.
char32_t fold_case(char32_t c);

// True when the two characters are the same letter but for case.
inline bool same_folded(char32_t a, char32_t b) {
    return a == b || fold_case(a) == fold_case(b);
}

// Compares two UTF-8 texts character by character without regard to case: below 0 when `a`
// sorts first, 0 when they are the same but for case, above 0 when `b` sorts first.
int compare_folded(std::string_view a, std::string_view b);

// The hot key of a UTF-8 text: the character after its first single "&" ("&&" stands for a
// literal ampersand and is skipped). Nothing when the text has none, or when the "&" ends the
// text or comes before a tab or a control character.
std::optional<char32_t> hot_key_of(std::string_view text);

// True when the text's hot key is `c` but for case.
bool has_hot_key(std::string_view text, char32_t c);

} // namespace korvel::platform::gfx
