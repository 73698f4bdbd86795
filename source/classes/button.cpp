/*
 * Builds and drives a push button control. New places it in character cells of 18 x 6 pixels or in
 * pixels, and either creates the native window at once (when the parent already has one) or passes
 * the button to the parent's DefControl; ReDefine instead binds the button to a dialog item that
 * Initiate later reads. Click runs the when-test, moves the focus without validation, then runs
 * the action and, for non-cancel buttons, the base click. Click and the focus handlers post
 * BM_SETSTYLE to switch the default-button look on and off. The lProcessing flag keeps Click from
 * running inside itself.
 */
#include "classes/button.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/gfx/utf8.h"
#include "platform/window_system.h"
#include "winapi/app.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

namespace {
// Posted with 1 to give the button the default-push-button look and with 0 to take it away; the
// last argument asks for a redraw.
constexpr Msg BM_SETSTYLE = 0x00F4;
}

const std::vector<std::vector<std::string>>& TButton::aEvents() const {
    static const std::vector<std::vector<std::string>> e = {{"OnClick", "Sender"}};
    return e;
}

TButton& TButton::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, a.cCaption, std::move(a.oWnd), std::move(a.bAction), a.nWidth,
               a.nHeight, a.nHelpId, std::move(a.oFont), a.lDefault, a.lPixel, a.lDesign, a.cMsg,
               a.lUpdate, std::move(a.bWhen), std::move(a.bValid), a.lCancel, nCalledFrom);
}

TButton& TButton::New(Opt<int> nRow, Opt<int> nCol, Opt<std::string> cCaption_,
                      std::shared_ptr<TWindow> oParent, Callback<TButton&> bAction_,
                      Opt<int> nWidth_, Opt<int> nHeight_, Opt<int> nHelpId_,
                      std::shared_ptr<TFont> oFont_, bool lDefault_, bool lPixel, bool lDesign,
                      Opt<std::string> cMsg_, bool lUpdate_, Callback<> bWhen_,
                      Callback<TWindow&> bValid_, bool lCancel_, KvCallLine nCalledFrom) {
    KvScope scope("TButton:New", nCalledFrom);
    const std::string caption = cCaption_.value_or("&Button");
    if (!oParent) oParent = GETWNDDEFAULT();
    if (!oFont_ && oParent) oFont_ = oParent->oFont;
    // Six pixels a character of the caption, however many bytes each takes.
    const int width = nWidth_.value_or(std::max(
        6 * static_cast<int>(std::min<std::size_t>(platform::gfx::count_chars(caption), 10000)),
        30));
    const int height = nHeight_.value_or(13);
    cCaption = caption;
    // Row 2 and column 10 in cells become top 36 and left 60.
    nTop = lPixel ? nRow.value_or(0) : nRow.value_or(0) * 18;
    nLeft = lPixel ? nCol.value_or(0) : nCol.value_or(0) * 6;
    nBottom = nTop + height;
    nRight = nLeft + width;
    nHelpId = nHelpId_;
    bAction = std::move(bAction_);
    oWnd = oParent;
    oFont = oFont_;
    std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Style bit 1 is the default-push-button style, which Initiate reads back from a dialog item.
    if (lDefault_) style |= 1;
    if (lDesign) style |= WS_CLIPSIBLINGS;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = lDesign;
    lCaptured = false;
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    lDefault = lDefault_;
    lCancel = lCancel_;
    lProcessing = false;
    // With no window yet on the parent, DefControl defers creation, and the font is not applied
    // here.
    if (oParent && oParent->hWnd) {
        Create("BUTTON");
        oParent->AddControl(Self());
        if (oFont) {
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign) CheckDots();
    return *this;
}

TButton& TButton::ReDefine(Opt<std::uint64_t> nId_, Callback<TButton&> bAction_,
                           std::shared_ptr<TWindow> oParent, Opt<int> nHelpId_,
                           Opt<std::string> cMsg_, bool lUpdate_, Callback<> bWhen_,
                           Callback<TWindow&> bValid_, Opt<std::string> cCaption_, bool lCancel_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    // The handle stays 0 until Initiate binds the dialog item.
    hWnd = 0;
    nId = nId_;
    bAction = std::move(bAction_);
    oWnd = oParent;
    nHelpId = nHelpId_;
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    cCaption = std::move(cCaption_);
    lCancel = lCancel_;
    lCaptured = false;
    lDrag = false;
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TButton::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    lDefault = (pf::get_window_long(hWnd, GWL_STYLE) & 1) != 0;
    lProcessing = false;
    // A non-empty caption replaces the dialog item's own text.
    if (cCaption && !cCaption->empty()) pf::set_window_text(hWnd, *cCaption);
}

void TButton::Click() {
    // A click that arrives while the action is still running is ignored.
    if (lProcessing) return;
    KvScope scope("TButton:Click");
    // The object may end inside its action (a button that closes its dialog).
    std::shared_ptr<TWindow> keep = Self();
    lProcessing = true;
    // The flag goes down however the click ends, a failing action included: otherwise the
    // button would ignore every later click.
    struct Reset {
        TButton& b;
        ~Reset() { b.lProcessing = false; }
    } reset{*this};
    // A failing when-test stops the click; the Reset still lowers the flag.
    if (bWhen && !lWhen()) return;
    if (pf::get_focus() != hWnd && oWnd) {
        // The focus moves to the button without validating the control that had it.
        oWnd->lValidating = true;
        pf::set_focus(hWnd);
        if (oWnd) oWnd->lValidating = false;
    }
    if (bAction) bAction(*this);
    // A cancel button runs only its own action, and the base click needs a live parent window.
    if (!lCancel && oWnd && oWnd->hWnd) TControl::Click();
    // The action may have destroyed the button, so the style is posted only while a window
    // remains; the default button keeps its look without the focus.
    if (hWnd) {
        if (pf::get_focus() == hWnd)
            pf::post_message(hWnd, BM_SETSTYLE, 1, 1);
        else if (!lDefault)
            pf::post_message(hWnd, BM_SETSTYLE, 0, 1);
    }
}

HResult TButton::GotFocus(Handle hWndOld) {
    pf::post_message(hWnd, BM_SETSTYLE, 1, 1);
    return TControl::GotFocus(hWndOld);
}

HResult TButton::LostFocus(Handle hWndNew) {
    if (!lDefault) pf::post_message(hWnd, BM_SETSTYLE, 0, 1);
    return TControl::LostFocus(hWndNew);
}

HResult TButton::LButtonUp(int nRow, int nCol, int nFlags) {
    // OnClick runs on every mouse-up, design mode included; only while dragging does the base
    // handler get the event.
    if (OnClick) OnClick(*this);
    if (lDrag.value_or(false)) return TControl::LButtonUp(nRow, nCol, nFlags);
    lMouseDown = false;
    return std::nullopt;
}

HResult TButton::MouseMove(int nRow, int nCol, int nFlags) {
    TControl::MouseMove(nRow, nCol, nFlags);
    return std::nullopt;
}

HResult TButton::KeyDown(int nKey, std::int64_t nFlags) {
    if (oWnd) oWnd->nLastKey = nKey;
    switch (nKey) {
    // Virtual keys 38 and 37 (up, left) go to the previous control, 40 and 39 (down, right) to the
    // next, and 13 (Enter) posts a click. A bKeyDown callback replaces each of these defaults, and
    // the 0 result ends handling of the key.
    case 38:
    case 37:
        if (bKeyDown)
            bKeyDown(nKey, nFlags);
        else if (oWnd)
            oWnd->GoPrevCtrl(hWnd);
        return LResult{0};
    case 40:
    case 39:
        if (bKeyDown)
            bKeyDown(nKey, nFlags);
        else if (oWnd)
            oWnd->GoNextCtrl(hWnd);
        return LResult{0};
    case 13:
        if (bKeyDown)
            bKeyDown(nKey, nFlags);
        else
            pf::post_message(hWnd, UM_CLICK, 0, 0);
        return LResult{0};
    default:
        return TControl::KeyDown(nKey, nFlags);
    }
}

std::string TButton::cToChar(Opt<std::string>) {
    // The argument is ignored: the base always gets "BUTTON".
    return TControl::cToChar("BUTTON");
}

} // namespace korvel
