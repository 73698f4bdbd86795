/*
 * Implements TBitmap, a child control that shows a bitmap and its palette loaded from a resource
 * name, a file, an in-memory image or the clipboard. The picture is drawn zoomed, stretched,
 * alpha-blended or with a key colour. nX is the vertical offset and nY the horizontal one. Both
 * are kept within -limit..0, shown on the scroll bars in steps of nVStep and nHStep, and every
 * child control is moved by the same amount the picture moves. TakePicture is where loaded handles
 * replace the current ones, freeing what they displace. New and ReDefine set state, then Register,
 * then either create the window with Default or hand the control to the parent for later creation,
 * after which Initiate runs Default.
 */
#include "classes/bitmap.h"

#include "classes/brush.h"
#include "classes/clipboard.h"
#include "classes/scrollbar.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/scroll_bar.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/filedlg.h"
#include "winapi/gdiobj.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

namespace pf = platform;

namespace {

// Row and column units for New when lPixel is false: row 3 gives nTop 42, and column 5 gives nLeft
// 40.
constexpr int kRowPixels = 14;
constexpr int kColPixels = 8;
// Sizes handed to the drawing calls are 16-bit values.
constexpr std::int64_t kMaxDrawSize = 0xFFFF;

// An offset held within -limit .. 0.
int within(std::int64_t offset, int limit) {
    // For example, with limit 30, an offset of 5 becomes 0 and an offset of -40 becomes -30.
    return static_cast<int>(std::clamp<std::int64_t>(offset, -std::int64_t{limit}, 0));
}

// The bar position that shows an offset: the steps taken, a last partial step counted whole, so
// that the offset limit is the bar's end and the bar's end the offset limit.
int steps_of(int offset, int step) {
    // A step of zero or less counts as 1. With offset -25 and step 10 this gives (25+9)/10 = 3,
    // and any offset of 0 or above gives 0.
    const std::int64_t s = std::max(1, step);
    return static_cast<int>(std::max<std::int64_t>(0, (-std::int64_t{offset} + s - 1) / s));
}

// A picture dimension times the zoom, within what the drawing calls take.
int zoomed(int nSize, int nZoom) {
    // A 40000-pixel side at zoom 2 gives 80000, which is capped to 65535. A zero or negative size
    // or zoom gives 0.
    if (nSize <= 0 || nZoom <= 0) return 0;
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{nSize} * nZoom, kMaxDrawSize));
}

std::optional<pf::Size> picture_size(Handle hBitmap) {
    // Only a GDI bitmap object with positive dimensions has a size, so nBmpWidth and nBmpHeight
    // answer 0 for anything else.
    if (!hBitmap || pf::object_type(hBitmap) != pf::GdiType::Bitmap) return std::nullopt;
    const int w = NBMPWIDTH(hBitmap), h = NBMPHEIGHT(hBitmap);
    if (w <= 0 || h <= 0) return std::nullopt;
    return pf::Size{w, h};
}

// The colour of the picture's top-left pixel, read through a memory device context.
Color corner_color(Handle hDC, Handle hBitmap) {
    const Handle mem = pf::create_compatible_dc(hDC);
    if (!mem) return 0;
    const Handle old = pf::select_object(mem, hBitmap);
    const pf::ColorRef c = pf::get_pixel(mem, 0, 0);
    // The original selection is restored before the DC is deleted. An answer of 0xFFFFFFFF from
    // get_pixel yields 0.
    if (old) pf::select_object(mem, old);
    pf::delete_dc(mem);
    return c == 0xFFFFFFFFu ? 0 : static_cast<Color>(c);
}

// Blends the part of a picture, stretched to width x height at (left, top), that falls within
// the client area of clip_width x clip_height: only that part is stretched into a copy, at the
// offset it has in the whole, so that each pixel is sampled as in a copy of the whole picture.
void blend_visible_part(Handle dc, Handle hBitmap, pf::Size size, int left, int top, int width,
                        int height, int clip_width, int clip_height, int level) {
    // For example, with left -30, width 200 and clip_width 100: x0 is 0, x1 is min(100, 170) =
    // 100, and the part is 100 wide. It is stretched at x = -30, so its first column is column 30
    // of the whole stretched picture.
    const std::int64_t x0 = std::max(0, left), y0 = std::max(0, top);
    const std::int64_t x1 = std::min<std::int64_t>(clip_width, std::int64_t{left} + width);
    const std::int64_t y1 = std::min<std::int64_t>(clip_height, std::int64_t{top} + height);
    if (x1 <= x0 || y1 <= y0) return;
    const int part_width = static_cast<int>(x1 - x0), part_height = static_cast<int>(y1 - y0);
    // A 32-bit, single-plane bitmap with no initial bits, sized to the visible part only.
    const Handle part = pf::create_bitmap(part_width, part_height, 1, 32, nullptr);
    if (!part) return;
    const Handle src = pf::create_compatible_dc(0), dst = pf::create_compatible_dc(0);
    bool ok = false;
    if (src && dst) {
        const Handle old_src = pf::select_object(src, hBitmap);
        const Handle old_dst = pf::select_object(dst, part);
        // The stretch runs only when both selections succeeded. Both DCs get their old objects
        // back before deletion so that the part bitmap is no longer selected when it is deleted.
        if (old_src && old_dst) {
            // COLORONCOLOR drops eliminated pixel lines without blending, so the sampling matches
            // a plain stretched copy.
            pf::set_stretch_blt_mode(dst, COLORONCOLOR);
            ok = pf::stretch_blt(dst, static_cast<int>(left - x0), static_cast<int>(top - y0),
                                 width, height, src, 0, 0, size.width, size.height, SRCCOPY);
        }
        if (old_src) pf::select_object(src, old_src);
        if (old_dst) pf::select_object(dst, old_dst);
    }
    if (src) pf::delete_dc(src);
    if (dst) pf::delete_dc(dst);
    if (ok) ABPAINT(dc, static_cast<int>(x0), static_cast<int>(y0), part, level);
    pf::delete_object(part);
}

} // namespace

// Either handle may be 0 and is then skipped. The bitmap is forgotten by the palette bookkeeping
// before it is deleted.
void PALBMPFREE(Handle hBitmap, Handle hPalette) {
    if (hBitmap) {
        KvPalForget(hBitmap);
        DELETEOBJECT(hBitmap);
    }
    if (hPalette) DELETEOBJECT(hPalette);
}

// The names of the properties that are saved, in a static list returned by reference.
const std::vector<std::string>& TBitmap::aProperties() const {
    static const std::vector<std::string> p = {"cBmpFile", "lStretch", "nTop", "nLeft",
                                               "nWidth",   "nHeight",  "nZoom"};
    return p;
}

// ---- construction --------------------------------------------------------------------------

TBitmap& TBitmap::New(NewArgs a, KvCallLine nCalledFrom) {
    // Unpacks the named-argument struct into the positional New, moving the callbacks and the
    // parent.
    return New(a.nRow, a.nCol, a.nWidth, a.nHeight, a.cResName, a.cBmpFile, a.lNoBorder,
               std::move(a.oWnd), std::move(a.bLClicked), std::move(a.bRClicked), a.lScroll,
               a.lStretch, std::move(a.oCursor), a.lUpdate, std::move(a.bWhen), a.lPixel,
               std::move(a.bValid), a.lDesign, nCalledFrom);
}

TBitmap& TBitmap::New(Opt<int> nRow, Opt<int> nCol, Opt<int> nWidth_, Opt<int> nHeight_,
                      Opt<std::string> cResName_, Opt<std::string> cBmpFile_, bool lNoBorder,
                      std::shared_ptr<TWindow> oParent,
                      Callback<int, int, int, TWindow&> bLClicked_,
                      Callback<int, int, int, TWindow&> bRClicked_, bool lScroll_, bool lStretch_,
                      std::shared_ptr<TObject> oCursor_, bool lUpdate_, Callback<> bWhen_,
                      bool lPixel, Callback<TWindow&> bValid_, bool lDesign,
                      KvCallLine nCalledFrom) {
    KvScope scope("TBitmap:New", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    oWnd = oParent;
    nZoom = 1;
    hBitmap = 0;
    hPalette = 0;
    lStretch = lStretch_;
    const std::string res = cResName_.value_or(""), file = cBmpFile_.value_or("");
    // Both arguments are present, even when empty, so LoadImage does not fall back to the stored
    // names. With both empty nothing is loaded.
    LoadImage(res, file, scope.At(KvCallLine{}));

    // The picture's size, at most the parent's; 100 x 100 without a picture.
    const bool named = !res.empty() || !file.empty();
    // For example, a 300 x 200 picture in a 250-wide parent gives 250 x 200. An explicit size
    // overrides this, and a negative one becomes 0.
    int width = 100, height = 100;
    if (named && hBitmap) {
        width = nBmpWidth();
        height = nBmpHeight();
        if (oParent) {
            width = std::min(width, oParent->nWidth());
            height = std::min(height, oParent->nHeight());
        }
    }
    width = std::max(0, nWidth_.value_or(width));
    height = std::max(0, nHeight_.value_or(height));
    const int row = nRow.value_or(0), col = nCol.value_or(0);
    nTop = lPixel ? row : row * kRowPixels;
    nLeft = lPixel ? col : col * kColPixels;
    // Bottom and right are inclusive: nTop 42 with height 100 gives nBottom 141.
    nBottom = nTop + height - 1;
    nRight = nLeft + width - 1;
    nX = nY = nOldX = nOldY = 0;

    std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP;
    if (!lNoBorder) style |= WS_BORDER;
    if (lScroll_) style |= WS_VSCROLL | WS_HSCROLL;
    nStyle = style;

    nId = static_cast<std::uint64_t>(GetNewId());
    lCaptured = false;
    // In design mode nWidth and nHeight report the window's size instead of the picture's.
    lDrag = lDesign;
    bLClicked = std::move(bLClicked_);
    bRClicked = std::move(bRClicked_);
    lScroll = lScroll_;
    aHotAreas.clear();
    nVStep = nHStep = 1;
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    lTransparent = false;
    hAlphaLevel = 255;
    SetColor(GETSYSCOLOR(8), GETSYSCOLOR(15));
    if (!file.empty()) cBmpFile = file;
    oCursor = std::move(oCursor_);

    // Without a parent window yet, the parent keeps the control in its definition list, and it
    // stays invisible until created.
    Register(CS_VREDRAW | CS_HREDRAW);
    if (oParent && oParent->hWnd) {
        Create();
        Default();
        lVisible = true;
        oParent->AddControl(Self());
    } else if (oParent) {
        oParent->DefControl(Self());
        lVisible = false;
    }
    // Design mode also sets up the sizing dots.
    if (lDesign) CheckDots();
    return *this;
}

TBitmap& TBitmap::Define(Opt<std::string> cResName_, Opt<std::string> cBmpFile_,
                         std::shared_ptr<TWindow> oParent, KvCallLine nCalledFrom) {
    KvScope scope("TBitmap:Define", nCalledFrom);
    oWnd = oParent;
    const std::string res = cResName_.value_or(""), file = cBmpFile_.value_or("");
    // A windowless picture holder (hWnd 0). A resource name takes precedence over a file, and each
    // name is remembered only when its load produced a bitmap.
    BmpPal pair{0, 0};
    if (!res.empty()) {
        pair = PALBMPLOAD(res, scope.At(KvCallLine{}));
        if (pair[0]) cResName = res;
    } else if (!file.empty()) {
        const Handle owner = oParent ? oParent->hWnd : 0;
        const Handle dc = pf::get_dc(owner);
        pair = PALBMPREAD(dc, file, scope.At(KvCallLine{}));
        // The DC is released against the same owner it was taken from.
        if (dc) pf::release_dc(owner, dc);
        if (pair[0]) cBmpFile = file;
    }
    hBitmap = pair[0];
    hPalette = pair[1];
    nZoom = 1;
    hWnd = 0;
    lScroll = false;
    hAlphaLevel = 255;
    SetColor(GETSYSCOLOR(8), GETSYSCOLOR(15));
    // The palette bookkeeping is told of the picture with no window.
    if (hBitmap) PALBMPNEW(0, hBitmap, hPalette);
    HasAlpha();
    return *this;
}

TBitmap& TBitmap::ReDefine(Opt<std::uint64_t> nId_, Opt<std::string> cResName_,
                           Opt<std::string> cBmpFile_, std::shared_ptr<TWindow> oParent,
                           Callback<int, int, int, TWindow&> bLClicked_,
                           Callback<int, int, int, TWindow&> bRClicked_, bool lScroll_,
                           bool lStretch_, std::shared_ptr<TObject> oCursor_, bool lUpdate_,
                           Callback<> bWhen_, Callback<TWindow&> bValid_, bool lTransparent_,
                           KvCallLine nCalledFrom) {
    KvScope scope("TBitmap:ReDefine", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    nId = nId_;
    nX = nY = nOldX = nOldY = 0;
    lCaptured = false;
    lDrag = false;
    bLClicked = std::move(bLClicked_);
    bRClicked = std::move(bRClicked_);
    lScroll = lScroll_;
    lStretch = lStretch_;
    aHotAreas.clear();
    oCursor = std::move(oCursor_);
    oWnd = oParent;
    nVStep = nHStep = 1;
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    nZoom = 1;
    lTransparent = lTransparent_;
    hAlphaLevel = 255;
    // Leading and trailing spaces are trimmed: "  a.bmp " becomes "a.bmp", and all spaces become
    // "".
    std::string file = cBmpFile_.value_or("");
    const auto first = file.find_first_not_of(' ');
    file = first == std::string::npos ? ""
                                      : file.substr(first, file.find_last_not_of(' ') - first + 1);
    LoadImage(cResName_.value_or(""), file, scope.At(KvCallLine{}));
    // The dialog builds its item from the control: a scrolling one brings its bars.
    if (!nStyle) {
        nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        if (lScroll_) *nStyle |= WS_VSCROLL | WS_HSCROLL;
    }
    // Colours first: the class's background brush is made from them.
    SetColor(GETSYSCOLOR(8), GETSYSCOLOR(15));
    Register(CS_VREDRAW | CS_HREDRAW);
    // The window comes later from the dialog, and Initiate then calls Default.
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TBitmap::Default() {
    // When lScroll holds nothing, the window's own scroll bars decide it. An explicit value is
    // kept.
    if (!lScroll) lScroll = hWnd && WNDHASSCROLLS(hWnd);
    if (*lScroll && hWnd) {
        // Two bar wrappers, vertical (true) and horizontal (false), owned by this control.
        // ScrollAdjust then sets their ranges from the picture.
        auto v = std::make_shared<TScrollBar>();
        v->WinNew(0, 0, 1, true, Self());
        oVScroll = v;
        auto h = std::make_shared<TScrollBar>();
        h->WinNew(0, 0, 1, false, Self());
        oHScroll = h;
        ScrollAdjust();
    }
    if (hBitmap) PALBMPNEW(hWnd, hBitmap, hPalette);
}

void TBitmap::Initiate(Handle hDlg) {
    KvScope scope("TBitmap:Initiate");
    // The base Initiate runs first, so hWnd exists when Default reads its scroll styles.
    TControl::Initiate(scope.At(hDlg));
    Default();
}

// ---- the picture ---------------------------------------------------------------------------

int TBitmap::nBmpWidth() const {
    const std::optional<pf::Size> s = picture_size(hBitmap);
    return s ? s->width : 0;
}

int TBitmap::nBmpHeight() const {
    const std::optional<pf::Size> s = picture_size(hBitmap);
    return s ? s->height : 0;
}

void TBitmap::TakePicture(Handle hNewBitmap, Handle hNewPalette) {
    const Handle old_bitmap = hBitmap, old_palette = hPalette;
    hBitmap = hNewBitmap;
    hPalette = hNewPalette;
    // Only handles that actually change are freed. Passing the current bitmap again would
    // otherwise delete the picture just installed.
    if (old_bitmap != hNewBitmap || old_palette != hNewPalette)
        PALBMPFREE(old_bitmap != hNewBitmap ? old_bitmap : 0,
                   old_palette != hNewPalette ? old_palette : 0);
    PALBMPNEW(hWnd, hBitmap, hPalette);
}

void TBitmap::Restart() {
    if (!hWnd) return;
    // The picture starts again at its top-left corner; the children go back with it.
    nOldX = nX;
    nOldY = nY;
    nX = nY = 0;
    MoveChildren(nX - nOldX, nY - nOldY, false);
    nOldX = nOldY = 0;
    ScrollAdjust();
    Refresh();
}

bool TBitmap::LoadImage(Opt<std::string> cResName_, Opt<std::string> cBmpFile_,
                        KvCallLine nCalledFrom) {
    KvScope scope("TBitmap:LoadImage", nCalledFrom);
    // Absent arguments fall back to the stored names. On success the name of the source not used
    // is cleared, so only one source is remembered. A failed load leaves the picture and both
    // names unchanged, though HasAlpha still runs.
    std::string res = cResName_.value_or(cResName);
    std::string file = cBmpFile_.value_or(cBmpFile);
    BmpPal pair{0, 0};
    if (!res.empty()) {
        pair = PALBMPLOAD(res, scope.At(KvCallLine{}));
        file.clear();
    } else if (!file.empty()) {
        // A DC is taken only when a window exists. Otherwise 0 is passed to the reader.
        const Handle dc = hWnd ? pf::get_dc(hWnd) : 0;
        pair = PALBMPREAD(dc, file, scope.At(KvCallLine{}));
        if (dc) pf::release_dc(hWnd, dc);
        res.clear();
    }
    const bool loaded = pair[0] != 0;
    if (loaded) {
        cResName = res;
        cBmpFile = file;
        TakePicture(pair[0], pair[1]);
    }
    HasAlpha();
    return loaded;
}

bool TBitmap::ReLoad(Opt<std::string> cResName_, Opt<std::string> cBmpFile_) {
    // The view restarts at the corner only after a successful load.
    if (!LoadImage(std::move(cResName_), std::move(cBmpFile_))) return false;
    Restart();
    return true;
}

bool TBitmap::SetBMP(const std::string& cResName_) {
    return ReLoad(cResName_);
}

bool TBitmap::LoadBMP(const std::string& cFile) {
    const auto first = cFile.find_first_not_of(' ');
    const std::string file = first == std::string::npos
                                 ? ""
                                 : cFile.substr(first, cFile.find_last_not_of(' ') - first + 1);
    // An empty but present resource name keeps the stored one from taking over, so the file is
    // used. An all-space file name loads nothing and answers false.
    const bool ok = ReLoad(std::string(), file);
    HasAlpha();
    return ok;
}

bool TBitmap::LoadFromString(std::string_view cImage, KvCallLine nCalledFrom) {
    KvScope scope("TBitmap:LoadFromString", nCalledFrom);
    if (cImage.empty()) return false;
    const Handle dc = hWnd ? pf::get_dc(hWnd) : 0;
    const Handle fresh = CREATEMEMBITMAP(dc, cImage, scope.At(KvCallLine{}));
    if (dc) pf::release_dc(hWnd, dc);
    // An image that cannot be read leaves the picture as it was.
    if (!fresh) return false;
    // A memory image brings no palette, and the old one is freed by TakePicture.
    TakePicture(fresh, 0);
    HasAlpha();
    Restart();
    return true;
}

bool TBitmap::LoadFromClipboard(std::shared_ptr<TWindow> oClipWnd) {
    KvScope scope("TBitmap:LoadFromClipboard");
    // Without a given clipboard window, this control owns the clipboard when it has a window.
    if (!oClipWnd && hWnd) oClipWnd = Self();
    // GetBitmap opens the clipboard, copies its bitmap and closes it again, whatever it finds.
    const Handle fresh = TClipBoard::New(2, oClipWnd)->GetBitmap();
    if (!fresh) return false;
    // The clipboard copy is registered as a "BMP" resource before it becomes the picture.
    KVADDRESOURCE(fresh, "BMP");
    TakePicture(fresh, 0);
    HasAlpha();
    Restart();
    return true;
}

bool TBitmap::CopyToClipboard() {
    if (!hBitmap) return false;
    return TClipBoard::New(2, hWnd ? Self() : std::shared_ptr<TWindow>{})->SetBitmap(hBitmap);
}

void TBitmap::HasAlpha() {
    // lHasAlpha is false whenever there is no picture.
    lHasAlpha = hBitmap && HASALPHA(hBitmap);
}

int TBitmap::nAlphaLevel(Opt<int> nLevel) {
    // An explicit level is stored. Otherwise a numeric answer from bAlphaLevel is stored after
    // truncation (127.9 gives 127), and a non-numeric one is ignored.
    if (nLevel)
        hAlphaLevel = *nLevel;
    else if (bAlphaLevel) {
        const Value v = bAlphaLevel(*this);
        if (v.IsNumber()) hAlphaLevel = static_cast<int>(v.AsInt());
    }
    return hAlphaLevel;
}

int TBitmap::Zoom(Opt<int> nFactor) {
    // An absent or unchanged factor answers the current zoom without repainting.
    if (!nFactor || *nFactor == nZoom) return nZoom;
    nZoom = *nFactor;
    if (hWnd) {
        // The scroll limits depend on the zoomed size, so offsets and ranges are refitted before
        // the repaint.
        KeepInRange();
        Refresh();
    }
    return nZoom;
}

void TBitmap::KeepInRange() {
    KeepOffsets();
    ScrollAdjust();
}

void TBitmap::KeepOffsets() {
    // nX pairs with the vertical limit and nY with the horizontal one. For example, a picture 300
    // high in a 200-high client has limit 100, so nX -150 becomes -100 and the children move by
    // +50.
    const int x = within(nX, BottomLimit()), y = within(nY, RightLimit());
    if (x == nX && y == nY) return;
    nOldX = nX;
    nOldY = nY;
    nX = x;
    nY = y;
    MoveChildren(nX - nOldX, nY - nOldY, false);
}

void TBitmap::ShowOffsetsOnBars() {
    // Without scrolling there are no bars to update.
    if (!lScroll.value_or(false)) return;
    if (auto v = VBar()) v->SetPos(steps_of(nX, nVStep));
    if (auto h = HBar()) h->SetPos(steps_of(nY, nHStep));
}

void TBitmap::SetFore() {
    SETFOREBMP(hBitmap, hPalette);
}

// ---- sizes ---------------------------------------------------------------------------------

int TBitmap::nWidth() const {
    // A control being dragged in design reports its window size. Otherwise it reports the zoomed
    // picture size, which is 0 without a picture.
    if (lDrag.value_or(false)) return TWindow::nWidth();
    return zoomed(nBmpWidth(), nZoom);
}

int TBitmap::nHeight() const {
    if (lDrag.value_or(false)) return TWindow::nHeight();
    return zoomed(nBmpHeight(), nZoom);
}

int TBitmap::nXExtra() const {
    // The zoomed picture's excess height over the window, plus one: 300 against 200 gives 101.
    return nHeight() - TWindow::nHeight() + 1;
}

int TBitmap::nYExtra() const {
    return nWidth() - TWindow::nWidth() + 1;
}

// ---- scrolling -----------------------------------------------------------------------------

std::shared_ptr<TScrollBar> TBitmap::VBar() const {
    // The bars are held through a base pointer. A non-scroll-bar object gives null, and each
    // caller then skips the bar.
    return std::dynamic_pointer_cast<TScrollBar>(oVScroll);
}

std::shared_ptr<TScrollBar> TBitmap::HBar() const {
    return std::dynamic_pointer_cast<TScrollBar>(oHScroll);
}

int TBitmap::VisibleHeight() const {
    const RectList c = GETCLIENTRECT(hWnd);
    // The rectangle is ordered top, left, bottom, right, so height is index 2 minus index 0.
    return std::max(0, c[2] - c[0]);
}

int TBitmap::VisibleWidth() const {
    const RectList c = GETCLIENTRECT(hWnd);
    return std::max(0, c[3] - c[1]);
}

int TBitmap::BottomLimit() const {
    // A stretched picture fits the client area, so there is nothing to scroll.
    return lStretch ? 0 : std::max(0, nHeight() - VisibleHeight());
}

int TBitmap::RightLimit() const {
    return lStretch ? 0 : std::max(0, nWidth() - VisibleWidth());
}

void TBitmap::ScrollUp() {
    nOldX = nX;
    // The bar is moved even at the limit. The picture repaints only when it can still move.
    if (auto v = VBar()) v->GoDown();
    const int limit = BottomLimit();
    if (nX > -limit) {
        // For example, with step 10, limit 25 and nX -20, nX becomes -25. AdjControls then moves
        // the children by -5.
        nX = within(std::int64_t{nX} - std::max(1, nVStep), limit);
        Refresh(false);
    }
    AdjControls();
}

void TBitmap::ScrollDown() {
    nOldX = nX;
    if (auto v = VBar()) v->GoUp();
    // This moves toward the top, clamped at 0, and always repaints. The children are moved in
    // reverse order.
    nX = within(std::int64_t{nX} + std::max(1, nVStep), BottomLimit());
    Refresh(false);
    AdjControls(true);
}

void TBitmap::ScrollLeft() {
    nOldY = nY;
    if (auto h = HBar()) h->GoDown();
    const int limit = RightLimit();
    if (nY > -limit) {
        nY = within(std::int64_t{nY} - std::max(1, nHStep), limit);
        Refresh(false);
    }
    // The children move with the picture, by what it moved.
    MoveChildren(0, nY - nOldY, false);
}

void TBitmap::ScrollRight() {
    nOldY = nY;
    if (auto h = HBar()) h->GoUp();
    const int y = within(std::int64_t{nY} + std::max(1, nHStep), RightLimit());
    // The repaint happens only when the offset changed. MoveChildren does nothing for a zero
    // change.
    if (y != nY) {
        nY = y;
        Refresh(false);
    }
    MoveChildren(0, nY - nOldY, true);
}

// A page is the client area less one row (or column), which stays in sight.
void TBitmap::PageUp() {
    nOldX = nX;
    // A client area 200 high gives a 199-pixel page. A client of one pixel or less still pages by
    // 1.
    const int page = std::max(1, VisibleHeight() - 1);
    nX = within(std::int64_t{nX} + page, BottomLimit());
    Refresh(false);
    if (auto v = VBar()) v->SetPos(steps_of(nX, nVStep));
    AdjControls();
}

void TBitmap::PageDown() {
    nOldX = nX;
    const int page = std::max(1, VisibleHeight() - 1);
    nX = within(std::int64_t{nX} - page, BottomLimit());
    Refresh(false);
    if (auto v = VBar()) v->SetPos(steps_of(nX, nVStep));
    AdjControls();
}

void TBitmap::PageLeft() {
    nOldY = nY;
    const int page = std::max(1, VisibleWidth() - 1);
    nY = within(std::int64_t{nY} + page, RightLimit());
    Refresh(false);
    if (auto h = HBar()) h->SetPos(steps_of(nY, nHStep));
    MoveChildren(0, nY - nOldY, true);
}

void TBitmap::PageRight() {
    nOldY = nY;
    const int page = std::max(1, VisibleWidth() - 1);
    nY = within(std::int64_t{nY} - page, RightLimit());
    Refresh(false);
    if (auto h = HBar()) h->SetPos(steps_of(nY, nHStep));
    MoveChildren(0, nY - nOldY, false);
}

// The ranges reach the offset limits in whole steps, the last one maybe partial. The offsets
// are kept within the limits (0 when stretched), the children following them.
void TBitmap::ScrollAdjust() {
    const auto v = VBar(), h = HBar();
    if (lScroll.value_or(false) && hBitmap && v && h) {
        // The range top is steps_of of the limit: a limit of 95 with step 10 gives range 0..10.
        v->SetRange(0, steps_of(-BottomLimit(), nVStep));
        h->SetRange(0, steps_of(-RightLimit(), nHStep));
    }
    // Offsets are refitted even without bars, since the limits may have changed.
    KeepOffsets();
    ShowOffsetsOnBars();
}

void TBitmap::MoveChildren(int nRows, int nCols, bool lReverse) {
    // Child positions change by nRows on top (index 0) and nCols on left (index 1).
    if (aControls.empty() || (nRows == 0 && nCols == 0)) return;
    const auto move = [&](const std::shared_ptr<TWindow>& c) {
        if (!c || !c->hWnd) return;
        const RectList r = GETCOORS(c->hWnd);
        // The qualified calls take each child's window size rather than an override such as
        // TBitmap's zoomed picture size.
        MOVEWINDOW(c->hWnd, r[0] + nRows, r[1] + nCols, c->TWindow::nWidth(), c->TWindow::nHeight(),
                   true);
        c->CoorsUpdate();
    };
    // A copy: a child's move may reach code that changes the list.
    const std::vector<std::shared_ptr<TWindow>> children = aControls;
    if (lReverse)
        std::for_each(children.rbegin(), children.rend(), move);
    else
        std::for_each(children.begin(), children.end(), move);
}

void TBitmap::AdjControls(bool lReverse) {
    // Only vertical movement is handled here. Horizontal callers use MoveChildren directly.
    if (nX != nOldX) MoveChildren(nX - nOldX, 0, lReverse);
}

void TBitmap::Center() {
    const std::shared_ptr<TWindow> parent = oWnd.lock();
    if (!parent || !parent->hWnd) return;
    const RectList client = GETCLIENTRECT(parent->hWnd);
    // Without a picture the control keeps its own size.
    const int height = hBitmap ? nHeight() : TWindow::nHeight();
    const int width = hBitmap ? nWidth() : TWindow::nWidth();
    // For example, a client 300 high and a picture 100 high give top 100. A picture larger than
    // the client is placed at 0.
    const int top = std::max(0, (client[2] - height) / 2);
    const int left = std::max(0, (client[3] - width) / 2);
    SetCoors(TRect(top, left, top + height - 1, left + width - 1));
}

// ---- handlers ------------------------------------------------------------------------------

HResult TBitmap::Destroy() {
    // The handles are zeroed so a repeated Destroy frees nothing twice. The scroll bar wrappers
    // are released too.
    PALBMPFREE(hBitmap, hPalette);
    hBitmap = 0;
    hPalette = 0;
    oVScroll.reset();
    oHScroll.reset();
    if (hWnd) return TControl::Destroy();
    return std::nullopt;
}

bool TBitmap::End() {
    // A windowless holder made by Define only needs its handles freed.
    if (!hWnd) {
        Destroy();
        return true;
    }
    return TControl::End();
}

HResult TBitmap::EraseBkGnd(Handle hDC_) {
    // The callback's answer maps to a result: absent asks for default erasing.
    if (bEraseBkGnd) return bEraseBkGnd(hDC_).AsResult();
    // The painting covers the background.
    if (hBitmap) return LResult{1};
    if (oBrush) {
        FILLRECT(hDC_, GETCLIENTRECT(hWnd), oBrush->hBrush);
        return LResult{1};
    }
    return std::nullopt;
}

HResult TBitmap::Command(WParam, LParam nLParam) {
    // The sender's handle travels whole in the second parameter.
    const auto target = static_cast<Handle>(nLParam);
    // The sender is told it was clicked.
    if (target) pf::send_message(target, UM_CLICK, 0, 0);
    return LResult{0};
}

HResult TBitmap::GotFocus(Handle hWndOld) {
    const HResult r = TControl::GotFocus(hWndOld);
    // The picture and palette are brought forward after the base focus handling.
    SetFore();
    return r;
}

Value TBitmap::Inspect(const std::string& cData) {
    if (cData != "cBmpFile") return {};
    // A weak pointer keeps the stored editor callback from holding the control alive. Once the
    // control is gone, the callback answers absent.
    std::weak_ptr<TBitmap> weak = SelfBitmap();
    // The property editor's button: a BMP file from the file dialog, loaded at once.
    return Value(ValueFn([weak](const ValueList&) -> Value {
        const std::shared_ptr<TBitmap> self = weak.lock();
        if (!self) return {};
        // The current file name serves as the dialog filter when there is one, otherwise *.bmp.
        const std::string filter =
            self->cBmpFile.empty() ? "*.bmp|*.bmp" : self->cBmpFile + "|*.bmp";
        const std::optional<std::string> chosen = CGETFILE(filter, "Select a BMP file", self->hWnd);
        // A cancelled dialog answers absent and loads nothing.
        if (!chosen) return {};
        self->LoadImage(std::string(), *chosen);
        return Value(*chosen);
    }));
}

HResult TBitmap::KeyDown(int nKey, std::int64_t nFlags) {
    if (lScroll.value_or(false)) {
        // Up moves the offset toward 0, showing the upper part, so it calls ScrollDown. Down calls
        // ScrollUp. Other keys, or any key without scrolling, go to the base handler.
        switch (nKey) {
        case 38: // up
            ScrollDown();
            return LResult{0};
        case 40: // down
            ScrollUp();
            return LResult{0};
        case 33: // page up
            PageUp();
            return LResult{0};
        case 34: // page down
            PageDown();
            return LResult{0};
        default:
            break;
        }
    }
    return TControl::KeyDown(nKey, nFlags);
}

HResult TBitmap::Display() {
    PaintWithinBeginEnd();
    return LResult{0};
}

HResult TBitmap::Paint() {
    // There is nothing to paint without a DC.
    if (!hDC || !*hDC) return LResult{0};
    const DispBracket bracket = DispBegin();
    // DispEnd runs on both paths. An exception from painting or from bPainted is rethrown only
    // after the bracket is closed.
    try {
        PaintPicture(*hDC);
        if (bPainted) bPainted(*hDC, cPS.value_or(""), *this);
    } catch (...) {
        DispEnd(bracket);
        throw;
    }
    DispEnd(bracket);
    return LResult{0};
}

void TBitmap::PaintPicture(Handle dc) {
    const RectList client = GETCLIENTRECT(hWnd);
    const std::shared_ptr<TWindow> parent = oWnd.lock();
    // The parent's brush is preferred, then the control's own, and otherwise no fill.
    const Handle back = parent && parent->oBrush ? parent->oBrush->hBrush
                        : oBrush                 ? oBrush->hBrush
                                                 : 0;
    // 1. The background: the parent's brush, its pattern continuing under the control.
    if (!(ISAPPTHEMED() && oBrush && !oBrush->hBitmap && lTransparent.value_or(false))) {
        const Handle pattern = oBrush ? oBrush->hBitmap : 0;
        // With an 8x8 pattern and nLeft 20, the origin is -12, so the pattern lines up with the
        // parent's.
        const int bw = pattern ? NBMPWIDTH(pattern) : 0, bh = pattern ? NBMPHEIGHT(pattern) : 0;
        SETBRUSHORGEX(dc, bw - nLeft, bh - nTop);
    }
    if (back) FILLRECT(dc, client, back);

    // 2. A picture named but not loaded yet.
    if (!hBitmap && !cBmpFile.empty()) LoadBMP(cBmpFile);
    const std::optional<pf::Size> size = picture_size(hBitmap);
    if (!size) return;

    // 3. The picture.
    int width = 0, height = 0;
    // Stretching uses the client size. Otherwise the zoomed size is used, and a zoom of zero or
    // less stops after the background.
    if (lStretch) {
        width = client[3] - client[1];
        height = client[2] - client[0];
    } else {
        if (nZoom <= 0) return;
        width = nWidth();
        height = nHeight();
    }
    if (width <= 0 || height <= 0) return;
    // A stretched picture covers the control from its corner, whatever offsets were left.
    const int row = lStretch ? 0 : nX, col = lStretch ? 0 : nY;
    // Alpha blending is used when enabled and the picture has alpha. Otherwise a plain palette
    // draw is made, or a keyed transparent draw. The blend takes col as left and row as top, since
    // nX is vertical.
    if (SETALPHA() && lHasAlpha) {
        blend_visible_part(dc, hBitmap, *size, col, row, width, height, client[3] - client[1],
                           client[2] - client[0], nAlphaLevel());
    } else if (!lTransparent.value_or(false)) {
        PALBMPDRAW(dc, row, col, hBitmap, hPalette, width, height, std::nullopt, false,
                   nClrPane.value_or(0));
    } else {
        // Keyed on the top-left pixel; the source is the picture's own size.
        const Color key = corner_color(dc, hBitmap);
        // The background colour is set to white for the keyed copy and restored afterwards.
        const Color old = SETBKCOLOR(dc, 0x00FFFFFF);
        TRANSBMP(hBitmap, size->width, size->height, key, dc, col, row, width, height);
        SETBKCOLOR(dc, old);
    }
}

HResult TBitmap::ReSize(Opt<int> nSizeType, Opt<int> nWidth_, Opt<int> nHeight_) {
    // A larger control leaves less to scroll: the picture does not stay scrolled past its end.
    KeepInRange();
    return TControl::ReSize(nSizeType, nWidth_, nHeight_);
}

HResult TBitmap::HandleEvent(Msg nMsg, WParam w, LParam l) {
    const auto lp = static_cast<std::uint64_t>(l);
    // The high word becomes the row and the low word the column.
    if (nMsg == WM_MOUSELEAVE) return MouseLeave(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    // Hit testing goes straight to the default window procedure, past the base control.
    if (nMsg == WM_NCHITTEST) return pf::def_window_proc(hWnd, nMsg, w, l);
    return TControl::HandleEvent(nMsg, w, l);
}

HResult TBitmap::VScroll(WParam nWParam, LParam) {
    // These are the standard scroll codes. Line up (0) moves toward 0, so it calls ScrollDown.
    // Unknown codes answer absent.
    const int code = LOWORD(static_cast<std::uint64_t>(nWParam));
    switch (code) {
    case 0:
        ScrollDown();
        return LResult{0};
    case 1:
        ScrollUp();
        return LResult{0};
    case 2:
        PageUp();
        return LResult{0};
    case 3:
        PageDown();
        return LResult{0};
    case 4:
    case 5: { // the thumb, released or dragged: the picture follows it
        nOldX = nX;
        const int pos = pf::scroll_thumb_pos(nWParam);
        // For example, position 3 with step 10 and limit 25 gives -30, which is clamped to -25.
        nX = within(-std::int64_t{pos} * std::max(1, nVStep), BottomLimit());
        if (auto v = VBar()) v->SetPos(pos);
        Refresh(false);
        AdjControls();
        return LResult{0};
    }
    case 6:
        nOldX = nX;
        nX = 0;
        if (auto v = VBar()) v->GoTop();
        Refresh(false);
        AdjControls();
        return LResult{0};
    case 7:
        nOldX = nX;
        // The bottom is the full negative limit, which is 0 when stretched.
        nX = -BottomLimit();
        if (auto v = VBar()) v->GoBottom();
        Refresh(false);
        AdjControls();
        return LResult{0};
    default:
        return std::nullopt;
    }
}

HResult TBitmap::HScroll(WParam nWParam, LParam) {
    const int code = LOWORD(static_cast<std::uint64_t>(nWParam));
    switch (code) {
    // Line left (0) moves the offset toward 0, so it calls ScrollRight.
    case 0:
        ScrollRight();
        return LResult{0};
    case 1:
        ScrollLeft();
        return LResult{0};
    case 2:
        PageLeft();
        return LResult{0};
    case 3:
        PageRight();
        return LResult{0};
    case 4:
    case 5: {
        nOldY = nY;
        const int pos = pf::scroll_thumb_pos(nWParam);
        // The thumb position is scaled by nHStep and clamped, as for the vertical bar.
        nY = within(-std::int64_t{pos} * std::max(1, nHStep), RightLimit());
        if (auto h = HBar()) h->SetPos(pos);
        Refresh(false);
        MoveChildren(0, nY - nOldY, false);
        return LResult{0};
    }
    case 6:
        nOldY = nY;
        nY = 0;
        if (auto h = HBar()) h->GoTop();
        Refresh(false);
        MoveChildren(0, nY - nOldY, false);
        return LResult{0};
    case 7:
        nOldY = nY;
        nY = -RightLimit();
        if (auto h = HBar()) h->GoBottom();
        Refresh(false);
        MoveChildren(0, nY - nOldY, false);
        return LResult{0};
    default:
        return std::nullopt;
    }
}

HResult TBitmap::MouseLeave(int nRow, int nCol, int nKeyFlags) {
    // Answering absent lets default processing run after the callback.
    if (bMLeave) bMLeave(nRow, nCol, nKeyFlags, *this);
    return std::nullopt;
}

} // namespace korvel
