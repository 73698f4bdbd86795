/*
 * A static text control that shows a value formatted as text and optionally framed, aligned or
 * transparent. New computes its bounds from rows and columns or pixels, picks colours from the
 * parent or the system, and then either creates the window at once or hands itself to the parent's
 * DefControl when the parent has no window yet. ReDefine fills the same state without creating
 * anything, and Initiate later pushes the caption to the window handle. The value comes from bGet:
 * Refresh re-reads it through SetText, and VarPut replaces bGet with a fixed text.
 */
#include "classes/say.h"

#include "classes/brush.h"
#include "classes/font.h"
#include "function/resources.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/number_text.h"
#include "winapi/wndfunc.h"

#include <cstdio>

namespace korvel {

namespace pf = platform;

// Text is returned as is, numbers go through KvNumberText, logicals become ".T." or ".F.", and any
// other value yields an empty string. cPicture is not read here.
std::string TSay::Format(const Value& v) const {
    // Pictures follow the application's formatting service; plain conversion otherwise.
    if (v.IsText()) return v.AsText();
    if (v.IsNumber()) return KvNumberText(v.AsNumber());
    if (v.IsLogical()) return v.AsLogical() ? ".T." : ".F.";
    return {};
}

// Passes each named field to the positional New in the same order; keep both lists in step when
// adding an argument.
TSay& TSay::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nRow, a.nCol, std::move(a.bText), std::move(a.oWnd), std::move(a.cPicture),
               std::move(a.oFont), a.lCentered, a.lRight, a.lBorder, a.lPixels, a.nClrText,
               a.nClrBack, a.nWidth, a.nHeight, a.lDesign, a.lUpdate, a.lShaded, a.lBox, a.lRaised,
               a.lAdjust, a.lTransparent, nCalledFrom);
}

TSay& TSay::New(Opt<int> nRow, Opt<int> nCol, Callback<> bText, std::shared_ptr<TWindow> oParent,
                Opt<std::string> cPicture_, std::shared_ptr<TFont> oFont_, bool lCentered,
                bool lRight, bool lBorder, bool lPixels, Opt<Color> nClrText_, Opt<Color> nClrBack_,
                Opt<int> nWidth_, Opt<int> nHeight_, bool lDesign_, bool lUpdate_, bool lShaded,
                bool lBox, bool lRaised, bool lAdjust_, bool lTransparent_,
                KvCallLine nCalledFrom) {
    KvScope scope("TSay:New", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    l3DFrame = lShaded || lBox || lRaised;
    bGet = bText ? std::move(bText) : Callback<>([] { return std::string(); });
    // Captures this, so the closure must not outlive the control. A write goes through VarPut,
    // which swaps bGet for a fixed text, and the read that follows returns that text.
    bSetGet = [this](Opt<Value> v) -> Value {
        if (v) VarPut(*v);
        return bGet();
    };
    oFont = oFont_;
    cPicture = std::move(cPicture_);
    cCaption = Format(bGet());
    const std::shared_ptr<TFont> measure_font =
        oFont_ ? oFont_ : (oParent ? oParent->oFont : nullptr);
    // Width comes from measuring the caption in the given font, or in the parent's font when none
    // is given. Height is the font's absolute height, or 15 without a font.
    const int width = nWidth_.value_or(GetWidth(*cCaption, measure_font));
    const int height = nHeight_.value_or(oFont_ ? std::abs(oFont_->nHeight()) : 15);
    const int row = nRow.value_or(0), col = nCol.value_or(0);
    // Without lPixels, a row is 15 pixels plus a 2-pixel offset and a column is 6 pixels. Row 2,
    // column 10 and height 15 give nTop 32, nLeft 60 and nBottom 46.
    nTop = lPixels ? row : row * 15 + 2;
    nLeft = lPixels ? col : col * 6;
    nBottom = nTop + height - 1;
    nRight = nLeft + width - 1;
    oWnd = oParent;
    nId = static_cast<std::uint64_t>(GetNewId());
    std::uint32_t style = WS_CHILD | WS_VISIBLE;
    if (lDesign_) style |= WS_CLIPSIBLINGS | WS_TABSTOP;
    // Alignment goes in the two low style bits, which SetText tests to decide whether it may widen
    // the control.
    if (lCentered)
        style |= 1;
    else if (lRight)
        style |= 2;
    if (lBorder) style |= WS_BORDER;
    if (lShaded)
        style |= 4;
    else if (lBox)
        style |= 5;
    else if (lRaised)
        style |= 6;
    nStyle = style;
    lDrag = lDesign_;
    lCaptured = false;
    lUpdateFlag = lUpdate_;
    lWantClick = false;
    lAdjust = lAdjust_;
    lTransparent = lTransparent_;
    const Color text =
        nClrText_.value_or(oParent && oParent->nClrText ? *oParent->nClrText : GETSYSCOLOR(8));
    const Color back = nClrBack_.value_or(
        oParent && oParent->ClassName() == "TWINDOW" && oParent->nClrPane ? *oParent->nClrPane
                                                                          : GETSYSCOLOR(15));
    SetColor(text, back);
    // Takes the parent's brush only for a transparent say when both the parent and this control
    // have a brush, and either the application is not themed or the parent is a plain window or
    // panel.
    if ((!ISAPPTHEMED() ||
         (oParent && (oParent->ClassName() == "TWINDOW" || oParent->ClassName() == "TPANEL"))) &&
        lTransparent_ && oParent && oParent->oBrush && oBrush)
        SetBrush(oParent->oBrush);
    // With a live parent handle, the control is created now and registered with AddControl.
    // Otherwise only DefControl is called and no window exists yet.
    if (oParent && oParent->hWnd) {
        Create("STATIC");
        Default();
        if (oFont_) SetFont(oFont_);
        if (l3DFrame) Set3DLook(true);
        oParent->AddControl(Self());
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    if (lDesign_) CheckDots();
    return *this;
}

TSay& TSay::ReDefine(Opt<std::uint64_t> nId_, Callback<> bText, std::shared_ptr<TWindow> oParent,
                     Opt<std::string> cPicture_, Opt<Color> nClrText_, Opt<Color> nClrBack_,
                     bool lUpdate_, std::shared_ptr<TFont> oFont_, bool lTransparent_,
                     bool lAdjust_, KvCallLine nCalledFrom) {
    KvScope scope("TSay:ReDefine", nCalledFrom);
    if (!oParent) oParent = GETWNDDEFAULT();
    l3DFrame = false;
    nId = nId_;
    bGet = std::move(bText);
    if (bGet)
        bSetGet = [this](Opt<Value> v) -> Value {
            if (v) VarPut(*v);
            return bGet();
        };
    cPicture = std::move(cPicture_);
    oFont = std::move(oFont_);
    lTransparent = lTransparent_;
    if (bGet) cCaption = Format(bGet());
    oWnd = oParent;
    hWnd = 0;
    lDrag = false;
    lCaptured = false;
    lUpdateFlag = lUpdate_;
    lWantClick = false;
    lAdjust = lAdjust_;
    // The background falls back straight to system colour 15; unlike New, the parent's pane colour
    // is not consulted.
    SetColor(nClrText_.value_or(oParent && oParent->nClrText ? *oParent->nClrText : GETSYSCOLOR(8)),
             nClrBack_.value_or(GETSYSCOLOR(15)));
    if (oParent) oParent->DefControl(Self());
    return *this;
}

void TSay::Initiate(Handle hDlg) {
    KvScope scope("TSay:Initiate");
    TControl::Initiate(scope.At(hDlg)); // overridden: it takes no place of its call
    if (!ISAPPTHEMED() && lTransparent.value_or(false) && oWnd && oWnd->oBrush &&
        oWnd->oBrush->hBitmap && oBrush)
        SetBrush(oWnd->oBrush);
    // A caption known before the window existed is pushed to it. Otherwise the caption is read
    // back from the window's text.
    if (cCaption)
        pf::set_window_text(hWnd, *cCaption);
    else
        cCaption = GetText();
}

void TSay::Default() {
    if (oFont)
        SetFont(oFont);
    else if (oWnd && oWnd->oFont)
        SetFont(oWnd->oFont);
}

std::string TSay::cToChar(Opt<std::string>) {
    return TControl::cToChar("STATIC");
}

void TSay::SetText(const Value& xValue) {
    cCaption = Format(xValue);
    if (!hWnd) return;
    const auto style = nStyle.value_or(0);
    // Widens only left-aligned says, with neither of the two low style bits set. The needed width
    // is the text width plus 20: text measuring 100 needs 120, so a width of 80 grows to 120. It
    // never shrinks.
    if (lAdjust && (style & 3) == 0) {
        const int needed = GetWidth(*cCaption, oFont) + 20;
        if (needed > nWidth()) TWindow::nWidth(needed);
    }
    pf::set_window_text(hWnd, *cCaption);
}

// The erase flag is ignored. Without bGet nothing changes.
void TSay::Refresh(bool) {
    if (bGet) SetText(bGet());
}

// The text is formatted once and captured, so later reads return this fixed string instead of
// calling the earlier callback.
void TSay::VarPut(const Value& xValue) {
    const std::string text = Format(xValue);
    bGet = [text] { return text; };
}

HResult TSay::HandleEvent(Msg nMsg, WParam w, LParam l) {
    // While dragging or wanting clicks, hit tests skip TControl and go to the default window
    // procedure.
    if (nMsg == WM_NCHITTEST && (lDrag.value_or(false) || lWantClick))
        return pf::def_window_proc(hWnd, nMsg, w, l);
    return TControl::HandleEvent(nMsg, w, l);
}

HResult TSay::EraseBkGnd(Handle hDC) {
    // An unset value becomes false so that the dereference below always has a value.
    if (!lTransparent) lTransparent = false;
    // Answers 1 without painting a background when the application is themed or the say is
    // transparent.
    if (ISAPPTHEMED() || *lTransparent) return LResult{1};
    return TControl::EraseBkGnd(hDC);
}

} // namespace korvel
