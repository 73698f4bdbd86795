/*
 * Implements an edit control bound to a value through bSetGet. New creates the native control at
 * once when the parent already has a window; otherwise it only registers the control with
 * DefControl. ReDefine binds to a dialog control by id, and Initiate applies read-only, the length
 * limit and the current value once a handle exists. Values reach the control through ShowValue,
 * whose lShowing flag makes Change ignore the resulting notices. They come back through Change,
 * which turns text into a number when the bound value is a number. While there is no handle,
 * cCaption holds the text.
 */
#include "classes/get.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/edit.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include <charconv>
#include <cmath>

namespace korvel {

namespace pf = platform;

std::string TGet::ValueText(const Value& v) {
    if (v.IsAbsent()) return {};
    if (v.IsText()) return v.AsText();
    return CVALTOCHAR(v);
}

// Only a numeric current value turns text into a number. Spaces are trimmed and blank text gives
// 0.0. Text that std::from_chars cannot consume entirely as a finite number is stored as text, so
// " 12.5 " gives 12.5 but "12a" or "+5" stays text.
Value TGet::TextValue(const std::string& cText, const Value& like) {
    if (!like.IsNumber()) return Value(cText);
    const std::size_t first = cText.find_first_not_of(' ');
    const std::size_t last = cText.find_last_not_of(' ');
    if (first == std::string::npos) return Value(0.0);
    const std::string t = cText.substr(first, last - first + 1);
    double d = 0;
    const auto [at, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || at != t.data() + t.size() || !std::isfinite(d)) return Value(cText);
    return Value(d);
}

TGet& TGet::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, std::move(a.bSetGet), std::move(a.oWnd), a.nWidth, a.nHeight,
               std::move(a.oFont), a.lPixel, a.nClrText, a.nClrBack, a.lPassword, a.lReadOnly,
               a.lCenter, a.lRight, std::move(a.bValid), std::move(a.bChange), std::move(a.bWhen),
               a.cMsg, a.nHelpId, a.nLimit, a.lDesign, nCalledFrom);
}

TGet& TGet::New(Opt<int> nRow, Opt<int> nCol, Callback<Opt<Value>> bSetGet_,
                std::shared_ptr<TWindow> oParent, Opt<int> nWidth_, Opt<int> nHeight_,
                std::shared_ptr<TFont> oFont_, bool lPixel, Opt<Color> nClrText_,
                Opt<Color> nClrBack_, bool lPassword_, bool lReadOnly_, bool lCenter, bool lRight,
                Callback<TWindow&> bValid_, Callback<> bChange_, Callback<> bWhen_,
                Opt<std::string> cMsg_, Opt<int> nHelpId_, int nLimit_, bool lDesign,
                KvCallLine nCalledFrom) {
    KvScope scope("TGet:New", nCalledFrom);
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    // The parent defaults to the default window, and the font defaults to the parent's font.
    if (!oFont_ && oParent) oFont_ = oParent->oFont;
    bSetGet = std::move(bSetGet_);
    cCaption = ValueText(VarGet());
    // Without lPixel, a row is 18 pixels and a column 6: row 2, column 10 gives top 36 and left
    // 60, and the default size is 100 by 20.
    nTop = lPixel ? nRow.value_or(0) : nRow.value_or(0) * 18;
    nLeft = lPixel ? nCol.value_or(0) : nCol.value_or(0) * 6;
    nBottom = nTop + nHeight_.value_or(20);
    nRight = nLeft + nWidth_.value_or(100);
    oWnd = oParent;
    oFont = oFont_;
    lPassword = lPassword_;
    lReadOnly = lReadOnly_;
    // A negative limit becomes 0, and a limit of 0 sends no limit message.
    nLimit = std::max(0, nLimit_);
    std::uint32_t style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | pf::edit_style::auto_hscroll;
    if (lPassword) style |= pf::edit_style::password;
    if (lReadOnly) style |= pf::edit_style::read_only;
    if (lCenter) style |= pf::edit_style::center;
    if (lRight) style |= pf::edit_style::right;
    if (lDesign) style |= WS_CLIPSIBLINGS;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = lDesign;
    lCaptured = false;
    bValid = std::move(bValid_);
    bChange = std::move(bChange_);
    bWhen = std::move(bWhen_);
    cMsg = std::move(cMsg_);
    nHelpId = nHelpId_;
    SetColor(nClrText_.value_or(GETSYSCOLOR(8)), nClrBack_.value_or(GETSYSCOLOR(5)));
    if (oParent && oParent->hWnd) {
        // lShowing is raised around Create so that text notices during creation do not write back
        // into the bound value.
        lShowing = true;
        Create("EDIT");
        lShowing = false;
        oParent->AddControl(Self());
        if (oFont) {
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
        if (hWnd && nLimit) pf::send_message(hWnd, pf::edit_msg::limit_text, nLimit, 0);
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign) CheckDots();
    return *this;
}

TGet& TGet::ReDefine(Opt<std::uint64_t> nId_, Callback<Opt<Value>> bSetGet_,
                     std::shared_ptr<TWindow> oParent, Opt<int> nHelpId_, Opt<Color> nClrText_,
                     Opt<Color> nClrBack_, std::shared_ptr<TFont> oFont_,
                     Callback<TWindow&> bValid_, Callback<> bChange_, Callback<> bWhen_,
                     bool lReadOnly_, Opt<std::string> cMsg_) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    // hWnd is cleared here, and Initiate sends read-only and the limit only once a handle exists.
    hWnd = 0;
    nId = nId_;
    bSetGet = std::move(bSetGet_);
    cCaption = ValueText(VarGet());
    oWnd = oParent;
    nHelpId = nHelpId_;
    oFont = std::move(oFont_);
    bValid = std::move(bValid_);
    bChange = std::move(bChange_);
    bWhen = std::move(bWhen_);
    lReadOnly = lReadOnly_;
    cMsg = std::move(cMsg_);
    lCaptured = false;
    lDrag = false;
    SetColor(nClrText_.value_or(GETSYSCOLOR(8)), nClrBack_.value_or(GETSYSCOLOR(5)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TGet::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    if (!hWnd) return;
    if (lReadOnly) pf::send_message(hWnd, pf::edit_msg::set_read_only, 1, 0);
    if (nLimit) pf::send_message(hWnd, pf::edit_msg::limit_text, nLimit, 0);
    ShowValue();
}

std::string TGet::cToChar(Opt<std::string>) {
    pf::register_text_controls();
    return TControl::cToChar("EDIT");
}

void TGet::ShowValue() {
    if (!hWnd) return;
    lShowing = true;
    pf::set_window_text(hWnd, ValueText(VarGet()));
    lShowing = false;
}

std::string TGet::cText() const {
    // Reads the live control text, or the cached caption when there is no handle.
    return hWnd ? pf::window_text(hWnd) : cCaption.value_or("");
}

void TGet::cText(const std::string& cNew) {
    if (hWnd) {
        pf::set_window_text(hWnd, cNew); // the change notice stores it
    } else {
        // Without a handle there is no change notice, so the caption and the bound value are
        // updated here directly.
        cCaption = cNew;
        if (bSetGet) VarPut(TextValue(cNew, VarGet()));
    }
}

void TGet::Refresh(bool lErase) {
    ShowValue();
    TControl::Refresh(lErase);
}

void TGet::Change() {
    // Skipped while ShowValue or creation is writing text. The caption and the bound value are
    // updated before bChange, so the callback sees the new value.
    if (lShowing || !hWnd) return;
    const std::string text = pf::window_text(hWnd);
    cCaption = text;
    if (bSetGet) VarPut(TextValue(text, VarGet()));
    if (bChange) bChange();
}

void TGet::SetReadOnly(bool lOn) {
    lReadOnly = lOn;
    if (hWnd) pf::send_message(hWnd, pf::edit_msg::set_read_only, lOn ? 1 : 0, 0);
}

void TGet::SetSel(int nStart, int nEnd) {
    if (hWnd)
        pf::send_message(hWnd, pf::edit_msg::set_sel, static_cast<WParam>(nStart),
                         static_cast<LParam>(nEnd));
}

} // namespace korvel
