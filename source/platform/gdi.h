// Device contexts and graphics objects of the Korvel windowing system: pens, brushes, fonts,
// bitmaps, regions and palettes, and the drawing calls that use them.
//
// A device context (DC) names a place to draw (a window's client area, a whole window, a bitmap
// selected into a memory DC, or the screen) together with drawing state: the selected pen,
// brush, font and bitmap, colours, modes, origins and a clip region. All calls take logical
// coordinates; this layer maps them to device pixels and hands them to the drawing engine
// (source/platform/gfx). Every call checks its handles: a stale or foreign handle fails (false,
// 0 or an empty result) and never crashes.
#pragma once

#include "platform/gfx/system_colors.h"
#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// Object types as the object-type query reports them.
enum class GdiType : int {
    None = 0,
    Pen = 1,
    Brush = 2,
    DC = 3,
    Palette = 5,
    Font = 6,
    Bitmap = 7,
    Region = 8,
    MemoryDC = 10,
};
GdiType object_type(Handle object);

// ---- stock objects -------------------------------------------------------------------------
namespace stock {
constexpr int white_brush = 0;
constexpr int ltgray_brush = 1;
constexpr int gray_brush = 2;
constexpr int dkgray_brush = 3;
constexpr int black_brush = 4;
constexpr int null_brush = 5;
constexpr int white_pen = 6;
constexpr int black_pen = 7;
constexpr int null_pen = 8;
constexpr int oem_fixed_font = 10;
constexpr int ansi_fixed_font = 11;
constexpr int ansi_var_font = 12;
constexpr int system_font = 13;
constexpr int device_default_font = 14;
constexpr int default_palette = 15;
constexpr int system_fixed_font = 16;
constexpr int default_gui_font = 17;
} // namespace stock
// A stock object (never deleted), or 0 for an unknown index.
Handle stock_object(int index);

// ---- device contexts -----------------------------------------------------------------------
// The client area of a window; 0 gives the screen DC.
Handle get_dc(Handle window);
// The whole window, frame included.
Handle get_window_dc(Handle window);
bool release_dc(Handle window, Handle dc);
// A memory DC holding a 1x1 monochrome bitmap, with default state.
Handle create_compatible_dc(Handle dc);
// "DISPLAY" gives a DC of the screen; other drivers fail.
Handle create_dc(std::string_view driver);
bool delete_dc(Handle dc);
// Saves the state; returns its level (>= 1) or 0.
int save_dc(Handle dc);
// Restores the state saved at `level` (negative: relative to the newest).
bool restore_dc(Handle dc, int level);

// Selects a pen, brush, font or bitmap and returns the one it replaced (0 on failure). Selecting
// a region sets the clip region (a copy) and returns a non-zero region-complexity value. A bitmap
// can be in one memory DC at a time, and only a monochrome or 32-bpp bitmap matches a DC.
Handle select_object(Handle dc, Handle object);
Handle current_object(Handle dc, GdiType type);

ColorRef set_text_color(Handle dc, ColorRef color); // previous; 0xFFFFFFFF on failure
ColorRef text_color(Handle dc);
ColorRef set_bk_color(Handle dc, ColorRef color);
ColorRef bk_color(Handle dc);
constexpr int transparent_mode = 1;
constexpr int opaque_mode = 2;
int set_bk_mode(Handle dc, int mode); // previous; 0 on failure
int bk_mode(Handle dc);
namespace text_align {
constexpr std::uint32_t left = 0;
constexpr std::uint32_t update_cp = 1;
constexpr std::uint32_t right = 2;
constexpr std::uint32_t center = 6;
constexpr std::uint32_t top = 0;
constexpr std::uint32_t bottom = 8;
constexpr std::uint32_t baseline = 24;
} // namespace text_align
std::uint32_t set_text_align(Handle dc, std::uint32_t align); // previous; 0xFFFFFFFF on failure
int set_rop2(Handle dc, int mode);                            // previous; 0 on failure
int set_stretch_blt_mode(Handle dc, int mode);
int get_stretch_blt_mode(Handle dc);
bool set_brush_org(Handle dc, int x, int y, Point* previous = nullptr);
Point brush_org(Handle dc);
bool set_window_ext(Handle dc, int x, int y, Size* previous = nullptr);
bool set_viewport_ext(Handle dc, int x, int y, Size* previous = nullptr);
bool set_viewport_org(Handle dc, int x, int y, Point* previous = nullptr);

// Clipping (logical coordinates). The results are region complexities: 0 error, 1 null
// region, 2 simple (one rectangle), 3 complex.
int select_clip_rgn(Handle dc, Handle region); // 0 removes the clip region
int intersect_clip_rect(Handle dc, int left, int top, int right, int bottom);

// ---- pens, brushes, fonts --------------------------------------------------------------------
Handle create_pen(int style, int width, ColorRef color);
Handle create_solid_brush(ColorRef color);
Handle create_hatch_brush(int hatch, ColorRef color); // hatch 0..5
// The brush keeps its own copy of the bitmap's pixels; the bitmap stays the caller's.
Handle create_pattern_brush(Handle bitmap);
// The brush of a system colour (never deleted).
Handle sys_color_brush(int index);
inline Handle sys_color_brush(gfx::SystemColor color) {
    return sys_color_brush(static_cast<int>(color));
}
ColorRef sys_color(int index);

struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int char_set = 0;
    int out_precision = 0;
    int clip_precision = 0;
    int quality = 0;
    int pitch_and_family = 0;
    std::string face_name; // at most 31 characters; longer names are cut
};
Handle create_font(const LogFont& font);

struct PenInfo {
    int style = 0;
    int width = 0;
    ColorRef color = 0;
};
struct BrushInfo {
    int style = 0; // 0 solid, 1 null, 2 hatched, 3 pattern
    ColorRef color = 0;
    int hatch = 0;
};
std::optional<PenInfo> pen_info(Handle pen);
std::optional<BrushInfo> brush_info(Handle brush);
std::optional<LogFont> font_info(Handle font);

// Deletes a pen, brush, font, bitmap, region or palette. Fails for stock objects, for objects
// selected into a DC, and for anything else.
bool delete_object(Handle object);

// ---- bitmaps -------------------------------------------------------------------------------
struct BitmapInfo {
    int width = 0;
    int height = 0;
    int width_bytes = 0; // bytes per row
    int planes = 1;
    int bits_pixel = 32;
    void* bits = nullptr; // pixel memory of a DIB section, else null
};
// A bitmap of 1 or 32 bits per pixel (other depths are stored as 32); `bits`, when given, holds
// rows of the given depth, word-aligned, top row first.
Handle create_bitmap(int width, int height, int planes, int bits_pixel, const void* bits);
// A bitmap that matches the DC: monochrome for a memory DC holding its default bitmap,
// 32 bits per pixel otherwise.
Handle create_compatible_bitmap(Handle dc, int width, int height);
std::optional<BitmapInfo> bitmap_info(Handle bitmap);
// Copies the bitmap's pixels (32-bit, top row first) out of / into `pixels`.
bool get_bitmap_pixels(Handle bitmap, std::span<std::uint32_t> pixels);
bool set_bitmap_pixels(Handle bitmap, std::span<const std::uint32_t> pixels);

// ---- regions -------------------------------------------------------------------------------
Handle create_rect_rgn(int left, int top, int right, int bottom);
Handle create_round_rect_rgn(int left, int top, int right, int bottom, int width, int height);
Handle create_elliptic_rgn(int left, int top, int right, int bottom);
namespace rgn {
constexpr int and_ = 1;
constexpr int or_ = 2;
constexpr int xor_ = 3;
constexpr int diff = 4;
constexpr int copy = 5;
} // namespace rgn
int combine_rgn(Handle destination, Handle a, Handle b, int mode); // complexity; 0 on error
int offset_rgn(Handle region, int dx, int dy);
bool pt_in_region(Handle region, int x, int y);
bool rect_in_region(Handle region, const Rect& rect); // any pixel of the rectangle in it
int get_rgn_box(Handle region, Rect* box);
bool equal_rgn(Handle a, Handle b);

// ---- palettes (a true-colour display: they succeed and change nothing) ----------------------
Handle create_palette(std::span<const ColorRef> entries);
Handle select_palette(Handle dc, Handle palette, bool force_background);
int realize_palette(Handle dc);
int palette_entries(Handle palette, std::span<ColorRef> out);

// ---- drawing -------------------------------------------------------------------------------
bool fill_rect(Handle dc, const Rect& rect, Handle brush);
bool frame_rect(Handle dc, const Rect& rect, Handle brush);
bool invert_rect(Handle dc, const Rect& rect);
bool rectangle(Handle dc, int left, int top, int right, int bottom);
bool round_rect(Handle dc, int left, int top, int right, int bottom, int width, int height);
bool ellipse(Handle dc, int left, int top, int right, int bottom);
bool move_to(Handle dc, int x, int y, Point* previous = nullptr);
bool line_to(Handle dc, int x, int y);
bool polyline(Handle dc, std::span<const Point> points);
bool polygon(Handle dc, std::span<const Point> points);
// The colour actually set, or 0xFFFFFFFF when the point lies outside the clip.
ColorRef set_pixel(Handle dc, int x, int y, ColorRef color);
ColorRef get_pixel(Handle dc, int x, int y); // 0xFFFFFFFF outside
// type 0: fill up to pixels of `color`; 1: fill the connected pixels of `color`.
bool ext_flood_fill(Handle dc, int x, int y, ColorRef color, int type);
bool fill_rgn(Handle dc, Handle region, Handle brush);
bool draw_focus_rect(Handle dc, const Rect& rect);
// The bevels of a 3-D edge: an outer and an inner one, each raised or sunken.
namespace edge {
constexpr std::uint32_t raised_outer = 0x1;
constexpr std::uint32_t sunken_outer = 0x2;
constexpr std::uint32_t raised_inner = 0x4;
constexpr std::uint32_t sunken_inner = 0x8;
constexpr std::uint32_t raised = raised_outer | raised_inner;
constexpr std::uint32_t sunken = sunken_outer | sunken_inner;
constexpr std::uint32_t etched = sunken_outer | raised_inner;
} // namespace edge
// Where a 3-D edge goes and what else the call does.
namespace edge_side {
constexpr std::uint32_t left = 0x1;
constexpr std::uint32_t top = 0x2;
constexpr std::uint32_t right = 0x4;
constexpr std::uint32_t bottom = 0x8;
constexpr std::uint32_t rect = left | top | right | bottom;
constexpr std::uint32_t middle = 0x800;  // fills the inside with the button face
constexpr std::uint32_t adjust = 0x2000; // answers the rectangle left inside the edge
} // namespace edge_side
// A 3-D edge: `edge` holds the bevels, `flags` the sides and options (edge_side).
bool draw_edge(Handle dc, Rect* rect, std::uint32_t edge, std::uint32_t flags);

// ---- text ----------------------------------------------------------------------------------
bool text_out(Handle dc, int x, int y, std::string_view text);
namespace eto {
constexpr std::uint32_t opaque = 0x0002;
constexpr std::uint32_t clipped = 0x0004;
} // namespace eto
bool ext_text_out(Handle dc, int x, int y, std::uint32_t options, const Rect* rect,
                  std::string_view text);
// How draw_text lays out its text.
namespace text_flags {
constexpr std::uint32_t left = 0x0;
constexpr std::uint32_t center = 0x1;
constexpr std::uint32_t right = 0x2;
constexpr std::uint32_t vcenter = 0x4; // single lines only
constexpr std::uint32_t bottom = 0x8;  // single lines only
constexpr std::uint32_t word_break = 0x10;
constexpr std::uint32_t single_line = 0x20;
constexpr std::uint32_t expand_tabs = 0x40;
constexpr std::uint32_t no_clip = 0x100;
constexpr std::uint32_t calc_rect = 0x400; // measures only: the rectangle gets the text's size
constexpr std::uint32_t no_prefix = 0x800; // "&" is shown, nothing underlined
constexpr std::uint32_t end_ellipsis = 0x8000;
} // namespace text_flags
// Draws text in a rectangle as `format` (text_flags) says. Returns the text's height (0 on
// failure).
int draw_text(Handle dc, std::string_view text, Rect* rect, std::uint32_t format);
bool get_text_extent(Handle dc, std::string_view text, Size* size);
// Where a caret goes in a text drawn with the DC's font, from the same layout the drawing uses:
// stops[i] is the x (pixels from the text's start) of the place before byte i; bytes inside a
// character or a cluster share the place of its start, and stops[text.size()] is the text's
// width. Empty when the DC is not valid.
std::vector<int> get_text_caret_stops(Handle dc, std::string_view text);

struct TextMetricsInfo {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_char_width = 0;
    int max_char_width = 0;
    int weight = 0;
    int overhang = 0;
    bool italic = false;
    bool underlined = false;
    bool struck_out = false;
    int pitch_and_family = 0;
    int char_set = 0;
};
bool get_text_metrics(Handle dc, TextMetricsInfo* metrics);
std::string get_text_face(Handle dc);

// ---- raster copies -------------------------------------------------------------------------
namespace rop {
constexpr std::uint32_t src_copy = 0x00CC0020;
constexpr std::uint32_t src_paint = 0x00EE0086;
constexpr std::uint32_t src_and = 0x008800C6;
constexpr std::uint32_t src_invert = 0x00660046;
constexpr std::uint32_t pat_copy = 0x00F00021;
constexpr std::uint32_t blackness = 0x00000042;
constexpr std::uint32_t whiteness = 0x00FF0062;
} // namespace rop
bool bit_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
             std::uint32_t rop);
bool pat_blt(Handle dc, int x, int y, int width, int height, std::uint32_t rop);
bool stretch_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint32_t rop);
// Blends with the source's per-pixel alpha (`per_pixel`) and a constant alpha.
bool alpha_blend(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint8_t constant_alpha, bool per_pixel);

// ---- diagnostics ---------------------------------------------------------------------------
// The number of live graphics objects and DCs (stock objects excluded).
std::size_t live_gdi_objects();

} // namespace korvel::platform
