/*
 * Wraps the platform's window, drawing and message calls for the framework's native functions.
 * Geometry reads turn the platform's left/top/right/bottom rectangle into RectList order {top,
 * left, bottom, right}. Moves and resizes first read the current rectangle from rect_in_parent, so
 * the edges a call leaves out stay where they are. The docking helpers fit a child into its
 * parent's client area around the neighbour windows passed in, and the box, text and capture
 * helpers put back every device-context object they select. The only state kept between calls is
 * the colour-dialog reply that tests set, and KVDISPBEGIN must be paired with KVDISPEND on the
 * DispInfo it returns.
 */
#include "winapi/wndfunc.h"

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/session.h"
#include "platform/window_system.h"

#include <cmath>
#include <numbers>

namespace korvel {

namespace pf = platform;

namespace {

// System-colour indices passed to pf::sys_color. WNDBOXIN uses them in one order and WNDBOXRAISED
// in the other, so the two boxes swap their edge colours.
constexpr int kButtonShadow = 16;
constexpr int kButtonHighlight = 20;

pf::Rect rect_of(Handle h) {
    return pf::window_rect(h);
}

// The window rectangle in the coordinates of the window its parent query names (the parent of
// a child, the owner of an owned top-level window); screen coordinates for an unowned
// top-level window.
pf::Rect rect_in_parent(Handle h) {
    pf::Rect r = rect_of(h);
    // A window whose style reads 0 keeps its rectangle as read, without any mapping to a parent.
    if (pf::get_window_long(h, GWL_STYLE) == 0) return r;
    const Handle parent = pf::get_parent(h);
    if (!parent) return r;
    // Each corner is mapped on its own, and the two mapped points make the result.
    pf::Point a = pf::screen_to_client(parent, {r.left, r.top});
    pf::Point b = pf::screen_to_client(parent, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535. Every size handed to move_window
// by the single-edge setters and WNDSETSIZE passes through here.
int u16(int v) {
    return v & 0xFFFF;
}

// True when the docking container is itself a child window: it has a parent and carries WS_CHILD.
// The docking formulas then drop the one-pixel overhangs they use for a top-level parent.
bool nested(Handle parent) {
    return parent && pf::get_parent(parent) != 0 &&
           (pf::get_window_long(parent, GWL_STYLE) & WS_CHILD);
}

// An absent or destroyed neighbour counts as 0, so the docking sums work when only some of the
// bars exist.
int outer_height(Handle h) {
    return h && pf::is_window(h) ? rect_of(h).height() : 0;
}
int outer_width(Handle h) {
    return h && pf::is_window(h) ? rect_of(h).width() : 0;
}

// One primitive draws every box: the first pen up the left edge and along the top, the second
// along the bottom and up the right edge; the end points are not drawn.
void box_with_pens(Handle hDC, int top, int left, int bottom, int right, Handle pen1, Handle pen2) {
    // The caller's pen is saved here and put back at the end. The pens passed in are not deleted,
    // so the caller keeps ownership of them.
    Handle old = pf::select_object(hDC, pen1);
    pf::move_to(hDC, left, bottom);
    pf::line_to(hDC, left, top);
    pf::line_to(hDC, right, top);
    pf::select_object(hDC, pen2);
    pf::move_to(hDC, left, bottom);
    pf::line_to(hDC, right, bottom);
    // Ending at top - 1 makes the second pen draw the corner pixel at (right, top). For a box
    // 0,0,10,10 the first pen covers x=0 for y 10..1 and y=0 for x 0..9, and the second pen covers
    // y=10 and x=10 for y 10..0.
    pf::line_to(hDC, right, top - 1);
    pf::select_object(hDC, old);
}

void box_with_colors(Handle hDC, int top, int left, int bottom, int right, Color c1, Color c2) {
    Handle p1 = pf::create_pen(0, 1, c1);
    // When both colours are equal only one pen is made, and the check below deletes it only once.
    Handle p2 = c1 == c2 ? p1 : pf::create_pen(0, 1, c2);
    box_with_pens(hDC, top, left, bottom, right, p1, p2);
    // box_with_pens has already reselected the original pen, so neither pen is selected when it is
    // deleted.
    pf::delete_object(p1);
    if (p2 != p1) pf::delete_object(p2);
}

} // namespace

// ---- geometry ------------------------------------------------------------------------------

RectList GETCLIENTRECT(Handle hWnd) {
    // A null handle answers all zeros without asking the platform.
    if (!hWnd) return {0, 0, 0, 0};
    pf::Rect r = pf::client_rect(hWnd);
    return {r.top, r.left, r.bottom, r.right};
}

RectList GETWNDRECT(Handle hWnd) {
    if (!hWnd) return {0, 0, 0, 0};
    pf::Rect r = rect_of(hWnd);
    return {r.top, r.left, r.bottom, r.right};
}

RectList GETCOORS(Handle hWnd) {
    if (!hWnd) return {0, 0, 0, 0};
    // Unlike GETWNDRECT, this answers the position in the parent's coordinates that rect_in_parent
    // chooses.
    pf::Rect r = rect_in_parent(hWnd);
    return {r.top, r.left, r.bottom, r.right};
}

Opt<int> WNDTOP(Handle hWnd, Opt<int> nTop) {
    if (!hWnd || !pf::is_window(hWnd)) return std::nullopt;
    pf::Rect r = rect_in_parent(hWnd);
    // Without a new value this is a read. With one, it moves the window keeping its left edge and
    // size, repaints, and answers absent.
    if (!nTop) return r.top;
    pf::move_window(hWnd, r.left, *nTop, u16(r.width()), u16(r.height()), true);
    return std::nullopt;
}

Opt<int> WNDLEFT(Handle hWnd, Opt<int> nLeft) {
    if (!hWnd || !pf::is_window(hWnd)) return std::nullopt;
    pf::Rect r = rect_in_parent(hWnd);
    if (!nLeft) return r.left;
    pf::move_window(hWnd, *nLeft, r.top, u16(r.width()), u16(r.height()), true);
    return std::nullopt;
}

Opt<int> WNDWIDTH(Handle hWnd, Opt<int> nWidth) {
    // For a bad window the getter answers 0 and the setter answers absent, while WNDTOP and
    // WNDLEFT answer absent in both cases.
    if (!hWnd || !pf::is_window(hWnd)) return nWidth ? std::nullopt : Opt<int>(0);
    pf::Rect r = rect_in_parent(hWnd);
    if (!nWidth) return u16(r.width());
    pf::move_window(hWnd, r.left, r.top, u16(*nWidth), u16(r.height()), true);
    return std::nullopt;
}

Opt<int> WNDHEIGHT(Handle hWnd, Opt<int> nHeight) {
    if (!hWnd || !pf::is_window(hWnd)) return nHeight ? std::nullopt : Opt<int>(0);
    pf::Rect r = rect_in_parent(hWnd);
    if (!nHeight) return u16(r.height());
    pf::move_window(hWnd, r.left, r.top, u16(r.width()), u16(*nHeight), true);
    return std::nullopt;
}

bool WNDSETSIZE(Handle hWnd, int nWidth, int nHeight, Opt<bool> lRepaint) {
    if (!pf::is_window(hWnd)) return false;
    pf::Rect r = rect_in_parent(hWnd);
    // A zero dimension keeps the current one. Repainting defaults to false here, whereas
    // MOVEWINDOW defaults to true.
    const int w = nWidth == 0 ? u16(r.width()) : u16(nWidth);
    const int h = nHeight == 0 ? u16(r.height()) : u16(nHeight);
    return pf::move_window(hWnd, r.left, r.top, w, h, lRepaint.value_or(false));
}

bool MOVEWINDOW(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight, Opt<bool> lRepaint) {
    if (!pf::is_window(hWnd)) return false;
    // A width of 0 takes both width and height from the outer rectangle, so any nHeight given is
    // ignored. The position is not mapped into the parent here, unlike the other setters.
    if (nWidth == 0) {
        pf::Rect r = rect_of(hWnd);
        nWidth = r.width();
        nHeight = r.height();
    }
    // The arguments arrive as top then left, but the platform takes x (left) before y (top).
    return pf::move_window(hWnd, nLeft, nTop, nWidth, nHeight, lRepaint.value_or(true));
}

bool SETWINDOWPOS(Handle hWnd, Handle hWndAfter, int nTop, int nLeft, int nWidth, int nHeight,
                  std::uint32_t nFlags) {
    return pf::set_window_pos(hWnd, hWndAfter, nLeft, nTop, nWidth, nHeight, nFlags);
}

void WNDCENTER(Handle hWnd, Handle hWndRef) {
    if (!pf::is_window(hWnd)) return;
    pf::Rect own = rect_of(hWnd);
    const int w = own.width(), h = own.height();
    // The reference is hWndRef when it is a live window, otherwise the desktop window.
    pf::Rect ref =
        (hWndRef && pf::is_window(hWndRef)) ? rect_of(hWndRef) : rect_of(pf::desktop_window());
    // Integer division truncates. A reference from 0 to 1920 and a width of 400 give x = 0 + 960 -
    // 200 = 760.
    const int x = ref.left + (ref.right - ref.left) / 2 - w / 2;
    const int y = ref.top + (ref.bottom - ref.top) / 2 - h / 2;
    pf::move_window(hWnd, x, y, w, h, true);
}

bool ISOVERWND(Handle hWnd, int nRow, int nCol) {
    // The point is built with x = nCol and y = nRow, so row and column are client pixel
    // coordinates.
    return pf::client_rect(hWnd).contains({nCol, nRow});
}

bool WNDHASSCROLLS(Handle hWnd) {
    return (pf::get_window_long(hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}

// ---- docking -------------------------------------------------------------------------------

void WNDADJTOP(Handle hWnd) {
    if (!pf::is_window(hWnd)) return;
    const Handle parent = pf::get_parent(hWnd);
    const pf::Rect client = pf::client_rect(parent);
    const std::string cls = pf::class_name_of(hWnd);
    // Rebar and toolbar windows are placed at 0,0. Any other class goes to -1,-1 with a width of
    // client + 2, which pushes its side borders just outside the client area. The class name is
    // compared case-sensitively.
    const int xy = (cls == "REBARWINDOW32" || cls == "TOOLBARWINDOW32") ? 0 : -1;
    pf::move_window(hWnd, xy, xy, client.width() + 2, outer_height(hWnd), true);
}

void WNDADJBOTTOM(Handle hWnd) {
    if (!pf::is_window(hWnd)) return;
    const Handle parent = pf::get_parent(hWnd);
    const pf::Rect client = pf::client_rect(parent);
    const int h = outer_height(hWnd);
    // With a client height of 400, a bar height of 25 and a top-level parent, y = 376 and the
    // bar's bottom row falls one pixel below the client area. When the parent is nested, y = 375.
    const int y = client.height() - h + (nested(parent) ? 0 : 1);
    pf::move_window(hWnd, -1, y, client.width() + 2, h, true);
}

void WNDADJLEFT(Handle hWnd, Handle hWndTop, Handle hWndBottom) {
    if (!pf::is_window(hWnd)) return;
    const Handle parent = pf::get_parent(hWnd);
    const pf::Rect client = pf::client_rect(parent);
    const int t = outer_height(hWndTop), b = outer_height(hWndBottom);
    const bool n = nested(parent);
    // The bar starts 2 pixels above the top bar's lower edge, or 3 when nested. With H = 400, t =
    // 30, b = 20 and no nesting, y = 28 and h = 400 - 30 - 20 + 1 + 1 = 352.
    const int y = t - 2 - (n ? 1 : 0);
    const int h = client.height() - t - b + 1 + (n ? 0 : 1);
    pf::move_window(hWnd, 0, y, outer_width(hWnd), h, true);
}

void WNDADJRIGHT(Handle hWnd, Handle hWndTop, Handle hWndBottom) {
    if (!pf::is_window(hWnd)) return;
    const Handle parent = pf::get_parent(hWnd);
    const pf::Rect client = pf::client_rect(parent);
    const int t = outer_height(hWndTop), b = outer_height(hWndBottom);
    const bool n = nested(parent);
    const int w = outer_width(hWnd);
    const int h = client.height() - t - b + 1 + (n ? 0 : 1);
    // The bar is right-aligned at client width minus its own width, with the same height rule as
    // WNDADJLEFT.
    pf::move_window(hWnd, client.width() - w, t - (n ? 1 : 0), w, h, true);
}

void WNDADJCLIENT(Handle hWnd, Handle hWndTop, Handle hWndBottom, Handle hWndLeft, Handle hWndRight,
                  bool lMdiClient, int nBevel) {
    if (!pf::is_window(hWnd)) return;
    const Handle parent = pf::get_parent(hWnd);
    const pf::Rect client = pf::client_rect(parent);
    const int W = client.width(), H = client.height();
    int t = outer_height(hWndTop);
    // A toolbar on top gets 2 extra pixels of clearance.
    if (t && pf::class_name_of(hWndTop) == "TOOLBARWINDOW32") t += 2;
    const int b = outer_height(hWndBottom);
    // The left neighbour counts one pixel less than its width.
    const int l = hWndLeft && pf::is_window(hWndLeft) ? outer_width(hWndLeft) - 1 : 0;
    const int r = outer_width(hWndRight);
    int x, y, w, h;
    // With a bevel, the window is inset by nBevel from every neighbour. For W = 600, H = 400, t =
    // 30, b = 20, a left width of 100 (l = 99), r = 0 and a bevel of 2, the result is x = 101, y =
    // 32, w = 497 and h = 346.
    if (nBevel > 0) {
        x = l + nBevel;
        y = t + nBevel;
        w = W - l - r - 2 * nBevel;
        h = H - t - b - 2 * nBevel;
    } else if (nested(parent)) {
        x = l;
        y = t ? t - 2 : 0;
        w = W - l - r;
        h = H - t - b + 1 + (t ? 1 : 0);
    } else {
        // For a top-level parent the window overhangs one pixel on each side. With no neighbours
        // and no MDI client, x = y = -1, w = W + 2 and h = H + 3, so 600x400 gives 602x403.
        x = l - 1;
        y = t ? (lMdiClient ? t - 1 : t - 2) : -1;
        w = W - l - r + 2;
        h = H - t - b + 2;
        if (t) h += 1;
        if (!t && !lMdiClient) h += 1;
        if (lMdiClient) h -= 1;
    }
    pf::move_window(hWnd, x, y, w, h, true);
}

// ---- double buffering ----------------------------------------------------------------------

DispInfo KVDISPBEGIN(Handle hWnd, Handle hDC) {
    // The memory DC and bitmap match the client size. The caller draws on hMemDC and then passes
    // this same DispInfo to KVDISPEND, which needs hOldBitmap to deselect the bitmap.
    DispInfo i;
    i.hWnd = hWnd;
    i.hDC = hDC;
    const pf::Rect r = pf::client_rect(hWnd);
    i.hMemDC = pf::create_compatible_dc(hDC);
    i.hBitmap = pf::create_compatible_bitmap(hDC, r.width(), r.height());
    i.hOldBitmap = pf::select_object(i.hMemDC, i.hBitmap);
    return i;
}

Handle KVDISPEND(const DispInfo& a) {
    // The client size is read again here, and the memory image is copied to hDC at 0,0 over that
    // size.
    const pf::Rect r = pf::client_rect(a.hWnd);
    pf::bit_blt(a.hDC, 0, 0, r.width(), r.height(), a.hMemDC, 0, 0, pf::rop::src_copy);
    // The original bitmap is reselected before the bitmap and memory DC are deleted. The caller's
    // hDC is answered back untouched.
    pf::select_object(a.hMemDC, a.hOldBitmap);
    pf::delete_object(a.hBitmap);
    pf::delete_dc(a.hMemDC);
    return a.hDC;
}

// ---- frames and boxes ----------------------------------------------------------------------

void WNDBOX(Handle hDC, int nTop, int nLeft, int nBottom, int nRight) {
    // A stock pen is not created here, so box_with_pens is used directly and nothing is deleted.
    const Handle black = pf::stock_object(pf::stock::black_pen);
    box_with_pens(hDC, nTop, nLeft, nBottom, nRight, black, black);
}

void WNDBOXIN(Handle hDC, int nTop, int nLeft, int nBottom, int nRight) {
    // The shadow colour goes on the left and top, and the highlight on the bottom and right.
    // WNDBOXRAISED swaps the two.
    box_with_colors(hDC, nTop, nLeft, nBottom, nRight, pf::sys_color(kButtonShadow),
                    pf::sys_color(kButtonHighlight));
}

void WNDBOX2007(Handle hDC, int nTop, int nLeft, int nBottom, int nRight, Color nColor) {
    box_with_colors(hDC, nTop, nLeft, nBottom, nRight, nColor, nColor);
}

void WNDBOXRAISED(Handle hDC, int nTop, int nLeft, int nBottom, int nRight) {
    box_with_colors(hDC, nTop, nLeft, nBottom, nRight, pf::sys_color(kButtonHighlight),
                    pf::sys_color(kButtonShadow));
}

void BARPAINT(Handle hWnd, Handle hDC) {
    if (!pf::is_window(hWnd)) return;
    // An hDC of 0 means the window's DC is borrowed here and released at the end.
    const bool own_dc = hDC == 0;
    if (own_dc) hDC = pf::get_dc(hWnd);
    pf::Rect r = pf::client_rect(hWnd);
    const Handle parent = pf::get_parent(hWnd);
    // The top separator line is skipped when the parent itself has a parent and is zoomed, and in
    // that case the top edge is not moved down.
    const bool maximised_child = parent && pf::get_parent(parent) && pf::is_zoomed(parent);
    if (!maximised_child) {
        Handle pen = pf::create_pen(0, 1, pf::sys_color(kButtonShadow));
        Handle old = pf::select_object(hDC, pen);
        pf::move_to(hDC, r.left, r.top);
        pf::line_to(hDC, r.right, r.top);
        pf::select_object(hDC, old);
        pf::delete_object(pen);
        ++r.top;
    }
    // The right and bottom edges are pulled in by one so the box lies on the last pixel column and
    // row inside the client rectangle.
    --r.right;
    --r.bottom;
    WNDBOXRAISED(hDC, r.top, r.left, r.bottom, r.right);
    // A bar wider than tall gets two vertical grips at x 4–6 and 7–9. Otherwise it gets two
    // horizontal grips at y 2–4 and 5–7.
    if (r.width() > r.height()) {
        WNDBOXRAISED(hDC, r.top + 2, r.left + 4, r.bottom - 2, r.left + 6);
        WNDBOXRAISED(hDC, r.top + 2, r.left + 7, r.bottom - 2, r.left + 9);
    } else {
        WNDBOXRAISED(hDC, r.top + 2, r.left + 2, r.top + 4, r.right - 2);
        WNDBOXRAISED(hDC, r.top + 5, r.left + 2, r.top + 7, r.right - 2);
    }
    if (own_dc) pf::release_dc(hWnd, hDC);
}

void DRAWFOCUSRECT(Handle hDC, int nTop, int nLeft, int nBottom, int nRight) {
    pf::draw_focus_rect(hDC, {nLeft, nTop, nRight, nBottom});
}

void DRAWFOCUSELLIPSE(Handle hWnd, Handle hDC, int nInset, int nDots) {
    const pf::Rect r = pf::client_rect(hWnd);
    // Real arithmetic throughout: for an odd size the centre lies between two pixels.
    const double cx = r.right / 2.0 - 1, cy = r.bottom / 2.0 - 1;
    const double rx = (r.right - nInset) / 2.0, ry = (r.bottom - nInset) / 2.0;
    // When nDots is 0 or less the loop never runs, so there is no division by zero.
    for (int i = 0; i < nDots; ++i) {
        const double a = 2 * std::numbers::pi * i / nDots;
        // At a = 0 the first dot sits at (cx, cy + ry), bottom centre. Coordinates are truncated
        // toward zero. For a client of 100x60 with an inset of 10: cx = 49, cy = 29, rx = 45, ry =
        // 25.
        pf::set_pixel(hDC, static_cast<int>(cx + std::sin(a) * rx),
                      static_cast<int>(cy + std::cos(a) * ry), 0);
    }
}

void FILLRECT(Handle hDC, const RectList& a, Handle hBrush) {
    if (hBrush == 0) return;
    // A brush of 0 draws nothing. The RectList is reordered into the platform's left, top, right,
    // bottom.
    pf::fill_rect(hDC, {a[1], a[0], a[3], a[2]}, hBrush);
}

void INVALIDATERECT(Handle hWnd, Opt<RectList> aRect, bool lErase) {
    if (!hWnd) return;
    // An absent list passes nullptr, which marks the whole client area.
    if (aRect) {
        const pf::Rect r{(*aRect)[1], (*aRect)[0], (*aRect)[3], (*aRect)[2]};
        pf::invalidate_rect(hWnd, &r, lErase);
    } else {
        pf::invalidate_rect(hWnd, nullptr, lErase);
    }
}

// ---- text ----------------------------------------------------------------------------------

void WSAY(Handle hWnd, Handle hDC, int nRow, int nCol, const std::string& cText,
          Opt<Color> nClrFore, Opt<Color> nClrBack, Handle hFont, bool lPixel, bool lTransparent,
          std::uint32_t nAlign) {
    const bool own_dc = hDC == 0;
    if (own_dc) hDC = pf::get_dc(hWnd);
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(hDC, &tm);
    // Absent colours fall back to the values shown, even in transparent mode. Every setting
    // changed here is restored after the text is drawn.
    const Color old_fore = pf::set_text_color(hDC, nClrFore.value_or(0));
    const Color old_back = pf::set_bk_color(hDC, nClrBack.value_or(0x00FFFFFF));
    const int old_mode =
        pf::set_bk_mode(hDC, lTransparent ? pf::transparent_mode : pf::opaque_mode);
    // The font and alignment are swapped only when given. An old_font of 0 means there is nothing
    // to put back.
    const Handle old_font = hFont ? pf::select_object(hDC, hFont) : 0;
    const std::uint32_t old_align = nAlign ? pf::set_text_align(hDC, nAlign) : 0;
    // Unless lPixel is set, row and column are character cells. With an average width of 7, a
    // height of 16, row 2 and column 10, the text goes at x = 70, y = 32.
    const int x = lPixel ? nCol : nCol * tm.ave_char_width;
    const int y = lPixel ? nRow : nRow * tm.height;
    pf::text_out(hDC, x, y, cText);
    if (nAlign) pf::set_text_align(hDC, old_align);
    if (old_font) pf::select_object(hDC, old_font);
    pf::set_bk_mode(hDC, old_mode);
    pf::set_text_color(hDC, old_fore);
    pf::set_bk_color(hDC, old_back);
    if (own_dc) pf::release_dc(hWnd, hDC);
}

void WSAYRECT(Handle hWnd, Handle hDC, int nRow, int nCol, const std::string& cText,
              Opt<Color> nClrFore, Opt<Color> nClrBack, int nWidth) {
    const bool own_dc = hDC == 0;
    if (own_dc) hDC = pf::get_dc(hWnd);
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(hDC, &tm);
    const int left = nCol * tm.ave_char_width;
    // The cell is one text line tall and nWidth pixels wide. With a width of 8, a height of 16,
    // row 1, column 5 and nWidth 100, the cell is (40, 16)–(140, 32). The opaque option fills it
    // with the background colour. Colours are not restored afterwards, unlike in WSAY.
    const pf::Rect cell{left, nRow * tm.height, left + nWidth, (nRow + 1) * tm.height};
    pf::set_text_color(hDC, nClrFore.value_or(0));
    pf::set_bk_color(hDC, nClrBack.value_or(0x00FFFFFF));
    pf::ext_text_out(hDC, cell.left, cell.top, pf::eto::opaque, &cell, cText);
    if (own_dc) pf::release_dc(hWnd, hDC);
}

int NWNDCHRHEIGHT(Handle hWnd, Handle hFont) {
    Handle dc = pf::get_dc(hWnd);
    if (!dc) return 0;
    // When no font is given, the font is asked of the window. If that answers 0, the DC's current
    // font is measured.
    if (!hFont) hFont = static_cast<Handle>(pf::send_message(hWnd, WM_GETFONT, 0, 0));
    const Handle old = hFont ? pf::select_object(dc, hFont) : 0;
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(dc, &tm);
    if (old) pf::select_object(dc, old);
    pf::release_dc(hWnd, dc);
    return tm.height;
}

int GETTEXTWIDTH(Handle hDC, const std::string& cText, Handle hFont) {
    const Handle active = pf::get_active_window();
    const bool own = hDC == 0;
    // An hDC of 0 borrows the active window's DC, and the same window is used to release it.
    if (own) hDC = pf::get_dc(active);
    const Handle old = hFont ? pf::select_object(hDC, hFont) : 0;
    pf::Size size;
    pf::get_text_extent(hDC, cText, &size);
    if (old) pf::select_object(hDC, old);
    if (own) pf::release_dc(active, hDC);
    return size.width;
}

int GETTEXTHEIGHT() {
    const Handle active = pf::get_active_window();
    const Handle dc = pf::get_dc(active);
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(dc, &tm);
    pf::release_dc(active, dc);
    return tm.height;
}

// ---- capturing images ----------------------------------------------------------------------

Handle WNDBITMAP(Handle hWnd) {
    if (!pf::is_window(hWnd)) return 0;
    const pf::Rect r = rect_of(hWnd);
    // The window DC covers the whole outer rectangle, not just the client area. The returned
    // bitmap is deselected before the memory DC goes and belongs to the caller.
    Handle wdc = pf::get_window_dc(hWnd);
    Handle mdc = pf::create_compatible_dc(wdc);
    Handle bmp = pf::create_compatible_bitmap(wdc, r.width(), r.height());
    Handle old = pf::select_object(mdc, bmp);
    pf::bit_blt(mdc, 0, 0, r.width(), r.height(), wdc, 0, 0, pf::rop::src_copy);
    pf::select_object(mdc, old);
    pf::delete_dc(mdc);
    pf::release_dc(hWnd, wdc);
    return bmp;
}

void WNDPRINT(Handle hWnd, Handle hDC, int nX, int nY, int nScale) {
    // A scale of 0 is treated as 1. A 200x100 client at scale 2 is stretched to 400x200 at (nX,
    // nY).
    if (nScale == 0) nScale = 1;
    const pf::Rect r = pf::client_rect(hWnd);
    Handle wdc = pf::get_dc(hWnd);
    pf::stretch_blt(hDC, nX, nY, r.width() * nScale, r.height() * nScale, wdc, 0, 0, r.width(),
                    r.height(), pf::rop::src_copy);
    pf::release_dc(hWnd, wdc);
}

// ---- the colour dialog ---------------------------------------------------------------------

namespace {
// Shared across calls: reply is the answer tests set, and last is the starting colour of the most
// recent call answered from it.
struct ChooseColorScript {
    std::optional<Color> reply;
    std::optional<Color> last;
};
ChooseColorScript& choose_color_script() {
    static ChooseColorScript s;
    return s;
}
} // namespace

std::optional<Color> CHOOSECOLOR(Color nColor, Handle hOwner) {
    ChooseColorScript& script = choose_color_script();
    // When a reply is set, every call answers it and records nColor, without consulting the
    // platform or the display.
    if (script.reply) {
        script.last = nColor;
        return script.reply;
    }
    // With no reply set, a non-interactive session answers nothing instead of opening the dialog.
    if (!pf::interactive()) return std::nullopt;
    return pf::choose_color(hOwner, nColor);
}

void KvSetChooseColorReply(std::optional<Color> nColor) {
    // Setting a reply also clears the recorded request. Passing nothing turns the hook off.
    choose_color_script() = {nColor, std::nullopt};
}

std::optional<Color> KvLastChooseColorRequest() {
    return choose_color_script().last;
}

// ---- thin wrappers -------------------------------------------------------------------------

Handle GETDC(Handle hWnd) {
    return pf::get_dc(hWnd);
}
bool RELEASEDC(Handle hWnd, Handle hDC) {
    return pf::release_dc(hWnd, hDC);
}
Handle CREATEDC(const std::string& cDriver, const std::string&, const std::string&,
                const std::string&) {
    return pf::create_dc(cDriver);
}
bool DELETEDC(Handle hDC) {
    return pf::delete_dc(hDC);
}
Handle CREATECOMPATIBLEDC(Handle hDC) {
    return pf::create_compatible_dc(hDC);
}
int SAVEDC(Handle hDC) {
    return pf::save_dc(hDC);
}
bool RESTOREDC(Handle hDC, int nLevel) {
    return pf::restore_dc(hDC, nLevel);
}
bool BITBLT(Handle hDCDest, int nX, int nY, int nWidth, int nHeight, Handle hDCSrc, int nXSrc,
            int nYSrc, std::uint32_t nRop) {
    return pf::bit_blt(hDCDest, nX, nY, nWidth, nHeight, hDCSrc, nXSrc, nYSrc, nRop);
}
std::array<int, 2> SETWINDOWEXT(Handle hDC, int nX, int nY) {
    pf::Size old;
    pf::set_window_ext(hDC, nX, nY, &old);
    return {old.width, old.height};
}
std::array<int, 2> SETVIEWPORTEXT(Handle hDC, int nX, int nY) {
    pf::Size old;
    pf::set_viewport_ext(hDC, nX, nY, &old);
    return {old.width, old.height};
}
std::array<int, 2> SETVIEWORG(Handle hDC, int nX, int nY) {
    pf::Point old;
    pf::set_viewport_org(hDC, nX, nY, &old);
    return {old.x, old.y};
}
bool SHOWWINDOW(Handle hWnd, int nCmd) {
    // The comma expression discards show_window's result, so this is true whenever the window
    // exists.
    return pf::is_window(hWnd) && (pf::show_window(hWnd, nCmd), true);
}
bool UPDATEWINDOW(Handle hWnd) {
    return pf::update_window(hWnd);
}
bool DESTROYWINDOW(Handle hWnd) {
    return pf::destroy_window(hWnd);
}
bool BRINGWINDOWTOTOP(Handle hWnd) {
    return pf::bring_to_top(hWnd);
}
bool CLOSEWINDOW(Handle hWnd) {
    // CLOSEWINDOW minimises the window; it does not destroy it.
    return pf::is_window(hWnd) && (pf::show_window(hWnd, SW_MINIMIZE), true);
}
bool ISICONIC(Handle hWnd) {
    return pf::is_iconic(hWnd);
}
bool ISZOOMED(Handle hWnd) {
    return pf::is_zoomed(hWnd);
}
bool ISWINDOWVISIBLE(Handle hWnd) {
    return pf::is_visible(hWnd);
}
bool ISWINDOWENABLED(Handle hWnd) {
    return pf::is_enabled(hWnd);
}
bool ISWINDOW(Handle hWnd) {
    return pf::is_window(hWnd);
}
bool ISCHILD(Handle hWndParent, Handle hWnd) {
    return pf::is_child(hWndParent, hWnd);
}
bool ENABLEWINDOW(Handle hWnd, bool lEnable) {
    if (!pf::is_window(hWnd)) return false;
    pf::enable_window(hWnd, lEnable);
    return true;
}
Handle GETPARENT(Handle hWnd) {
    return pf::get_parent(hWnd);
}
Handle SETPARENT(Handle hWnd, Handle hWndNewParent) {
    return pf::set_parent(hWnd, hWndNewParent);
}
LParam GETWINDOWLONG(Handle hWnd, int nIndex) {
    return pf::get_window_long(hWnd, nIndex);
}
LParam SETWINDOWLONG(Handle hWnd, int nIndex, LParam nValue) {
    return pf::set_window_long(hWnd, nIndex, nValue);
}
LParam GETCLASSLONG(Handle hWnd, int nIndex) {
    return pf::get_class_long(hWnd, nIndex);
}
LParam SETCLASSLONG(Handle hWnd, int nIndex, LParam nValue) {
    return pf::set_class_long(hWnd, nIndex, nValue);
}
std::string GETCLASSNAME(Handle hWnd) {
    std::string name = pf::class_name_of(hWnd);
    // Class names longer than 48 characters are cut to 48.
    if (name.size() > 48) name.resize(48);
    return name;
}
std::string GETWINDOWTEXT(Handle hWnd) {
    return pf::window_text(hWnd);
}
bool SETWINDOWTEXT(Handle hWnd, const std::string& cText) {
    return pf::set_window_text(hWnd, cText);
}
void SETFOCUS(Handle hWnd) {
    if (pf::is_window(hWnd)) pf::set_focus(hWnd);
}
Handle GETFOCUS() {
    return pf::get_focus();
}
Handle GETACTIVEWINDOW() {
    return pf::get_active_window();
}
Handle WINDOWFROMPOINT(int nX, int nY) {
    return pf::window_from_point({nX, nY});
}
Handle SETCAPTURE(Handle hWnd) {
    return pf::set_capture(hWnd);
}
Handle GETCAPTURE() {
    return pf::get_capture();
}
bool RELEASECAPTURE() {
    return pf::release_capture();
}
bool TRACKMOUSEEVENT(Handle hWnd, std::uint32_t nFlags) {
    return pf::track_mouse_event(hWnd, nFlags);
}
bool POSTMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam) {
    // The handle 0xFFFF is passed through without the is_window check.
    if (!pf::is_window(hWnd) && hWnd != 0xFFFF) return false;
    return pf::post_message(hWnd, nMsg, nWParam, nLParam);
}
bool POSTMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, const std::string& cText) {
    if (!pf::is_window(hWnd) && hWnd != 0xFFFF) return false;
    return pf::post_message_text(hWnd, nMsg, nWParam, cText);
}
LResult SENDMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam) {
    // Both 0xFFFFFFFF and 0xFFFF skip the window check here. Any other dead handle answers 0
    // without sending.
    if (!pf::is_window(hWnd) && hWnd != 0xFFFFFFFF && hWnd != 0xFFFF) return 0;
    return pf::send_message(hWnd, nMsg, nWParam, nLParam);
}
LResult SENDMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, const std::string& cText) {
    // This passes the address of cText's own characters, which stay valid only while cText lives.
    return SENDMESSAGE(hWnd, nMsg, nWParam, reinterpret_cast<LParam>(cText.c_str()));
}
std::uint64_t SETTIMER(Handle hWnd, std::uint64_t nId, std::uint32_t nElapse,
                       TimerProc nTimerProc) {
    return pf::set_timer(hWnd, nId, nElapse, nTimerProc);
}
bool KILLTIMER(Handle hWnd, std::uint64_t nId) {
    return pf::kill_timer(hWnd, nId);
}
std::uint64_t GETTICKCOUNT() {
    return pf::tick_count();
}
bool GETKEYTOGGLE(int nKey) {
    return pf::key_toggled(nKey);
}
void KEYTOGGLE(int nKey) {
    // Reads the current toggle state and writes its negation.
    pf::set_key_toggled(nKey, !pf::key_toggled(nKey));
}
std::int16_t GETKEYSTATE(int nKey) {
    return pf::get_key_state(nKey);
}
Color GETSYSCOLORVALUE(int nIndex) {
    return pf::sys_color(nIndex);
}
Handle NEXTDLGTAB(Handle hWndParent, Handle hWndCtl, bool lPrevious) {
    return pf::next_tab_stop(hWndParent, hWndCtl, lPrevious);
}

// ---- size limits, dropped files ------------------------------------------------------------

int SETMINMAX(LParam pInfo, const std::vector<Opt<int>>& aMinMaxInfo) {
    // pInfo is read as the address of a MinMaxInfo, and a null address answers 0 without writing
    // anything.
    auto* info = reinterpret_cast<pf::MinMaxInfo*>(pInfo);
    if (!info) return 0;
    pf::Point* fields[] = {&info->max_size, &info->max_position, &info->min_track,
                           &info->max_track};
    for (std::size_t i = 0; i < 8 && i < aMinMaxInfo.size(); ++i) {
        if (!aMinMaxInfo[i]) continue;
        // Elements pair up per field: index i goes to field i / 2, as x when i is even and y when
        // odd, so index 5 sets min_track.y. Elements from index 8 on are ignored.
        pf::Point& p = *fields[i / 2];
        (i % 2 == 0 ? p.x : p.y) = *aMinMaxInfo[i];
    }
    return 0;
}

void DRAGACCEPTFILES(Handle hWnd, bool lAccept) {
    pf::drag_accept_files(hWnd, lAccept);
}

std::array<int, 2> DRAGQUERYPOINT(Handle hDrop) {
    std::optional<pf::Point> p = pf::drop_point(hDrop);
    // When there is no drop point the result is {0, 0}.
    return p ? std::array<int, 2>{p->x, p->y} : std::array<int, 2>{0, 0};
}

std::vector<std::string> DRAGQUERYFILES(Handle hDrop) {
    return pf::drop_files(hDrop);
}

void DRAGFINISH(Handle hDrop) {
    pf::drop_finish(hDrop);
}

} // namespace korvel
