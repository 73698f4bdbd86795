// TFolderEx's painting: the colours of tabs, their texts and bitmaps, the paint bracket that
// draws only the invalid part into a memory bitmap, the hover repaints of the tabs whose look
// changed, and the one tab painter for rows running either way. Construction, geometry, bitmaps
// and the mouse are in folderex.cpp.
#include "classes/folderex.h"

#include "classes/brush.h"
#include "classes/font.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/imgfx.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

namespace {

constexpr Color kOutline = 0x7B6D63;
constexpr Color kHighlight = 0xFFFFFF;
constexpr std::uint32_t kTextFlags = 0x25; // single line, vertically centred, centred

// The brush origin of a device context, set and put back to (0, 0) around a call.
void with_origin(Handle hDC, int x, int y) {
    pf::set_brush_org(hDC, x, y);
}

} // namespace

// ---- painting ------------------------------------------------------------------------------

Handle TFolderEx::SetFldColors(TFolderEx& f, int n, KvCallLine nCalledFrom) {
    KvScope scope("TFolderEx:SetFldColors", nCalledFrom);
    if (!f.ValidTab(n)) return 0;
    const auto i = static_cast<std::size_t>(n - 1);
    const GradientDesc* grad;
    if (!f.aEnable[i])
        grad = &f.aGradDis;
    else if (n == f.nOption)
        grad = f.nOver == n ? &f.aGradOver : &f.aGradSel;
    else
        grad = f.nOver == n ? &f.aGradOverUnsel : &f.aGradUnsel;
    const int s = i < f.oGeometry.aSizes.size() ? f.oGeometry.aSizes[i] : 0;
    const bool horizontal = f.nLayOut == 1 || f.nLayOut == 3;
    const int w = horizontal ? s : f.nFolderHeight, h = horizontal ? f.nFolderHeight : s;
    if (w <= 0 || h <= 0) return 0;
    return GRADIENTBRUSH(f.hDC.value_or(0), 0, 0, w, h, *grad, horizontal);
}

Color TFolderEx::TextColor(int n) {
    if (bClrText) return static_cast<Color>(bClrText(*this, n).AsInt(0));
    return 0x8B4215;
}

void TFolderEx::DrawTabText(Handle dc, int n, RectList r) {
    const std::string& text = aPrompts[static_cast<std::size_t>(n - 1)];
    const Color old = pf::text_color(dc);
    if (!aEnable[static_cast<std::size_t>(n - 1)]) {
        pf::set_text_color(dc, 0xFFFFFF);
        DRAWTEXTTRANSPARENT(dc, text, {r[0] - 1, r[1] - 1, r[2] - 1, r[3] - 1}, kTextFlags);
    }
    pf::set_text_color(dc, TextColor(n));
    DRAWTEXTTRANSPARENT(dc, text, r, kTextFlags);
    pf::set_text_color(dc, old);
}

void TFolderEx::DrawTabBitmap(Handle dc, int n, bool lHover) {
    const auto i = static_cast<std::size_t>(n - 1);
    const std::optional<BmpPos> pos = GetBmpPos(n);
    if (!pos) return;
    const int x = static_cast<int>(pos->col), y = nBmpTopMargin + static_cast<int>(pos->row);
    const Handle bmp = lHover ? aBrightBmp[i] : aBitmaps[i].hBitmap;
    if (!bmp) return;
    if (aHasAlpha[i])
        ABPAINT(dc, x, y, bmp, lHover ? 255 : aAlphaLevel[i]);
    else
        DRAWTRANSPARENT(dc, bmp, y, x);
}

HResult TFolderEx::Display() {
    // What needs painting: the off-screen picture is drawn only there (BeginPaint empties it).
    // A paint nested in a callback of this one puts the outer paint's region back.
    const Handle outer = hPaintRgn;
    hPaintRgn = hWnd ? pf::update_region(hWnd) : 0;
    const auto done = [&] {
        if (hPaintRgn) pf::delete_object(hPaintRgn);
        hPaintRgn = outer;
    };
    try {
        PaintWithinBeginEnd();
    } catch (...) {
        done();
        throw;
    }
    done();
    return LResult{0};
}

HResult TFolderEx::Paint() {
    // Nothing to draw while the geometry is computed, or before there is any.
    if (lWorking || !oGeometry.has_rows() || !hDC) return LResult{0};
    if (hPaintRgn) {
        PaintPart();
        return LResult{0};
    }
    const DispBracket bracket = DispBegin();
    try {
        if (nLayOut == 1 || nLayOut == 3)
            PaintTB();
        else
            PaintLR();
    } catch (...) {
        DispEnd(bracket);
        throw;
    }
    DispEnd(bracket);
    return LResult{0};
}

void TFolderEx::PaintPart() {
    // Double buffered like a full paint, with a buffer only as large as the invalid part's
    // bounds: the buffer's logical coordinates are the folder's, shifted by its corner, and
    // drawing is clipped to the invalid region, as the copy to the screen is.
    pf::Rect box;
    pf::get_rgn_box(hPaintRgn, &box);
    box = box.intersected(pf::client_rect(hWnd));
    if (box.empty()) return;
    const Handle screen = *hDC;
    const Handle mem = pf::create_compatible_dc(screen);
    const Handle bmp = mem ? pf::create_compatible_bitmap(screen, box.width(), box.height()) : 0;
    if (!bmp) {
        if (mem) pf::delete_dc(mem);
        return;
    }
    const Handle old_bmp = pf::select_object(mem, bmp);
    pf::set_viewport_org(mem, -box.left, -box.top);
    const Handle clip = pf::create_rect_rgn(0, 0, 0, 0);
    pf::combine_rgn(clip, hPaintRgn, 0, pf::rgn::copy);
    pf::offset_rgn(clip, -box.left, -box.top);
    pf::select_clip_rgn(mem, clip);
    pf::delete_object(clip);
    const pf::Point outer_corner = oBufferCorner;
    const auto finish = [&] {
        pf::bit_blt(screen, box.left, box.top, box.width(), box.height(), mem, box.left, box.top,
                    pf::rop::src_copy);
        pf::select_object(mem, old_bmp);
        pf::delete_object(bmp);
        pf::delete_dc(mem);
        hDC = screen;
        oBufferCorner = outer_corner;
    };
    hDC = mem;
    oBufferCorner = {box.left, box.top};
    try {
        if (nLayOut == 1 || nLayOut == 3)
            PaintTB();
        else
            PaintLR();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

RectList TFolderEx::TabTextRect(int n, Handle dc) const {
    const auto i = static_cast<std::size_t>(n - 1);
    const int x = oGeometry.aPos[i].x, y = oGeometry.aPos[i].y, s = oGeometry.aSizes[i];
    const int depth = nFolderHeight;
    const TabBitmap& b = aBitmaps[i];
    const bool has_bitmap = b.hBitmap && pf::object_type(b.hBitmap) == pf::GdiType::Bitmap;
    if (nLayOut == 1 || nLayOut == 3) {
        if (has_bitmap) {
            const int a = GetAlign(n);
            if (a == 0) return {y, x + b.nWidth, y + depth, x + s};
            if (a == 1) return {y, x, y + depth, x + s - b.nWidth};
        }
        return {y, x, y + depth, x + s};
    }
    // The part of the tab left to the prompt: all of it, or with a bitmap at one end less that
    // bitmap's part (its height and 4 pixels, as in measuring).
    RectList area{y, x, y + s, x + depth};
    if (has_bitmap) {
        const int bitmap_part = b.nHeight + 4;
        const int a = GetAlign(n);
        if (a == 0)
            area = {y + bitmap_part, x, y + s, x + depth};
        else if (a == 1)
            area = {y, x, y + s - bitmap_part, x + depth};
    }
    // Turned text is placed as if it were not turned, then turned about its start and clipped
    // to its rectangle. The rectangle is the part stretched by w8 (the prompt's width less 8)
    // and th (the active window's text height): LEFT moves the bottom down by w8 + th and the
    // right out by w8 - th, RIGHT moves the top up by w8 - th and the right out by w8 + th; the
    // turned prompt then falls inside the tab. A tab with a bitmap is given the same rectangle
    // for the part the bitmap leaves, as its bare part would start the prompt beside the tab
    // and cut all but a sliver of it off. The bitmap sits at the top for alignment 0
    // (GetBmpPos), so the prompt takes the rest.
    const int w8 = GETTEXTWIDTH(dc, aPrompts[i], oFont ? oFont->hFont : 0) - 8;
    const int th = GETTEXTHEIGHT();
    if (nLayOut == 2) return {area[0], area[1], area[2] + w8 + th, area[3] + w8 - th};
    return {area[0] - w8 + th, area[1], area[2], area[3] + w8 + th};
}

pf::Rect TFolderEx::TabExtent(int n, Handle dc) const {
    const auto i = static_cast<std::size_t>(n - 1);
    const int x = oGeometry.aPos[i].x, y = oGeometry.aPos[i].y, s = oGeometry.aSizes[i];
    const int depth = nFolderHeight;
    const bool horizontal = nLayOut == 1 || nLayOut == 3;
    // The rounded fill reaches two pixels past the tab's length and one across (one more out
    // for the outermost row); the outlines, the highlight one pixel outward, and the band
    // between rows stay within that, give or take a pixel across.
    pf::Rect r = horizontal ? pf::Rect{x - 1, y - 2, x + s + 2, y + depth + 2}
                            : pf::Rect{x - 2, y - 1, x + depth + 3, y + s + 2};
    const auto unite = [&r](const pf::Rect& o) {
        if (o.empty()) return;
        r = {std::min(r.left, o.left), std::min(r.top, o.top), std::max(r.right, o.right),
             std::max(r.bottom, o.bottom)};
    };
    // The prompt is clipped to its rectangle; a disabled tab's shadow sits one pixel up and left.
    const RectList t = TabTextRect(n, dc);
    unite({t[1] - 1, t[0] - 1, t[3], t[2]});
    // Both bitmaps, at the place drawing truncates to.
    if (const std::optional<BmpPos> pos = GetBmpPos(n)) {
        const int bx = static_cast<int>(pos->col), by = nBmpTopMargin + static_cast<int>(pos->row);
        for (const Handle h : {aBitmaps[i].hBitmap, aBrightBmp[i]})
            if (const std::optional<pf::BitmapInfo> info = h ? pf::bitmap_info(h) : std::nullopt)
                unite({bx, by, bx + info->width, by + info->height});
    }
    return r;
}

bool TFolderEx::HoverShown(int n, int nOverBmpTab) const {
    // Only horizontal layouts show the hover bitmap, and only with a bitmap action.
    return nOverBmpTab == n && static_cast<bool>(bBmpAction) && (nLayOut == 1 || nLayOut == 3);
}

void TFolderEx::RefreshHover(int nOldOver, int nOldOverBmp) {
    if (!hWnd || (nOldOver == nOver && nOldOverBmp == nOverBmp)) return;
    // A tab's look depends on the pointer through two things: whether it is the tab under the
    // pointer (its gradient) and whether its hover bitmap shows. Only tabs where either changed
    // are painted again.
    std::vector<int> changed;
    for (const int n : {nOldOver, nOver, nOldOverBmp, nOverBmp}) {
        if (!ValidTab(n) || std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
        const bool over_before = nOldOver == n, over_now = nOver == n;
        const bool bmp_before = HoverShown(n, nOldOverBmp);
        const bool bmp_now = HoverShown(n, nOverBmp);
        if (over_before != over_now || bmp_before != bmp_now) changed.push_back(n);
    }
    if (changed.empty()) return;
    const Handle dc = pf::get_dc(hWnd);
    const Handle old_font = dc && oFont ? pf::select_object(dc, oFont->hFont) : 0;
    for (const int n : changed) {
        if (!aVisible[static_cast<std::size_t>(n - 1)]) continue;
        const pf::Rect r = TabExtent(n, dc);
        pf::invalidate_rect(hWnd, &r, true);
    }
    if (old_font) pf::select_object(dc, old_font);
    if (dc) pf::release_dc(hWnd, dc);
}

void TFolderEx::PaintTB() {
    PaintTabs(TabRows::Horizontal);
}

void TFolderEx::PaintLR() {
    PaintTabs(TabRows::Vertical);
}

// "Along" is the way the tabs of one row follow each other (x for rows above or below the pages,
// y for rows beside them); "across" the way the rows stack. The two layouts share every step;
// where their pictures differ by a pixel or an origin, the step says so for each.
void TFolderEx::PaintTabs(TabRows eRows) {
    const bool horizontal = eRows == TabRows::Horizontal;
    const Handle dc = *hDC;
    // Brush origins are device positions: a buffer for part of the folder starts elsewhere.
    const auto origin = [&](int bx, int by) {
        with_origin(dc, bx - oBufferCorner.x, by - oBufferCorner.y);
    };
    const TabGeometry& g = oGeometry;
    const int rows = static_cast<int>(g.aOrder.size());
    const int depth = nFolderHeight; // a tab's size across
    const int width = nWidth(), height = nHeight();
    const int across_extent = horizontal ? height : width;
    const RectList client = GETCLIENTRECT(hWnd);
    // The tabs stand before the pages (top or left) or after them (bottom or right).
    const bool near = nLayOut == (horizontal ? 1 : 2);
    const auto across_of = [horizontal](const TabPos& p) { return horizontal ? p.y : p.x; };
    const auto line_of = [&g](int k) -> const std::vector<int>& {
        return g.aLines[static_cast<std::size_t>(g.aOrder[static_cast<std::size_t>(k - 1)] - 1)];
    };
    const auto pos_of = [&g](int n) -> const TabPos& {
        return g.aPos[static_cast<std::size_t>(n - 1)];
    };
    // Where the pages begin when the tabs are before them; where the tabs begin when after.
    const int pages_edge = near ? across_of(pos_of(line_of(1).front())) + depth : 0;
    const int strip_start = near ? 0 : across_extent - depth * rows;
    // A band across the whole client area, from a to b across.
    const auto band = [&](int a, int b) {
        return horizontal ? RectList{a, 0, b, client[3]} : RectList{0, a, client[2], b};
    };
    const RectList strip = near ? band(0, pages_edge) : band(strip_start, across_extent);
    const int outward = near ? 1 : -1;
    // The across position of the row at the outer edge: its tabs reach one pixel further out.
    // Horizontal rows take the first position for it on either side.
    const int outer_across = horizontal || near ? 1 : across_of(pos_of(line_of(rows).front()));
    // ROUNDBOX with across and along coordinates.
    const auto box = [&](int across0, int along0, int across1, int along1, Color c) {
        if (horizontal)
            ROUNDBOX(dc, along0, across0, along1, across1, nRound, nRound, c);
        else
            ROUNDBOX(dc, across0, along0, across1, along1, nRound, nRound, c);
    };
    const Handle page_brush = oBrush ? oBrush->hBrush : 0;
    const Handle holder_brush = oWnd && oWnd->oBrush ? oWnd->oBrush->hBrush : 0;

    // The page colour under everything, then the holder's colour in the tab strip.
    if (horizontal)
        origin(1, pages_edge + 1);
    else if (near)
        origin(-1, -pages_edge);
    else
        origin(1 - depth, 2);
    FILLRECT(dc, client, page_brush);
    origin(-nLeft, -nTop);
    FILLRECT(dc, strip, holder_brush);
    origin(0, 0);
    const Handle old_font = oFont ? pf::select_object(dc, oFont->hFont) : 0;

    // The rows from the one farthest from the pages to the one next to them.
    for (int k = rows; k >= 1; --k) {
        for (int n : line_of(k)) {
            const auto i = static_cast<std::size_t>(n - 1);
            if (!aVisible[i]) continue;
            // A tab wholly outside the part being painted would change no pixel that shows.
            if (hPaintRgn && !pf::rect_in_region(hPaintRgn, TabExtent(n, dc))) continue;
            const int x = g.aPos[i].x, y = g.aPos[i].y, s = g.aSizes[i];
            const int across = horizontal ? y : x, along = horizontal ? x : y;
            const bool outermost = across == outer_across;
            const int reach = outermost ? outward : 0;
            // Fill: the tab's gradient in its rounded region.
            origin(x, y);
            const Handle brush = bClrTabs ? static_cast<Handle>(bClrTabs(*this, n).AsInt(0)) : 0;
            const int rl = horizontal ? x : x - reach, rt = horizontal ? y - reach : y;
            const int rw = horizontal ? s + 2 : depth + 1 + 2 * reach;
            const int rh = horizontal ? depth + 1 : s + 1;
            const Handle rgn =
                CREATEROUNDRECTRGN({rt, rl, 2 * rt + rh - 1, 2 * rl + rw}, nRound, nRound);
            if (brush) FILLRGN(dc, rgn, brush);
            origin(0, 0);
            DELETEOBJECT(rgn);
            if (brush) DELETEOBJECT(brush);
            // Outline and highlight; horizontal tabs are one pixel longer along.
            const int longer = horizontal ? 1 : 0;
            const int outline_back = horizontal ? reach : (outermost ? 1 : 0);
            box(across - outline_back, along, across + depth, along + s + longer, kOutline);
            box(across + outward - reach, along + 1, across + depth + outward,
                along + s - 1 + longer, kHighlight);
            // Between rows, the holder's colour separates a tab from the row behind it.
            if (g.lMultiLine && (!horizontal || y != pages_edge)) {
                const int a0 = near ? across + depth - 1 : (horizontal ? across - 1 : across);
                const int a1 = near ? across + depth + 1 : across + 1;
                origin(-nLeft, -nTop);
                FILLRECT(dc, horizontal ? RectList{a0, x, a1, x + s} : RectList{y, a0, y + s, a1},
                         holder_brush);
                origin(0, 0);
            }
            const TabBitmap& b = aBitmaps[i];
            if (b.hBitmap && pf::object_type(b.hBitmap) == pf::GdiType::Bitmap)
                DrawTabBitmap(dc, n, HoverShown(n, nOverBmp));
            DrawTabText(dc, n, TabTextRect(n, dc));
        }
    }
    // The frame of the pages.
    if (near)
        box(pages_edge - 1, 0, horizontal ? height : width - 1, horizontal ? width - 1 : height,
            kOutline);
    else
        box(0, 0, strip_start, horizontal ? width - 1 : height, kOutline);
    // The opening that joins the selected tab to its page.
    const int sel = ValidTab(nOption) ? nOption : 1;
    const int sel_along = horizontal ? pos_of(sel).x : pos_of(sel).y;
    const int sel_size = g.aSizes[static_cast<std::size_t>(sel - 1)];
    const int along_extent = horizontal ? width : height;
    // A rectangle from a0 to a1 across and b0 to b1 along.
    const auto span = [horizontal](int a0, int b0, int a1, int b1) {
        return horizontal ? RectList{a0, b0, a1, b1} : RectList{b0, a0, b1, a1};
    };
    if (near) {
        if (horizontal)
            origin(1, pages_edge + 2);
        else
            origin(pages_edge + 2, 1);
        FILLRECT(dc, span(pages_edge, 3, pages_edge + 1, along_extent - 3), page_brush);
        const int gap = horizontal ? pages_edge - 2 : pages_edge - 1;
        const int gap_end = horizontal ? pages_edge + 1 : pages_edge;
        if (sel_size > 0)
            FILLRECT(dc, span(gap, sel_along + 1, gap_end, sel_along + sel_size), page_brush);
    } else {
        origin(2, 2);
        FILLRECT(dc, span(strip_start - 2, 3, strip_start - 1, along_extent - 3), page_brush);
        if (sel_size > 0)
            FILLRECT(dc, span(strip_start - 1, sel_along + 1, strip_start, sel_along + sel_size),
                     page_brush);
    }
    origin(0, 0);
    if (old_font) pf::select_object(dc, old_font);
}

} // namespace korvel
