/*
 * Draws and lays out text on surfaces. text_out places a string by its alignment and the font's
 * angle, fills its background box, and blends each glyph's coverage into the target through the
 * clip. It then draws underlines and strike-outs as turned boxes. draw_text first runs lay_out,
 * which strips "&" prefixes, splits paragraphs, breaks words and adds ellipses, then places each
 * line and passes each tab-separated piece to text_out. measure_text runs the same layout and only
 * writes the size back into the rectangle.
 */
#include "platform/gfx/text.h"

#include "platform/gfx/clip.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/pixel_ops.h"
#include "platform/gfx/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace korvel::platform::gfx {

namespace {

// Bound on coordinates accepted from callers, so sums and differences of two accepted coordinates
// stay far from int overflow.
constexpr long long kMaxCoordinate = 1 << 20;

bool sane(const Rect& r) {
    return std::llabs(r.left) <= kMaxCoordinate && std::llabs(r.right) <= kMaxCoordinate &&
           std::llabs(r.top) <= kMaxCoordinate && std::llabs(r.bottom) <= kMaxCoordinate;
}

struct Vec {
    double x, y;
};

// Direction of the baseline and of "down" in the text's own frame, on the screen (y down).
Vec baseline_dir(double angle) {
    // The angle is in radians, counterclockwise on screen: at pi/2 the baseline points up (0, -1)
    // and down points right (1, 0), because screen y grows downward.
    return {std::cos(angle), -std::sin(angle)};
}
Vec down_dir(double angle) {
    return {std::sin(angle), std::cos(angle)};
}

Point to_point(Vec v) {
    return {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y))};
}

// Fills a box given in the text frame: `along` [a0, a1) on the baseline from `origin`, `across`
// [d0, d1) downwards from it.
void fill_text_box(Surface& target, const Region* clip, double angle, Vec origin, double a0,
                   double a1, double d0, double d1, ColorRef color) {
    // Empty or inverted boxes draw nothing.
    if (a1 <= a0 || d1 <= d0) return;
    PaintAttributes attrs;
    attrs.pen = Pen::null_pen();
    attrs.brush = Brush::solid(color);
    Painter painter(target, clip, attrs);
    // Unturned text takes an axis-aligned rectangle with each edge rounded separately. Any other
    // angle maps the four corners through the turned frame and fills them as a polygon, with no
    // outline because the pen is null.
    if (angle == 0) {
        painter.fill_rect({static_cast<int>(std::lround(origin.x + a0)),
                           static_cast<int>(std::lround(origin.y + d0)),
                           static_cast<int>(std::lround(origin.x + a1)),
                           static_cast<int>(std::lround(origin.y + d1))},
                          attrs.brush);
        return;
    }
    const Vec b = baseline_dir(angle), d = down_dir(angle);
    auto at = [&](double a, double dd) {
        return to_point({origin.x + a * b.x + dd * d.x, origin.y + a * b.y + dd * d.y});
    };
    const std::array<Point, 4> corners{at(a0, d0), at(a1, d0), at(a1, d1), at(a0, d1)};
    painter.polygon(corners, PolyFillMode::Winding);
}

void blend_glyph(Surface& target, const ClipRects& clip, const Glyph& g, int x0, int y0,
                 ColorRef color) {
    // The glyph's box at (x0, y0) is cut to the clip's bounds first, so the coverage reads cov[x -
    // x0] on glyph row y - y0 stay inside the glyph.
    const Rect box{x0, y0, x0 + g.width, y0 + g.height};
    const Rect visible = box.intersected(clip.bounds());
    if (visible.empty()) return;
    const std::uint32_t ink = device_pixel(color, target.format());
    const bool mono = target.is_mono();
    const int cr = static_cast<int>((ink >> 16) & 0xFF), cg = static_cast<int>((ink >> 8) & 0xFF),
              cb = static_cast<int>(ink & 0xFF);
    for (int y = visible.top; y < visible.bottom; ++y) {
        const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - y0) *
                                                          static_cast<std::size_t>(g.width);
        std::uint32_t* row = target.row(y);
        clip.for_each_span(y, visible.left, visible.right, [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                const int c = cov[x - x0];
                if (c == 0) continue;
                // Monochrome targets take the ink where coverage is at least half (128 of 255) and
                // leave the pixel alone otherwise.
                if (mono) {
                    if (c >= 128) row[x] = ink;
                    continue;
                }
                if (c == 255) {
                    row[x] = ink;
                    continue;
                }
                const std::uint32_t d = row[x];
                // Per-channel linear blend dst + (src - dst) * c / 255, rounded half away from
                // zero. With dst 0, src 255 and c 128, t is 32640 and the result is (32640 + 127)
                // / 255 = 128.
                auto mix = [c](int dst, int src) {
                    const int t = (src - dst) * c;
                    return dst + (t + (t >= 0 ? 127 : -127)) / 255;
                };
                const int r = mix(static_cast<int>((d >> 16) & 0xFF), cr);
                const int gg = mix(static_cast<int>((d >> 8) & 0xFF), cg);
                const int bb = mix(static_cast<int>(d & 0xFF), cb);
                // The rebuilt pixel holds only red, green and blue, so its top byte becomes 0.
                row[x] = static_cast<std::uint32_t>((r << 16) | (gg << 8) | bb);
            }
        });
    }
}

} // namespace

Size text_extent(const Font& font, std::string_view text) {
    return {font.text_width(text), font.metrics().height};
}

int text_out(Surface& target, const Region* clip, const Font& font, const TextStyle& style,
             Point reference, std::string_view text, const TextOutOptions& options) {
    // A reference point beyond the bound draws nothing, not even the option rectangle, and reports
    // width 0.
    if (std::llabs(reference.x) > kMaxCoordinate || std::llabs(reference.y) > kMaxCoordinate)
        return 0;
    if ((options.clipped || options.opaque) && !sane(options.rect)) return 0;
    std::optional<Region> limited;
    const Region* area = clip;
    if (options.clipped) {
        // Clipped output uses the caller's region, or the whole surface when there is none,
        // intersected with the option rectangle; the copy leaves the caller's region unchanged.
        limited = clip ? *clip : Region(target.bounds());
        limited->intersect(options.rect);
        area = &*limited;
    }
    if (options.opaque && !options.rect.empty()) {
        PaintAttributes attrs;
        // The opaque rectangle goes through the caller's clip only, and is filled before the font
        // and text checks, so it appears even for an empty string or an unusable font.
        Painter(target, clip, attrs).fill_rect(options.rect, Brush::solid(style.background_color));
    }
    if (!font.usable() || text.empty()) return 0;

    const TextMetrics& tm = font.metrics();
    // One pass tells whether the text takes the simple layout and measures it; other text is
    // laid out once, for its width and its glyphs.
    const std::optional<int> simple = font.simple_width(text);
    std::optional<TextLayout> laid;
    // laid is engaged exactly when simple is not.
    if (!simple) laid = font.layout(text);
    const int width = simple ? *simple : laid->width;
    const double angle = font.angle();
    double along = 0, across = 0; // baseline start relative to the reference, text frame
    switch (style.align_h) {
    case TextAlignH::Left:
        along = 0;
        break;
    case TextAlignH::Center:
        // Integer halving: a width of 7 moves the start back 3.
        along = -(width / 2);
        break;
    case TextAlignH::Right:
        along = -width;
        break;
    }
    switch (style.align_v) {
    case TextAlignV::Top:
        // Top puts the baseline one ascent below the reference and Bottom one descent above it,
        // both in the text frame, so a turned font shifts along its own down direction.
        across = tm.ascent;
        break;
    case TextAlignV::Baseline:
        across = 0;
        break;
    case TextAlignV::Bottom:
        across = -tm.descent;
        break;
    }
    const Vec b = baseline_dir(angle), d = down_dir(angle);
    // Example at angle 0 with Right and Top alignment, width 40, ascent 12 and reference (100,
    // 50): the origin is (60, 62), the baseline's left end.
    const Vec origin{reference.x + along * b.x + across * d.x,
                     reference.y + along * b.y + across * d.y};

    // The background box spans the full advance and the whole cell, from ascent above to descent
    // below the baseline, clipped to area.
    if (style.background_mode == BackgroundMode::Opaque)
        fill_text_box(target, area, angle, origin, 0, width, -tm.ascent, tm.descent,
                      style.background_color);

    const ClipRects visible(target, area);
    // When nothing is visible the width is still returned, so callers can advance their position.
    if (visible.empty()) return width;
    // Extent along the baseline of each underlined character.
    std::vector<std::pair<int, int>> underline_extents;
    if (simple) {
        int pen = 0;
        // Sized only when underlines are asked for, with one entry per byte plus one. Each byte of
        // a character holds that character's pen start and the last entry holds the total advance,
        // so an index inside a multi-byte character maps to its character's span.
        std::vector<int> starts(options.underlined.empty() ? 0 : text.size() + 1, 0);
        for (std::size_t pos = 0; pos < text.size();) {
            const DecodedChar ch = decode_utf8(text, pos);
            if (!starts.empty()) std::fill_n(starts.begin() + static_cast<std::ptrdiff_t>(pos), ch.length, pen);
            if (const Glyph* g = font.glyph(ch.code)) {
                const Point p = to_point({origin.x + pen * b.x, origin.y + pen * b.y});
                // The glyph's left and top bearings are applied in screen axes, not in the turned
                // frame.
                blend_glyph(target, visible, *g, p.x + g->left, p.y - g->top, style.color);
            }
            // The pen advances for every character, even one that has no glyph.
            pen += font.advance(ch.code);
            pos += ch.length;
        }
        if (!starts.empty()) starts.back() = pen;
        for (int index : options.underlined) {
            // Out-of-range indexes are skipped; each span runs from the character's start to the
            // start of the character that next_char_start gives.
            if (index < 0 || static_cast<std::size_t>(index) >= text.size()) continue;
            const auto u = static_cast<std::size_t>(index);
            underline_extents.emplace_back(starts[u], starts[next_char_start(text, u)]);
        }
    } else {
        for (const PlacedGlyph& pg : laid->glyphs) {
            if (!pg.glyph) continue;
            // A placed glyph's y is taken against the down direction, so a positive y moves toward
            // the glyph tops.
            const Point p = to_point({origin.x + pg.x * b.x - pg.y * d.x,
                                      origin.y + pg.x * b.y - pg.y * d.y});
            blend_glyph(target, visible, *pg.glyph, p.x + pg.glyph->left, p.y - pg.glyph->top,
                        style.color);
        }
        for (int index : options.underlined)
            if (index >= 0 && static_cast<std::size_t>(index) < text.size())
                underline_extents.push_back(laid->extent_of(static_cast<std::size_t>(index)));
    }

    // Offsets are measured from the baseline: the underline lies uo below it and the strike-out so
    // above it, and both span the full width.
    const double ut = font.underline_thickness(), uo = font.underline_offset();
    if (tm.underlined)
        fill_text_box(target, area, angle, origin, 0, width, uo, uo + ut, style.color);
    if (tm.struck_out) {
        const double so = font.strikeout_offset(), st = font.strikeout_thickness();
        fill_text_box(target, area, angle, origin, 0, width, -so, -so + st, style.color);
    }
    // Prefix underlines reuse the font's underline offset and thickness over each character's own
    // extent.
    for (const auto& [from, to] : underline_extents)
        fill_text_box(target, area, angle, origin, from, to, uo, uo + ut, style.color);
    return width;
}

// --- draw-text layout ----------------------------------------------------------------------------

namespace {

struct Line {
    std::string text;
    std::vector<int> underlined; // indexes into text
    int width = 0;
};

// Width of a line, expanding tabs to stops every `tab` pixels when tab > 0; the pieces between
// tabs are measured as they are drawn.
int line_width(const Font& font, std::string_view s, int tab) {
    // Example with tab 64: if "ab" measures 14, "ab\tc" puts c at 64, while a piece ending exactly
    // on 64 jumps to 128, since a tab always moves to the next stop.
    if (tab <= 0) return font.text_width(s);
    int x = 0;
    for (std::size_t from = 0;;) {
        const std::size_t to = s.find('\t', from);
        x += font.text_width(s.substr(from, to == std::string_view::npos ? to : to - from));
        if (to == std::string_view::npos) return x;
        x = (x / tab + 1) * tab;
        from = to + 1;
    }
}

struct Layout {
    std::vector<Line> lines;
    int max_width = 0;
    int line_height = 0;
    int tab = 0;
};

Layout lay_out(const Font& font, const Rect& rect, std::string_view text, unsigned flags) {
    namespace f = draw_text_flags;
    Layout out;
    out.line_height = font.metrics().height;
    // Stops are 8 average character widths apart, and at least 8 pixels when the font reports no
    // width.
    out.tab = (flags & f::ExpandTabs) ? 8 * std::max(1, font.metrics().average_char_width) : 0;
    const bool single = flags & f::SingleLine;

    // Paragraphs with their prefix underlines resolved.
    std::vector<Line> paragraphs(1);
    bool pending_underline = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // CR LF counts as one break; an "&" just before a break underlines nothing.
        if (!single && (ch == '\r' || ch == '\n')) {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            paragraphs.emplace_back();
            pending_underline = false;
            continue;
        }
        // "&File" gives the text "File" with index 0 underlined; "&&" adds a literal "&" and
        // underlines nothing; a trailing "&" is dropped.
        if (ch == '&' && !(flags & f::NoPrefix)) {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                paragraphs.back().text += '&';
                ++i;
            } else {
                pending_underline = true;
            }
            continue;
        }
        if (pending_underline)
            paragraphs.back().underlined.push_back(static_cast<int>(paragraphs.back().text.size()));
        pending_underline = false;
        paragraphs.back().text += ch;
    }

    const int limit = rect.width();
    for (Line& para : paragraphs) {
        // Without WordBreak, or in single-line mode, each paragraph is one line; in single-line
        // mode CR and LF stayed in the text.
        if (!(flags & f::WordBreak) || single) {
            out.lines.push_back(std::move(para));
            continue;
        }
        // Greedy breaking between words; spaces at a break are dropped.
        std::size_t start = 0;
        const std::string& s = para.text;
        auto emit = [&](std::size_t from, std::size_t to) {
            Line l;
            std::size_t end = to;
            // Spaces at the end of a line are trimmed and underline indexes are rebased to the
            // line, so an underline on a trimmed space is lost.
            while (end > from && s[end - 1] == ' ')
                --end;
            l.text = s.substr(from, end - from);
            for (int u : para.underlined)
                if (u >= static_cast<int>(from) && u < static_cast<int>(end))
                    l.underlined.push_back(u - static_cast<int>(from));
            out.lines.push_back(std::move(l));
        };
        if (s.empty()) {
            out.lines.push_back(std::move(para));
            continue;
        }
        std::size_t last_fit = std::string::npos; // end of the last word that fits
        std::size_t i = start;
        while (i < s.size()) {
            // Next word [i, word_end) and the spaces after it.
            std::size_t word_end = i;
            while (word_end < s.size() && s[word_end] != ' ')
                ++word_end;
            // Measures from the line start through this word, spaces included, so tabs expand as
            // they will when drawn.
            const int w =
                line_width(font, std::string_view(s).substr(start, word_end - start), out.tab);
            // Breaks only once a word has fitted. An overlong first word sets last_fit anyway, so
            // the next word breaks and the first word keeps a line of its own.
            if (w > limit && last_fit != std::string::npos) {
                emit(start, last_fit);
                start = last_fit;
                // Spaces at the break are skipped so the next line starts at a word.
                while (start < s.size() && s[start] == ' ')
                    ++start;
                last_fit = std::string::npos;
                i = start;
                continue;
            }
            last_fit = word_end;
            i = word_end;
            while (i < s.size() && s[i] == ' ')
                ++i;
        }
        emit(start, s.size());
    }

    if (flags & f::EndEllipsis) {
        const int dots = font.text_width("...");
        for (Line& l : out.lines) {
            // Only lines wider than the rectangle get an ellipsis.
            if (line_width(font, l.text, out.tab) <= limit) continue;
            // Whole characters go, with the marks that sit on them.
            while (!l.text.empty() && line_width(font, l.text, out.tab) + dots > limit) {
                std::size_t cut = previous_char_start(l.text, l.text.size());
                while (cut > 0 && is_combining_mark(decode_utf8(l.text, cut).code))
                    cut = previous_char_start(l.text, cut);
                l.text.resize(cut);
            }
            // Underlines on removed characters are dropped.
            std::erase_if(l.underlined,
                          [&](int u) { return u >= static_cast<int>(l.text.size()); });
            l.text += "...";
        }
    }
    for (Line& l : out.lines) {
        l.width = line_width(font, l.text, out.tab);
        out.max_width = std::max(out.max_width, l.width);
    }
    return out;
}

int first_line_top(const Layout& layout, const Rect& rect, unsigned flags) {
    namespace f = draw_text_flags;
    if (!(flags & f::SingleLine)) return rect.top;
    // Vertical placement applies only in single-line mode: a height of 30 with line height 16 puts
    // the top 7 below rect.top, and Bottom puts the line flush with rect.bottom.
    if (flags & f::VCenter) return rect.top + (rect.height() - layout.line_height) / 2;
    if (flags & f::Bottom) return rect.bottom - layout.line_height;
    return rect.top;
}

int result_height(const Layout& layout, const Rect& rect, unsigned flags, int top) {
    namespace f = draw_text_flags;
    const int total = layout.line_height * static_cast<int>(layout.lines.size());
    // Single-line VCenter or Bottom reports the offset to the text's bottom, 7 + 16 = 23 in the
    // example above; otherwise the result is the line count times the line height.
    if ((flags & f::SingleLine) && (flags & (f::VCenter | f::Bottom)))
        return top - rect.top + layout.line_height;
    return total;
}

} // namespace

int measure_text(const Font& font, Rect& rect, std::string_view text, unsigned flags) {
    if (!sane(rect)) return 0;
    const Layout layout = lay_out(font, rect, text, flags);
    const int top = first_line_top(layout, rect, flags);
    const int total = layout.line_height * static_cast<int>(layout.lines.size());
    // rect.left and rect.top stay unchanged; the lines were broken against the incoming width.
    rect.right = rect.left + layout.max_width;
    rect.bottom = rect.top + total;
    return result_height(layout, rect, flags, top);
}

int draw_text(Surface& target, const Region* clip, const Font& font, const TextStyle& style,
              Rect& rect, std::string_view text, unsigned flags) {
    namespace f = draw_text_flags;
    if (flags & f::CalcRect) return measure_text(font, rect, text, flags);
    if (!sane(rect)) return 0;
    const Layout layout = lay_out(font, rect, text, flags);
    const int top = first_line_top(layout, rect, flags);

    std::optional<Region> limited;
    const Region* area = clip;
    // Unless NoClip is set, drawing is limited to the rectangle inside the caller's clip or the
    // surface.
    if (!(flags & f::NoClip)) {
        limited = clip ? *clip : Region(target.bounds());
        limited->intersect(rect);
        area = &*limited;
    }
    TextStyle line_style = style;
    // Each piece is placed by its top-left corner, because line alignment is done here instead.
    line_style.align_h = TextAlignH::Left;
    line_style.align_v = TextAlignV::Top;
    int y = top;
    for (const Line& line : layout.lines) {
        int x = rect.left;
        if (flags & f::Center)
            x = rect.left + (rect.width() - line.width) / 2;
        else if (flags & f::Right)
            x = rect.right - line.width;
        // Draw the pieces between tabs at their stops.
        std::size_t from = 0;
        int pen = 0;
        // The loop also runs for an empty final piece after a trailing tab; text_out draws nothing
        // for it and returns 0.
        while (from <= line.text.size()) {
            std::size_t to = layout.tab > 0 ? line.text.find('\t', from) : std::string::npos;
            if (to == std::string::npos) to = line.text.size();
            TextOutOptions options;
            for (int u : line.underlined)
                if (u >= static_cast<int>(from) && u < static_cast<int>(to))
                    options.underlined.push_back(u - static_cast<int>(from));
            const std::string_view piece = std::string_view(line.text).substr(from, to - from);
            // Pieces move along the baseline of a turned font.
            const double a = font.angle();
            // Piece starts move along the turned baseline as in baseline_dir, while successive
            // lines step straight down the screen by the line height.
            const Point at{x + static_cast<int>(std::lround(pen * std::cos(a))),
                           y - static_cast<int>(std::lround(pen * std::sin(a)))};
            pen += text_out(target, area, font, line_style, at, piece, options);
            if (to >= line.text.size()) break;
            // A tab moves the pen to the next stop past the drawn width, as line_width measures
            // it.
            pen = (pen / layout.tab + 1) * layout.tab;
            from = to + 1;
        }
        y += layout.line_height;
    }
    return result_height(layout, rect, flags, top);
}

} // namespace korvel::platform::gfx
