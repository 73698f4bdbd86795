/*
 * A multi-line text control over the platform's "EDIT" window class, built either by New or from a
 * dialog template by ReDefine and then finished in Initiate. New creates the window at once when
 * the parent already has a handle; otherwise it hands the control to the parent's DefControl.
 * Until a window exists the text lives in cCaption; after that it lives in the window. Change
 * copies edits back into cCaption and through bSetGet. The control raises lShowing around the text
 * it writes itself, so that Change does not treat that text as an edit.
 */
#include "classes/mget.h"

#include "classes/font.h"
#include "classes/get.h"
#include "platform/edit.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

namespace korvel {

namespace pf = platform;

TMultiGet& TMultiGet::New(NewArgs a) {
    return New(a.nTop, a.nLeft, a.cText, std::move(a.oWnd), a.nWidth, a.nHeight, std::move(a.oFont),
               a.lVScroll, a.lHScroll, a.nClrText, a.nClrBack, a.lBorder, a.lReadOnly,
               std::move(a.bSetGet), std::move(a.bChange), std::move(a.bValid), a.lWantTab);
}

TMultiGet& TMultiGet::New(int nTop_, int nLeft_, const std::string& cText,
                          std::shared_ptr<TWindow> oParent, int nWidth_, int nHeight_,
                          std::shared_ptr<TFont> oFont_, bool lVScroll, bool lHScroll,
                          Opt<Color> nClrText_, Opt<Color> nClrBack_, bool lBorder, bool lReadOnly_,
                          Callback<Opt<Value>> bSetGet_, Callback<> bChange_,
                          Callback<TWindow&> bValid_, bool lWantTab_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    bSetGet = std::move(bSetGet_);
    bChange = std::move(bChange_);
    bValid = std::move(bValid_);
    lReadOnly = lReadOnly_;
    lWantTab = lWantTab_;
    // With an accessor, the initial text is the accessor's value shown through TGet, and cText is
    // ignored.
    cCaption = bSetGet ? TGet::ValueText(VarGet()) : cText;
    nTop = nTop_;
    nLeft = nLeft_;
    // The bottom and right edges are inclusive: nTop 10 with nHeight 60 gives nBottom 69.
    nBottom = nTop + nHeight_ - 1;
    nRight = nLeft + nWidth_ - 1;
    oWnd = oParent;
    // Without a font of its own, the control takes the parent's font, if there is a parent.
    oFont = oFont_ ? oFont_ : (oParent ? oParent->oFont : nullptr);
    std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | pf::edit_style::multi_line;
    // A read-only area leaves out want_return, so Enter does not type a line break there; an
    // editable one gets it.
    if (lReadOnly)
        style |= pf::edit_style::read_only;
    else
        style |= pf::edit_style::want_return;
    if (lWantTab) style |= pf::edit_style::want_tab;
    if (lVScroll) style |= WS_VSCROLL;
    if (lHScroll) style |= WS_HSCROLL | pf::edit_style::auto_hscroll;
    if (lBorder) style |= WS_BORDER;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = false;
    lCaptured = false;
    SetColor(nClrText_.value_or(GETSYSCOLOR(8)), nClrBack_.value_or(GETSYSCOLOR(5)));
    if (oParent && oParent->hWnd) {
        // Raising lShowing around Create makes Change return early for any text the window
        // receives while it is being made.
        lShowing = true;
        Create("EDIT");
        lShowing = false;
        oParent->AddControl(Self());
        if (oFont) {
            // The member is emptied before SetFont receives the font.
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
    } else if (oParent) {
        // No parent window yet: the parent defines the control now, and Initiate attaches it
        // later.
        oParent->DefControl(Self());
    }
    return *this;
}

TMultiGet& TMultiGet::ReDefine(Opt<std::uint64_t> nId_, Callback<Opt<Value>> bSetGet_,
                               std::shared_ptr<TWindow> oParent, bool lReadOnly_,
                               Callback<> bChange_, Callback<TWindow&> bValid_,
                               Opt<Color> nClrText_, Opt<Color> nClrBack_,
                               std::shared_ptr<TFont> oFont_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    // The handle is cleared because the window comes from the dialog, through Initiate.
    hWnd = 0;
    nId = nId_;
    bSetGet = std::move(bSetGet_);
    // Without an accessor, cCaption keeps whatever it held before.
    if (bSetGet) cCaption = TGet::ValueText(VarGet());
    oWnd = oParent;
    lReadOnly = lReadOnly_;
    bChange = std::move(bChange_);
    bValid = std::move(bValid_);
    // Unlike New, this does not fall back to the parent's font.
    oFont = std::move(oFont_);
    lCaptured = false;
    lDrag = false;
    SetColor(nClrText_.value_or(GETSYSCOLOR(8)), nClrBack_.value_or(GETSYSCOLOR(5)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TMultiGet::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    // Nothing more can be done without a handle from the dialog.
    if (!hWnd) return;
    // The read-only state is sent to the window because a template's style may lack it.
    if (lReadOnly) pf::send_message(hWnd, pf::edit_msg::set_read_only, 1, 0);
    lShowing = true;
    if (cCaption) pf::set_window_text(hWnd, *cCaption);
    lShowing = false;
}

// The argument is ignored; the class is always "EDIT".
std::string TMultiGet::cToChar(Opt<std::string>) {
    pf::register_text_controls();
    return TControl::cToChar("EDIT");
}

std::string TMultiGet::cText() const {
    // Without a window, the cached caption is returned, or "" when none was set.
    return hWnd ? pf::window_text(hWnd) : cCaption.value_or("");
}

void TMultiGet::cText(const std::string& cNew) {
    // With a window, only its text is set here; without one, the caption and the accessor are
    // updated directly.
    if (hWnd) {
        pf::set_window_text(hWnd, cNew);
    } else {
        cCaption = cNew;
        if (bSetGet) VarPut(TGet::TextValue(cNew, VarGet()));
    }
}

void TMultiGet::Refresh(bool lErase) {
    // The accessor's value is written under lShowing so that Change does not write it straight
    // back.
    if (hWnd && bSetGet) {
        lShowing = true;
        pf::set_window_text(hWnd, TGet::ValueText(VarGet()));
        lShowing = false;
    }
    TControl::Refresh(lErase);
}

void TMultiGet::Change() {
    // Writes made by the control itself, and calls made before a window exists, are ignored.
    if (lShowing || !hWnd) return;
    const std::string text = pf::window_text(hWnd);
    cCaption = text;
    if (bSetGet) VarPut(TGet::TextValue(text, VarGet()));
    // bChange runs only after cCaption and the accessor hold the new text.
    if (bChange) bChange();
}

void TMultiGet::SetReadOnly(bool lOn) {
    lReadOnly = lOn;
    // Only the read-only flag changes; the want_return style chosen in New stays as it was.
    if (hWnd) pf::send_message(hWnd, pf::edit_msg::set_read_only, lOn ? 1 : 0, 0);
}

HResult TMultiGet::KeyChar(int nKey, std::int64_t nFlags) {
    // An empty result skips TControl's key handling for Enter and, with lWantTab, for Tab, so that
    // the edit field itself receives them. A read-only area passes every key to TControl.
    if (!lReadOnly && (nKey == VK_RETURN || (nKey == VK_TAB && lWantTab))) return std::nullopt;
    return TControl::KeyChar(nKey, nFlags);
}

} // namespace korvel
