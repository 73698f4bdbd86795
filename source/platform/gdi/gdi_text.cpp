// Text on a DC: drawing, measuring and the metrics of the selected font.
#include "platform/gdi/gdi_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;
using namespace gdi_detail;

// ---- text ----------------------------------------------------------------------------------

namespace {
// Shared by text_out and ext_text_out. When the DC's alignment has update_cp, drawing starts at
// the current position and x and y are ignored; afterwards the current x grows by the advance
// gfx::text_out returned.
bool draw_string(Handle dc, int x, int y, std::uint32_t options, const Rect* rect,
                 std::string_view text) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0) return false;
    const bool update_cp = (d0->state.text_align & text_align::update_cp) != 0;
    // The start point is taken before with_target runs, in logical units; to_device converts it
    // inside the callback.
    Point at = update_cp ? d0->state.current : Point{x, y};
    int advance = 0;
    bool ok = with_target(dc, [&](DeviceContext& d, Target& t) {
        std::shared_ptr<gfx::Font> font = dc_font(d);
        if (!font) return false;
        gfx::TextOutOptions o;
        // Only ext_text_out passes a rectangle; the opaque and clipped options have no effect
        // without one.
        if (rect) {
            o.rect = rect_to_device(d, t, *rect);
            o.opaque = (options & eto::opaque) != 0;
            o.clipped = (options & eto::clipped) != 0;
        }
        Point ref = to_device(d, t, at);
        advance = gfx::text_out(*t.surface, clip_of(t), *font, text_style(d), ref, text, o);
        touched_all(t);
        return true;
    });
    // The advance stays 0 when nothing was drawn (no font, or the screen DC), so the current
    // position is then unchanged.
    if (update_cp)
        if (DeviceContext* d = dc_of(dc)) d->state.current.x += advance;
    return ok;
}
} // namespace

bool text_out(Handle dc, int x, int y, std::string_view text) {
    return draw_string(dc, x, y, 0, nullptr, text);
}

bool ext_text_out(Handle dc, int x, int y, std::uint32_t options, const Rect* rect,
                  std::string_view text) {
    return draw_string(dc, x, y, options, rect, text);
}

// With CalcRect the text is only measured, which needs no target, and measure_text's answer is
// returned; otherwise the drawn height is returned, 0 when the DC cannot draw, including the
// screen DC.
int draw_text(Handle dc, std::string_view text, Rect* rect, std::uint32_t format) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0 || !rect) return 0;
    int height = 0;
    if (format & gfx::draw_text_flags::CalcRect) {
        std::shared_ptr<gfx::Font> font = dc_font(*d0);
        if (!font) return 0;
        return gfx::measure_text(*font, *rect, text, format);
    }
    with_target(dc, [&](DeviceContext& d, Target& t) {
        std::shared_ptr<gfx::Font> font = dc_font(d);
        if (!font) return false;
        Rect dev = rect_to_device(d, t, *rect);
        height = gfx::draw_text(*t.surface, clip_of(t), *font, text_style(d), dev, text, format);
        // Only the destination rectangle, within the clip, is marked dirty.
        touched(t, dev);
        return true;
    });
    return height;
}

bool get_text_extent(Handle dc, std::string_view text, Size* size) {
    DeviceContext* d = dc_of(dc);
    if (!d || !size) return false;
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    if (!font) return false;
    *size = gfx::text_extent(*font, text);
    return true;
}

// One stop per byte of text plus one for its end: the stop at a byte is the leftmost x of the
// glyphs whose cluster starts there, and the last stop is the layout width. For "ab" with glyphs
// at x 0 and 7 and width 14, the result is {0, 7, 14}.
std::vector<int> get_text_caret_stops(Handle dc, std::string_view text) {
    DeviceContext* d = dc_of(dc);
    if (!d) return {};
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    if (!font) return {};
    std::vector<int> stops(text.size() + 1, -1);
    const gfx::TextLayout layout = font->layout(text);
    for (const gfx::PlacedGlyph& g : layout.glyphs) {
        // Glyphs whose cluster lies past the text have no stop to fill and are skipped.
        if (g.cluster >= text.size()) continue;
        int& at = stops[g.cluster];
        at = at < 0 ? g.x : std::min(at, g.x);
    }
    stops[text.size()] = layout.width;
    // Places no glyph starts (inside characters and clusters) take the place before them.
    int last = 0;
    // The end stop was already set, so only the stops before it are filled; a byte inside a
    // two-byte character keeps the -1 until it takes the stop of the byte before it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (stops[i] < 0) stops[i] = last;
        last = stops[i];
    }
    return stops;
}

// The engine metrics are copied field by field; false without a DC, an output or a font.
bool get_text_metrics(Handle dc, TextMetricsInfo* m) {
    DeviceContext* d = dc_of(dc);
    if (!d || !m) return false;
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    if (!font) return false;
    const gfx::TextMetrics& t = font->metrics();
    m->height = t.height;
    m->ascent = t.ascent;
    m->descent = t.descent;
    m->internal_leading = t.internal_leading;
    m->external_leading = t.external_leading;
    m->ave_char_width = t.average_char_width;
    m->max_char_width = t.max_char_width;
    m->weight = t.weight;
    m->overhang = t.overhang;
    m->italic = t.italic;
    m->underlined = t.underlined;
    m->struck_out = t.struck_out;
    m->pitch_and_family = t.pitch_and_family;
    m->char_set = t.char_set;
    return true;
}

// Empty when the DC is unknown or no font can be found.
std::string get_text_face(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return {};
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    return font ? font->face_name() : std::string();
}

} // namespace korvel::platform
