#include "classes/group.h"

#include "classes/font.h"
#include "function/resources.h"
#include "platform/dialog.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

namespace korvel {

namespace pf = platform;

// Each named argument is passed on in the order of the positional New, with nCalledFrom last.
TGroup& TGroup::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nTop, a.nLeft, a.nBottom, a.nRight, std::move(a.cLabel), std::move(a.oWnd),
               a.nClrFore, a.nClrBack, a.lPixel, a.lDesign, std::move(a.oFont), a.lTransparent,
               nCalledFrom);
}

TGroup& TGroup::New(Opt<int> nTop_, Opt<int> nLeft_, Opt<int> nBottom_, Opt<int> nRight_,
                    Opt<std::string> cLabel, std::shared_ptr<TWindow> oParent, Opt<Color> nClrFore,
                    Opt<Color> nClrBack, bool lPixel, bool lDesign, std::shared_ptr<TFont> oFont_,
                    bool lTransparent_, KvCallLine nCalledFrom) {
    KvScope scope("TGroup:New", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    if (!oFont_ && oParent) oFont_ = oParent->oFont;
    cCaption = cLabel.value_or("");
    // Example: nTop 2 and nLeft 3 without lPixel give top 36 and left 18. With no nBottom or
    // nRight, the box spans 5 rows and 33 columns, so bottom is (2+5)*18 = 126 and right is
    // (3+33)*6 = 216. With lPixel the defaults are 100 and 200 pixels.
    const int rows = lPixel ? 1 : 18, cols = lPixel ? 1 : 6;
    nTop = nTop_.value_or(0) * rows;
    nLeft = nLeft_.value_or(0) * cols;
    nBottom = nBottom_.value_or(nTop_.value_or(0) + (lPixel ? 100 : 5)) * rows;
    nRight = nRight_.value_or(nLeft_.value_or(0) + (lPixel ? 200 : 33)) * cols;
    oWnd = oParent;
    oFont = oFont_;
    std::uint32_t style = WS_CHILD | WS_VISIBLE | pf::button_style::group_box;
    if (lDesign) style |= WS_CLIPSIBLINGS | WS_TABSTOP;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = lDesign;
    lCaptured = false;
    lTransparent = lTransparent_;
    // The parent's pane colour is used for the background only when the parent's class is exactly
    // TWINDOW; any other parent gets GETSYSCOLOR(15).
    SetColor(nClrFore ? nClrFore : (oParent ? oParent->nClrText : std::nullopt),
             nClrBack ? nClrBack
                      : (oParent && oParent->ClassName() == "TWINDOW" ? oParent->nClrPane
                                                                      : GETSYSCOLOR(15)));
    // A parent that has no window yet only records the control, and creation waits for the dialog
    // to start.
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

TGroup& TGroup::ReDefine(Opt<std::uint64_t> nId_, Opt<std::string> cLabel,
                         std::shared_ptr<TWindow> oParent, Opt<int> nHelpId_, Opt<Color> nClrFore,
                         Opt<Color> nClrBack, std::shared_ptr<TFont> oFont_, bool lTransparent_) {
    if (!oParent) oParent = GETWNDDEFAULT();
    // hWnd is cleared so the control counts as unbound until Initiate attaches it to template item
    // nId.
    hWnd = 0;
    nId = nId_;
    cCaption = std::move(cLabel);
    oWnd = oParent;
    nHelpId = nHelpId_;
    oFont = oFont_;
    lTransparent = lTransparent_;
    lCaptured = false;
    lDrag = false;
    SetColor(nClrFore ? nClrFore : (oParent ? oParent->nClrText : std::nullopt),
             nClrBack ? nClrBack : Opt<Color>(GETSYSCOLOR(15)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TGroup::Default() {
    if (oFont) {
        // oFont is emptied before SetFont runs, and SetFont receives the font through a local.
        std::shared_ptr<TFont> f = std::move(oFont);
        SetFont(f);
    }
}

void TGroup::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    // An absent or empty caption leaves the template's own text in place.
    if (hWnd && cCaption && !cCaption->empty()) pf::set_window_text(hWnd, *cCaption);
}

std::string TGroup::cToChar(Opt<std::string>) {
    return TControl::cToChar("BUTTON");
}

} // namespace korvel
