#include "classes/control.h"

#include "classes/brush.h"
#include "classes/dialog.h"
#include "classes/font.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/msgbox.h"
#include "winapi/native.h"
#include "winapi/template_bytes.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvel {

namespace pf = platform;

int TControl::nInitID = 100;
Opt<std::uint32_t> TControl::nPoint;
std::vector<std::shared_ptr<TWindow>> TControl::aDots;

namespace {

// Sent when the keyboard cues (focus rectangles, underlined hot keys) are switched on or off.
constexpr Msg kMsgUpdateUiState = 0x0128;
// The old single control-colour message, answered like the per-kind ones.
constexpr Msg kMsgCtlColor = 0x0019;

struct ControlState {
    int col_step = 8;
    int row_step = 8;
    int origin_row = 0;
    int origin_col = 0;
    bool dragging = false; // a drag and drop is running
    bool themed = false;
};

ControlState& state() {
    static ControlState s;
    return s;
}

bool key_held(int vk) {
    return (pf::get_key_state(vk) & 0x8000) != 0;
}

bool in_list(const std::string& name, std::initializer_list<const char*> list) {
    for (const char* l : list)
        if (name == l) return true;
    return false;
}

// A 16-bit coordinate that wrapped below zero.
int unwrap(int v) {
    return v > 32767 ? v - 65536 : v;
}

std::uint32_t pack_point(int row, int col) {
    return (static_cast<std::uint32_t>(row) & 0xFFFF) |
           ((static_cast<std::uint32_t>(col) & 0xFFFF) << 16);
}
int point_row(std::uint32_t p) {
    return static_cast<std::int16_t>(p & 0xFFFF);
}
int point_col(std::uint32_t p) {
    return static_cast<std::int16_t>(p >> 16);
}

using template_bytes::pad4;
using template_bytes::put16;
using template_bytes::put32;
using template_bytes::put_wide;

} // namespace

// ---- cursors -------------------------------------------------------------------------------

std::shared_ptr<TCursor> TCursor::New(const std::string& cName) {
    static const std::pair<const char*, pf::CursorShape> names[] = {
        {"ARROW", pf::CursorShape::Arrow},
        {"IBEAM", pf::CursorShape::IBeam},
        {"WAIT", pf::CursorShape::Wait},
        {"CROSS", pf::CursorShape::Cross},
        {"UPARROW", pf::CursorShape::UpArrow},
        {"SIZENWSE", pf::CursorShape::SizeNWSE},
        {"SIZENESW", pf::CursorShape::SizeNESW},
        {"SIZEWE", pf::CursorShape::SizeWE},
        {"SIZENS", pf::CursorShape::SizeNS},
        {"SIZEALL", pf::CursorShape::SizeAll},
        {"NO", pf::CursorShape::No},
        {"HAND", pf::CursorShape::Hand},
        {"CATCH", pf::CursorShape::SizeAll}};
    auto c = std::make_shared<TCursor>();
    c->cName = cName;
    for (auto [name, shape] : names)
        if (cName == name) c->nShape = static_cast<int>(shape);
    return c;
}

void TCursor::Show() const {
    pf::set_cursor_shape(nShape);
}

std::shared_ptr<TCursor> CURSORCATCH() {
    static std::shared_ptr<TCursor> c = TCursor::New("CATCH");
    return c;
}
std::shared_ptr<TCursor> CURSORNO() {
    static std::shared_ptr<TCursor> c = TCursor::New("NO");
    return c;
}
std::shared_ptr<TCursor> CURSORARROW() {
    static std::shared_ptr<TCursor> c = TCursor::New("ARROW");
    return c;
}
void KvArrowCursor() {
    CURSORARROW()->Show();
}

// ---- free functions ------------------------------------------------------------------------

bool SETGRIDSIZE(int nColStep, int nRowStep) {
    // A step below one would divide by zero when snapping: keep the old steps.
    if (nColStep < 1 || nRowStep < 1) return false;
    state().col_step = nColStep;
    state().row_step = nRowStep;
    return true;
}

std::array<int, 2> GETGRIDSIZE() {
    return {state().col_step, state().row_step};
}

int KvSnap(int v, int nStep) {
    if (nStep < 1) return v;
    int m = v % nStep;
    if (m < 0) m += nStep;
    return v - m;
}

bool ISAPPTHEMED() {
    return state().themed;
}
void KvSetAppThemed(bool lThemed) {
    state().themed = lThemed;
}

namespace {
std::vector<Handle> ancestors(Handle h) {
    std::vector<Handle> out;
    Handle p = pf::get_parent(h);
    while (p) {
        const std::string cls = pf::class_name_of(p);
        if (cls.find("BROWSE") != std::string::npos) break;
        out.push_back(p);
        const bool child = (pf::get_window_long(p, GWL_STYLE) & WS_CHILD) != 0;
        if ((cls == "#32770" && !child) || cls == "TMDICHILD" || cls == "TWINDOW") break;
        p = pf::get_parent(p);
    }
    return out;
}
} // namespace

bool WNDPARENTS(Handle h1, Handle h2) {
    const std::vector<Handle> a = ancestors(h1), b = ancestors(h2);
    for (Handle x : a)
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    return false;
}

void DOTSADJUST(Handle hCtl, const std::array<Handle, 8>& dots) {
    const pf::Rect r = pf::window_rect(hCtl);
    const int w = r.width(), h = r.height();
    const pf::Point at[8] = {{-3, -2},       {w / 2 - 2, -2},    {w - 3, -2}, {w - 3, h / 2 - 2},
                             {w - 3, h - 3}, {w / 2 - 2, h - 3}, {-3, h - 3}, {-3, h / 2 - 2}};
    const Handle parent = pf::get_parent(hCtl);
    for (int i = 0; i < 8; ++i) {
        if (!dots[static_cast<std::size_t>(i)]) continue;
        pf::Point screen{r.left + at[i].x, r.top + at[i].y};
        pf::Point p = parent ? pf::screen_to_client(parent, screen) : screen;
        pf::set_window_pos(dots[static_cast<std::size_t>(i)], 0, p.x, p.y, 5, 5,
                           pf::swp::no_activate | pf::swp::no_zorder);
    }
    pf::invalidate_rect(hCtl, nullptr, true);
}

void CTRLDRAWFOCUS(Handle hCtl, int nRowOffset, int nColOffset, Opt<int> nRow, Opt<int> nCol,
                   int nResize) {
    pf::Rect r = pf::window_rect(hCtl);
    if (nResize == 0 || !nRow || !nCol) {
        r = r.translated(nColOffset, nRowOffset);
    } else {
        const pf::Point p = pf::client_to_screen(hCtl, {*nCol, *nRow});
        switch (nResize) {
        case 1:
            r.top = p.y;
            r.left = p.x;
            break;
        case 2:
            r.top = p.y;
            break;
        case 3:
            r.top = p.y;
            r.right = p.x;
            break;
        case 4:
            r.right = p.x;
            break;
        case 5:
            r.bottom = p.y;
            r.right = p.x;
            break;
        case 6:
            r.bottom = p.y;
            break;
        case 7:
            r.bottom = p.y;
            r.left = p.x;
            break;
        case 8:
            r.left = p.x;
            break;
        default:
            break;
        }
    }
    // The outline is drawn on the outer window's frame-including surface, inverted so that a
    // second drawing takes it away.
    Handle w = pf::get_parent(hCtl);
    while (w) {
        const Handle up = pf::get_parent(w);
        if (!up || pf::class_name_of(w) == "#32770" ||
            !(pf::get_window_long(w, GWL_STYLE) & WS_CHILD))
            break;
        w = up;
    }
    if (!w) return;
    const pf::Rect outer = pf::window_rect(w);
    const pf::Rect local = r.translated(-outer.left, -outer.top);
    Handle dc = pf::get_window_dc(w);
    // A two-pixel frame of grey mixed in with XOR: drawing it again gives the pixels back. The
    // bands are filled as rectangles without an outline, which the mix mode applies to.
    const Handle brush = pf::create_solid_brush(0x007F7F7F);
    const Handle old_brush = pf::select_object(dc, brush);
    const Handle old_pen = pf::select_object(dc, pf::stock_object(pf::stock::null_pen));
    const int old_rop = pf::set_rop2(dc, 7 /* R2_XORPEN */);
    const pf::Rect g{local.left - 2, local.top - 2, local.right + 2, local.bottom + 2};
    for (const pf::Rect& band : {pf::Rect{g.left, g.top, g.right, g.top + 2},
                                 pf::Rect{g.left, g.bottom - 2, g.right, g.bottom},
                                 pf::Rect{g.left, g.top + 2, g.left + 2, g.bottom - 2},
                                 pf::Rect{g.right - 2, g.top + 2, g.right, g.bottom - 2}})
        // Without an outline a rectangle fills up to, not including, its right and bottom.
        pf::rectangle(dc, band.left, band.top, band.right + 1, band.bottom + 1);
    pf::set_rop2(dc, old_rop);
    pf::select_object(dc, old_pen);
    pf::select_object(dc, old_brush);
    pf::delete_object(brush);
    pf::release_dc(w, dc);
}

HResult CALLCLICK(int nKey, const std::vector<std::shared_ptr<TWindow>>& aControls, TControl&) {
    const int key = std::toupper(nKey & 0xFF);
    for (const auto& c : aControls) {
        if (!c) continue;
        const std::string cls = c->ClassName();
        if (cls != "TBTNBMP" && cls != "TRBTN") continue;
        const std::string cap = c->cCaption.value_or("");
        const auto amp = cap.find('&');
        if (amp == std::string::npos || amp + 1 >= cap.size()) continue;
        if (std::toupper(static_cast<unsigned char>(cap[amp + 1])) != key) continue;
        c->SetFocus();
        if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->Click();
        return LResult{0};
    }
    return std::nullopt;
}

std::string CCTRL2CHR(int nTop, int nLeft, int nBottom, int nRight, std::uint64_t nId,
                      std::uint32_t nStyle, const std::string& cClass,
                      const std::string& cCaption) {
    std::string s;
    put32(s, nStyle);
    put32(s, 0);
    put16(s, static_cast<std::uint16_t>(nLeft));
    put16(s, static_cast<std::uint16_t>(nTop));
    put16(s, static_cast<std::uint16_t>(nRight - nLeft + 1));
    put16(s, static_cast<std::uint16_t>(nBottom - nTop + 1));
    put16(s, static_cast<std::uint16_t>(nId));
    put_wide(s, cClass);
    put_wide(s, cCaption);
    put16(s, 0);
    pad4(s);
    return s;
}

ResizeResult KvResizeFromHandle(int n, int R, int K, int nTop, int nLeft, int nWidth, int nHeight) {
    switch (n) {
    case 1:
        return {R, K, nWidth + (nLeft - K), nHeight + (nTop - R)};
    case 2:
        return {R, nLeft, nWidth, nHeight + (nTop - R)};
    case 3:
        return {R, nLeft, K - nLeft, nHeight + (nTop - R)};
    case 4:
        return {nTop, nLeft, K - nLeft, nHeight};
    case 5:
        return {nTop, nLeft, K - nLeft, R - nTop};
    case 6:
        return {nTop, nLeft, nWidth, R - nTop};
    case 7:
        return {nTop, K, nWidth + (nLeft - K), R - nTop};
    case 8:
        return {nTop, K, nWidth + (nLeft - K), nHeight};
    default:
        return {nTop, nLeft, nWidth, nHeight};
    }
}

// ---- construction --------------------------------------------------------------------------

const std::vector<std::string>& TControl::aProperties() const {
    static const std::vector<std::string> p = {"cTitle",   "cVarName", "l3D",   "nClrText",
                                               "nClrPane", "nAlign",   "nTop",  "nLeft",
                                               "nWidth",   "nHeight",  "oFont", "Cargo"};
    return p;
}

int TControl::GetNewId() {
    if (nInitID < 30000)
        ++nInitID;
    else
        nInitID = 100;
    return nInitID;
}

TControl& TControl::Redefine(Opt<std::uint64_t> nId_, std::shared_ptr<TWindow> oParent,
                             KvCallLine nCalledFrom) {
    KvScope scope("TControl:Redefine", nCalledFrom);
    nId = nId_;
    oWnd = std::move(oParent);
    lValidating = false;
    Register();
    if (oWnd) oWnd->DefControl(Self());
    return *this;
}

void TControl::Default() {
    lDrag = false;
    lCaptured = false;
}

void TControl::CreateOrDefer(Opt<std::string> cClsName, KvCallLine nCalledFrom) {
    KvScope scope("TControl:CreateOrDefer", nCalledFrom);
    if (oWnd && oWnd->hWnd) {
        Create(std::move(cClsName));
        oWnd->AddControl(Self());
    } else if (oWnd) {
        oWnd->DefControl(Self());
    }
    if (lDrag.value_or(false)) CheckDots();
}

void TControl::Initiate(Handle hDlg) {
    // Overridden, and reached through the dialog's initialisation: its caller marks its line.
    KvScope scope("TControl:Initiate");
    if (!lDrag) lDrag = false;
    if (!lCaptured) lCaptured = false;
    if (!lTransparent) lTransparent = false;
    hWnd = static_cast<Handle>(pf::get_window_long(0, 0)); // reset below
    hWnd = 0;
    for (Handle child : pf::child_windows(hDlg))
        if (static_cast<std::uint64_t>(pf::get_window_long(child, GWL_ID)) == nId.value_or(0))
            hWnd = child;
    if (hWnd == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "No: %6llu",
                      static_cast<unsigned long long>(nId.value_or(0)));
        KvRaise(1, text);
    } else {
        if (lActive)
            Enable();
        else
            Disable();
        Link();
        if (oFont)
            SetFont(oFont);
        else
            GetFont();
    }
    if (*lTransparent && oWnd && oWnd->oBrush) SetBrush(oWnd->oBrush);
}

std::string TControl::cToChar(Opt<std::string> cClass) {
    if (!cCaption) cCaption = "";
    if (!nId) nId = static_cast<std::uint64_t>(GetNewId());
    if (!nStyle) nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const std::uint32_t b = 0x00100008; // the base units (8 x 16)
    const int hb = static_cast<int>(b & 0xFFFF), vb = static_cast<int>(b >> 16);
    return CCTRL2CHR(16 * nTop / vb, 8 * nLeft / hb, 16 * nBottom / vb, 8 * nRight / hb, *nId,
                     *nStyle, cClass.value_or(ClassName()), *cCaption);
}

bool TControl::End() {
    if (oWnd) {
        auto& list = oWnd->aControls;
        const TWindow* me = this;
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == me; });
        if (it != list.end()) list.erase(it);
        if (oWnd->oCtlFocus.get() == me) oWnd->oCtlFocus.reset();
    }
    return TWindow::End();
}

HResult TControl::Destroy() {
    if (const std::shared_ptr<TWindow> parent = oWnd.lock();
        parent && parent->oCtlFocus.get() == this) {
        parent->oCtlFocus.reset();
        if (lDrag.value_or(false)) HideDots();
    }
    return TWindow::Destroy();
}

// ---- geometry ------------------------------------------------------------------------------

int TControl::nTopLive() const {
    return hWnd ? WNDTOP(hWnd).value_or(nTop) : nTop;
}
int TControl::nLeftLive() const {
    return hWnd ? WNDLEFT(hWnd).value_or(nLeft) : nLeft;
}

void TControl::SetTop(int n) {
    if (hWnd) WNDTOP(hWnd, n);
    nTop = n;
}

void TControl::SetLeft(int n) {
    if (hWnd) WNDLEFT(hWnd, n);
    nLeft = n;
}

void TControl::SetWidth(int n) {
    if (hWnd) WNDWIDTH(hWnd, n);
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::SetHeight(int n) {
    if (hWnd) WNDHEIGHT(hWnd, n);
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

int TControl::nAlign() const {
    if (!oWnd) return 0;
    const TWindow* me = this;
    if (oWnd->oTop.get() == me) return 2;
    if (oWnd->oLeft.get() == me) return 3;
    if (oWnd->oBottom.get() == me) return 4;
    if (oWnd->oRight.get() == me) return 5;
    if (oWnd->oClient.get() == me) return 6;
    return 1;
}

void TControl::nAlign(int n) {
    if (!oWnd) return;
    const int current = nAlign();
    if (current != n) {
        std::shared_ptr<TWindow>* slots[] = {&oWnd->oTop, &oWnd->oLeft, &oWnd->oBottom,
                                             &oWnd->oRight, &oWnd->oClient};
        for (auto* slot : slots)
            if (slot->get() == this) {
                slot->reset();
                break;
            }
    }
    switch (n) {
    case 2:
        oWnd->oTop = Self();
        break;
    case 3:
        oWnd->oLeft = Self();
        break;
    case 4:
        oWnd->oBottom = Self();
        break;
    case 5:
        oWnd->oRight = Self();
        break;
    case 6:
        oWnd->oClient = Self();
        break;
    default:
        break;
    }
    oWnd->ReSize();
}

namespace {
Handle top_window_of(const TWindow& parent) {
    if (parent.oBar) return parent.oBar->hWnd;
    return parent.oTop ? parent.oTop->hWnd : 0;
}
Handle bottom_window_of(const TWindow& parent) {
    if (parent.oMsgBar) return parent.oMsgBar->hWnd;
    return parent.oBottom ? parent.oBottom->hWnd : 0;
}
} // namespace

void TControl::AdjTop() {
    WNDADJTOP(hWnd);
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::AdjBottom() {
    WNDADJBOTTOM(hWnd);
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::AdjLeft() {
    if (!oWnd) return;
    WNDADJLEFT(hWnd, top_window_of(*oWnd), bottom_window_of(*oWnd));
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::AdjRight() {
    if (!oWnd) return;
    WNDADJRIGHT(hWnd, top_window_of(*oWnd), bottom_window_of(*oWnd));
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::AdjClient() {
    if (!oWnd) return;
    WNDADJCLIENT(hWnd, top_window_of(*oWnd), bottom_window_of(*oWnd),
                 oWnd->oLeft ? oWnd->oLeft->hWnd : 0, oWnd->oRight ? oWnd->oRight->hWnd : 0, false,
                 nClientBevel.value_or(0));
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::Move(Opt<int> t, Opt<int> l, Opt<int> w, Opt<int> h, bool lRepaint) {
    TWindow::Move(t, l, w, h, lRepaint);
    if (!lDrag) lDrag = false;
    if (lDrag.value_or(false) && !aDots.empty() && lFocused) ShowDots();
}

// ---- focus ---------------------------------------------------------------------------------

HResult TControl::GotFocus(Handle hWndOld) {
    lFocused = true;
    if (oWnd) {
        oWnd->nResult = Value(SharedAs<TObject>());
        oWnd->oCtlFocus = Self();
        oWnd->hCtlFocus = hWnd;
    }
    SetMsg(cMsg);
    if (lDrag.value_or(false)) ShowDots();
    if (bGotFocus) return bGotFocus(*this).AsResult();
    return std::nullopt;
}

HResult TControl::LostFocus(Handle hWndNew) {
    SetMsg(std::nullopt);
    return TWindow::LostFocus(hWndNew);
}

HResult TControl::KillFocus(Handle hWndNew) {
    if (hWndNew && bValid && WNDPARENTS(hWndNew, hWnd) && oWnd) {
        std::shared_ptr<TWindow> other = OWNDFROMHWND(hWndNew);
        const int last = oWnd->nLastKey.value_or(0);
        if (other && in_list(other->ClassName(), {"TBUTTON", "TBTNBMP", "TBUTTONBMP"}) &&
            other->lCancel && last != 9 && last != 13 && last != 40 && last != 38) {
            oWnd->lValidating = true;
            oWnd->nLastKey = 0;
            ForWhen();
            oWnd->lValidating = false;
            return LostFocus(hWndNew);
        }
    }
    if (hWndNew && oWnd && pf::class_name_of(hWndNew) == "TBTNBMP") oWnd->nLastKey = 0;
    if (hWndNew && oWnd && !oWnd->lValidating && oWnd->hWnd && pf::is_visible(oWnd->hWnd) &&
        WNDPARENTS(hWndNew, hWnd))
        pf::post_message(hWnd, UM_LOSTFOCUS, hWndNew, 0);
    return LostFocus(hWndNew);
}

HResult TControl::KVLostFocus(Handle hWndNew) {
    if (!oWnd || oWnd->lValidating) return std::nullopt;
    oWnd->lValidating = true;
    std::shared_ptr<TWindow> other;
    const Handle other_parent = pf::get_parent(hWndNew);
    if (other_parent != oWnd->hWnd) {
        other = OWNDFROMHWND(other_parent);
        if (other) {
            if (other->lValidating) {
                oWnd->lValidating = false;
                return std::nullopt;
            }
            other->lValidating = true;
        }
    }
    if (!lValid())
        pf::set_focus(hWnd);
    else if (!in_list(ClassName(), {"TFOLDER", "TPAGES"}))
        ForWhen();
    if (oWnd) oWnd->lValidating = false;
    if (other) other->lValidating = false;
    return std::nullopt;
}

void TControl::SetFocus() {
    if (lWhen()) {
        pf::set_focus(hWnd);
        return;
    }
    Handle next = pf::get_window(hWnd, 2);
    if (!next || pf::get_parent(next) != pf::get_parent(hWnd)) next = pf::get_window(hWnd, 0);
    if (next) pf::set_focus(next);
}

void TControl::ChangeFocus() {
    pf::post_message(hWnd, UM_CHANGEFOCUS, 0, 0);
}

void TControl::ForWhen() {
    if (!oWnd) return;
    oWnd->AEvalWhen();
    lCaptured = false;
    const int last = oWnd->nLastKey.value_or(0);
    if (oJump) {
        pf::set_focus(oJump->hWnd);
        oJump.reset();
    } else if (last == 38 || (last == 9 && key_held(VK_SHIFT))) {
        oWnd->GoPrevCtrl(hWnd);
    } else if (last == 40 || last == 13 || last == 9) {
        oWnd->GoNextCtrl(hWnd);
    } else if (pf::get_focus() == 0) {
        pf::set_focus(hWnd);
    }
    if (oWnd) oWnd->nLastKey = 0;
}

HResult TControl::GetDlgCode(WParam nKey) {
    if (oWnd && !oWnd->lValidating && (nKey == 13 || nKey == 9 || nKey == 40 || nKey == 38))
        oWnd->nLastKey = static_cast<int>(nKey);
    if (oWnd && oWnd->oWnd && in_list(oWnd->oWnd->ClassName(), {"TFOLDER", "TPAGES"}))
        return LResult{4};
    if (nDlgCode) return LResult{*nDlgCode};
    return std::nullopt;
}

// ---- keyboard ------------------------------------------------------------------------------

HResult TControl::KeyChar(int nKey, std::int64_t nFlags) {
    if (nKey == VK_ESCAPE) {
        if (oWnd) oWnd->KeyChar(nKey, nFlags);
        return LResult{0};
    }
    if (nKey == VK_TAB) {
        if (oWnd) {
            if (key_held(VK_SHIFT))
                oWnd->GoPrevCtrl(hWnd);
            else
                oWnd->GoNextCtrl(hWnd);
        }
        return LResult{0};
    }
    if (nKey == VK_RETURN && oWnd) {
        SYSREFRESH();
        if (!oWnd || !oWnd->hWnd) return LResult{0};
        const int d = LOWORD(static_cast<std::uint64_t>(
            pf::send_message(oWnd->hWnd, pf::dialog_msg::get_def_id, 0, 0)));
        if (d != 0 && static_cast<std::uint64_t>(d) != nId.value_or(0)) {
            Handle item = 0;
            for (Handle c : pf::child_windows(oWnd->hWnd))
                if (pf::get_window_long(c, GWL_ID) == d) item = c;
            if (item && (pf::get_window_long(item, GWL_STYLE) & 0x1)) {
                pf::send_message(item, WM_KEYDOWN, 13, 0);
                return LResult{0};
            }
        }
        for (const auto& c : oWnd->aControls)
            if (c && c->nId.value_or(0) == 1) return LResult{0};
        return TWindow::KeyChar(nKey, nFlags);
    }
    return TWindow::KeyChar(nKey, nFlags);
}

HResult TControl::KeyDown(int nKey, std::int64_t nFlags) {
    if (nKey == VK_ESCAPE) {
        if (oWnd) oWnd->KeyDown(nKey, nFlags);
        return LResult{0};
    }
    if (lDrag.value_or(false)) {
        // The handles belonged to this control: they go with it, whatever is left.
        if (nKey == 46 /* Delete */ && MSGYESNO("Delete this control ?")) {
            End();
            HideDots();
        }
        return std::nullopt;
    }
    return TWindow::KeyDown(nKey, nFlags);
}

HResult TControl::SysCommandKey(int nType, int nLo, int) {
    if ((nType & 0xFFF0) != 0xF100) return std::nullopt;
    if (!oWnd || !oWnd->oWnd ||
        !(oWnd->oWnd->IsKindOf("TFOLDER") || oWnd->oWnd->IsKindOf("TFOLDEREX")))
        return std::nullopt;
    const std::shared_ptr<TWindow> page = oWnd;
    const std::shared_ptr<TWindow> folder = page->oWnd;
    // (1) A tab of the folder.
    if (const Handle tab = folder->GetHotPos(nLo); tab > 0) {
        folder->SetOption(static_cast<int>(tab));
        return LResult{0};
    }
    auto control_of = [](const std::shared_ptr<TWindow>& container,
                         Handle h) -> std::shared_ptr<TWindow> {
        for (const auto& c : container->aControls)
            if (c && c->hWnd == h) return c;
        return nullptr;
    };
    // The control reached by its hot key takes the focus and is clicked, unless the focus
    // stayed here (a validation kept it).
    auto reach = [&](const std::shared_ptr<TWindow>& c, bool lRespectCancel) {
        if (!lRespectCancel || !c->lCancel) c->SetFocus();
        SYSREFRESH();
        if (pf::get_focus() != hWnd) pf::post_message(c->hWnd, UM_CLICK, 0, 0);
    };
    // (2) A sibling on the page. A window there that carries the hot key but is no control of
    // the page ends the search without an answer: the key is that window's.
    if (const Handle found = page->GetHotPos(nLo, hWnd)) {
        const std::shared_ptr<TWindow> c = control_of(page, found);
        if (!c) return std::nullopt;
        reach(c, true);
        return LResult{0};
    }
    // (3) A control of the window that holds the folder.
    const std::shared_ptr<TWindow> holder = folder->oWnd;
    if (!holder) return std::nullopt;
    if (const Handle found = holder->GetHotPos(nLo, hWnd))
        if (const std::shared_ptr<TWindow> c = control_of(holder, found)) {
            reach(c, false);
            return LResult{0};
        }
    return std::nullopt;
}

HResult TControl::SysChar(int nKey, std::int64_t) {
    if (!oWnd || oWnd->ClassName() != "TMDICHILD") return std::nullopt;
    const int key = std::toupper(nKey & 0xFF);
    for (const auto& c : oWnd->aControls) {
        if (!c) continue;
        const std::string text = c->GetText();
        const auto amp = text.find('&');
        if (amp != std::string::npos && amp + 1 < text.size() &&
            std::toupper(static_cast<unsigned char>(text[amp + 1])) == key) {
            c->SetFocus();
            if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->Click();
            return LResult{0};
        }
    }
    return std::nullopt;
}

HResult TControl::SysKeyDown(int nKey, std::int64_t nFlags) {
    if (bSysKeyDown) bSysKeyDown(nKey, nFlags, *this);
    if (!oWnd || oWnd->oMenu) return std::nullopt;
    if (oWnd->oBar) {
        if (CALLCLICK(nKey, oWnd->oBar->aControls, *this)) return LResult{0};
    }
    return CALLCLICK(nKey, oWnd->aControls, *this);
}

// ---- colours -------------------------------------------------------------------------------

HResult TControl::Colors(Handle hDC, KvCallLine nCalledFrom) {
    KvScope scope("TControl:Colors", nCalledFrom);
    if (!nClrText) nClrText = pf::text_color(hDC);
    if (!nClrPane) nClrPane = pf::bk_color(hDC);
    if (!oBrush) oBrush = TBrush::New(std::nullopt, *nClrPane);
    if (!lTransparent) lTransparent = false;
    pf::set_text_color(hDC, *nClrText);
    pf::set_bk_color(hDC, *nClrPane);
    if (*lTransparent) pf::set_bk_mode(hDC, pf::transparent_mode);
    return LResult{oBrush->hBrush};
}

HResult TControl::EraseBkGnd(Handle hDC) {
    if (bEraseBkGnd) return bEraseBkGnd(hDC).AsResult();
    if (oBrush && !lTransparent.value_or(false)) {
        FILLRECT(hDC, GETCLIENTRECT(hWnd), oBrush->hBrush);
        return LResult{1};
    }
    return std::nullopt;
}

void TControl::Set3DLook(bool) {
    // The three-dimensional look of old systems: the controls are drawn 3-D already.
}

void TControl::l3D(bool lOn) {
    l3DLook = lOn;
    if (lOn) Set3DLook(true);
}

// ---- other operations ----------------------------------------------------------------------

void TControl::Click() {
    if (oWnd) oWnd->AEvalWhen();
}

void TControl::VarPut(const Value& x) {
    if (bSetGet) bSetGet(Opt<Value>(x));
}

Value TControl::VarGet() {
    return bSetGet ? bSetGet(std::nullopt) : Value{};
}

void TControl::HelpTopic() {
    if (!nHelpId) return;
    HELPPOPUP(*nHelpId, hWnd);
    if (auto dialog = std::dynamic_pointer_cast<TDialog>(oWnd.lock())) dialog->lHelpIcon = false;
}

Value TControl::Inspect(const std::string& cData) {
    if (cData == "nAlign") return ValueList{"None", "Top", "Left", "Bottom", "Right", "Client"};
    return TWindow::Inspect(cData);
}

HResult TControl::HandleEvent(Msg nMsg, WParam w, LParam l) {
    const auto lp = static_cast<std::uint64_t>(l);
    switch (nMsg) {
    case WM_HELP:
        HelpTopic();
        return LResult{0};
    case UM_CLICK:
        Click();
        return std::nullopt;
    case kMsgCtlColor:
        return CtlColor(static_cast<Handle>(l), static_cast<Handle>(w));
    case WM_KEYUP:
        return KeyUp(static_cast<int>(w), l);
    case WM_KILLFOCUS:
        return KillFocus(static_cast<Handle>(w));
    case WM_PAINT:
        return Display();
    case UM_CHANGE:
        Change();
        return std::nullopt;
    case UM_COLOR:
        return Colors(static_cast<Handle>(w));
    case UM_LOSTFOCUS:
        return KVLostFocus(static_cast<Handle>(w));
    case WM_SYSCOMMAND: {
        HResult r = SysCommandKey(static_cast<int>(w), LOWORD(lp), HIWORD(lp));
        return r ? r : TWindow::HandleEvent(nMsg, w, l);
    }
    case WM_SYSCHAR:
        return SysChar(static_cast<int>(w), l);
    case WM_SYSKEYDOWN:
        return SysKeyDown(static_cast<int>(w), l);
    case WM_LBUTTONDOWN:
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return LButtonDown(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_LBUTTONUP:
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return LButtonUp(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case kMsgUpdateUiState: { // keyboard cues switched on or off
        HResult r = TWindow::HandleEvent(nMsg, w, l);
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return r;
    }
    default:
        return TWindow::HandleEvent(nMsg, w, l);
    }
}

// ---- mouse, design mode, drag and drop -----------------------------------------------------

HResult TControl::LButtonDown(int nRow, int nCol, int nFlags) {
    if (oWnd) oWnd->nLastKey = 1002;
    lMouseDown = true;
    nLastRow = nRow;
    nLastCol = nCol;
    if (lDrag.value_or(false)) {
        HideDots();
        CURSORCATCH()->Show();
        if (!lCaptured.value_or(false)) {
            ControlState& s = state();
            const int r = KvSnap(nRow, s.row_step), c = KvSnap(nCol, s.col_step);
            nPoint = pack_point(r, c);
            s.origin_row = r;
            s.origin_col = c;
            CTRLDRAWFOCUS(hWnd);
            pf::set_capture(hWnd);
            lCaptured = true;
        }
        return LResult{0};
    }
    return TWindow::LButtonDown(nRow, nCol, nFlags);
}

void TControl::MResize(int nType, int nRow, int nCol, TWindow& oDot) {
    const pf::Rect dot = pf::client_rect(oDot.hWnd);
    pf::Point p = pf::screen_to_client(
        hWnd, pf::client_to_screen(oDot.hWnd, {nCol + dot.width(), nRow + dot.height()}));
    ControlState& s = state();
    const int r = KvSnap(p.y, s.row_step), c = KvSnap(p.x, s.col_step);
    nPoint = pack_point(r, c);
    s.origin_row = r;
    s.origin_col = c;
    nLastRow = r;
    nLastCol = c;
    if (auto cur = std::dynamic_pointer_cast<TCursor>(oDot.oCursor)) cur->Show();
    nMResize = nType;
    CTRLDRAWFOCUS(hWnd, 0, 0, r, c, nType);
    lCaptured = true;
    pf::set_capture(hWnd);
}

HResult TControl::MouseMove(int nRow, int nCol, int nFlags) {
    nRow = unwrap(nRow);
    nCol = unwrap(nCol);
    ControlState& s = state();
    if (lDrag.value_or(false)) {
        if (lCaptured.value_or(false)) {
            if (nMResize.value_or(0) == 0) CURSORCATCH()->Show();
            const std::uint32_t p = nPoint.value_or(0);
            const int r0 = point_row(p), c0 = point_col(p);
            if (std::abs(r0 - nRow) >= s.row_step || std::abs(c0 - nCol) >= s.col_step) {
                const int m = nMResize.value_or(0);
                if (m)
                    CTRLDRAWFOCUS(hWnd, 0, 0, r0, c0, m);
                else
                    CTRLDRAWFOCUS(hWnd, r0 - s.origin_row, c0 - s.origin_col);
                const int r = KvSnap(nRow, s.row_step), c = KvSnap(nCol, s.col_step);
                nPoint = pack_point(r, c);
                if (m)
                    CTRLDRAWFOCUS(hWnd, 0, 0, r, c, m);
                else
                    CTRLDRAWFOCUS(hWnd, r - s.origin_row, c - s.origin_col);
            }
            return LResult{0};
        }
        if (auto cur = std::dynamic_pointer_cast<TCursor>(oCursor)) cur->Show();
        return TWindow::MouseMove(nRow, nCol, nFlags);
    }
    if (lMouseDown.value_or(false) && oDragCursor &&
        (std::abs(nRow - nLastRow.value_or(nRow)) > 5 ||
         std::abs(nCol - nLastCol.value_or(nCol)) > 5)) {
        auto drag_cursor = std::dynamic_pointer_cast<TCursor>(oDragCursor);
        if (!s.dragging) {
            DragBegin(nRow, nCol, nFlags);
            if (drag_cursor) drag_cursor->Show();
        } else {
            if (bMMoved) bMMoved(nRow, nCol, nFlags);
            const pf::Point screen = pf::client_to_screen(hWnd, {nCol, nRow});
            const Handle under = pf::window_from_point(screen);
            std::shared_ptr<TWindow> target = OWNDFROMHWND(under);
            if (under == hWnd || (target && target->bDropOver)) {
                if (drag_cursor) drag_cursor->Show();
            } else {
                CURSORNO()->Show();
            }
        }
        return LResult{0};
    }
    return TWindow::MouseMove(nRow, nCol, nFlags);
}

HResult TControl::LButtonUp(int nRow, int nCol, int nFlags) {
    lMouseDown = false;
    ControlState& s = state();
    if (s.dragging) {
        s.dragging = false;
        pf::release_capture();
        const pf::Point screen = pf::client_to_screen(hWnd, {unwrap(nCol), unwrap(nRow)});
        const Handle under = pf::window_from_point(screen);
        if (under)
            pf::send_message(under, UM_DROPOVER, static_cast<WParam>(nFlags), MAKELONG(nRow, nCol));
        return std::nullopt;
    }
    if (lDrag.value_or(false)) {
        if (lCaptured.value_or(false)) {
            pf::release_capture();
            lCaptured = false;
            const std::uint32_t p = nPoint.value_or(0);
            const int row = point_row(p), col = point_col(p);
            const int m = nMResize.value_or(0);
            if (m)
                CTRLDRAWFOCUS(hWnd, 0, 0, row, col, m);
            else
                CTRLDRAWFOCUS(hWnd, row - s.origin_row, col - s.origin_col);
            CoorsUpdate();
            if (m == 0) {
                Move(nTop + row - s.origin_row, nLeft + col - s.origin_col, nWidth(), nHeight(),
                     true);
                Refresh();
            } else {
                const pf::Handle parent = pf::get_parent(hWnd);
                const pf::Point pp =
                    pf::screen_to_client(parent, pf::client_to_screen(hWnd, {col, row}));
                const int R = KvSnap(pp.y, s.row_step), K = KvSnap(pp.x, s.col_step);
                const ResizeResult r =
                    KvResizeFromHandle(m, R, K, nTop, nLeft, nWidth(), nHeight());
                Move(r.top, r.left, r.width, r.height, true);
                nPoint.reset();
            }
            if (oWnd) oWnd->ReSize();
            if (!aDots.empty()) ShowDots();
            nMResize = 0;
        }
        if (pf::get_focus() != hWnd) pf::set_focus(hWnd);
        return LResult{0};
    }
    return TWindow::LButtonUp(nRow, nCol, nFlags);
}

HResult TControl::LDblClick(int nRow, int nCol, int nFlags) {
    if (lDrag.value_or(false)) {
        if (bLDblClick) bLDblClick(nRow, nCol, nFlags, *this);
        return LButtonUp(nRow, nCol, nFlags);
    }
    return TWindow::LDblClick(nRow, nCol, nFlags);
}

void TControl::DragBegin(int nRow, int nCol, int nFlags) {
    ControlState& s = state();
    if (!s.dragging) {
        s.dragging = true;
        pf::set_capture(hWnd);
    }
    if (bDragBegin) bDragBegin(nRow, nCol, nFlags, *this);
}

void TControl::CheckDots() {
    ControlState& s = state();
    if (lDrag.value_or(false) && hWnd) {
        Move(nTop / s.row_step * s.row_step, nLeft / s.col_step * s.col_step,
             (nRight - nLeft + 1) / s.col_step * s.col_step,
             (nBottom - nTop + 1) / s.row_step * s.row_step, true);
    }
    if (!aDots.empty() && aDots.front() && aDots.front()->hWnd) return;
    if (!oWnd || !oWnd->hWnd) return;
    aDots.clear();
    static const char* cursors[] = {"SIZENWSE", "SIZENS", "SIZENESW", "SIZEWE"};
    for (int k = 1; k <= 8; ++k) {
        auto dot = std::make_shared<TWindow>();
        dot->New(0, 0, 2, 2, std::nullopt, WS_CHILD | WS_CLIPSIBLINGS, nullptr, nullptr, nullptr,
                 oWnd, std::nullopt, std::nullopt, 0, 0, TCursor::New(cursors[(k - 1) % 4]),
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        std::weak_ptr<TWindow> parent = oWnd;
        dot->bLClicked = [k, parent](int r, int c, int, TWindow& d) {
            HideDots();
            if (auto p = parent.lock())
                if (auto focused = std::dynamic_pointer_cast<TControl>(p->oCtlFocus))
                    focused->MResize(k, r, c, d);
        };
        pf::show_window(dot->hWnd, SW_HIDE);
        aDots.push_back(dot);
    }
}

void TControl::ShowDots() {
    if (aDots.empty() || !oWnd) return;
    if (aDots.front()->oWnd != oWnd) {
        HideDots();
        std::weak_ptr<TWindow> parent = oWnd;
        for (int k = 1; k <= 8; ++k) {
            auto& dot = aDots[static_cast<std::size_t>(k - 1)];
            dot->bLClicked = [k, parent](int r, int c, int, TWindow& d) {
                HideDots();
                if (auto p = parent.lock())
                    if (auto focused = std::dynamic_pointer_cast<TControl>(p->oCtlFocus))
                        focused->MResize(k, r, c, d);
            };
            dot->oWnd = oWnd;
            pf::set_parent(dot->hWnd, oWnd->hWnd);
        }
    }
    std::array<Handle, 8> handles{};
    for (std::size_t i = 0; i < 8 && i < aDots.size(); ++i)
        handles[i] = aDots[i]->hWnd;
    DOTSADJUST(hWnd, handles);
    for (const auto& d : aDots)
        pf::show_window(d->hWnd, SW_SHOWNA);
}

void TControl::HideDots() {
    if (aDots.empty()) return;
    // After a delete the handles stay hidden until a focused control shows them again.
    for (const auto& d : aDots)
        if (d && d->hWnd) pf::show_window(d->hWnd, SW_HIDE);
    SYSREFRESH();
}

} // namespace korvel
