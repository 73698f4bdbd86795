/*
 * Resolves the HarfBuzz and FriBidi entry points at run time instead of linking them. Each
 * accessor's function-local static runs open_library once; open_library opens the shared object,
 * looks up each name and copies the addresses into the members of the table struct in name-list
 * order. Later calls return the same table pointer, or the same nullptr, so a failed load is not
 * retried.
 */
#include "platform/gfx/text_libraries.h"

#include <dlfcn.h>

#include <cstring>
#include <optional>
#include <type_traits>

namespace korvel::platform::gfx {

namespace {

// Fills every member of `table` from the library, in the order `names` gives; false when the
// library or one of the names is missing. The library stays open for the process.
template <class Table, std::size_t N>
bool open_library(const char* file, Table& table, const char* const (&names)[N]) {
    // The size check catches only a wrong count. The names must also follow the struct's member
    // order, because the copy below fills members by position.
    static_assert(sizeof(Table) == N * sizeof(void*), "one name per member");
    void* library = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!library) return false;
    void* symbols[N];
    for (std::size_t i = 0; i < N; ++i) {
        symbols[i] = dlsym(library, names[i]);
        if (!symbols[i]) return false;
    }
    static_assert(std::is_trivially_copyable_v<Table>);
    // Copying bytes moves each void* into a function-pointer member without a cast between object
    // and function pointer types; for example, names[2] lands in the third member.
    std::memcpy(&table, symbols, sizeof table);
    return true;
}

} // namespace

const HarfBuzz* harfbuzz() {
    // The lambda runs only on the first call, and C++ lets a single thread initialise the static.
    // Its result, success or failure, is reused by every later call.
    static const std::optional<HarfBuzz> loaded = [] {
        static constexpr const char* names[] = {
            "hb_unicode_funcs_get_default",
            "hb_unicode_general_category",
            "hb_unicode_script",
            "hb_ft_font_create_referenced",
            "hb_ft_font_set_load_flags",
            "hb_font_destroy",
            "hb_buffer_create",
            "hb_buffer_destroy",
            "hb_buffer_clear_contents",
            "hb_buffer_set_content_type",
            "hb_buffer_add",
            "hb_buffer_set_direction",
            "hb_buffer_set_script",
            "hb_buffer_guess_segment_properties",
            "hb_buffer_get_glyph_infos",
            "hb_buffer_get_glyph_positions",
            "hb_shape",
        };
        HarfBuzz table{};
        return open_library("libharfbuzz.so.0", table, names) ? std::optional(table) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

const FriBidi* fribidi() {
    static const std::optional<FriBidi> loaded = [] {
        static constexpr const char* names[] = {
            "fribidi_get_bidi_type",
            "fribidi_get_bidi_types",
            "fribidi_get_bracket_types",
            "fribidi_get_par_embedding_levels_ex",
        };
        FriBidi table{};
        return open_library("libfribidi.so.0", table, names) ? std::optional(table) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace korvel::platform::gfx
