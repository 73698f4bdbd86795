/*
 * Implements what all controls share on top of TWindow: creating a control or deferring it to the
 * parent, binding a template control by id in Initiate, geometry and alignment inside the parent,
 * focus and validation, hot keys, colours and the message switch in HandleEvent. Validation runs
 * in two steps. KillFocus posts UM_LOSTFOCUS, and KVLostFocus then checks lValid and moves on
 * through ForWhen; both are guarded by the parent's lValidating flag so nested focus changes do
 * not re-enter. GetDlgCode records the navigation key in the parent's nLastKey, and ForWhen reads
 * it to choose the next or previous control. The id counter, nPoint, aDots and the theme flag are
 * static and shared by every control.
 */
#include "classes/control.h"

#include "classes/brush.h"
#include "classes/control_internal.h"
#include "classes/dialog.h"
#include "classes/font.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/case_fold.h"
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

// GetNewId increments before returning, so the first id handed out is 101.
int TControl::nInitID = 100;
Opt<std::uint32_t> TControl::nPoint;
std::vector<std::shared_ptr<TWindow>> TControl::aDots;

namespace control_detail {
// Created on first use and shared for the program's life.
ControlState& state() {
    static ControlState s;
    return s;
}
} // namespace control_detail

using control_detail::state;

namespace {

// Sent when the keyboard cues (focus rectangles, underlined hot keys) are switched on or off.
constexpr Msg kMsgUpdateUiState = 0x0128;
// The old single control-colour message, answered like the per-kind ones.
constexpr Msg kMsgCtlColor = 0x0019;

bool key_held(int vk) {
    // The high bit of the key state is set while the key is held down.
    return (pf::get_key_state(vk) & 0x8000) != 0;
}

// The match is exact and case-sensitive.
bool in_list(const std::string& name, std::initializer_list<const char*> list) {
    for (const char* l : list)
        if (name == l) return true;
    return false;
}

using template_bytes::pad4;
using template_bytes::put16;
using template_bytes::put32;
using template_bytes::put_wide;

} // namespace

// ---- cursors -------------------------------------------------------------------------------

std::shared_ptr<TCursor> TCursor::New(const std::string& cName) {
    // "CATCH" shares the SizeAll shape. A name not in the table leaves nShape at its default.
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
    // There is no break, so the last matching entry would win; the names are unique, so at most
    // one matches.
    for (auto [name, shape] : names)
        if (cName == name) c->nShape = static_cast<int>(shape);
    return c;
}

void TCursor::Show() const {
    pf::set_cursor_shape(nShape);
}

std::shared_ptr<TCursor> CURSORCATCH() {
    // Each shared cursor is created once, on first call.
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

bool ISAPPTHEMED() {
    return state().themed;
}
void KvSetAppThemed(bool lThemed) {
    state().themed = lThemed;
}

namespace {
// Collects the ancestors of h, stopping before any window whose class contains "BROWSE". It
// includes, then stops at, a non-child "#32770" window, a "TMDICHILD" or a "TWINDOW". The handle
// itself is never included.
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

// True when the two chains share any window. Two controls on the same dialog, for example, both
// list the dialog.
bool WNDPARENTS(Handle h1, Handle h2) {
    const std::vector<Handle> a = ancestors(h1), b = ancestors(h2);
    for (Handle x : a)
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    return false;
}

HResult CALLCLICK(int nKey, const std::vector<std::shared_ptr<TWindow>>& aControls, TControl&) {
    // Only "TBTNBMP" and "TRBTN" controls are searched. The first whose caption carries the hot
    // key gets the focus and a Click. nullopt tells the caller the key was not used.
    if (nKey <= 0) return std::nullopt;
    for (const auto& c : aControls) {
        if (!c) continue;
        const std::string cls = c->ClassName();
        if (cls != "TBTNBMP" && cls != "TRBTN") continue;
        if (!pf::gfx::has_hot_key(c->cCaption.value_or(""), static_cast<char32_t>(nKey))) continue;
        c->SetFocus();
        if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->Click();
        return LResult{0};
    }
    return std::nullopt;
}

std::string CCTRL2CHR(int nTop, int nLeft, int nBottom, int nRight, std::uint64_t nId,
                      std::uint32_t nStyle, const std::string& cClass,
                      const std::string& cCaption) {
    // The layout is the style, a zero 32-bit word, then left, top, width and height in 16 bits
    // each, the id cut to 16 bits, the class and caption as wide strings, and a zero word, padded
    // to 4 bytes. Edges are inclusive: left 10 and right 19 give a width of 10.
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

// ---- construction --------------------------------------------------------------------------

const std::vector<std::string>& TControl::aProperties() const {
    // The names published for every control; subclasses put their own names in front of this list.
    static const std::vector<std::string> p = {"cTitle",   "cVarName", "l3D",   "nClrText",
                                               "nClrPane", "nAlign",   "nTop",  "nLeft",
                                               "nWidth",   "nHeight",  "oFont", "Cargo"};
    return p;
}

int TControl::GetNewId() {
    // Ids run 101 to 30000. After 30000 the next id is 100, then 101 again, so ids repeat.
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
    // A pending validation flag is cleared. DefControl then queues the control so the parent's
    // Initiate can bind it to the template item with this id.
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
    // The same create-or-defer choice that New makes in each control class; design mode also draws
    // the handles.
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
    // Unset optional flags become false, so later dereferences such as *lTransparent have a value.
    if (!lDrag) lDrag = false;
    if (!lCaptured) lCaptured = false;
    if (!lTransparent) lTransparent = false;
    hWnd = static_cast<Handle>(pf::get_window_long(0, 0)); // reset below
    hWnd = 0;
    // hWnd stays 0 unless a child of hDlg carries this id; if several do, the last one wins.
    for (Handle child : pf::child_windows(hDlg))
        if (static_cast<std::uint64_t>(pf::get_window_long(child, GWL_ID)) == nId.value_or(0))
            hWnd = child;
    // With no matching child, error 1 is raised naming the id in six columns, for example "No:
    // 205".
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
        // A font set on the control is applied; otherwise the control's current font is read back.
        if (oFont)
            SetFont(oFont);
        else
            GetFont();
    }
    // A transparent control paints with the parent's brush.
    if (*lTransparent && oWnd && oWnd->oBrush) SetBrush(oWnd->oBrush);
}

std::string TControl::cToChar(Opt<std::string> cClass) {
    if (!cCaption) cCaption = "";
    if (!nId) nId = static_cast<std::uint64_t>(GetNewId());
    if (!nStyle) nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The base units 8 and 16 cancel against the multipliers, so positions pass through unchanged:
    // nTop 36 gives 16*36/16 = 36.
    const std::uint32_t b = 0x00100008; // the base units (8 x 16)
    const int hb = static_cast<int>(b & 0xFFFF), vb = static_cast<int>(b >> 16);
    // The defaults filled in above stay on the object after this call.
    return CCTRL2CHR(16 * nTop / vb, 8 * nLeft / hb, 16 * nBottom / vb, 8 * nRight / hb, *nId,
                     *nStyle, cClass.value_or(ClassName()), *cCaption);
}

bool TControl::End() {
    // The control is removed from the parent's list by pointer identity, and the parent's focus
    // reference is dropped if it points here, before the window itself ends.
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
    // Only a control that held the parent's focus clears it and, in design mode, hides its
    // handles.
    if (const std::shared_ptr<TWindow> parent = oWnd.lock();
        parent && parent->oCtlFocus.get() == this) {
        parent->oCtlFocus.reset();
        if (lDrag.value_or(false)) HideDots();
    }
    return TWindow::Destroy();
}

// ---- geometry ------------------------------------------------------------------------------

int TControl::nTopLive() const {
    // Reads the live position from the window, falling back to the stored value when the window
    // has none or none is answered.
    return hWnd ? WNDTOP(hWnd).value_or(nTop) : nTop;
}
int TControl::nLeftLive() const {
    return hWnd ? WNDLEFT(hWnd).value_or(nLeft) : nLeft;
}

// nTop follows the move. SetWidth and SetHeight below only resize the window and store nothing.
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
    // Handles are redrawn only for a focused control in design mode; AdjTop, AdjBottom, AdjLeft,
    // AdjRight, AdjClient and Move repeat this check.
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

void TControl::SetHeight(int n) {
    if (hWnd) WNDHEIGHT(hWnd, n);
    if (lDrag.value_or(false) && lFocused) ShowDots();
}

// Codes are 1 none, 2 top, 3 left, 4 bottom, 5 right and 6 client, in the order Inspect lists
// them; 0 means there is no parent.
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
    // The old slot is cleared only when the alignment changes. Codes outside 2 to 6 leave the
    // control unaligned, and ReSize runs in every case.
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
    // The parent's bar takes precedence over oTop, and below, the message bar takes precedence
    // over oBottom.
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
    // Left and right controls are fitted between the parent's top and bottom neighbours.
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
    // The client control fills the space left by all four neighbours, inset by nClientBevel (0
    // when unset).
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
    // The parent records this control as its result, its focused control and its focused handle.
    // The message shows, and bGotFocus's answer, when set, becomes the result.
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
    // The status message is cleared before the window handles the focus loss.
    SetMsg(std::nullopt);
    return TWindow::LostFocus(hWndNew);
}

HResult TControl::KillFocus(Handle hWndNew) {
    // When the focus moves to a cancel button while the last key was not Tab (9), Enter (13), Down
    // (40) or Up (38), validation is skipped. ForWhen runs under lValidating, and no UM_LOSTFOCUS
    // is posted.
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
    // Moving to a "TBTNBMP" window forgets the last navigation key.
    if (hWndNew && oWnd && pf::class_name_of(hWndNew) == "TBTNBMP") oWnd->nLastKey = 0;
    // Validation is posted rather than run now, so it happens after the focus change completes. It
    // applies only when the parent is visible, is not already validating, and shares an ancestor
    // with the new window.
    if (hWndNew && oWnd && !oWnd->lValidating && oWnd->hWnd && pf::is_visible(oWnd->hWnd) &&
        WNDPARENTS(hWndNew, hWnd))
        pf::post_message(hWnd, UM_LOSTFOCUS, hWndNew, 0);
    return LostFocus(hWndNew);
}

HResult TControl::KVLostFocus(Handle hWndNew) {
    // Re-entry guard: a validation already running on the parent ends this one.
    if (!oWnd || oWnd->lValidating) return std::nullopt;
    oWnd->lValidating = true;
    std::shared_ptr<TWindow> other;
    const Handle other_parent = pf::get_parent(hWndNew);
    // When the focus went into another container, that container's flag is checked and set too. If
    // it is already validating, this validation gives up.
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
    // An invalid value takes the focus back. A valid one moves on through ForWhen, except for
    // folder and page controls.
    if (!lValid())
        pf::set_focus(hWnd);
    else if (!in_list(ClassName(), {"TFOLDER", "TPAGES"}))
        ForWhen();
    if (oWnd) oWnd->lValidating = false;
    if (other) other->lValidating = false;
    return std::nullopt;
}

void TControl::SetFocus() {
    // When the when-clause forbids focus, the focus goes to get_window's relation 2 if that window
    // shares this parent, and otherwise to relation 0.
    if (lWhen()) {
        pf::set_focus(hWnd);
        return;
    }
    Handle next = pf::get_window(hWnd, 2);
    if (!next || pf::get_parent(next) != pf::get_parent(hWnd)) next = pf::get_window(hWnd, 0);
    if (next) pf::set_focus(next);
}

void TControl::ChangeFocus() {
    // Posted, so the focus changes after the current message is handled.
    pf::post_message(hWnd, UM_CHANGEFOCUS, 0, 0);
}

void TControl::ForWhen() {
    if (!oWnd) return;
    // A pending jump target wins. Otherwise Up or Shift+Tab goes back; Down, Enter or Tab goes
    // forward; and with the focus nowhere, it stays on this control.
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
    // The key is consumed, so the next ForWhen does not reuse it.
    if (oWnd) oWnd->nLastKey = 0;
}

HResult TControl::GetDlgCode(WParam nKey) {
    // Navigation keys are recorded only outside validation. Controls on folder pages always answer
    // 4, before any nDlgCode of their own.
    if (oWnd && !oWnd->lValidating && (nKey == 13 || nKey == 9 || nKey == 40 || nKey == 38))
        oWnd->nLastKey = static_cast<int>(nKey);
    if (oWnd && oWnd->oWnd && in_list(oWnd->oWnd->ClassName(), {"TFOLDER", "TPAGES"}))
        return LResult{4};
    if (nDlgCode) return LResult{*nDlgCode};
    return std::nullopt;
}

// ---- keyboard ------------------------------------------------------------------------------

HResult TControl::KeyChar(int nKey, std::int64_t nFlags) {
    // Escape goes to the parent, which decides whether to close.
    if (nKey == VK_ESCAPE) {
        if (oWnd) oWnd->KeyChar(nKey, nFlags);
        return LResult{0};
    }
    // Tab is handled here, so focus moves within the parent without the dialog's own navigation.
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
        // SYSREFRESH can run handlers that destroy the parent, so the parent's window is checked
        // again afterwards.
        SYSREFRESH();
        if (!oWnd || !oWnd->hWnd) return LResult{0};
        const int d = LOWORD(static_cast<std::uint64_t>(
            pf::send_message(oWnd->hWnd, pf::dialog_msg::get_def_id, 0, 0)));
        // When the dialog's default item is another control whose style has bit 0x1, Enter is
        // passed to it as a key-down. If any control has id 1, Enter is swallowed.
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
    // In design mode, Delete asks before ending the control and then hides its handles; every
    // other key is ignored.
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
    // Only the key menu command is handled, and only for controls on a folder page. The search
    // goes tabs first, then page siblings, then the folder's holder.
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
        // On the page, a cancel control is reached without being given the focus.
        if (!lRespectCancel || !c->lCancel) c->SetFocus();
        SYSREFRESH();
        // SYSREFRESH lets a pending validation run; if the focus stayed here, the control is not
        // clicked.
        if (pf::get_focus() == hWnd) return;
        // A check box or radio button is clicked as the user clicks it: its state changes first,
        // then its notice tells the control.
        if (c->IsKindOf("TCHECKBOX") || c->IsKindOf("TRADIO"))
            pf::post_message(c->hWnd, pf::button_msg::click, 0, 0);
        else
            pf::post_message(c->hWnd, UM_CLICK, 0, 0);
    };
    // (2) A sibling on the page. A window there that carries the hot key but is no control of
    // the page ends the search without an answer: the key is that window's.
    if (const Handle found = page->GetHotPos(nLo, hWnd)) {
        const std::shared_ptr<TWindow> c = control_of(page, found);
        // A window with the hot key that is not a control of the page ends the search with no
        // answer.
        if (!c) return std::nullopt;
        reach(c, true);
        return LResult{0};
    }
    // (3) A control of the window that holds the folder.
    const std::shared_ptr<TWindow> holder = folder->oWnd;
    if (!holder) return std::nullopt;
    if (const Handle found = holder->GetHotPos(nLo, hWnd))
        if (const std::shared_ptr<TWindow> c = control_of(holder, found)) {
            // Controls of the holder take the focus even when they are cancel controls.
            reach(c, false);
            return LResult{0};
        }
    return std::nullopt;
}

HResult TControl::SysChar(int nKey, std::int64_t) {
    // Handled only inside an MDI child, where the hot key is looked up in each control's text.
    if (!oWnd || oWnd->ClassName() != "TMDICHILD") return std::nullopt;
    if (nKey <= 0) return std::nullopt;
    const auto key = static_cast<char32_t>(nKey);
    for (const auto& c : oWnd->aControls) {
        if (!c) continue;
        if (pf::gfx::has_hot_key(c->GetText(), key)) {
            c->SetFocus();
            if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->Click();
            return LResult{0};
        }
    }
    return std::nullopt;
}

HResult TControl::SysKeyDown(int nKey, std::int64_t nFlags) {
    // bSysKeyDown always runs first. A parent with a menu leaves the key to the menu; otherwise
    // the bar's controls are searched before the parent's.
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
    // Missing colours are taken from the device context on the first call and then kept. The brush
    // is made once from nClrPane.
    if (!nClrText) nClrText = pf::text_color(hDC);
    if (!nClrPane) nClrPane = pf::bk_color(hDC);
    if (!oBrush) oBrush = TBrush::New(std::nullopt, *nClrPane);
    if (!lTransparent) lTransparent = false;
    pf::set_text_color(hDC, *nClrText);
    pf::set_bk_color(hDC, *nClrPane);
    if (*lTransparent) pf::set_bk_mode(hDC, pf::transparent_mode);
    // The brush handle is the message's answer.
    return LResult{oBrush->hBrush};
}

HResult TControl::EraseBkGnd(Handle hDC) {
    // bEraseBkGnd replaces the default. Otherwise the brush fills the client area unless the
    // control is transparent; nullopt leaves erasing to the default handling.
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

// l3DLook is only recorded; Set3DLook does nothing.
void TControl::l3D(bool lOn) {
    l3DLook = lOn;
    if (lOn) Set3DLook(true);
}

// ---- other operations ----------------------------------------------------------------------

void TControl::Click() {
    // The base click re-evaluates the parent's when-clauses so dependent controls update.
    if (oWnd) oWnd->AEvalWhen();
}

void TControl::VarPut(const Value& x) {
    // bSetGet is called with a value to store it and with nullopt to read it.
    if (bSetGet) bSetGet(Opt<Value>(x));
}

Value TControl::VarGet() {
    return bSetGet ? bSetGet(std::nullopt) : Value{};
}

void TControl::HelpTopic() {
    if (!nHelpId) return;
    HELPPOPUP(*nHelpId, hWnd);
    // After the help popup, the dialog's help icon flag is cleared.
    if (auto dialog = std::dynamic_pointer_cast<TDialog>(oWnd.lock())) dialog->lHelpIcon = false;
}

Value TControl::Inspect(const std::string& cData) {
    // The list order follows the nAlign codes 1 to 6.
    if (cData == "nAlign") return ValueList{"None", "Top", "Left", "Bottom", "Right", "Client"};
    return TWindow::Inspect(cData);
}

HResult TControl::HandleEvent(Msg nMsg, WParam w, LParam l) {
    // Taken as unsigned so the high and low words split cleanly.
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
        // The key menu command carries the character typed with Alt, a whole code point.
        const bool key_menu = (static_cast<std::uint64_t>(w) & 0xFFF0) == 0xF100;
        // With Alt, the low 21 bits hold a whole code point, since 0x1FFFFF covers every Unicode
        // value; other commands pass only the low word. Unhandled commands go to TWindow.
        HResult r =
            SysCommandKey(static_cast<int>(w),
                          key_menu ? static_cast<int>(lp & 0x1FFFFF) : LOWORD(lp), HIWORD(lp));
        return r ? r : TWindow::HandleEvent(nMsg, w, l);
    }
    case WM_SYSCHAR:
        return SysChar(static_cast<int>(w), l);
    case WM_SYSKEYDOWN:
        return SysKeyDown(static_cast<int>(w), l);
    case WM_LBUTTONDOWN:
        // A transparent check box or radio button refreshes its parent around each click, before
        // handling the button press and release.
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return LButtonDown(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_LBUTTONUP:
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return LButtonUp(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case kMsgUpdateUiState: { // keyboard cues switched on or off
        // Default handling runs first; the parent is refreshed afterwards for transparent check
        // boxes and radio buttons.
        HResult r = TWindow::HandleEvent(nMsg, w, l);
        if (lTransparent.value_or(false) && (IsKindOf("TRADIO") || IsKindOf("TCHECKBOX")) && oWnd)
            oWnd->Refresh();
        return r;
    }
    default:
        return TWindow::HandleEvent(nMsg, w, l);
    }
}

} // namespace korvel
