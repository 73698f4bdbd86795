#include "classes/mget.h"

#include "classes/font.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"

namespace korvel {

namespace pf = platform;

TMultiGet& TMultiGet::New(int nTop_, int nLeft_, const std::string& cText,
                          std::shared_ptr<TWindow> oParent, int nWidth_, int nHeight_,
                          std::shared_ptr<TFont> oFont_, bool lVScroll, bool lHScroll,
                          Opt<Color> nClrText_, Opt<Color> nClrBack_, bool lBorder) {
    pf::register_text_controls();
    if (!oParent) oParent = GETWNDDEFAULT();
    cCaption = cText;
    nTop = nTop_;
    nLeft = nLeft_;
    nBottom = nTop + nHeight_ - 1;
    nRight = nLeft + nWidth_ - 1;
    oWnd = oParent;
    oFont = oFont_ ? oFont_ : (oParent ? oParent->oFont : nullptr);
    std::uint32_t style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | pf::edit_style::multi_line | pf::edit_style::read_only;
    if (lVScroll) style |= WS_VSCROLL;
    if (lHScroll) style |= WS_HSCROLL | pf::edit_style::auto_hscroll;
    if (lBorder) style |= WS_BORDER;
    nStyle = style;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = false;
    lCaptured = false;
    SetColor(nClrText_.value_or(GETSYSCOLOR(8)), nClrBack_.value_or(GETSYSCOLOR(5)));
    if (oParent && oParent->hWnd) {
        Create("EDIT");
        oParent->AddControl(Self());
        if (oFont) {
            std::shared_ptr<TFont> f = std::move(oFont);
            SetFont(f);
        }
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    return *this;
}

void TMultiGet::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    if (hWnd && cCaption) pf::set_window_text(hWnd, *cCaption);
}

std::string TMultiGet::cToChar(Opt<std::string>) {
    pf::register_text_controls();
    return TControl::cToChar("EDIT");
}

} // namespace korvel
