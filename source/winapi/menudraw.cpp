/*
 * Paints owner-drawn menu entries in two looks: a classic one built on system colours and a 2007
 * one with fixed colours and gradients. The two draw functions take the draw-item record passed as
 * an LParam and paint the entry's background, check mark, picture and text into its device
 * context. They answer nothing for a null record or for an action other than draw-entire or
 * select, false for a focus change, and true once drawn. MITEMS2007 marks a menu's entries
 * owner-drawn and stores the menu handle as each entry's data, which ISMISEPARATOR later reads
 * back from a measure record. The remaining functions read fields of the draw and measure records,
 * and small helpers build the check-mark bitmaps and paint fills, ticks, checkerboards and etched
 * text.
 */
#include "winapi/menudraw.h"

#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window_system.h"
#include "winapi/bitmaps.h"
#include "winapi/imgfx.h"

#include <algorithm>
#include <vector>

namespace korvel {

namespace pf = platform;

// The record's control type and state bits are tested with these names, so they must equal the
// platform's owner-draw values; a mismatch stops the build.
static_assert(ODT_MENU == pf::owner_draw::control_menu &&
              ODS_SELECTED == pf::owner_draw::state_selected &&
              ODS_GRAYED == pf::owner_draw::state_grayed &&
              ODS_CHECKED == pf::owner_draw::state_checked);

namespace {

// Indexes of system colours, handed to pf::sys_color.
constexpr int kColorMenu = 4;
constexpr int kColorHighlight = 13;
constexpr int kColorHighlightText = 14;
constexpr int kColor3DFace = 15;
constexpr int kColor3DShadow = 16;
constexpr int kColor3DHighlight = 20;

// Text format flags handed to pf::draw_text; the code passes 0 where neither applies.
constexpr std::uint32_t kDtCenter = 0x01;
constexpr std::uint32_t kDtRight = 0x02;

// The 2007 colours.
constexpr Color kCheckFace = 0x0095E3FF;   // RGB 255, 227, 149
constexpr Color kCheckBorder = 0x003695F2; // RGB 242, 149, 54
constexpr Color kCheckTick = 0x00602010;   // dark blue
constexpr Color kCheckCorner = 0x00BFD7EA; // RGB 234, 215, 191: transparent
constexpr Color kColumn = 0x00EEEEE9;
constexpr Color kLine = 0x00C5C5C5;
constexpr Color kTextArea = 0x00FAFAFA;
constexpr Color kFrame = 0x009BCFDD;
constexpr Color kGrayedText = 0x00C0C0C0;

// This windowing system does not report itself as version 6.
constexpr bool kVista = false;

// The LParam is the record's address; 0 becomes a null pointer, which every caller checks before
// use.
pf::DrawItemInfo* draw_record(LParam p) {
    return reinterpret_cast<pf::DrawItemInfo*>(p);
}

pf::MeasureItemInfo* measure_record(LParam p) {
    return reinterpret_cast<pf::MeasureItemInfo*>(p);
}

// Paints [left, right) x [top, bottom) with a temporary solid brush that is deleted at once; an
// empty or inverted rectangle creates no brush at all.
void fill(Handle dc, int left, int top, int right, int bottom, Color c) {
    if (right <= left || bottom <= top) return;
    Handle b = pf::create_solid_brush(c);
    pf::fill_rect(dc, {left, top, right, bottom}, b);
    pf::delete_object(b);
}

// Draws into a new bitmap of the given size through a memory DC.
template <class F> Handle paint_bitmap(int width, int height, F&& draw) {
    // The caller owns the returned bitmap; 0 comes back if either the bitmap or the memory DC
    // cannot be made, and a half-made bitmap is deleted first.
    Handle bmp = pf::create_bitmap(width, height, 1, 32, nullptr);
    if (!bmp) return 0;
    Handle mem = pf::create_compatible_dc(0);
    if (!mem) {
        pf::delete_object(bmp);
        return 0;
    }
    Handle old = pf::select_object(mem, bmp);
    draw(mem);
    // The old selection is restored before the DC is deleted, so the bitmap is no longer selected
    // into it.
    pf::select_object(mem, old);
    pf::delete_dc(mem);
    return bmp;
}

// A tick two pixels thick, as a list of column runs: x, top of the stroke.
void draw_tick(Handle dc, int x0, int y0, const std::vector<int>& tops, Color c) {
    // Column i is filled at x0 + i over rows y0 + tops[i] and the row below; for the system check,
    // tops[0] = 2 gives rows 5 and 6 of column 3.
    for (std::size_t i = 0; i < tops.size(); ++i)
        fill(dc, x0 + static_cast<int>(i), y0 + tops[i], x0 + static_cast<int>(i) + 1,
             y0 + tops[i] + 2, c);
}

// The system's check mark for the classic look: a black tick on white (the white is keyed out
// when it is drawn).
Handle make_system_check() {
    // A new 13 x 13 bitmap on every call; the caller deletes it.
    return paint_bitmap(13, 13, [](Handle dc) {
        fill(dc, 0, 0, 13, 13, 0x00FFFFFF);
        draw_tick(dc, 3, 3, {2, 3, 4, 3, 2, 1, 0}, 0);
    });
}

Handle make_check_2007() {
    return paint_bitmap(20, 20, [](Handle dc) {
        // The corner colour goes down first, so the four cut corners keep it, and so does the
        // top-left pixel, the one the masked draw keys on.
        fill(dc, 0, 0, 20, 20, kCheckCorner);
        // A rounded square: the border runs one pixel in from the cut corners.
        fill(dc, 2, 0, 18, 1, kCheckBorder);
        fill(dc, 2, 19, 18, 20, kCheckBorder);
        fill(dc, 0, 2, 1, 18, kCheckBorder);
        fill(dc, 19, 2, 20, 18, kCheckBorder);
        for (auto [x, y] : {std::pair{1, 1}, {18, 1}, {1, 18}, {18, 18}})
            fill(dc, x, y, x + 1, y + 1, kCheckBorder);
        // The two overlapping face fills form a cross that leaves the border ring and the four
        // one-pixel corner dots untouched.
        fill(dc, 2, 1, 18, 19, kCheckFace);
        fill(dc, 1, 2, 19, 18, kCheckFace);
        draw_tick(dc, 5, 5, {4, 5, 6, 7, 6, 5, 4, 3, 2, 1}, kCheckTick);
    });
}

// Fills the picture's rectangle at (x, y) with the 8 x 8 checkerboard (rows 0xAA, 0x55; 0 bits in
// the 3-D face colour, 1 bits in the 3-D highlight colour), then draws the picture keyed on its
// top-left pixel.
void draw_checkered(Handle dc, Handle bitmap, int x, int y) {
    // A bitmap whose size reads as zero or negative is not drawn at all.
    const int w = NBMPWIDTH(bitmap), h = NBMPHEIGHT(bitmap);
    if (w <= 0 || h <= 0) return;
    const Color face = pf::sys_color(kColor3DFace), light = pf::sys_color(kColor3DHighlight);
    for (int j = 0; j < h; ++j) {
        // Even rows use 0xAA and odd rows 0x55, so the colours alternate both across and down; bit
        // 7 maps to the first column of each group of 8.
        const unsigned row = (j % 2 == 0) ? 0xAAu : 0x55u;
        for (int i = 0; i < w; ++i) {
            // Example: in row 0 (0xAA), i = 0 takes bit 7 = 1 (highlight), i = 1 takes bit 6 = 0
            // (face), and i = 9 repeats i = 1.
            const bool bit = ((row >> (7 - (i % 8))) & 1u) != 0;
            pf::set_pixel(dc, x + i, y + j, bit ? light : face);
        }
    }
    // DRAWMASKED takes the row before the column.
    DRAWMASKED(dc, bitmap, y, x);
}

// The etched look of disabled text: every pixel of the rectangle that is neither the 3-D face
// nor the 3-D highlight colour is repainted in the highlight colour one pixel right and down,
// then in the shadow colour where it is.
void emboss(Handle dc, const pf::Rect& r) {
    if (r.empty()) return;
    const Color face = pf::sys_color(kColor3DFace), light = pf::sys_color(kColor3DHighlight);
    const Color shadow = pf::sys_color(kColor3DShadow);
    const int w = r.width(), h = r.height();
    // The whole mask is read before any pixel changes, so a highlight written one pixel down and
    // right is never taken for text on a later row.
    std::vector<bool> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = pf::get_pixel(dc, r.left + x, r.top + y);
            // Besides face and highlight, the value 0xFFFFFFFF is also left out of the mask.
            mask[static_cast<std::size_t>(y * w + x)] = c != 0xFFFFFFFF && c != face && c != light;
        }
    // Offsets that would leave the rectangle are dropped; the shadow pass runs afterwards, so a
    // text pixel that also got a neighbour's highlight ends in shadow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)] && x + 1 < w && y + 1 < h)
                pf::set_pixel(dc, r.left + x + 1, r.top + y + 1, light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)])
                pf::set_pixel(dc, r.left + x, r.top + y, shadow);
}

// Text with a shortcut after a tab: the part before it left, the part after it right-aligned
// 21 pixels before the right edge; otherwise the whole text with `format`.
void draw_entry_text(Handle dc, const std::string& text, pf::Rect r, std::uint32_t format) {
    // Example "Open\tCtrl+O": "Open" is drawn with `format`, and "Ctrl+O" is right-aligned; both
    // use the same rectangle, already narrowed by 21 pixels.
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) {
        pf::draw_text(dc, text, &r, format);
        return;
    }
    r.right -= 21;
    pf::Rect left = r;
    pf::draw_text(dc, text.substr(0, tab), &left, format);
    pf::Rect right = r;
    pf::draw_text(dc, text.substr(tab + 1), &right, kDtRight);
}

std::optional<pf::MenuItemInfo> entry_info(const pf::DrawItemInfo& d) {
    // The entry is looked up by command id in the window the record names; nothing comes back when
    // the platform cannot find it.
    return pf::menu_item_info(d.item_window, d.item_id, pf::ItemBy::Command);
}

} // namespace

// Every caller shares the stored handle; none of the draw functions here delete it.
Handle KvMenuCheck2007() {
    static Handle check = 0;
    // Made once; made again only if the drawing system was restarted under it.
    if (check == 0 || pf::object_type(check) != pf::GdiType::Bitmap) check = make_check_2007();
    return check;
}

// ---- the classic look ----------------------------------------------------------------------

std::optional<bool> MENUDRAWITEM(LParam pDrawItem, const std::string& cText, Handle, Handle hBitmap,
                                 Handle) {
    pf::DrawItemInfo* d = draw_record(pDrawItem);
    if (!d) return std::nullopt;
    if (d->item_action == ODA_FOCUS) return false;
    if (d->item_action != ODA_DRAWENTIRE && d->item_action != ODA_SELECT) return std::nullopt;
    const Handle dc = d->dc;
    pf::Rect r = d->item_rect;
    const bool selected = (d->item_state & ODS_SELECTED) != 0;
    const bool grayed = (d->item_state & ODS_GRAYED) != 0;
    const bool checked = (d->item_state & ODS_CHECKED) != 0;

    // The whole entry first takes the menu colour; a selected, enabled entry then gets the
    // highlight text colours and a highlight fill from 19 pixels in, leaving the picture column.
    fill(dc, r.left, r.top, r.right, r.bottom, pf::sys_color(kColorMenu));
    if (selected && !grayed) {
        pf::set_bk_color(dc, pf::sys_color(kColorHighlight));
        pf::set_text_color(dc, pf::sys_color(kColorHighlightText));
        fill(dc, r.left + 19, r.top, r.right, r.bottom, pf::sys_color(kColorHighlight));
    } else {
        fill(dc, r.left, r.top, r.right, r.bottom, pf::sys_color(kColorMenu));
    }

    // The picture cell, 17 pixels wide at the entry's left edge.
    const pf::Rect cell{r.left, r.top, r.left + 17, r.bottom - 1};
    // With a picture, a selected entry gets a raised frame around the 17-pixel cell (light top and
    // left, shadow bottom and right); without one, the highlight also covers the column.
    if (selected && !grayed && !checked) {
        if (hBitmap) {
            const Color light = pf::sys_color(kColor3DHighlight);
            const Color dark = pf::sys_color(kColor3DShadow);
            fill(dc, cell.left, cell.top, cell.right, cell.top + 1, light);
            fill(dc, cell.left, cell.top, cell.left + 1, cell.bottom, light);
            fill(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom, dark);
            fill(dc, cell.right - 1, cell.top, cell.right, cell.bottom, dark);
        } else {
            fill(dc, r.left, r.top, r.left + 19, r.bottom, pf::sys_color(kColorHighlight));
        }
    }
    if (checked) {
        // A fresh system check is made and deleted for each checked entry; it is drawn plain when
        // selected and on the checkerboard otherwise.
        if (Handle check = make_system_check()) {
            if (selected)
                DRAWMASKED(dc, check, r.top + 1, r.left + 1);
            else
                draw_checkered(dc, check, r.left + 1, r.top + 1);
            pf::delete_object(check);
        }
    }
    // A checked, unselected entry draws its picture on the checkerboard at the same spot, covering
    // the check mark drawn just before.
    if (hBitmap) {
        if (!checked || selected)
            DRAWMASKED(dc, hBitmap, r.top + 1, r.left + 1);
        else
            draw_checkered(dc, hBitmap, r.left + 1, r.top + 1);
    }
    // The text starts 21 pixels in, past the picture column, and two pixels down.
    draw_entry_text(dc, cText, {r.left + 21, r.top + 2, r.right, r.bottom}, 0);
    // Etching runs last and over the whole entry, so it also reaches the pictures already drawn.
    if (grayed) emboss(dc, r);
    return true;
}

// ---- the 2007 look -------------------------------------------------------------------------

std::optional<bool> MENUDRAW2007(LParam pDrawItem, const std::string& cText, Handle hMenuBar,
                                 Handle hBitmap, Handle hWnd) {
    pf::DrawItemInfo* d = draw_record(pDrawItem);
    if (!d) return std::nullopt;
    // The shared check bitmap is fetched before the action is tested, so it is made even on a
    // focus call.
    const Handle check = KvMenuCheck2007();
    if (d->item_action == ODA_FOCUS) return false;
    if (d->item_action != ODA_DRAWENTIRE && d->item_action != ODA_SELECT) return std::nullopt;
    const Handle dc = d->dc;
    pf::Rect r = d->item_rect;
    // A bar entry is one whose record window equals the given bar handle; a bar handle of 0 never
    // matches.
    const bool bar = hMenuBar != 0 && hMenuBar == d->item_window;
    const bool selected = (d->item_state & ODS_SELECTED) != 0;
    const bool grayed = (d->item_state & ODS_GRAYED) != 0;
    const bool checked = (d->item_state & ODS_CHECKED) != 0;

    if (bar && !selected) {
        // The bar's blue gradient; the first entry drawn on a fresh bar paints the rest of it.
        const pf::Rect client = pf::client_rect(hWnd);
        int right = r.right;
        // The pixel two to the right of the entry is probed. If it is none of the listed colours,
        // the gradient runs to the client's right edge plus 3; for example, r.right 60 and client
        // right 400 give 403.
        const Color probe = pf::get_pixel(dc, r.right + 2, r.top);
        static const Color painted[] = {0x00FFFEFE, 0x00FFFFFF, 0x00FFF8FF, 0x00F0F0EF, 0x00FFFEF5};
        if (std::find(std::begin(painted), std::end(painted), probe) == std::end(painted))
            right = std::max(r.right, client.right + 3 + (kVista ? 5 : 0));
        // Two vertical gradients cover rows top..top+8 and top+9..bottom, then one colour fills
        // the entry's last row and another the row just below it.
        KvGradientPaint(dc, r.left, r.top, right, r.top + 8, 0x00FFFEFE, 0x00F5EAE5, true);
        KvGradientPaint(dc, r.left, r.top + 9, right, r.bottom, 0x00EDDBD4, 0x00F6E6E1, true);
        fill(dc, r.left, r.bottom - 1, right, r.bottom, 0x00CCBCB6);
        fill(dc, r.left, r.bottom, right, r.bottom + 1, kVista ? 0x00F0F0F0 : 0x00FFFFFF);
    } else if (selected && !grayed) {
        // Example: top 0 and bottom 21 give middle 10, so the upper gradient paints rows 0..10 and
        // the lower one rows 11..20.
        const int middle = r.top + (r.bottom - r.top) / 2;
        KvGradientPaint(dc, r.left, r.top, r.right, middle, 0x00FBFFFF, 0x00B4EBFF, true);
        KvGradientPaint(dc, r.left, middle + 1, r.right, r.bottom - 1, 0x0054D7FF, 0x00A2E9FF,
                        true);
        // A one-pixel frame on the rectangle one pixel narrower and shorter, corners included.
        const int x0 = r.left, y0 = r.top, x1 = r.right - 1, y1 = r.bottom - 1;
        fill(dc, x0, y0, x0 + 1, y1 + 1, kFrame);
        fill(dc, x0, y0, x1 + 1, y0 + 1, kFrame);
        fill(dc, x0, y1, x1 + 1, y1 + 1, kFrame);
        fill(dc, x1, y0, x1 + 1, y1 + 1, kFrame);
    } else if (!selected && !bar) {
        // Unselected dropdown entries get a 24-pixel picture column, a one-pixel line, then the
        // text area; a selected but grayed entry gets none of the three backgrounds.
        fill(dc, r.left, r.top, r.left + 24, r.bottom, kColumn);
        fill(dc, r.left + 24, r.top, r.left + 25, r.bottom, kLine);
        fill(dc, r.left + 25, r.top, r.right, r.bottom, kTextArea);
    }

    // The check is drawn at the entry's top edge. A picture on a checked entry then lands near it,
    // on the checkerboard when unselected and plain when selected; an unchecked picture sits at
    // (left + 4, top + 2).
    if (checked && check) DRAWMASKED(dc, check, r.top, r.left + 1);
    if (hBitmap) {
        if (!checked)
            DRAWMASKED(dc, hBitmap, r.top + 2, r.left + 4);
        else if (!selected)
            draw_checkered(dc, hBitmap, r.left + 1, r.top + 1);
        else
            DRAWMASKED(dc, hBitmap, r.top + 1, r.left + 1);
    }

    pf::Rect t = r;
    t.top += 2;
    // Bar text is centred over the whole entry; dropdown text starts 33 pixels in, past the column
    // and line.
    if (!bar) t.left += 33;
    pf::set_bk_mode(dc, pf::transparent_mode);
    if (grayed) pf::set_text_color(dc, kGrayedText);
    const std::uint32_t format = bar ? kDtCenter : 0;
    if (!cText.empty()) {
        draw_entry_text(dc, cText, t, format);
    } else {
        // With no text, bitmap entries and bar entries draw nothing more; a failed lookup counts
        // as not a bitmap entry, so that entry gets the separator line.
        std::optional<pf::MenuItemInfo> info = entry_info(*d);
        const bool bitmap_entry = info && (info->type & pf::menu_flag::bitmap);
        if (!bitmap_entry && !bar) {
            // A separator: a grey line five pixels below the entry's top, from the text column on.
            t.top += 3;
            fill(dc, t.left, t.top, t.right, t.top + 1, kLine);
        }
    }
    return true;
}

// ---- measuring and records -----------------------------------------------------------------

void MENUMEASUREITEM(LParam pMeasure, std::optional<double> nWidth, bool lSeparator) {
    pf::MeasureItemInfo* m = measure_record(pMeasure);
    if (!m) return;
    // An absent width counts as 0, and values are clamped before the unsigned conversion; for
    // example, -5 becomes 0 and 70000 becomes 65535.
    const double w = std::clamp(nWidth.value_or(0.0), 0.0, 65535.0);
    m->item_width = static_cast<std::uint32_t>(w);
    // Separators are 10 pixels high; other entries take their height from a system metric.
    m->item_height = lSeparator ? 10u : static_cast<std::uint32_t>(pf::system_metric(15));
}

int MITEMS2007(Handle hMenu) {
    int n = 0;
    // The count is read again on every pass, and the loop ends when n reaches it, so the result is
    // the count at the end. Entries already owner-drawn, or whose lookup fails, are skipped.
    for (;; ++n) {
        const int count = pf::menu_item_count(hMenu).value_or(0);
        if (n >= count) break;
        std::optional<pf::MenuItemInfo> info =
            pf::menu_item_info(hMenu, static_cast<std::uint32_t>(n), pf::ItemBy::Position);
        if (!info || (info->type & pf::menu_flag::owner_draw)) continue;
        pf::MenuItemInfo change = *info;
        change.type |= pf::menu_flag::owner_draw;
        change.item_data = hMenu;
        // Only the type and data fields are written, so the text and state stay as they were.
        pf::set_menu_item_info(hMenu, static_cast<std::uint32_t>(n), pf::ItemBy::Position, change,
                               pf::item_field::type | pf::item_field::data);
    }
    return n;
}

std::uint32_t GETMEAITEM(LParam pMeasure) {
    const pf::MeasureItemInfo* m = measure_record(pMeasure);
    // Each record reader answers 0 for a null record.
    return m ? m->item_id : 0;
}

std::uint32_t GETDRAWITEM(LParam pDrawItem) {
    const pf::DrawItemInfo* d = draw_record(pDrawItem);
    return d ? d->item_id : 0;
}

Handle GETDRAWMENU(LParam pDrawItem) {
    const pf::DrawItemInfo* d = draw_record(pDrawItem);
    return d ? d->item_window : 0;
}

bool ISMENUITEM(LParam pRecord) {
    // Both records begin with the control type.
    const auto* type = reinterpret_cast<const std::uint32_t*>(pRecord);
    // A null pointer gives false without being read.
    return type && *type == ODT_MENU;
}

bool ISSEPARATOR(LParam pDrawItem) {
    const pf::DrawItemInfo* d = draw_record(pDrawItem);
    if (!d) return false;
    std::optional<pf::MenuItemInfo> info = entry_info(*d);
    return info && (info->type & pf::menu_flag::separator);
}

bool ISMISEPARATOR(LParam pMeasure) {
    const pf::MeasureItemInfo* m = measure_record(pMeasure);
    // Item data of 0, or wider than 32 bits, is not taken as a menu handle, so such entries never
    // count as separators here.
    if (!m || m->item_data == 0 || m->item_data > 0xFFFFFFFFu) return false;
    std::optional<pf::MenuItemInfo> info =
        pf::menu_item_info(static_cast<Handle>(m->item_data), m->item_id, pf::ItemBy::Command);
    return info && (info->type & pf::menu_flag::separator);
}

std::string MISTEXT(LParam pDrawItem) {
    const pf::DrawItemInfo* d = draw_record(pDrawItem);
    if (!d) return {};
    std::optional<pf::MenuItemInfo> info = entry_info(*d);
    if (!info) return {};
    std::string text = info->text;
    // Longer texts are cut to their first 99 bytes.
    if (text.size() > 99) text.resize(99);
    return text;
}

} // namespace korvel
