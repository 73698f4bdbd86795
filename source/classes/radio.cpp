/*
 * Builds radio buttons on the platform's "BUTTON" class and groups them into a TRadMenu that holds
 * the chosen position. Each TRadio keeps a weak link to its group and its 1-based nPos. A user's
 * choice runs from the button's Click, or from an arrow key through GoNext, into TRadMenu::Chosen.
 * Chosen syncs the check marks, stores the number through bSetGet and runs bChange. Changes made
 * in code go through Show, which only sets check marks and runs no callbacks.
 */
#include "classes/radio.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/dialog.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

namespace {

constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// An explicit foreground wins; otherwise the parent's text colour is used, and without a parent
// there is no colour.
Opt<Color> text_colour(Opt<Color> nClrFore, const std::shared_ptr<TWindow>& oParent) {
    if (nClrFore) return nClrFore;
    return oParent ? oParent->nClrText : std::nullopt;
}

// The parent's pane colour is taken only from a parent whose class name is "TWINDOW"; any other
// case falls back to GETSYSCOLOR(15).
Opt<Color> pane_colour(Opt<Color> nClrBack, const std::shared_ptr<TWindow>& oParent) {
    if (nClrBack) return nClrBack;
    if (oParent && oParent->ClassName() == "TWINDOW" && oParent->nClrPane) return oParent->nClrPane;
    return GETSYSCOLOR(15);
}

} // namespace

// ---- TRadio --------------------------------------------------------------------------------

const std::vector<std::string>& TRadio::aProperties() const {
    // Built once, on the first call, and shared by every TRadio afterwards.
    static const std::vector<std::string> p = [this] {
        std::vector<std::string> names = {"lChecked"};
        const auto& control = TControl::aProperties();
        names.insert(names.end(), control.begin(), control.end());
        return names;
    }();
    return p;
}

TRadio& TRadio::New(NewArgs a, KvCallLine nCalledFrom) {
    KvScope scope("TRadio:New", nCalledFrom);
    std::shared_ptr<TWindow> oParent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
    const std::string caption = a.cCaption.value_or("&Radio");
    if (!a.oFont && oParent) a.oFont = oParent->oFont;
    // An example with caption "&Radio" and no width: 6 * 6 + 18 = 54. With "&A" the sum is 30,
    // which is also the floor.
    const int width = a.nWidth.value_or(std::max(6 * static_cast<int>(caption.size()) + 18, 30));
    const int height = a.nHeight.value_or(16);
    cCaption = caption;
    // An example in cell units: row 2, column 3 gives top 36 and left 18.
    nTop = a.lPixel ? a.nRow.value_or(0) : a.nRow.value_or(0) * 18;
    nLeft = a.lPixel ? a.nCol.value_or(0) : a.nCol.value_or(0) * 6;
    nBottom = nTop + height;
    nRight = nLeft + width;
    oRadMenu = a.oRadMenu;
    nPos = a.nPos;
    nHelpId = a.nHelpId;
    cMsg = std::move(a.cMsg);
    lUpdateFlag = a.lUpdate;
    bWhen = std::move(a.bWhen);
    bValid = std::move(a.bValid);
    oWnd = oParent;
    oFont = a.oFont;
    std::uint32_t style = WS_CHILD | WS_VISIBLE | pf::button_style::auto_radio_button;
    // TRadMenu sets lGroup only on its first button, so the whole menu forms one native group with
    // a single tab stop.
    if (a.lGroup) style |= WS_GROUP | WS_TABSTOP;
    if (a.lDesign) style |= WS_CLIPSIBLINGS;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = a.lDesign;
    lCaptured = false;
    SetColor(text_colour(a.nClrFore, oParent), pane_colour(a.nClrBack, oParent));
    // With a live parent window the button is created and styled now. Otherwise the parent keeps
    // it and binds it later, which is the Initiate path.
    if (oParent && oParent->hWnd) {
        Create("BUTTON");
        oParent->AddControl(Self());
        Default();
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (a.lDesign) CheckDots();
    return *this;
}

TRadio& TRadio::ReDefine(Opt<std::uint64_t> nId_, std::shared_ptr<TWindow> oParent,
                         std::shared_ptr<TRadMenu> oRadMenu_, int nPos_, Opt<int> nHelpId_,
                         Callback<> bWhen_, Callback<TWindow&> bValid_,
                         Opt<std::string> cCaption_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    // The handle is cleared so that SetCheck and GetCheck fall back to lChecked until Initiate
    // binds the dialog's control.
    hWnd = 0;
    nId = nId_;
    oWnd = oParent;
    oRadMenu = oRadMenu_;
    nPos = nPos_;
    nHelpId = nHelpId_;
    bWhen = std::move(bWhen_);
    bValid = std::move(bValid_);
    cCaption = std::move(cCaption_);
    lCaptured = false;
    lDrag = false;
    SetColor(text_colour(std::nullopt, oParent), GETSYSCOLOR(15));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TRadio::Default() {
    if (oFont) {
        // oFont is moved into a local, so it is empty when SetFont runs.
        std::shared_ptr<TFont> f = std::move(oFont);
        SetFont(f);
    }
    // Pushes a check state set before the window existed onto the new native button.
    SetCheck(lChecked);
}

void TRadio::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    // Returns when the base class found no control for nId. The steps below need a handle.
    if (!hWnd) return;
    // An empty or absent caption keeps the text from the dialog template.
    if (cCaption && !cCaption->empty()) pf::set_window_text(hWnd, *cCaption);
    SetCheck(lChecked);
}

void TRadio::SetCheck(bool lOn) {
    // Stored even without a window, so Default or Initiate can apply it later.
    lChecked = lOn;
    if (hWnd)
        pf::send_message(hWnd, pf::button_msg::set_check,
                         lOn ? pf::button_check::checked : pf::button_check::unchecked, 0);
}

bool TRadio::GetCheck() const {
    if (!hWnd) return lChecked;
    return pf::send_message(hWnd, pf::button_msg::get_check, 0, 0) == pf::button_check::checked;
}

void TRadio::Click() {
    KvScope scope("TRadio:Click");
    // Holds a reference for the whole call, so this object outlives any callback that drops it.
    std::shared_ptr<TWindow> keep = Self();
    if (std::shared_ptr<TRadMenu> menu = oRadMenu.lock()) {
        menu->Chosen(nPos);
    } else {
        const bool now = GetCheck();
        // Without a group, bChange runs only when the platform's state differs from the last one
        // recorded.
        if (now != lChecked) {
            lChecked = now;
            if (bChange) bChange();
        }
    }
    if (oWnd && oWnd->hWnd) TControl::Click();
}

HResult TRadio::KeyDown(int nKey, std::int64_t nFlags) {
    std::shared_ptr<TRadMenu> menu = oRadMenu.lock();
    // Up and Left move to the previous button and Down and Right to the next. Returning 0 keeps
    // the base class from handling the arrow.
    if (menu && (nKey == kUp || nKey == kLeft || nKey == kDown || nKey == kRight)) {
        menu->GoNext(nPos, nKey == kUp || nKey == kLeft);
        return LResult{0};
    }
    return TControl::KeyDown(nKey, nFlags);
}

HResult TRadio::GetDlgCode(WParam nKey) {
    // The base call may record the key in the parent's nLastKey. For Up and Down the earlier value
    // is put back, so those keys do not count as navigation.
    const Opt<int> last = oWnd ? oWnd->nLastKey : std::nullopt;
    HResult r = TControl::GetDlgCode(nKey);
    if (oWnd && (nKey == static_cast<WParam>(kUp) || nKey == static_cast<WParam>(kDown)))
        oWnd->nLastKey = last;
    return r;
}

std::string TRadio::cToChar(Opt<std::string>) {
    return TControl::cToChar("BUTTON");
}

// ---- TRadMenu ------------------------------------------------------------------------------

const std::vector<std::string>& TRadMenu::aProperties() const {
    static const std::vector<std::string> p = {"cVarName", "nOption", "Cargo"};
    return p;
}

TRadMenu& TRadMenu::New(NewArgs a, KvCallLine nCalledFrom) {
    KvScope scope("TRadMenu:New", nCalledFrom);
    std::shared_ptr<TWindow> oParent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
    oWnd = oParent;
    bSetGet = std::move(a.bSetGet);
    bChange = std::move(a.bChange);
    bWhen = a.bWhen;
    bValid = a.bValid;
    cMsg = a.cMsg;
    aPrompts = std::move(a.aPrompts);
    nId = static_cast<std::uint64_t>(GetNewId());
    const int height = a.nHeight.value_or(16);
    // In cell units each row is 18 pixels. In pixels the step is the height plus 2; a height of 20
    // gives buttons 22 pixels apart.
    const int step = a.lPixel ? height + 2 : 18;
    const int top = a.lPixel ? a.nRow.value_or(0) : a.nRow.value_or(0) * 18;
    const int left = a.lPixel ? a.nCol.value_or(0) : a.nCol.value_or(0) * 6;
    nTop = top;
    nLeft = left;
    std::shared_ptr<TRadMenu> self = SharedAs<TRadMenu>();
    aItems.clear();
    for (std::size_t i = 0; i < aPrompts.size(); ++i) {
        auto radio = std::make_shared<TRadio>();
        TRadio::NewArgs r;
        // Positions are already in pixels here, which is why each button gets lPixel. An example
        // with nRow 1 in cell units: top 18, and the third button sits at 18 + 2 * 18 = 54.
        r.nRow = top + static_cast<int>(i) * step;
        r.nCol = left;
        r.cCaption = aPrompts[i];
        r.lGroup = i == 0;
        r.oWnd = oParent;
        r.oRadMenu = self;
        // 1-based, so a position matches the nOption it stands for.
        r.nPos = static_cast<int>(i) + 1;
        r.nWidth = a.nWidth;
        r.nHeight = height;
        if (i < a.aHelpIds.size()) r.nHelpId = a.aHelpIds[i];
        r.nClrFore = a.nClrFore;
        r.nClrBack = a.nClrBack;
        r.cMsg = a.cMsg;
        r.lUpdate = a.lUpdate;
        r.bWhen = a.bWhen;
        r.bValid = a.bValid;
        r.lDesign = a.lDesign;
        r.lPixel = true;
        r.oFont = a.oFont;
        radio->New(std::move(r), nCalledFrom);
        aItems.push_back(radio);
    }
    if (!aItems.empty()) nBottom = aItems.back()->nBottom;
    // Sets the first check marks from bSetGet without running bChange.
    Show(Read());
    return *this;
}

TRadMenu& TRadMenu::ReDefine(Callback<Opt<Value>> bSetGet_, std::shared_ptr<TWindow> oParent,
                             std::vector<std::uint64_t> anIds, std::vector<int> aHelpIds,
                             Callback<> bChange_, Callback<> bWhen_, Callback<TWindow&> bValid_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    oWnd = oParent;
    bSetGet = std::move(bSetGet_);
    bChange = std::move(bChange_);
    bWhen = bWhen_;
    bValid = bValid_;
    std::shared_ptr<TRadMenu> self = SharedAs<TRadMenu>();
    aItems.clear();
    aPrompts.clear();
    for (std::size_t i = 0; i < anIds.size(); ++i) {
        auto radio = std::make_shared<TRadio>();
        // The order of anIds gives the positions: the first identifier is position 1.
        radio->ReDefine(anIds[i], oParent, self, static_cast<int>(i) + 1,
                        i < aHelpIds.size() ? Opt<int>(aHelpIds[i]) : std::nullopt, bWhen_,
                        bValid_);
        aItems.push_back(radio);
    }
    Show(Read());
    return *this;
}

int TRadMenu::Read() {
    // Without bSetGet the group's own nOption is the value. A value that is not a number reads as
    // 0.
    if (!bSetGet) return nOption;
    const Value v = VarGet();
    return v.IsNumber() ? static_cast<int>(v.AsInt()) : 0;
}

void TRadMenu::Show(int n) {
    // Out-of-range values become 0, which leaves every button unchecked.
    if (n < 0 || n > static_cast<int>(aItems.size())) n = 0;
    nOption = n;
    for (const auto& radio : aItems)
        if (radio) radio->SetCheck(radio->nPos == n);
}

void TRadMenu::SetOption(int n) {
    Show(n);
    // Stores the clamped value: with three buttons, SetOption(9) stores 0.
    VarPut(Value(nOption));
}

// lErase is ignored; the check marks are always re-read from bSetGet.
void TRadMenu::Refresh(bool) {
    Show(Read());
}

void TRadMenu::Enable() {
    lActive = true;
    for (const auto& radio : aItems)
        if (radio) radio->Enable();
}

void TRadMenu::Disable() {
    lActive = false;
    for (const auto& radio : aItems)
        if (radio) radio->Disable();
}

bool TRadMenu::End() {
    // The buttons are the parent's controls; they go with it, or here.
    std::vector<std::shared_ptr<TRadio>> items = std::move(aItems);
    // The moved-from vector is cleared to leave it in a known empty state.
    aItems.clear();
    for (const auto& radio : items)
        if (radio && radio->hWnd) radio->End();
    return true;
}

void TRadMenu::Chosen(int n) {
    std::shared_ptr<TWindow> keep = Self();
    // The platform clears the other automatic buttons of its group; a group that shares its
    // native group with other buttons is kept right here.
    for (const auto& radio : aItems)
        if (radio && radio->nPos != n && radio->GetCheck()) radio->SetCheck(false);
    if (n < 1 || n > static_cast<int>(aItems.size())) return;
    // The platform has already checked this button, so only the stored flag is updated.
    aItems[static_cast<std::size_t>(n) - 1]->lChecked = true;
    // Choosing the current position again stores nothing and does not run bChange.
    if (n == nOption) return;
    nOption = n;
    // The value is stored before bChange runs, so bChange reads the new number.
    VarPut(Value(n));
    if (bChange) bChange();
}

void TRadMenu::GoNext(int nFrom, bool lPrevious) {
    const int count = static_cast<int>(aItems.size());
    if (count == 0) return;
    // Tries at most count - 1 other buttons and skips those without a window, disabled or hidden.
    // If none qualifies, nothing moves.
    for (int step = 1; step < count; ++step) {
        const int at =
            lPrevious ? (nFrom - 1 - step + 2 * count) % count : (nFrom - 1 + step) % count;
        const std::shared_ptr<TRadio>& radio = aItems[static_cast<std::size_t>(at)];
        if (!radio || !radio->hWnd || !pf::is_enabled(radio->hWnd) || !pf::is_visible(radio->hWnd))
            continue;
        pf::set_focus(radio->hWnd);
        // Sends the button a click message after focusing it, rather than setting the option
        // directly.
        pf::send_message(radio->hWnd, pf::button_msg::click, 0, 0);
        return;
    }
}

} // namespace korvel
