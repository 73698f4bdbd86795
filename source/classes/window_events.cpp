// TWindow's handlers: what a window does with each message, which callbacks it calls, what it
// answers. Also the application-wide tooltip, hot-key and drop state.
#include "classes/brush.h"
#include "classes/control.h"
#include "classes/font.h"
#include "classes/icon.h"
#include "classes/menu.h"
#include "classes/persist.h"
#include "classes/scrollbar.h"
#include "classes/window.h"

#include "platform/icon.h"
#include "platform/scroll_bar.h"
#include "platform/tooltip.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <map>

namespace korvel {

namespace pf = platform;

namespace {

// Notification codes that mean "the selection changed": 103 from list-style controls, -402 the
// tree view's selection-changed code.
constexpr int kNotifySelChange = 103;
constexpr int kTreeViewSelChanged = -402;
// The close command as sent by a double click on the system-menu icon (SC_CLOSE + 3).
constexpr std::uint32_t kScCloseByDoubleClick = 0xF063;

// Process-wide state shared by every window: at most one live tooltip object, the handle of the
// window CheckToolTip last settled on (0 for none), drop info waiting for the next GETDROPINFO,
// the re-entry flag of HelpTopic, the hot-key table keyed by key code, and the help service.
struct EventState {
    std::shared_ptr<TWindow> tooltip; // the current tooltip
    // Set even when no tooltip is shown, so moving within a window without a tooltip does not end
    // and retry on every mouse move.
    Handle tooltip_owner = 0;
    Value drop_info;
    bool help_guard = false;
    std::map<int, HotKeyAction> hot_keys;
    HelpService help;
};

// A function-local static is built on first use, so every caller shares this one instance whatever
// the order of static initialisation.
EventState& events() {
    static EventState s;
    return s;
}

// The high bit of the key-state word means the key is down now; Shift held gives a word with
// 0x8000 set, so the result is true.
bool key_held(int vk) {
    return (pf::get_key_state(vk) & 0x8000) != 0;
}

// Returns the class name from GETCLASSNAME unchanged; callers compare it only with upper-case
// spellings.
std::string upper_class(Handle h) {
    return GETCLASSNAME(h);
}

// The comparison is exact and case-sensitive; an empty list gives false.
bool in_list(const std::string& name, std::initializer_list<const char*> list) {
    for (const char* l : list)
        if (name == l) return true;
    return false;
}

void end_tooltip() {
    EventState& e = events();
    // The pointer is moved out before End runs, so e.tooltip is already empty during End and a
    // nested call finds nothing to end; tooltip_owner is left for callers to reset.
    if (std::shared_ptr<TWindow> t = std::move(e.tooltip)) t->End();
}

// Linear search that skips null entries; the first match wins, and nullptr means the handle is not
// among the list's objects.
std::shared_ptr<TWindow> control_with_handle(const std::vector<std::shared_ptr<TWindow>>& list,
                                             Handle h) {
    for (const auto& c : list)
        if (c && c->hWnd == h) return c;
    return nullptr;
}

// Whether this window is a page of a folder-like control.
bool is_folder_page(const TWindow& w) {
    // The test uses the owning object's class name, not the native window class.
    return w.oWnd && in_list(w.oWnd->ClassName(), {"TFOLDER", "TPAGES", "TFOLDEREX"});
}

bool is_active_tab_stop(const std::shared_ptr<TWindow>& c) {
    // A control with no nStyle counts as style 0, so it is never a tab stop here.
    return c && c->lActive && (c->nStyle.value_or(0) & WS_TABSTOP);
}

} // namespace

// ---- application-wide state ----------------------------------------------------------------

void SETKEY(int nKey, HotKeyAction bAction) {
    // An empty action erases the key instead of storing an empty function; registering a key again
    // replaces its earlier action.
    if (bAction)
        events().hot_keys[nKey] = std::move(bAction);
    else
        events().hot_keys.erase(nKey);
}

// An unregistered key yields an empty action, which tests false in KeyDown, KeyChar and
// SysCommand.
HotKeyAction SETKEY(int nKey) {
    auto it = events().hot_keys.find(nKey);
    return it == events().hot_keys.end() ? HotKeyAction{} : it->second;
}

void KvClearHotKeys() {
    events().hot_keys.clear();
}

namespace {
// Empty until KvSetTimerEventHandler is called; until then KvTimerEvent drops every id.
std::function<void(std::uint64_t)>& timer_event_handler() {
    static std::function<void(std::uint64_t)> fn;
    return fn;
}
} // namespace

void KvTimerEvent(std::uint64_t nId) {
    if (auto& fn = timer_event_handler()) fn(nId);
}

void KvSetTimerEventHandler(std::function<void(std::uint64_t)> fn) {
    timer_event_handler() = std::move(fn);
}

// Until a service is set, HELPINDEX, HELPTOPIC, HELPPOPUP and HELPSEARCH do nothing; each passes
// its request kind with zeros for the unused topic and window.
void KvSetHelpService(HelpService fn) {
    events().help = std::move(fn);
}

void HELPINDEX() {
    if (events().help) events().help(HelpRequest::Index, 0, 0);
}

void HELPTOPIC(int nTopic) {
    if (events().help) events().help(HelpRequest::Topic, nTopic, 0);
}

void HELPPOPUP(int nTopic, Handle hWnd) {
    if (events().help) events().help(HelpRequest::PopUp, nTopic, hWnd);
}

void HELPSEARCH() {
    if (events().help) events().help(HelpRequest::Search, 0, 0);
}

// Replaces any info no one has taken yet.
void SETDROPINFO(Value uInfo) {
    events().drop_info = std::move(uInfo);
}

Value GETDROPINFO() {
    // Take-once: the value is moved out and the slot reset, so a second call without a new
    // SETDROPINFO returns an empty Value.
    Value v = std::move(events().drop_info);
    events().drop_info = Value{};
    return v;
}

// Null while no tooltip is shown.
std::shared_ptr<TWindow> KvCurrentToolTip() {
    return events().tooltip;
}
Handle KvToolTipOwner() {
    return events().tooltip_owner;
}

// Creates a native tooltip window owned by hWnd and registers hWnd itself as its single tool (id
// 0) with cText; returns 0 before any message is sent if creation fails.
Handle CREATETOOLTIP(Handle hWnd, const std::string& cText, bool lBalloon) {
    std::uint32_t style = WS_POPUP | pf::tooltip_style::always_tip | pf::tooltip_style::no_prefix;
    if (lBalloon) style |= pf::tooltip_style::balloon;
    const Handle tip = CREATEWINDOW("tooltips_class32", "", style, pf::use_default, pf::use_default,
                                    pf::use_default, pf::use_default, hWnd, 0);
    if (!tip) return 0;
    // Read-modify-write, so the class style bits already present are kept and only the drop shadow
    // is added.
    pf::set_class_long(tip, pf::class_long::style,
                       pf::get_class_long(tip, pf::class_long::style) | CS_DROPSHADOW);
    pf::ToolDesc tool;
    tool.flags = 0x0110; // subclass the tool window, transparent
    tool.window = hWnd;
    tool.id = 0;
    tool.text = cText;
    pf::send_message(tip, pf::tooltip_msg::add_tool, 0, reinterpret_cast<LParam>(&tool));
    pf::send_message(tip, pf::tooltip_msg::activate, 1, 0);
    // ShowToolTip later widens this to 300.
    pf::send_message(tip, pf::tooltip_msg::set_max_tip_width, 0, 120);
    return tip;
}

// ---- destruction ---------------------------------------------------------------------------

HResult TWindow::Destroy() {
    // hWnd is cleared at the end, so a second call returns here without releasing anything twice.
    if (hWnd == 0) return std::nullopt;
    // What loads put into Cargo belongs to the window (the program's own values are left alone).
    KvEndLoaded(Cargo);
    // std::exchange empties oBrush before End runs, so the member never points at an ended brush.
    if (oBrush) std::exchange(oBrush, nullptr)->End();
    DropFont();
    oCursor.reset();
    oDragCursor.reset();
    oIcon.reset();
    ReleaseMenus();
    oVScroll.reset();
    oHScroll.reset();
    // The native children are being destroyed with this window; the object lets go of its
    // controls and docked windows with them.
    aControls.clear();
    oTop.reset();
    oLeft.reset();
    oBottom.reset();
    oRight.reset();
    oClient.reset();
    oBar.reset();
    oMsgBar.reset();
    oCtlFocus.reset();
    // Only an object result is released; a plain result stays readable after the window is gone.
    if (nResult.IsObject()) nResult = Value{};
    UnLink();
    // Destroying the application's main window posts the quit message that ends the message loop.
    if (hWnd == GETWNDAPP()) POSTQUITMESSAGE(0);
    // Only modeless dialogs are deregistered here.
    if (IsKindOf("TDIALOG") && !lModalDialog()) DEREGDIALOG(hWnd);
    if (GETWNDDEFAULT().get() == this) SETWNDDEFAULT(nullptr);
    // A tooltip owned by this window ends with it and the owner slot is cleared, so a later window
    // reusing the handle is not taken for the owner.
    if (events().tooltip_owner == hWnd) {
        end_tooltip();
        events().tooltip_owner = 0;
    }
    // Cleared last because the steps above still compare against hWnd.
    hWnd = 0;
    return std::nullopt;
}

// ---- handlers ------------------------------------------------------------------------------

HResult TWindow::Moved(int nRow, int nCol) {
    // The callback's value becomes the answer; without a callback the message gets default
    // processing.
    if (bMoved) return bMoved(nRow, nCol).AsResult();
    return std::nullopt;
}

// Coordinates are refreshed first, then docked windows are laid out top and bottom, then left and
// right, and the client last, so it fills what the edges leave. A message bar or bar that is also
// the bottom or top dock is adjusted only once. Callback values are ignored, and the answer is
// always default processing.
HResult TWindow::ReSize(Opt<int> nSizeType, Opt<int> nW, Opt<int> nH) {
    CoorsUpdate();
    if (oTop) oTop->AdjTop();
    if (oBottom) oBottom->AdjBottom();
    if (oMsgBar && oMsgBar != oBottom) oMsgBar->Adjust();
    if (oBar && oBar != oTop) oBar->Adjust();
    if (oLeft) oLeft->AdjLeft();
    if (oRight) oRight->AdjRight();
    if (oClient) oClient->AdjClient();
    if (OnResize) OnResize(*this);
    if (bResized) bResized(nSizeType, nW, nH);
    return std::nullopt;
}

HResult TWindow::GotFocus(Handle) {
    lFocused = true;
    if (bGotFocus) bGotFocus(*this);
    // The remembered child focus is restored; for a tab or pages control found in aControls, focus
    // goes one level deeper to the focused control of its current page, falling back to the
    // control itself.
    if (hCtlFocus && *hCtlFocus != 0) {
        const Handle h = *hCtlFocus;
        std::shared_ptr<TWindow> ctl;
        if (in_list(upper_class(h), {"SYSTABCONTROL32", "TPAGES", "TFOLDEREX"}))
            ctl = control_with_handle(aControls, h);
        std::shared_ptr<TWindow> page = ctl ? ctl->CurrentPage() : nullptr;
        if (page && page->hCtlFocus && *page->hCtlFocus)
            SETFOCUS(*page->hCtlFocus);
        else
            SETFOCUS(h);
    } else if (!aControls.empty()) {
        // With nothing remembered, the first tab stop is taken and stored even when it is 0, in
        // which case nothing gets focus.
        hCtlFocus = NEXTDLGTAB(hWnd);
        if (*hCtlFocus) SETFOCUS(*hCtlFocus);
    }
    return LResult{0};
}

HResult TWindow::LostFocus(Handle hWndNew) {
    lFocused = false;
    // Losing focus always hides any tooltip, before the callback runs.
    end_tooltip();
    if (bLostFocus) return bLostFocus(*this, hWndNew).AsResult();
    return std::nullopt;
}

HResult TWindow::BeginPaint() {
    // nPaintCount counts open BeginPaint calls; the DC held before painting is saved and restored
    // by EndPaint, and cPS keeps the paint structure that ENDPAINT needs.
    nPaintCount = nPaintCount.value_or(0) + 1;
    // A device context already held through GetDC is put back by EndPaint.
    hPaintSavedDC = hDC;
    std::string ps;
    hDC = BEGINPAINT(hWnd, ps);
    cPS = ps;
    return std::nullopt;
}

HResult TWindow::Paint() {
    // A minimised window paints only its icon at 0,0 after erasing; an MDI child is sent the plain
    // erase message, other windows the icon erase message, and the application icon stands in when
    // the window has none.
    if (IsIconic()) {
        const bool mdi_child = ClassName() == "TMDICHILD";
        pf::send_message(hWnd, mdi_child ? WM_ERASEBKGND : WM_ICONERASEBKGND, hDC.value_or(0), 0);
        const Handle icon = KvIconHandle(oIcon);
        pf::draw_icon(hDC.value_or(0), 0, 0, icon ? icon : pf::application_icon());
        return LResult{0};
    }
    const DispBracket bracket = DispBegin();
    LResult result = 0;
    // bEraseBkGnd replaces the brush fill rather than adding to it; DispEnd runs on both the
    // normal and the throwing path before the exception goes on.
    try {
        if (bEraseBkGnd)
            bEraseBkGnd(*hDC);
        else if (oBrush)
            FILLRECT(*hDC, GETCLIENTRECT(hWnd), oBrush->hBrush);
        if (bPainted)
            result = bPainted(*hDC, cPS.value_or(std::string()), *this).AsResult().value_or(0);
    } catch (...) {
        DispEnd(bracket);
        throw;
    }
    DispEnd(bracket);
    return result;
}

HResult TWindow::PaintWithinBeginEnd() {
    BeginPaint();
    // EndPaint runs even when Paint throws, so nPaintCount and hDC are put back either way.
    try {
        Paint();
    } catch (...) {
        EndPaint();
        throw;
    }
    return EndPaint();
}

HResult TWindow::EndPaint() {
    // value_or(1) makes an EndPaint without a count end at 0, not -1; cPS is reset so ENDPAINT is
    // called once per BeginPaint.
    nPaintCount = nPaintCount.value_or(1) - 1;
    if (cPS) ENDPAINT(hWnd, *cPS);
    cPS.reset();
    hDC = hPaintSavedDC;
    hPaintSavedDC.reset();
    return LResult{0};
}

HResult TWindow::Close(WParam) {
    return std::nullopt;
}

HResult TWindow::QueryEndSession() {
    // Answers 1 when End agrees to close, 0 to object to the session ending.
    return End() ? 1 : 0;
}

HResult TWindow::EraseBkGnd(Handle) {
    // Answering 1 reports the background as erased; Paint draws it instead.
    return LResult{1};
}

HResult TWindow::GetMinMaxInfo(LParam pInfo) {
    // Without min/max settings the system's defaults stand.
    if (aMinMaxInfo.empty()) return std::nullopt;
    return SETMINMAX(pInfo, aMinMaxInfo);
}

HResult TWindow::DrawItem(WParam nIdCtl, LParam pDrawItem) {
    // Control id 0 means a menu item. Otherwise the native child with that id gets UM_DRAWITEM,
    // and the first match's answer is returned.
    if (nIdCtl == 0) return MenuDrawItem(pDrawItem).value_or(std::nullopt);
    for (Handle child : pf::child_windows(hWnd))
        if (static_cast<WParam>(pf::get_window_long(child, GWL_ID)) == nIdCtl)
            return pf::send_message(child, UM_DRAWITEM, nIdCtl, pDrawItem);
    return std::nullopt;
}

HResult TWindow::MeasureItem(WParam nIdCtl, LParam pMeasure) {
    // Unlike DrawItem, this searches the control objects, not the native children; controls
    // without nId are skipped.
    if (nIdCtl == 0) return MenuMeasureItem(pMeasure).value_or(std::nullopt);
    for (const auto& c : aControls)
        if (c && c->nId && *c->nId == nIdCtl) return c->FillMeasure(pMeasure);
    return std::nullopt;
}

HResult TWindow::QueryDragIcon() {
    const Handle icon = KvIconHandle(oIcon);
    return static_cast<LResult>(icon ? icon : pf::application_icon());
}

HResult TWindow::CommNotify(WParam nWParam, LParam nLParam) {
    if (bCommNotify) return bCommNotify(nWParam, nLParam).AsResult();
    return std::nullopt;
}

HResult TWindow::Notify(WParam nIdCtl, LParam pNMHdr) {
    const auto* hdr = reinterpret_cast<const NotifyHeader*>(pNMHdr);
    // The header comes from lParam; with no header or no object for the sender, the message gets
    // default processing.
    if (!hdr) return std::nullopt;
    std::shared_ptr<TWindow> sender = OWNDFROMHWND(hdr->hwndFrom);
    if (!sender) return std::nullopt;
    // Selection changes go to the sender's SelChanged whichever window sent them, and are not
    // forwarded again.
    if (hdr->code == kNotifySelChange || hdr->code == kTreeViewSelChanged) {
        sender->SelChanged();
        return std::nullopt;
    }
    // Forwarding only to another object stops Notify from calling itself.
    if (sender.get() != this) return sender->Notify(nIdCtl, pNMHdr);
    return std::nullopt;
}

HResult TWindow::Help(WParam, LParam) {
    HelpTopic();
    return std::nullopt;
}

HResult TWindow::HelpF1() {
    // F1 while a menu item is highlighted asks for that item's help.
    if (std::shared_ptr<TMenuItem> item = oMItemSelect)
        item->HelpTopic();
    else
        HelpTopic();
    return std::nullopt;
}

void TWindow::HelpTopic() {
    EventState& e = events();
    // help_guard is set for the whole call; while it is set, any HelpTopic call returns at once. A
    // window with no nHelpId whose owner is a TDIALOG ends in HELPINDEX.
    if (e.help_guard) return;
    e.help_guard = true;
    if (nHelpId)
        HELPTOPIC(*nHelpId);
    else if (oWnd &&
             !in_list(oWnd->ClassName(), {"TFOLDER", "TPAGES", "TDIALOG", "TWINDOW", "TFOLDEREX"}))
        oWnd->HelpTopic();
    else
        HELPINDEX(); // no default topic is ever set: the index
    e.help_guard = false;
}

HResult TWindow::NcActivate(bool lActive_) {
    // Losing activation fires bLostFocus unless keyboard focus is still on this window; the answer
    // is always default processing.
    if (!lActive_ && bLostFocus) {
        const Handle focus = pf::get_focus();
        if (focus != hWnd) bLostFocus(*this, focus);
    }
    return std::nullopt;
}

HResult TWindow::GetDlgCode(WParam) {
    return std::nullopt;
}

HResult TWindow::NcMouseMove(WParam, int, int) {
    // Leaving for the non-client area clears the owner and hides the tooltip, so the next
    // client-area move makes CheckToolTip show it again.
    events().tooltip_owner = 0;
    end_tooltip();
    return std::nullopt;
}

HResult TWindow::KeyDown(int nKey, std::int64_t nFlags) {
    HotKeyAction hot = SETKEY(nKey);
    // Tab and Shift+Tab go to the owner's navigation before hot keys are checked, so a Tab hot key
    // never fires in a window with an owner.
    if (nKey == VK_TAB && key_held(VK_SHIFT) && oWnd) {
        oWnd->GoPrevCtrl(hWnd);
        return LResult{0};
    }
    if (nKey == VK_TAB && oWnd) {
        oWnd->GoNextCtrl(hWnd);
        return LResult{0};
    }
    // Ctrl+F4 and Ctrl+F6 are handed to an MDI child owner.
    if ((nKey == VK_F4 || nKey == VK_F6) && key_held(VK_CONTROL) && oWnd &&
        oWnd->ClassName() == "TMDICHILD") {
        oWnd->KeyDown(nKey, nFlags);
        return LResult{0};
    }
    if (hot) {
        hot("", 0, *this);
        return LResult{0};
    }
    // F1 is swallowed here, whatever the callbacks would do with it.
    if (nKey == VK_F1) return LResult{0};
    // OnKeyDown runs for every remaining key; bKeyDown then answers, except for TGET windows,
    // whose bKeyDown this method never calls.
    if (OnKeyDown) OnKeyDown(*this, nKey, nFlags);
    if (ClassName() != "TGET" && bKeyDown) return bKeyDown(nKey, nFlags).AsResult();
    // Bubbles to the owner only when it is also the native parent.
    if (oWnd && oWnd->hWnd && pf::get_parent(hWnd) == oWnd->hWnd) oWnd->KeyDown(nKey, nFlags);
    return std::nullopt;
}

HResult TWindow::KeyChar(int nKey, std::int64_t nFlags) {
    // A hot key fires from here only when that flag bit is set in nFlags; its value becomes the
    // answer.
    if (HotKeyAction hot = SETKEY(nKey); hot && (nFlags & 0x01000000))
        return hot("", 0, *this).AsResult();
    if (bKeyChar) return bKeyChar(nKey, nFlags).AsResult();
    // An unhandled Escape bubbles up to the owner.
    if (nKey == VK_ESCAPE && oWnd) return oWnd->KeyChar(nKey, nFlags);
    return std::nullopt;
}

HResult TWindow::Command(WParam nWParam, LParam nLParam) {
    // Menu and accelerator commands are consumed first.
    if (MenuCommand(nWParam, nLParam)) return std::nullopt;
    // The high word is the notification code and lParam the sending control; both are 0 for menu
    // commands.
    const int code = HIWORD(nWParam);
    const auto hCtl = static_cast<Handle>(nLParam);
    // Toolbar commands go to the toolbar's own object rather than being translated below.
    if (hCtl && GETCLASSNAME(hCtl) == "TOOLBARWINDOW32") {
        if (std::shared_ptr<TWindow> bar = OWNDFROMHWND(hCtl)) bar->Command(nWParam, nLParam);
        return std::nullopt;
    }
    if (hCtl != 0) {
        // Selected codes become private messages to the control itself, which reacts to them;
        // other codes are dropped.
        if (code == 0)
            pf::send_message(hCtl, UM_CLICK, 0, 0);
        else if (code == 8)
            pf::send_message(hCtl, UM_CLOSEUP, 0, 0);
        else if (code == 1 || code == EN_CHANGE)
            pf::send_message(hCtl, UM_CHANGE, 0, 0);
    }
    return std::nullopt;
}

HResult TWindow::SysCommand(WParam nCmd, LParam nLParam) {
    const auto cmd = static_cast<std::uint32_t>(nCmd);
    // Masking the low four bits matches the keyboard-menu command whatever those bits hold; a
    // registered F10 hot key then replaces menu activation.
    if ((cmd & 0xFFF0) == SC_KEYMENU) {
        if (HotKeyAction hot = SETKEY(0x79 /* F10 */)) {
            hot("", 0, *this);
            return LResult{0};
        }
    }
    if (cmd < 0xF000) {
        // MenuSysCommand's empty optional means the command was not handled, giving default
        // processing.
        if (std::optional<HResult> r = MenuSysCommand(nCmd, nLParam)) return *r;
        return std::nullopt;
    }
    // The close goes through End (validation, then the posted close request); the system's own
    // close is skipped whatever End decided.
    if (cmd == SC_CLOSE || cmd == kScCloseByDoubleClick) {
        End();
        return LResult{0};
    }
    return std::nullopt;
}

HResult TWindow::Timer(WParam nId, LParam) {
    // Every timer message goes to the one application-wide handler whatever window received it,
    // and is answered 0.
    KvTimerEvent(static_cast<std::uint64_t>(nId));
    return LResult{0};
}

namespace {

// A scroll request: the window's own bar (hWndScroll 0) acts through its scroll-bar object; a
// scroll-bar control hears the private scroll message of the request.
HResult scroll_request(const std::shared_ptr<TObject>& oBar, WParam nWParam, LParam hWndScroll) {
    // The low word is the request code, 0 to 7.
    const int code = LOWORD(nWParam);
    // The thumb's whole position, sign included (the high word alone keeps 16 bits of it).
    const int pos = pf::scroll_thumb_pos(nWParam);
    if (hWndScroll == 0) {
        // A missing or non-scroll-bar object does nothing, yet the request is still answered 0.
        auto bar = std::dynamic_pointer_cast<TScrollBar>(oBar);
        if (!bar) return LResult{0};
        switch (code) {
        case 0:
            bar->GoUp();
            break;
        case 1:
            bar->GoDown();
            break;
        case 2:
            bar->PageUp();
            break;
        case 3:
            bar->PageDown();
            break;
        case 4:
            bar->ThumbPos(pos);
            break;
        case 5:
            bar->ThumbTrack(pos);
            break;
        case 6: // Home
            bar->GoTop();
            break;
        case 7: // End
            bar->GoBottom();
            break;
        default:
            break;
        }
        return LResult{0};
    }
    // Indexed by request code; only the thumb codes 4 and 5 carry the position. Code 5 at position
    // 300 sends UM_THUMBTRACK with wParam 300, and code 2 sends UM_SCROLLPAGEUP with 0.
    static const Msg codes[] = {UM_SCROLLUP,       UM_SCROLLDOWN, UM_SCROLLPAGEUP,
                                UM_SCROLLPAGEDOWN, UM_THUMBPOS,   UM_THUMBTRACK};
    const auto hBar = static_cast<Handle>(hWndScroll);
    if (code >= 0 && code <= 5) {
        pf::send_message(hBar, codes[code], code >= 4 ? static_cast<WParam>(pos) : 0, 0);
    } else if (code == 6 || code == 7) {
        // Home and End have no private message: the control's object moves itself.
        if (auto bar = std::dynamic_pointer_cast<TScrollBar>(OWNDFROMHWND(hBar))) {
            if (code == 6)
                bar->GoTop();
            else
                bar->GoBottom();
        }
    }
    // Every request is answered 0, so default scroll handling never runs.
    return LResult{0};
}

} // namespace

// Horizontal requests act through oHScroll when they come from the window's own bar.
HResult TWindow::HScroll(WParam nWParam, LParam hWndScroll) {
    return scroll_request(oHScroll, nWParam, hWndScroll);
}

// Vertical requests act through oVScroll when they come from the window's own bar.
HResult TWindow::VScroll(WParam nWParam, LParam hWndScroll) {
    return scroll_request(oVScroll, nWParam, hWndScroll);
}

HResult TWindow::CtlColor(Handle hWndCtl, Handle hDC_) {
    // Only direct children are asked, and controls with id 65535 are skipped.
    if (pf::get_window_long(hWndCtl, GWL_ID) == 65535 || pf::get_parent(hWndCtl) != hWnd)
        return std::nullopt;
    const LResult r = pf::send_message(hWndCtl, UM_COLOR, hDC_, 0);
    // A zero answer from the control means it has no colours of its own, so default processing
    // applies.
    return r ? HResult(r) : std::nullopt;
}

HResult TWindow::MouseMove(int nRow, int nCol, int nKeyFlags) {
    // Runs on every move: the cursor is re-shown, the message text set, and the tooltip checked
    // before the callbacks.
    if (auto cursor = std::dynamic_pointer_cast<TCursor>(oCursor))
        cursor->Show();
    else
        KvArrowCursor();
    SetMsg(cMsg);
    CheckToolTip();
    if (OnMouseMove) OnMouseMove(*this, nRow, nCol, nKeyFlags);
    if (bMMoved) return bMMoved(nRow, nCol, nKeyFlags).AsResult();
    return LResult{0};
}

HResult TWindow::LButtonDown(int nRow, int nCol, int nKeyFlags) {
    if (bLClicked) return bLClicked(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::LButtonUp(int nRow, int nCol, int nKeyFlags) {
    // When OnClick is set, bLButtonUp is never called.
    if (OnClick) return OnClick(nRow, nCol, nKeyFlags).AsResult();
    if (bLButtonUp) return bLButtonUp(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::LDblClick(int nRow, int nCol, int nKeyFlags) {
    if (bLDblClick) return bLDblClick(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::RButtonDown(int nRow, int nCol, int nKeyFlags) {
    // Right and middle button callbacks' values are ignored.
    if (bRClicked) bRClicked(nRow, nCol, nKeyFlags, *this);
    return std::nullopt;
}

HResult TWindow::RButtonUp(int nRow, int nCol, int nKeyFlags) {
    if (bRButtonUp) bRButtonUp(nRow, nCol, nKeyFlags, *this);
    return std::nullopt;
}

HResult TWindow::MButtonDown(int nRow, int nCol, int nKeyFlags) {
    if (bMButtonDown) bMButtonDown(nRow, nCol, nKeyFlags, *this);
    return std::nullopt;
}

HResult TWindow::MButtonUp(int nRow, int nCol, int nKeyFlags) {
    if (bMButtonUp) bMButtonUp(nRow, nCol, nKeyFlags, *this);
    return std::nullopt;
}

HResult TWindow::MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) {
    if (bMouseWheel) return bMouseWheel(nKeys, nDelta, nXPos, nYPos).AsResult();
    return std::nullopt;
}

HResult TWindow::DropFiles(Handle hDrop) {
    if (bDropFiles) {
        const std::array<int, 2> point = DRAGQUERYPOINT(hDrop);
        // File names come whole, however long they are.
        bDropFiles(point[1], point[0], DRAGQUERYFILES(hDrop));
    }
    // The drop handle is released whether or not a callback took the files.
    DRAGFINISH(hDrop);
    return std::nullopt;
}

HResult TWindow::DropOver(int nRow, int nCol, LParam nLParam) {
    // The drop info is taken only when a callback exists; otherwise it waits for a later call.
    if (bDropOver) bDropOver(GETDROPINFO(), nRow, nCol, nLParam);
    return std::nullopt;
}

HResult TWindow::QueryNewPalette() {
    // A true-colour display realises no palette.
    return LResult{0};
}

HResult TWindow::PaletteChanged(Handle) {
    return std::nullopt;
}

HResult TWindow::DdeInitiate(Handle hWndClient, int nAppAtom, int nTopicAtom) {
    if (!bDdeInit) return std::nullopt;
    // This platform keeps no global atom table: the names arrive empty.
    Value answer = bDdeInit(hWndClient, "", "");
    // Only an explicit logical false refuses; an absent or non-logical answer acknowledges,
    // echoing the two atoms back.
    if (answer.IsAbsent() || !answer.IsLogical() || answer.AsLogical())
        pf::send_message(hWndClient, WM_DDE_ACK, hWnd, MAKELONG(nAppAtom, nTopicAtom));
    return std::nullopt;
}

HResult TWindow::DdeTerminate(Handle) {
    return std::nullopt;
}
HResult TWindow::DdeAck(WParam, LParam) {
    return std::nullopt;
}

HResult TWindow::DdeExecute(WParam nWParam, LParam nLParam) {
    const auto client = static_cast<Handle>(nWParam);
    // wParam is the client window and lParam the command text, read as empty when null.
    if (bDdeExecute) bDdeExecute(client, nLParam ? reinterpret_cast<const char*>(nLParam) : "");
    // The acknowledgement is posted even without a callback: low word 1, high word the low 16 bits
    // of lParam.
    pf::post_message(client, WM_DDE_ACK, hWnd, MAKELONG(1, static_cast<int>(nLParam & 0xFFFF)));
    return std::nullopt;
}

HResult TWindow::AsyncSelect(WParam nWParam, LParam nLParam) {
    // The socket callback's value is ignored.
    if (bSocket) bSocket(nWParam, nLParam);
    return std::nullopt;
}

HResult TWindow::TaskBar(WParam nWParam, LParam nLParam) {
    // The callback's value becomes the answer.
    if (bTaskBar) return bTaskBar(nWParam, nLParam).AsResult();
    return std::nullopt;
}

// ---- tooltips ------------------------------------------------------------------------------

void TWindow::CheckToolTip() {
    EventState& e = events();
    // A window without a tooltip still takes ownership and hides any open tooltip, so moving from
    // a window with one to a window without hides it.
    if (cToolTip.IsAbsent()) {
        e.tooltip_owner = hWnd;
        end_tooltip();
        return;
    }
    // While the owner stays the same nothing happens, so one tooltip lasts across moves inside a
    // window.
    if (e.tooltip_owner != hWnd) {
        e.tooltip_owner = hWnd;
        end_tooltip();
        ShowToolTip();
    }
}

void TWindow::ShowToolTip(Opt<int>, Opt<int>, Value tip) {
    EventState& e = events();
    if (tip.IsAbsent()) tip = cToolTip;
    // The call returns once the tooltip text is chosen if a tooltip already exists; a callback is
    // evaluated with no arguments.
    if (e.tooltip) return;
    if (tip.IsCallback()) tip = tip.Eval({});
    // The tooltip's window object: made like any window, its own native window given up at once
    // for the native tooltip (which also leaves no default parent behind).
    auto obj = std::make_shared<TWindow>();
    obj->New(0, 0, 1, 5, std::nullopt, WS_POPUP | WS_BORDER, nullptr, nullptr, nullptr, Self(),
             std::nullopt, std::nullopt, 0, 0x00E1FFFF, nullptr, std::nullopt, true, true, true,
             true, false);
    if (obj->hWnd) pf::destroy_window(obj->hWnd);
    const ValueList& parts = tip.AsList();
    // A list tip reads as text, title, icon, text colour, background colour; {"Save", "File", 2}
    // shows "Save" with title "File" and icon 2.
    const std::string text = tip.IsList() ? (parts.empty() ? "" : parts[0].AsText()) : tip.AsText();
    // The window's own lBalloon wins over the SETBALLOON setting.
    const bool balloon = lBalloon ? *lBalloon : SETBALLOON();
    const Handle native = CREATETOOLTIP(hWnd, text, balloon);
    if (tip.IsList() && parts.size() > 1) {
        // An empty title sets no title; a missing or absent icon entry gives icon 1.
        if (parts[1].IsText() && !parts[1].AsText().empty()) {
            const int icon =
                parts.size() > 2 && !parts[2].IsAbsent() ? static_cast<int>(parts[2].AsInt(1)) : 1;
            pf::send_message(native, pf::tooltip_msg::set_title, static_cast<WParam>(icon),
                             reinterpret_cast<LParam>(parts[1].AsText().c_str()));
        }
        if (parts.size() > 3 && parts[3].IsNumber())
            pf::send_message(native, pf::tooltip_msg::set_tip_text_color,
                             static_cast<WParam>(parts[3].AsInt()), 0);
        if (parts.size() > 4 && parts[4].IsNumber())
            pf::send_message(native, pf::tooltip_msg::set_tip_bk_color,
                             static_cast<WParam>(parts[4].AsInt()), 0);
    }
    // Overrides the 120 set by CREATETOOLTIP.
    pf::send_message(native, pf::tooltip_msg::set_max_tip_width, 0, 300);
    // The object now stands for the native tooltip, so end_tooltip's End acts on it.
    obj->hWnd = native;
    e.tooltip = std::move(obj);
}

void TWindow::DestroyToolTip() {
    end_tooltip();
    // Clearing the owner lets the next mouse move show the tooltip again.
    events().tooltip_owner = 0;
}

// ---- focus navigation ----------------------------------------------------------------------

void TWindow::GoNextCtrl(Handle hWndCtl) {
    // Outside dialogs, a control found in aControls moves focus to the next entry with wraparound,
    // and only when that style bit is set; once found, the method returns either way. With 3
    // controls, index 2 wraps to (2+1)%3 = 0.
    if (ClassName() != "TDIALOG") {
        for (std::size_t n = 0; n < aControls.size(); ++n) {
            if (!aControls[n] || aControls[n]->hWnd != hWndCtl) continue;
            const auto& next = aControls[(n + 1) % aControls.size()];
            if ((nStyle.value_or(0) & 0x00010000) && next) SETFOCUS(next->hWnd);
            return;
        }
    }
    Handle next = NEXTDLGTAB(hWnd, hWndCtl);
    hCtlFocus = next;
    // From the last active control of a folder page, focus leaves the page for the stop after the
    // folder in the folder's owner; hCtlFocus keeps the current control so returning to the page
    // restores it.
    if (!aControls.empty() && LastActiveCtrl() && hWndCtl == LastActiveCtrl()->hWnd &&
        is_folder_page(*this)) {
        const std::shared_ptr<TWindow> folder = oWnd;
        if (folder->oWnd) next = NEXTDLGTAB(folder->oWnd->hWnd, folder->hWnd);
        hCtlFocus = hWndCtl;
    }
    // An edit that is its own next stop moves on to the stop after this window in the owner.
    if (next == hWndCtl && GETCLASSNAME(hWndCtl) == "EDIT" && oWnd)
        next = NEXTDLGTAB(oWnd->hWnd, hWnd);
    // Focus is left alone when nothing was found or the search came back to the same control.
    if (next && next != hWndCtl) SETFOCUS(next);
}

void TWindow::GoPrevCtrl(Handle hWndCtl) {
    // Mirrors GoNextCtrl, searching backwards; the previous stop is computed before the aControls
    // check.
    Handle prev = NEXTDLGTAB(hWnd, hWndCtl, true);
    if (ClassName() != "TDIALOG") {
        for (std::size_t n = 0; n < aControls.size(); ++n) {
            if (!aControls[n] || aControls[n]->hWnd != hWndCtl) continue;
            const auto& before = aControls[n == 0 ? aControls.size() - 1 : n - 1];
            if ((nStyle.value_or(0) & 0x00010000) && before) SETFOCUS(before->hWnd);
            return;
        }
    }
    hCtlFocus = prev;
    if (!aControls.empty() && FirstActiveCtrl() && hWndCtl == FirstActiveCtrl()->hWnd &&
        is_folder_page(*this)) {
        const std::shared_ptr<TWindow> folder = oWnd;
        if (folder->oWnd) prev = NEXTDLGTAB(folder->oWnd->hWnd, folder->hWnd, true);
        hCtlFocus = hWndCtl;
    }
    if (prev && prev != hWndCtl) {
        const std::string cls = GETCLASSNAME(prev);
        // Stepping back onto a tab or pages control focuses the last active control of its current
        // page; the method returns even when there is no page or control, leaving focus where it
        // was.
        if (cls == "SYSTABCONTROL32" || cls == "TPAGES") {
            if (std::shared_ptr<TWindow> ctl = control_with_handle(aControls, prev)) {
                if (std::shared_ptr<TWindow> page = ctl->CurrentPage())
                    if (std::shared_ptr<TWindow> last = page->LastActiveCtrl())
                        SETFOCUS(last->hWnd);
                return;
            }
        }
        SETFOCUS(prev);
    }
}

namespace {

// The navigation scan over a control list in one direction; radio groups yield their checked,
// active button, or their first active one when none is checked (where Tab enters the group).
std::shared_ptr<TWindow> active_scan(const std::vector<std::shared_ptr<TWindow>>& list,
                                     bool backwards) {
    // An empty list gives nullptr and a one-entry list its entry, unchecked; when nothing
    // qualifies, the first entry is returned.
    if (list.empty()) return nullptr;
    if (list.size() == 1) return list.front();
    const int n = static_cast<int>(list.size());
    for (int k = 0; k < n; ++k) {
        const int i = backwards ? n - 1 - k : k;
        const auto& c = list[static_cast<std::size_t>(i)];
        if (!c) continue;
        if (c->ClassName() == "TRADIO") {
            const TWindow* group = c->RadioGroup();
            std::shared_ptr<TWindow> first;
            // Scans the run of consecutive TRADIO entries of the same group from i in the scan
            // direction. Going forward, first keeps the first active button; going backward, each
            // active one overwrites it, so both directions return the lowest-placed active button.
            for (int j = i; j >= 0 && j < n; backwards ? --j : ++j) {
                const auto& r = list[static_cast<std::size_t>(j)];
                if (!r || r->ClassName() != "TRADIO" || r->RadioGroup() != group) break;
                if (r->IsRadioChecked() && r->lActive) return r;
                if (r->lActive && (backwards || !first)) first = r;
            }
            if (first) return first;
            // A group with no active button is passed over and the scan goes on.
            continue;
        }
        if (is_active_tab_stop(c)) return c;
    }
    return list.front();
}

} // namespace

// Scans aControls from the front.
std::shared_ptr<TWindow> TWindow::FirstActiveCtrl() {
    return active_scan(aControls, false);
}
// Scans aControls from the back.
std::shared_ptr<TWindow> TWindow::LastActiveCtrl() {
    return active_scan(aControls, true);
}

} // namespace korvel
