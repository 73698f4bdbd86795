// Text output: strings at a point with alignment, the extended form with an opaque or clipping
// rectangle, measuring, and the draw-text layout (lines, word breaks, tabs, "&" prefixes).
//
// Glyphs are antialiased and blended with the text colour; the fourth byte of every touched
// pixel becomes 0. In opaque background mode the text box (the string's width by the font's
// cell height) is first filled with the background colour.
//
// A font with an escapement draws along the turned baseline: the reference point is the corner
// of the unturned text box that the alignment names (top-left for left/top), and the whole box
// turns about it. With 900 the text runs upwards and the glyph tops face left.
#pragma once

#include "platform/gfx/font.h"
#include "platform/gfx/region.h"
#include "platform/gfx/style.h"
#include "platform/gfx/surface.h"

#include <string_view>
#include <vector>

namespace korvel::platform::gfx {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Baseline, Bottom };

struct TextStyle {
    ColorRef color = 0;
    ColorRef background_color = 0x00FFFFFF;
    BackgroundMode background_mode = BackgroundMode::Opaque;
    TextAlignH align_h = TextAlignH::Left;
    TextAlignV align_v = TextAlignV::Top;
};

struct TextOutOptions {
    bool opaque = false;  // fill `rect` with the background colour first
    bool clipped = false; // clip the text to `rect`
    Rect rect{};
    // Characters to underline (draw-text's "&" prefixes), as indexes into the string.
    std::vector<int> underlined;
};

// Width of the string and the font's cell height.
Size text_extent(const Font& font, std::string_view text);

// Draws the string at the reference point; returns its width (the advance of the current
// position when the caller updates it).
int text_out(Surface& target, const Region* clip, const Font& font, const TextStyle& style,
             Point reference, std::string_view text, const TextOutOptions& options = {});

// Draw-text flags, numbered as the framework numbers them.
namespace draw_text_flags {
inline constexpr unsigned Left = 0x0000;
inline constexpr unsigned Center = 0x0001;
inline constexpr unsigned Right = 0x0002;
inline constexpr unsigned VCenter = 0x0004; // with SingleLine
inline constexpr unsigned Bottom = 0x0008;  // with SingleLine
inline constexpr unsigned WordBreak = 0x0010;
inline constexpr unsigned SingleLine = 0x0020;
inline constexpr unsigned ExpandTabs = 0x0040;
inline constexpr unsigned NoClip = 0x0100;
inline constexpr unsigned CalcRect = 0x0400;
inline constexpr unsigned NoPrefix = 0x0800;
inline constexpr unsigned EndEllipsis = 0x8000;
} // namespace draw_text_flags

// Lays the text out in the rectangle and draws it (nothing with CalcRect). Lines break at CR,
// LF or CR LF (not in single-line mode), and with WordBreak between words where a line would
// pass the right edge (a word wider than the rectangle keeps a line of its own). Tabs expand
// to stops every 8 average character widths with ExpandTabs. Without NoPrefix, "&" underlines
// the next character and "&&" shows "&". EndEllipsis ends a line too wide with "...". The text
// is clipped to the rectangle unless NoClip. Each line is one cell height (no external leading).
// With CalcRect the rectangle's right becomes left + the widest line and its bottom top + the
// text's height. Returns the text's height; with VCenter or Bottom in single-line mode, the
// offset from the rectangle's top to the bottom of the text. A rectangle with coordinates beyond
// +-2^20 is bad geometry: nothing is drawn and 0 returned.
int draw_text(Surface& target, const Region* clip, const Font& font, const TextStyle& style,
              Rect& rect, std::string_view text, unsigned flags);
// draw_text with CalcRect, without a surface.
int measure_text(const Font& font, Rect& rect, std::string_view text, unsigned flags);

} // namespace korvel::platform::gfx
