/*
 * Builds and drives a check box. New positions and styles the control; it creates the window at
 * once when the parent already has one, and otherwise hands the control to the parent's DefControl
 * so Initiate binds it later. ReDefine binds a template control by id the same deferred way. The
 * ticked state is kept in lChecked: it is read from bSetGet on construction and on Refresh, and
 * pushed to the window by Show. Click compares the window's real state with lChecked, and only on
 * a difference stores the value through VarPut and runs bChange. SetCheck stores the value without
 * running bChange.
 */
#include "classes/checkbox.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/dialog.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

// Only a logical or a number can tick the box; text or an absent value counts as clear. For
// example, 2 and .T. tick it, while 0 leaves it clear.
bool KvIsTicked(const Value& v) {
    if (v.IsLogical()) return v.AsLogical();
    if (v.IsNumber()) return v.AsNumber() != 0;
    return false;
}

const std::vector<std::string>& TCheckBox::aProperties() const {
    // Built on the first call and kept in a function-local static, so every TCheckBox shares one
    // list. The qualified call reaches TControl's own list, not an override.
    static const std::vector<std::string> p = [this] {
        std::vector<std::string> names = {"lChecked"};
        const auto& control = TControl::aProperties();
        names.insert(names.end(), control.begin(), control.end());
        return names;
    }();
    return p;
}

// Passes each field to the positional New in the same order, moving the strings, callbacks and
// pointers out of the struct taken by value.
TCheckBox& TCheckBox::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, std::move(a.cCaption), std::move(a.bSetGet), std::move(a.oWnd),
               a.nWidth, a.nHeight, a.nHelpId, std::move(a.bChange), std::move(a.oFont),
               std::move(a.bValid), a.nClrFore, a.nClrBack, a.lDesign, a.lPixel, std::move(a.cMsg),
               a.lUpdate, std::move(a.bWhen), nCalledFrom);
}

TCheckBox& TCheckBox::New(Opt<int> nRow, Opt<int> nCol, Opt<std::string> cCaption_,
                          Callback<Opt<Value>> bSetGet_, std::shared_ptr<TWindow> oParent,
                          Opt<int> nWidth_, Opt<int> nHeight_, Opt<int> nHelpId_,
                          Callback<> bChange_, std::shared_ptr<TFont> oFont_,
                          Callback<TWindow&> bValid_, Opt<Color> nClrFore, Opt<Color> nClrBack,
                          bool lDesign, bool lPixel, Opt<std::string> cMsg_, bool lUpdate_,
                          Callback<> bWhen_, KvCallLine nCalledFrom) {
    KvScope scope("TCheckBox:New", nCalledFrom);
    // Width default traced: "&CheckBox" has 9 bytes (the & counts), so the width is 6*9+18 = 72.
    // An empty caption gives max(18, 30) = 30.
    const std::string caption = cCaption_.value_or("&CheckBox");
    // The parent falls back to the default window, and the font to that parent's font when none is
    // given.
    if (!oParent) oParent = GETWNDDEFAULT();
    if (!oFont_ && oParent) oFont_ = oParent->oFont;
    // The box (13 pixels and a gap) and six pixels a letter.
    const int width = nWidth_.value_or(std::max(6 * static_cast<int>(caption.size()) + 18, 30));
    const int height = nHeight_.value_or(16);
    cCaption = caption;
    // Without lPixel, rows are 18 pixels and columns 6. nRow 2 and nCol 3 give top 36 and left 18;
    // a missing row or column counts as 0.
    nTop = lPixel ? nRow.value_or(0) : nRow.value_or(0) * 18;
    nLeft = lPixel ? nCol.value_or(0) : nCol.value_or(0) * 6;
    nBottom = nTop + height;
    nRight = nLeft + width;
    bSetGet = std::move(bSetGet_);
    // The starting state is read through bSetGet before any window exists. Without bSetGet the box
    // starts clear.
    lChecked = bSetGet ? KvIsTicked(VarGet()) : false;
    nHelpId = nHelpId_;
    bChange = std::move(bChange_);
    bValid = std::move(bValid_);
    bWhen = std::move(bWhen_);
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    oWnd = oParent;
    oFont = oFont_;
    // The auto style makes the platform toggle the box on its own click. This is why Click detects
    // a change by comparing GetCheck with lChecked.
    std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | pf::button_style::auto_check_box;
    if (lDesign) style |= WS_CLIPSIBLINGS;
    nStyle = style;
    // Each New takes a fresh id from TControl's shared counter.
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = lDesign;
    lCaptured = false;
    // The text colour comes from the parent's nClrText. The background is the parent's nClrPane
    // only when the parent's class name is exactly "TWINDOW"; otherwise it is system colour 15.
    SetColor(nClrFore ? nClrFore : (oParent ? oParent->nClrText : std::nullopt),
             nClrBack ? nClrBack
                      : (oParent && oParent->ClassName() == "TWINDOW" ? oParent->nClrPane
                                                                      : GETSYSCOLOR(15)));
    // When the parent has a window, the control is created, added and given its font and state
    // now. Otherwise DefControl defers it, and Initiate later binds it and shows lChecked.
    if (oParent && oParent->hWnd) {
        Create("BUTTON");
        oParent->AddControl(Self());
        Default();
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign) CheckDots();
    return *this;
}

TCheckBox& TCheckBox::ReDefine(Opt<std::uint64_t> nId_, Callback<Opt<Value>> bSetGet_,
                               std::shared_ptr<TWindow> oParent, Opt<int> nHelpId_,
                               Callback<> bChange_, Callback<TWindow&> bValid_, Opt<Color> nClrFore,
                               Opt<Color> nClrBack, Opt<std::string> cMsg_, bool lUpdate_,
                               Callback<> bWhen_, Opt<std::string> cCaption_) {
    // hWnd is reset to 0 because the window comes from the template; TControl::Initiate finds it
    // by nId.
    if (!oParent) oParent = GETWNDDEFAULT();
    hWnd = 0;
    nId = nId_;
    bSetGet = std::move(bSetGet_);
    lChecked = bSetGet ? KvIsTicked(VarGet()) : false;
    oWnd = oParent;
    nHelpId = nHelpId_;
    bChange = std::move(bChange_);
    bValid = std::move(bValid_);
    cMsg = std::move(cMsg_);
    lUpdateFlag = lUpdate_;
    bWhen = std::move(bWhen_);
    // cCaption may be nullopt here. Initiate then keeps the template's text, since it only sets a
    // caption that is present and not empty.
    cCaption = std::move(cCaption_);
    lCaptured = false;
    lDrag = false;
    SetColor(nClrFore ? nClrFore : (oParent ? oParent->nClrText : std::nullopt),
             nClrBack ? nClrBack : Opt<Color>(GETSYSCOLOR(15)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TCheckBox::Default() {
    if (oFont) {
        // oFont is moved into a local before the call, so SetFont receives the font while the
        // member is empty.
        std::shared_ptr<TFont> f = std::move(oFont);
        SetFont(f);
    }
    Show(lChecked);
}

void TCheckBox::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    // Stops here when TControl::Initiate found no child carrying this nId.
    if (!hWnd) return;
    if (cCaption && !cCaption->empty()) pf::set_window_text(hWnd, *cCaption);
    Show(lChecked);
}

void TCheckBox::Show(bool lOn) {
    // lChecked is updated even without a window, so GetCheck can answer from it before creation.
    lChecked = lOn;
    if (hWnd)
        pf::send_message(hWnd, pf::button_msg::set_check,
                         lOn ? pf::button_check::checked : pf::button_check::unchecked, 0);
}

void TCheckBox::SetCheck(bool lOn) {
    Show(lOn);
    VarPut(Value(lOn));
}

bool TCheckBox::GetCheck() const {
    if (!hWnd) return lChecked;
    // Once the window exists, the platform's check state is the truth, not lChecked.
    return pf::send_message(hWnd, pf::button_msg::get_check, 0, 0) == pf::button_check::checked;
}

void TCheckBox::Refresh(bool lErase) {
    // Re-reads bSetGet and shows that value. It stores nothing back and does not run bChange.
    if (bSetGet) Show(KvIsTicked(VarGet()));
    TControl::Refresh(lErase);
}

void TCheckBox::Click() {
    KvScope scope("TCheckBox:Click");
    // Keeps this control alive until Click returns, in case bChange drops the other references to
    // it.
    std::shared_ptr<TWindow> keep = Self();
    const bool now = GetCheck();
    // Click can arrive without a change of state; nothing is then stored and bChange does not run.
    if (now != lChecked) {
        lChecked = now;
        VarPut(Value(now));
        if (bChange) bChange();
    }
    // The base Click re-evaluates the parent's when-clauses, and only while the parent has a
    // window.
    if (oWnd && oWnd->hWnd) TControl::Click();
}

std::string TCheckBox::cToChar(Opt<std::string>) {
    // The class argument is ignored; the control always serialises as a "BUTTON" item.
    return TControl::cToChar("BUTTON");
}

} // namespace korvel
