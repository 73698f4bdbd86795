// HarfBuzz and FriBidi, opened when a text first needs them.
//
// Most programs' texts never do (Latin labels take the simple layout), and the two libraries
// with what they bring along (GLib, Graphite, PCRE) cost a process about 0.8 MiB of memory and
// their start-up relocations when they are linked; so they are not linked but opened with
// dlopen on first use. Only the gfx room calls them, through this table.
#pragma once

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

namespace korvel::platform::gfx {

struct HarfBuzz {
    decltype(&::hb_unicode_funcs_get_default) unicode_funcs_get_default;
    decltype(&::hb_unicode_general_category) unicode_general_category;
    decltype(&::hb_unicode_script) unicode_script;
    decltype(&::hb_ft_font_create_referenced) ft_font_create_referenced;
    decltype(&::hb_ft_font_set_load_flags) ft_font_set_load_flags;
    decltype(&::hb_font_destroy) font_destroy;
    decltype(&::hb_buffer_create) buffer_create;
    decltype(&::hb_buffer_destroy) buffer_destroy;
    decltype(&::hb_buffer_clear_contents) buffer_clear_contents;
    decltype(&::hb_buffer_set_content_type) buffer_set_content_type;
    decltype(&::hb_buffer_add) buffer_add;
    decltype(&::hb_buffer_set_direction) buffer_set_direction;
    decltype(&::hb_buffer_set_script) buffer_set_script;
    decltype(&::hb_buffer_guess_segment_properties) buffer_guess_segment_properties;
    decltype(&::hb_buffer_get_glyph_infos) buffer_get_glyph_infos;
    decltype(&::hb_buffer_get_glyph_positions) buffer_get_glyph_positions;
    decltype(&::hb_shape) shape;
};

struct FriBidi {
    decltype(&::fribidi_get_bidi_type) get_bidi_type;
    decltype(&::fribidi_get_bidi_types) get_bidi_types;
    decltype(&::fribidi_get_bracket_types) get_bracket_types;
    decltype(&::fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex;
};

// The library's calls, opened on the first call of these; nullptr when it cannot be opened (the
// text is then laid out unshaped, or left to right).
const HarfBuzz* harfbuzz();
const FriBidi* fribidi();

} // namespace korvel::platform::gfx
