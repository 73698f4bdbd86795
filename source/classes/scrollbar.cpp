/*
 * Drives a scroll bar in one of two forms: its own control window, or the built-in bar of its
 * owner window (lIsChild). hBarWnd and nBarCode choose the handle and bar code for every position
 * and range call, so oWnd, lIsChild and lVertical must be set before SetRange or SetPos runs. New
 * creates a control at once when the parent has a window; WinNew attaches to the owner's bar;
 * ReDefine only registers with DefControl, and Initiate pushes the range later. HandleEvent turns
 * the UM_ scroll messages into the move methods, which adjust the position and then run the user's
 * callbacks.
 */
#include "classes/scrollbar.h"

#include "function/resources.h"
#include "platform/scroll_bar.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/scroll.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace korvel {

namespace pf = platform;

namespace {
// The style bit that makes a control scroll bar vertical; nOrientation sets or clears it.
constexpr std::uint32_t kSbsVert = 1;
// Bar codes passed to the scroll functions: 0 or 1 for an owner's horizontal or vertical bar, 2
// for a bar that is its own control.
constexpr int kSbHorz = 0;
constexpr int kSbVert = 1;
constexpr int kSbCtl = 2;

// A position a page away, held at the ends of int.
int saturated(std::int64_t n) {
    // Holds the sum inside int only; the result is not kept within nMin..nMax. A position of
    // 2147483640 plus a page of 100 gives 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(n, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
} // namespace

const std::vector<std::string>& TScrollBar::aProperties() const {
    // Built once on first call and shared by every instance: ten property names.
    static const std::vector<std::string> props = {"cVarName", "nMin",        "nMax",   "nPgStep",
                                                   "nTop",     "nLeft",       "nWidth", "nHeight",
                                                   "Cargo",    "nOrientation"};
    return props;
}

TScrollBar& TScrollBar::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, a.nMin, a.nMax, a.nPgStep, a.lVertical, std::move(a.oWnd), a.nWidth,
               a.nHeight, std::move(a.bUp), std::move(a.bDown), std::move(a.bPgUp),
               std::move(a.bPgDn), std::move(a.bPos), a.lPixel, a.nClrFore, a.nClrBack, a.cMsg,
               a.lUpdate, std::move(a.bWhen), std::move(a.bValid), a.lDesign, nCalledFrom);
}

TScrollBar& TScrollBar::New(Opt<int> nRow, Opt<int> nCol, Opt<int> nMin_, Opt<int> nMax_,
                            Opt<int> nPgStep_, Opt<bool> lVertical_,
                            std::shared_ptr<TWindow> oParent, Opt<int> nWidth_, Opt<int> nHeight_,
                            Callback<> bUp, Callback<> bDown, Callback<> bPgUp, Callback<> bPgDn,
                            Callback<int> bPos_, bool lPixel, Opt<Color> nClrFore,
                            Opt<Color> nClrBack, Opt<std::string> cMsg_, bool lUpdate_,
                            Callback<> bWhen_, Callback<TWindow&> bValid_, bool lDesign,
                            KvCallLine nCalledFrom) {
    KvScope scope("TScrollBar:New", nCalledFrom);
    const bool vertical = lVertical_.value_or(true);
    if (!oParent) oParent = GETWNDDEFAULT();
    // Default sizes are 16×100 for a vertical bar and 100×17 for a horizontal one.
    const int width = nWidth_.value_or(vertical ? 16 : 100);
    const int height = nHeight_.value_or(vertical ? 100 : 17);
    cCaption = "";
    // Without lPixel, a row is 14 pixels and a column 8. Row 3 and column 5 give nTop 42 and nLeft
    // 40, so a default vertical bar ends at nBottom 141 and nRight 55.
    nTop = lPixel ? nRow.value_or(0) : nRow.value_or(0) * 14;
    nLeft = lPixel ? nCol.value_or(0) : nCol.value_or(0) * 8;
    nBottom = nTop + height - 1;
    nRight = nLeft + width - 1;
    nMin = nMin_.value_or(0);
    nMax = nMax_.value_or(0);
    nPgStep = nPgStep_.value_or(1);
    lVertical = vertical;
    lReDraw = true;
    std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (vertical) style |= kSbsVert;
    if (lDesign) style |= WS_CLIPSIBLINGS;
    nStyle = style;
    bGoUp = std::move(bUp);
    bGoDown = std::move(bDown);
    bPageUp = std::move(bPgUp);
    bPageDown = std::move(bPgDn);
    bPos = std::move(bPos_);
    oWnd = oParent;
    lIsChild = false;
    lDrag = lDesign;
    lCaptured = false;
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    SetColor(nClrFore.value_or(GETSYSCOLOR(5)), nClrBack.value_or(GETSYSCOLOR(0)));
    if (oParent && oParent->hWnd) {
        // SetRange and SetPos need the handle that Create gives, so they come after it. The
        // position starts at nMin.
        Create("SCROLLBAR");
        SetRange(nMin, nMax);
        SetPos(nMin);
        oParent->AddControl(Self());
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign) CheckDots();
    return *this;
}

TScrollBar& TScrollBar::WinNew(Opt<int> nMin_, Opt<int> nMax_, Opt<int> nPgStep_,
                               Opt<bool> lVertical_, std::shared_ptr<TWindow> oParent,
                               Callback<> bUp, Callback<> bDown, Callback<> bPgUp, Callback<> bPgDn,
                               Callback<int> bPos_, Opt<Color>, Opt<Color>, bool lUpdate_,
                               Callback<> bWhen_, Callback<TWindow&> bValid_) {
    // The owner and lIsChild are set before SetRange so that hBarWnd returns the owner's handle.
    // The two colour arguments are ignored.
    oWnd = oParent;
    lVertical = lVertical_.value_or(true);
    lReDraw = true;
    lIsChild = true;
    // Default range 1 to 2, unlike New and ReDefine, whose default is 0 to 0.
    nMin = nMin_.value_or(1);
    nMax = nMax_.value_or(2);
    nPgStep = nPgStep_.value_or(1);
    bGoUp = std::move(bUp);
    bGoDown = std::move(bDown);
    bPageUp = std::move(bPgUp);
    bPageDown = std::move(bPgDn);
    bPos = std::move(bPos_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    hWnd = 0;
    SetRange(nMin, nMax);
    SetPos(nMin);
    return *this;
}

TScrollBar& TScrollBar::ReDefine(Opt<std::uint64_t> nId_, Opt<int> nMin_, Opt<int> nMax_,
                                 Opt<int> nPgStep_, std::shared_ptr<TWindow> oParent,
                                 Callback<> bUp, Callback<> bDown, Callback<> bPgUp,
                                 Callback<> bPgDn, Callback<int> bPos_, Opt<Color> nClrFore,
                                 Opt<Color> nClrBack, Opt<std::string> cMsg_, bool lUpdate_,
                                 Callback<> bWhen_, Callback<TWindow&> bValid_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    nId = nId_;
    nMin = nMin_.value_or(0);
    nMax = nMax_.value_or(0);
    nPgStep = nPgStep_.value_or(1);
    oWnd = oParent;
    bGoUp = std::move(bUp);
    bGoDown = std::move(bDown);
    bPageUp = std::move(bPgUp);
    bPageDown = std::move(bPgDn);
    bPos = std::move(bPos_);
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    // The orientation of a resource's bar is not read from its style.
    lVertical = false;
    lReDraw = true;
    lIsChild = false;
    lDrag = false;
    lCaptured = false;
    // With no handle yet, Initiate applies the range and moves the position to nMin once the
    // dialog supplies the window.
    hWnd = 0;
    SetColor(nClrFore.value_or(GETSYSCOLOR(5)), nClrBack.value_or(GETSYSCOLOR(0)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TScrollBar::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    SetRange(nMin, nMax);
    SetPos(nMin);
}

Handle TScrollBar::hBarWnd() const {
    if (!lIsChild) return hWnd;
    // An owner that no longer exists yields handle 0.
    const std::shared_ptr<TWindow> owner = oWnd.lock();
    return owner ? owner->hWnd : 0;
}

int TScrollBar::nBarCode() const {
    if (!lIsChild) return kSbCtl;
    return lVertical ? kSbVert : kSbHorz;
}

int TScrollBar::GetPos() const {
    return GETSCROLLPOS(hBarWnd(), nBarCode());
}

std::array<int, 2> TScrollBar::GetRange() const {
    return GETSCROLLRANGE(hBarWnd(), nBarCode());
}

void TScrollBar::SetPos(int nPos) {
    SETSCROLLPOS(hBarWnd(), nBarCode(), nPos, lReDraw);
}

void TScrollBar::SetRange(int nMin_, int nMax_) {
    nMin = nMin_;
    nMax = nMax_;
    SETSCROLLRANGE(hBarWnd(), nBarCode(), nMin, nMax, lReDraw);
}

void TScrollBar::GoUp() {
    // Moves by one only while inside the range; the callback runs even when already at nMin.
    const int pos = GetPos();
    if (pos > nMin) SetPos(pos - 1);
    if (bGoUp) bGoUp();
}

void TScrollBar::GoDown() {
    const int pos = GetPos();
    if (pos < nMax) SetPos(pos + 1);
    if (bGoDown) bGoDown();
}

void TScrollBar::GoTop() {
    SetPos(nMin);
    if (bGoTop) bGoTop();
}

void TScrollBar::GoBottom() {
    SetPos(nMax);
    if (bGoBottom) bGoBottom();
}

void TScrollBar::PageUp() {
    SetPos(saturated(std::int64_t{GetPos()} - nPgStep));
    if (bPageUp) bPageUp();
}

void TScrollBar::PageDown() {
    SetPos(saturated(std::int64_t{GetPos()} + nPgStep));
    if (bPageDown) bPageDown();
}

void TScrollBar::ThumbPos(int nPos) {
    if (bPos) bPos(nPos);
}

void TScrollBar::ThumbTrack(int nPos) {
    if (bTrack) bTrack(nPos);
}

// The page size also becomes nPgStep, so PageUp and PageDown step by it afterwards. The answer is
// SETSCROLLINFO's result.
bool TScrollBar::SetPage(int nSize, bool lReDraw_) {
    nPgStep = nSize;
    return SETSCROLLINFO(hBarWnd(), nBarCode(), nSize, lReDraw_);
}

// 1 makes the bar vertical and 2 makes it horizontal; any other value, or a value matching the
// current style, changes nothing. The bar repaints only when the style really changed.
void TScrollBar::nOrientation(int n) {
    if (!hWnd) return;
    const auto style = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_STYLE));
    std::uint32_t now = style;
    if (n == 2 && (style & kSbsVert)) now = style & ~kSbsVert;
    if (n == 1 && !(style & kSbsVert)) now = style | kSbsVert;
    if (now == style) return;
    pf::set_window_long(hWnd, GWL_STYLE, now);
    pf::invalidate_rect(hWnd, nullptr, true);
}

HResult TScrollBar::MouseMove(int nRow, int nCol, int nFlags) {
    // TControl's answer is passed on only while dragging; otherwise the method answers nothing.
    HResult r = TControl::MouseMove(nRow, nCol, nFlags);
    if (lDrag.value_or(false)) return r;
    return std::nullopt;
}

std::string TScrollBar::cToChar(Opt<std::string>) {
    return TControl::cToChar("SCROLLBAR");
}

HResult TScrollBar::HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) {
    switch (nMsg) {
    case UM_SCROLLUP:
        GoUp();
        return LResult{0};
    case UM_SCROLLDOWN:
        GoDown();
        return LResult{0};
    case UM_SCROLLPAGEUP:
        PageUp();
        return LResult{0};
    case UM_SCROLLPAGEDOWN:
        PageDown();
        return LResult{0};
    case UM_THUMBPOS:
        // The new thumb position travels in wParam; each message handled here answers 0.
        ThumbPos(static_cast<int>(nWParam));
        return LResult{0};
    case UM_THUMBTRACK:
        ThumbTrack(static_cast<int>(nWParam));
        return LResult{0};
    default:
        return TControl::HandleEvent(nMsg, nWParam, nLParam);
    }
}

} // namespace korvel
