/*
 * Draws the classic message bar with device-context calls and builds the 2007 bar picture from a
 * fixed table of row colours. MSGPAINT and MSGPAINT3L draw on a given device context or borrow the
 * window's own through DcFor, which releases only what it took. Each drawing function selects its
 * font, colours or pens, draws, and then puts back what was selected before. DRAWMSGITEM works
 * only on the caller's context. MSGBAR2007 fills a pixel buffer row by row through
 * KvMsgBar2007Row, copies it into a new 32-bit bitmap and records it as a resource.
 */
#include "winapi/msgbar.h"

#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/window_system.h"
#include "winapi/gdiobj.h"

#include <array>
#include <vector>

namespace korvel {

namespace pf = platform;

namespace {

// System colour indexes handed to pf::sys_color.
constexpr int kButtonFace = 15;
constexpr int kButtonShadow = 16;
constexpr int kButtonHighlight = 20;

// The 2007 bar picture, top row first, as (red, green, blue).
constexpr std::array<std::array<int, 3>, kMsgBar2007Height> kRows2007 = {{
    {255, 255, 255}, {227, 239, 255}, {223, 236, 255}, {219, 234, 255}, {215, 232, 255},
    {212, 230, 255}, {208, 228, 255}, {204, 226, 255}, {201, 224, 255}, {197, 222, 255},
    {173, 209, 255}, {174, 209, 255}, {176, 210, 255}, {177, 211, 255}, {179, 212, 255},
    {180, 212, 255}, {182, 213, 255}, {183, 214, 255}, {185, 215, 255}, {186, 216, 255},
    {188, 216, 255}, {189, 217, 255}, {191, 218, 255},
}};

// A device context for the call: the one given, else the window's own (released by the guard).
struct DcFor {
    // own_ is true only when no context was given, so a caller's context is never released here. A
    // failed get_dc leaves dc_ at 0; callers check for that and the destructor skips it.
    DcFor(Handle window, Handle dc) : window_(window), dc_(dc), own_(dc == 0) {
        if (own_) dc_ = pf::get_dc(window);
    }
    ~DcFor() {
        if (own_ && dc_) pf::release_dc(window_, dc_);
    }
    // Copying is deleted so one borrowed context cannot be released twice.
    DcFor(const DcFor&) = delete;
    DcFor& operator=(const DcFor&) = delete;
    Handle get() const { return dc_; }

private:
    Handle window_;
    Handle dc_;
    bool own_;
};

void line(Handle dc, int x1, int y1, int x2, int y2) {
    pf::move_to(dc, x1, y1);
    pf::line_to(dc, x2, y2);
}

// A window with no parent counts as not maximised, so its grip is drawn.
bool parent_maximised(Handle hWnd) {
    const Handle parent = pf::get_parent(hWnd);
    return parent && pf::is_zoomed(parent);
}

} // namespace

void MSGPAINT(Handle hWnd, const std::string& cMsg, const std::string& cMsgDef, bool lBoxes,
              bool lCentered, int nItemsLeft, Color nClrText, Opt<Color> nClrBack, Handle hFont,
              bool lInset, Handle hDC) {
    if (!pf::is_window(hWnd)) return;
    DcFor dc(hWnd, hDC);
    if (!dc.get()) return;
    const pf::Rect client = pf::client_rect(hWnd);
    // The client area is shrunk by 4 on each side: a 200 x 24 client gives the text rectangle {4,
    // 4, 196, 20}.
    pf::Rect text{client.left + 4, client.top + 4, client.right - 4, client.bottom - 4};
    // With items present, the text stops 11 pixels left of nItemsLeft: nItemsLeft 150 puts the
    // right edge at 139.
    if (nItemsLeft != 0) text.right = nItemsLeft - 11;
    const std::string& shown = cMsg.empty() ? cMsgDef : cMsg;
    const Color back = nClrBack.value_or(pf::sys_color(kButtonFace));
    // 0 means no font was selected, so nothing is restored at the end.
    const Handle old_font = hFont ? pf::select_object(dc.get(), hFont) : 0;
    const Color old_fore = pf::set_text_color(dc.get(), nClrText);
    const Color old_back = pf::set_bk_color(dc.get(), back);
    // A rectangle squeezed empty (with left 4, any nItemsLeft up to 15) skips the text but still
    // restores the colours and draws the boxes.
    if (text.right > text.left && text.bottom > text.top) {
        // Opaque output of an empty string fills the rectangle with the background colour just
        // set, clearing old text before draw_text writes over it.
        pf::ext_text_out(dc.get(), text.left, text.top, pf::eto::opaque, &text, "");
        std::uint32_t flags = pf::text_flags::no_prefix;
        if (lCentered) flags |= pf::text_flags::center;
        pf::draw_text(dc.get(), shown, &text, flags);
    }
    pf::set_text_color(dc.get(), old_fore);
    pf::set_bk_color(dc.get(), old_back);
    if (old_font) pf::select_object(dc.get(), old_font);
    if (lBoxes) {
        WNDBOXRAISED(dc.get(), 0, 0, client.bottom - 1, client.right - 1);
        // The sunken box's right edge is nItemsLeft - 9, 2 pixels right of the text's edge at
        // nItemsLeft - 11.
        if (lInset)
            WNDBOXIN(dc.get(), 3, 3, client.bottom - 4,
                     nItemsLeft != 0 ? nItemsLeft - 9 : client.right - 4);
    }
}

void MSGPAINT3L(Handle hWnd, Opt<Color> nClrBack, Handle hDC) {
    // The grip sizes the parent: a maximised parent has none. Where a theme would draw its own
    // grip this system has no theme library, so the classic one stands for it.
    if (!pf::is_window(hWnd) || parent_maximised(hWnd)) return;
    DcFor dc(hWnd, hDC);
    if (!dc.get()) return;
    const pf::Rect client = pf::client_rect(hWnd);
    // a is 2 pixels in from the right edge and y is the bottom row. Each line runs diagonally from
    // (a, y - n) to (a - n, y), so the shadow pairs use n = 2,3 / 6,7 / 10,11 and the highlights n
    // = 4 / 8 / 12.
    const int a = client.right - 2;
    const int y = client.bottom - 1;
    const Handle brush = pf::create_solid_brush(nClrBack.value_or(pf::sys_color(kButtonFace)));
    // Clears a 13 x 13 corner patch (right - 13 to right, bottom - 13 to bottom) before drawing,
    // so earlier drawing beneath does not show between the stripes.
    pf::fill_rect(dc.get(), pf::Rect{a - 11, y - 12, client.right, client.bottom}, brush);
    // The brush is only passed to fill_rect, never selected, so it can be deleted at once.
    pf::delete_object(brush);
    const Handle shadow = pf::create_pen(0, 1, pf::sys_color(kButtonShadow));
    const Handle light = pf::create_pen(0, 1, pf::sys_color(kButtonHighlight));
    // The old pen goes back in before both new pens are deleted, so neither is still selected when
    // it is deleted.
    const Handle old = pf::select_object(dc.get(), shadow);
    for (int k : {0, 4, 8}) {
        line(dc.get(), a, y - k - 3, a - k - 3, y);
        line(dc.get(), a, y - k - 2, a - k - 2, y);
    }
    pf::select_object(dc.get(), light);
    for (int k : {0, 4, 8})
        line(dc.get(), a, y - k - 4, a - k - 4, y);
    pf::select_object(dc.get(), old);
    pf::delete_object(shadow);
    pf::delete_object(light);
}

void DRAWMSGITEM(Handle hDC, const std::string& cText, const RectList& aRect, Color nClrText,
                 Color nClrBack, Handle hFont) {
    // aRect is ordered {top, left, bottom, right}, so the indexes are reordered into left, top,
    // right, bottom. An empty or inverted rectangle returns before any state changes.
    pf::Rect r{aRect[1], aRect[0], aRect[3], aRect[2]};
    if (r.right <= r.left || r.bottom <= r.top) return;
    const Handle old_font = hFont ? pf::select_object(hDC, hFont) : 0;
    const Color old_fore = pf::set_text_color(hDC, nClrText);
    const Color old_back = pf::set_bk_color(hDC, nClrBack);
    pf::ext_text_out(hDC, r.left, r.top, pf::eto::opaque, &r, "");
    // One line, centred both ways, with "&" shown as itself instead of underlining.
    pf::draw_text(hDC, cText, &r,
                  pf::text_flags::center | pf::text_flags::vcenter | pf::text_flags::single_line |
                      pf::text_flags::no_prefix);
    pf::set_text_color(hDC, old_fore);
    pf::set_bk_color(hDC, old_back);
    if (old_font) pf::select_object(hDC, old_font);
}

Color KvMsgBar2007Row(int nRow) {
    // Rows outside 0..22 answer 0 instead of reading past the table.
    if (nRow < 0 || nRow >= kMsgBar2007Height) return 0;
    const auto& c = kRows2007[static_cast<std::size_t>(nRow)];
    return NRGB(c[0], c[1], c[2]);
}

// The device-context argument is not used.
Handle MSGBAR2007(Handle, KvCallLine nCalledFrom) {
    std::vector<std::uint32_t> pixels;
    // 26 x 23 = 598 pixels, top row first, every pixel of a row the same colour.
    pixels.reserve(kMsgBar2007Width * kMsgBar2007Height);
    for (int row = 0; row < kMsgBar2007Height; ++row)
        for (int x = 0; x < kMsgBar2007Width; ++x)
            pixels.push_back(pf::gfx::pixel_from_color(KvMsgBar2007Row(row)));
    // One plane, 32 bits per pixel, and no initial bits; the pixels are written next.
    const Handle h = pf::create_bitmap(kMsgBar2007Width, kMsgBar2007Height, 1, 32, nullptr);
    if (h == 0) return 0;
    // If the write fails, the new bitmap is deleted and 0 is answered, as for a failed create.
    if (!pf::set_bitmap_pixels(h, pixels)) {
        pf::delete_object(h);
        return 0;
    }
    // Recorded only after both steps succeed, tagged "BMP" with the caller's line.
    KVADDRESOURCE(h, "BMP", nCalledFrom);
    return h;
}

} // namespace korvel
