#include "classes/window.h"

#include "function/errsys.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <algorithm>
#include <map>

namespace korvel {

namespace pf = platform;

std::shared_ptr<TMenuItem> TWindow::oMItemSelect;
int TWindow::nToolTip = 900;

namespace {

std::map<std::string, bool>& registered_classes() {
    static std::map<std::string, bool> m;
    return m;
}

bool key_held(int vk) {
    return (pf::get_key_state(vk) & 0x8000) != 0;
}

} // namespace

const std::vector<std::string>& TWindow::aProperties() const {
    static const std::vector<std::string> props = {"cTitle",   "cVarName", "nClrText", "nClrPane",
                                                   "bClrGrad", "nTop",     "nLeft",    "nWidth",
                                                   "nHeight",  "Cargo",    "oMenu",    "oFont"};
    return props;
}

const std::vector<std::vector<std::string>>& TWindow::aEvents() const {
    static const std::vector<std::vector<std::string>> events = {
        {"OnClick", "nRow", "nCol", "nKeyFlags"},
        {"OnMouseMove", "nRow", "nCol", "nKeyFlags"},
        {"OnKeyDown", "nKey", "nFlags"},
        {"OnMove"},
        {"OnPaint"},
        {"OnResize"}};
    return events;
}

bool TWindow::lRegistered() const {
    auto& m = registered_classes();
    auto it = m.find(ClassName());
    return it != m.end() && it->second;
}

void TWindow::SetRegistered(bool lOn) const {
    registered_classes()[ClassName()] = lOn;
}

// ---- native window -------------------------------------------------------------------------

void TWindow::Register(Opt<std::uint32_t> nClsStyle) {
    if (lRegistered() && pf::class_info(ClassName())) return;
    std::uint32_t style = nClsStyle.value_or(CS_VREDRAW | CS_HREDRAW);
    style |= CS_GLOBALCLASS | CS_DBLCLKS;
    if (!nClrPane) nClrPane = 0x00FFFFFF; // the window colour
    if (GETCLASSINFO(GETINSTANCE(), ClassName())) {
        SetRegistered(true);
        return;
    }
    SetRegistered(REGISTERCLASS(ClassName(), style, 0, 0, GETINSTANCE(), 0, 0, "", 0, 0));
}

void TWindow::Create(Opt<std::string> cClsName) {
    const std::string cls = cClsName.value_or(ClassName());
    if (!cCaption) cCaption = "";
    if (!nStyle) nStyle = WS_OVERLAPPEDWINDOW;
    if (!nId) nId = 0;
    if (oWnd) *nStyle |= WS_CHILD;
    int width, height;
    if (nBottom != 32768) {
        width = nRight - nLeft + 1;
        height = nBottom - nTop + 1;
    } else {
        width = nRight;
        height = nBottom;
    }
    hWnd = CREATEWINDOW(cls, *cCaption, *nStyle, nLeft, nTop, width, height, oWnd ? oWnd->hWnd : 0,
                        *nId);
    if (hWnd == 0) {
        const std::string text = "\r\nClass: " + cls + "\r\n" + "Caption: " + *cCaption +
                                 "\r\nSystem Error: " + GETERRMSG();
        KvRaise(6, text);
        return;
    }
    Link();
}

void TWindow::Link(bool lSubclass) {
    // A window that is already linked keeps its slot and its previous procedure.
    if (KvRegistrySlotOf(this) != 0) return;
    if (hWnd == 0) return;
    const std::int64_t slot = KvRegistryStore(Self());
    if (lSubclass) nOldProc = XCHANGEPROC(hWnd, slot);
}

void TWindow::UnLink() {
    const std::int64_t slot = KvRegistrySlotOf(this);
    if (nOldProc != 0 && hWnd != 0) {
        RESTPROC(hWnd, nOldProc);
        nOldProc = 0;
    }
    if (slot) KvRegistryClear(slot);
    XFREEPROC();
}

HResult TWindow::HandleEvent(Msg nMsg, WParam w, LParam l) {
    const auto lp = static_cast<std::uint64_t>(l);
    switch (nMsg) {
    case WM_DESTROY:
        return Destroy();
    case WM_MOVE:
        return Moved(HIWORD(lp), LOWORD(lp));
    case WM_SIZE:
        return ReSize(static_cast<int>(w), LOWORD(lp), HIWORD(lp));
    case WM_SETFOCUS:
        return GotFocus(static_cast<Handle>(w));
    case WM_KILLFOCUS:
        return LostFocus(static_cast<Handle>(w));
    case WM_PAINT:
        BeginPaint();
        Paint();
        return EndPaint();
    case WM_CLOSE:
        return Close(w);
    case WM_QUERYENDSESSION:
        return QueryEndSession();
    case WM_ERASEBKGND:
        return EraseBkGnd(static_cast<Handle>(w));
    case WM_GETMINMAXINFO:
        return GetMinMaxInfo(l);
    case WM_DRAWITEM:
        return DrawItem(w, l);
    case WM_MEASUREITEM:
        return MeasureItem(w, l);
    case WM_QUERYDRAGICON:
        return QueryDragIcon();
    case WM_COMMNOTIFY:
        return CommNotify(w, l);
    case WM_NOTIFY:
        return Notify(w, l);
    case WM_HELP:
        return Help(w, l);
    case WM_NCACTIVATE:
        return NcActivate(w != 0);
    case WM_GETDLGCODE:
        return GetDlgCode(w);
    case WM_NCMOUSEMOVE:
        return NcMouseMove(w, HIWORD(lp), LOWORD(lp));
    case WM_KEYDOWN:
        return KeyDown(static_cast<int>(w), l);
    case WM_CHAR:
        return KeyChar(static_cast<int>(w), l);
    case WM_COMMAND:
        return Command(w, l);
    case WM_SYSCOMMAND:
        return SysCommand(w, l);
    case WM_TIMER:
        return Timer(w, l);
    case WM_HSCROLL:
        return HScroll(w, l);
    case WM_VSCROLL:
        return VScroll(w, l);
    case WM_INITMENUPOPUP:
        return InitMenuPopup(static_cast<Handle>(w), LOWORD(lp), HIWORD(lp) != 0);
    // The item flags travel in the high word of the first parameter.
    case WM_MENUSELECT:
        return MenuSelect(LOWORD(w), HIWORD(w), static_cast<Handle>(l));
    case WM_MENUCHAR:
        return MenuChar(LOWORD(w), HIWORD(w), static_cast<Handle>(l));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        return CtlColor(static_cast<Handle>(l), static_cast<Handle>(w));
    case WM_MOUSEMOVE:
        return MouseMove(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_LBUTTONDOWN:
        return LButtonDown(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_LBUTTONUP:
        return LButtonUp(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_LBUTTONDBLCLK:
        return LDblClick(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_RBUTTONDOWN:
        return RButtonDown(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_RBUTTONUP:
        return RButtonUp(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_MBUTTONDOWN:
        return MButtonDown(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_MBUTTONUP:
        return MButtonUp(HIWORD(lp), LOWORD(lp), static_cast<int>(w));
    case WM_MOUSEWHEEL:
        return MouseWheel(LOWORD(w), HIWORD_SIGNED(w), LOWORD_SIGNED(lp), HIWORD_SIGNED(lp));
    case WM_DROPFILES:
        return DropFiles(static_cast<Handle>(w));
    case WM_QUERYNEWPALETTE:
        return QueryNewPalette();
    case WM_PALETTECHANGED:
        return PaletteChanged(static_cast<Handle>(w));
    case WM_DDE_INITIATE:
        return DdeInitiate(static_cast<Handle>(w), LOWORD(lp), HIWORD(lp));
    case WM_DDE_TERMINATE:
        return DdeTerminate(static_cast<Handle>(w));
    case WM_DDE_ACK:
        return DdeAck(w, l);
    case WM_DDE_EXECUTE:
        return DdeExecute(w, l);
    case UM_DRAWITEM:
        return DrawItem(w, l);
    case UM_HELPF1:
        return HelpF1();
    case UM_DROPOVER:
        return DropOver(LOWORD(lp), HIWORD(lp), l);
    case UM_ASYNCSELECT:
        return AsyncSelect(w, l);
    case UM_TASKBAR:
        return TaskBar(w, l);
    default:
        return std::nullopt;
    }
}

// ---- ending --------------------------------------------------------------------------------

bool TWindow::lValid() {
    if (!bValid) return true;
    // Only a false answer refuses.
    return bValid(*this).AsLogical(true);
}

bool TWindow::lWhen() {
    if (!bWhen) return true;
    Value v = bWhen();
    return v.IsAbsent() || v.AsLogical(true);
}

bool TWindow::End() {
    const bool ok = lValid();
    if (ok) pf::post_message(hWnd, WM_CLOSE, 0, 0);
    return ok;
}

// ---- handlers ------------------------------------------------------------------------------

HResult TWindow::Destroy() {
    if (hWnd == 0) return std::nullopt;
    UnLink();
    if (hWnd == GETWNDAPP()) POSTQUITMESSAGE(0);
    if (IsKindOf("TDIALOG")) DEREGDIALOG(hWnd);
    if (GETWNDDEFAULT().get() == this) SETWNDDEFAULT(nullptr);
    hWnd = 0;
    return std::nullopt;
}

HResult TWindow::Moved(int nRow, int nCol) {
    if (bMoved) return bMoved(nRow, nCol).AsResult();
    return std::nullopt;
}

HResult TWindow::ReSize(Opt<int> nSizeType, Opt<int> nWidth, Opt<int> nHeight) {
    CoorsUpdate();
    if (OnResize) OnResize(*this);
    if (bResized) bResized(nSizeType, nWidth, nHeight);
    return std::nullopt;
}

HResult TWindow::GotFocus(Handle hWndOld) {
    lFocused = true;
    if (bGotFocus) bGotFocus(*this);
    if (hCtlFocus && *hCtlFocus != 0 && pf::is_window(*hCtlFocus)) {
        pf::set_focus(*hCtlFocus);
    } else if (!aControls.empty() && aControls.front()) {
        hCtlFocus = aControls.front()->hWnd;
        if (pf::is_window(*hCtlFocus)) pf::set_focus(*hCtlFocus);
    }
    return LResult{0};
}

HResult TWindow::LostFocus(Handle hWndNew) {
    lFocused = false;
    if (bLostFocus) return bLostFocus(*this, hWndNew).AsResult();
    return std::nullopt;
}

HResult TWindow::BeginPaint() {
    nPaintCount = nPaintCount.value_or(0) + 1;
    std::string ps;
    hDC = BEGINPAINT(hWnd, ps);
    cPS = ps;
    return std::nullopt;
}

HResult TWindow::Paint() {
    LResult result = 0;
    if (bPainted && hDC) {
        Value v = bPainted(*hDC, cPS.value_or(std::string()), *this);
        result = v.AsResult().value_or(0);
    }
    return result;
}

HResult TWindow::EndPaint() {
    nPaintCount = nPaintCount.value_or(1) - 1;
    if (cPS) ENDPAINT(hWnd, *cPS);
    cPS.reset();
    hDC.reset();
    return LResult{0};
}

HResult TWindow::Close(WParam) {
    return std::nullopt;
}

HResult TWindow::QueryEndSession() {
    return End() ? 1 : 0;
}

HResult TWindow::EraseBkGnd(Handle) {
    return LResult{1};
}

HResult TWindow::GetMinMaxInfo(LParam pInfo) {
    if (aMinMaxInfo.empty()) return std::nullopt;
    auto* info = reinterpret_cast<pf::MinMaxInfo*>(pInfo);
    if (!info) return std::nullopt;
    pf::Point* fields[] = {&info->max_size, &info->max_position, &info->min_track,
                           &info->max_track};
    for (std::size_t i = 0; i < 8 && i < aMinMaxInfo.size(); ++i) {
        if (!aMinMaxInfo[i]) continue;
        pf::Point& p = *fields[i / 2];
        (i % 2 == 0 ? p.x : p.y) = *aMinMaxInfo[i];
    }
    return LResult{0};
}

HResult TWindow::DrawItem(WParam nIdCtl, LParam pDrawItem) {
    if (nIdCtl == 0) return std::nullopt;
    for (const auto& c : aControls)
        if (c && c->nId && *c->nId == nIdCtl)
            return static_cast<LResult>(pf::send_message(c->hWnd, UM_DRAWITEM, nIdCtl, pDrawItem));
    return std::nullopt;
}

HResult TWindow::MeasureItem(WParam, LParam) {
    return std::nullopt;
}
HResult TWindow::QueryDragIcon() {
    return std::nullopt;
}

HResult TWindow::CommNotify(WParam nWParam, LParam nLParam) {
    if (bCommNotify) return bCommNotify(nWParam, nLParam).AsResult();
    return std::nullopt;
}

HResult TWindow::Notify(WParam, LParam) {
    return std::nullopt;
}
HResult TWindow::Help(WParam, LParam) {
    return std::nullopt;
}

HResult TWindow::NcActivate(bool lActive) {
    if (!lActive && bLostFocus) {
        const Handle focus = pf::get_focus();
        if (focus != hWnd) bLostFocus(*this, focus);
    }
    return std::nullopt;
}

HResult TWindow::GetDlgCode(WParam) {
    return std::nullopt;
}
HResult TWindow::NcMouseMove(WParam, int, int) {
    return std::nullopt;
}

HResult TWindow::KeyDown(int nKey, std::int64_t nFlags) {
    if (nKey == VK_TAB && key_held(VK_SHIFT) && oWnd) return LResult{0};
    if (nKey == VK_TAB && oWnd) return LResult{0};
    if (nKey == VK_F1) return LResult{0};
    if (OnKeyDown) OnKeyDown(*this, nKey, nFlags);
    if (ClassName() != "TGET" && bKeyDown) return bKeyDown(nKey, nFlags).AsResult();
    if (oWnd && oWnd->hWnd && pf::get_parent(hWnd) == oWnd->hWnd)
        return oWnd->KeyDown(nKey, nFlags);
    return std::nullopt;
}

HResult TWindow::KeyChar(int nKey, std::int64_t nFlags) {
    if (bKeyChar) return bKeyChar(nKey, nFlags).AsResult();
    if (nKey == VK_ESCAPE && oWnd) return oWnd->KeyChar(nKey, nFlags);
    return std::nullopt;
}

HResult TWindow::Command(WParam nWParam, LParam nLParam) {
    const int code = HIWORD(nWParam);
    const auto hCtl = static_cast<Handle>(nLParam);
    if (hCtl != 0) {
        if (code == 0)
            pf::send_message(hCtl, UM_CLICK, 0, 0);
        else if (code == 8)
            pf::send_message(hCtl, UM_CLOSEUP, 0, 0);
        else if (code == 1)
            pf::send_message(hCtl, UM_CHANGE, 0, 0);
    }
    return std::nullopt;
}

HResult TWindow::SysCommand(WParam nCmd, LParam) {
    const auto cmd = static_cast<std::uint32_t>(nCmd);
    if (cmd == 0xF060 || cmd == 0xF063) return End() ? 1 : 0;
    return std::nullopt;
}

HResult TWindow::Timer(WParam, LParam) {
    return LResult{0};
}

HResult TWindow::HScroll(WParam nWParam, LParam hWndScroll) {
    static const Msg codes[] = {UM_SCROLLUP,       UM_SCROLLDOWN, UM_SCROLLPAGEUP,
                                UM_SCROLLPAGEDOWN, UM_THUMBPOS,   UM_THUMBTRACK};
    const int code = LOWORD(nWParam);
    if (hWndScroll != 0 && code >= 0 && code <= 5) {
        const WParam pos = code >= 4 ? static_cast<WParam>(HIWORD(nWParam)) : 0;
        pf::send_message(static_cast<Handle>(hWndScroll), codes[code], pos, 0);
    }
    return LResult{0};
}

HResult TWindow::VScroll(WParam nWParam, LParam hWndScroll) {
    return HScroll(nWParam, hWndScroll);
}

HResult TWindow::InitMenuPopup(Handle, int, bool) {
    return std::nullopt;
}
HResult TWindow::MenuSelect(int, int, Handle) {
    return std::nullopt;
}
HResult TWindow::MenuChar(int, int, Handle) {
    return std::nullopt;
}

HResult TWindow::CtlColor(Handle hWndCtl, Handle hDC) {
    if (pf::get_window_long(hWndCtl, GWL_ID) == 65535 || pf::get_parent(hWndCtl) != hWnd)
        return std::nullopt;
    LResult r = pf::send_message(hWndCtl, UM_COLOR, hDC, 0);
    return r ? HResult(r) : std::nullopt;
}

HResult TWindow::MouseMove(int nRow, int nCol, int nKeyFlags) {
    if (OnMouseMove) OnMouseMove(*this, nRow, nCol, nKeyFlags);
    if (bMMoved) return bMMoved(nRow, nCol, nKeyFlags).AsResult();
    return LResult{0};
}

HResult TWindow::LButtonDown(int nRow, int nCol, int nKeyFlags) {
    if (bLClicked) return bLClicked(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::LButtonUp(int nRow, int nCol, int nKeyFlags) {
    if (OnClick) return OnClick(nRow, nCol, nKeyFlags).AsResult();
    if (bLButtonUp) return bLButtonUp(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::LDblClick(int nRow, int nCol, int nKeyFlags) {
    if (bLDblClick) return bLDblClick(nRow, nCol, nKeyFlags, *this).AsResult();
    return std::nullopt;
}

HResult TWindow::RButtonDown(int nRow, int nCol, int nKeyFlags) {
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

HResult TWindow::DropFiles(Handle) {
    return std::nullopt;
}
HResult TWindow::QueryNewPalette() {
    return LResult{0};
}
HResult TWindow::PaletteChanged(Handle) {
    return std::nullopt;
}
HResult TWindow::DdeInitiate(Handle, int, int) {
    return std::nullopt;
}
HResult TWindow::DdeTerminate(Handle) {
    return std::nullopt;
}
HResult TWindow::DdeAck(WParam, LParam) {
    return std::nullopt;
}
HResult TWindow::DdeExecute(WParam, LParam) {
    return std::nullopt;
}
HResult TWindow::HelpF1() {
    return std::nullopt;
}

HResult TWindow::DropOver(int nRow, int nCol, LParam nLParam) {
    if (bDropOver) bDropOver(Value{}, nRow, nCol, nLParam);
    return std::nullopt;
}

HResult TWindow::AsyncSelect(WParam nWParam, LParam nLParam) {
    if (bSocket) bSocket(nWParam, nLParam);
    return std::nullopt;
}

HResult TWindow::TaskBar(WParam nWParam, LParam nLParam) {
    if (bTaskBar) return bTaskBar(nWParam, nLParam).AsResult();
    return std::nullopt;
}

// ---- activation ----------------------------------------------------------------------------

void TWindow::Activate(Opt<std::string> cShow) {
    const std::string show = cShow.value_or("NORMAL");
    nResult = Value{};
    lValidating = false;
    // A window whose creation failed has nothing to show and no loop to run.
    if (hWnd == 0) return;
    AEvalWhen();
    static const char* names[] = {"HIDDEN", "NORMAL", "ICONIZED", "MAXIMIZED"};
    int command = -1;
    for (int i = 0; i < 4; ++i)
        if (show == names[i]) command = i;
    if (command >= 0) {
        pf::show_window(hWnd, command);
        pf::update_window(hWnd);
    }
    lVisible = true;
    if (!LWRUNNING()) SETWNDAPP(hWnd);
    if (bInit) bInit(*this);
    ReSize();
    if (!oWnd && !LWRUNNING()) WINRUN(hWnd);
    lVisible = false;
}

// ---- showing and state ---------------------------------------------------------------------

void TWindow::Show() {
    pf::show_window(hWnd, SW_SHOWNA);
}
void TWindow::Hide() {
    pf::show_window(hWnd, SW_HIDE);
}
void TWindow::Normal() {
    pf::show_window(hWnd, SW_SHOWNORMAL);
}
void TWindow::Maximize() {
    pf::show_window(hWnd, SW_SHOWMAXIMIZED);
}
void TWindow::Minimize() {
    pf::show_window(hWnd, SW_MINIMIZE);
}
void TWindow::Restore() {
    pf::show_window(hWnd, SW_RESTORE);
}
bool TWindow::IsIconic() const {
    return pf::is_iconic(hWnd);
}
void TWindow::GoTop() {
    pf::bring_to_top(hWnd);
}
void TWindow::Capture() {
    pf::set_capture(hWnd);
}

void TWindow::SetFocus() {
    if (lWhen()) pf::set_focus(hWnd);
}

void TWindow::Enable() {
    lActive = true;
    if (hWnd) pf::enable_window(hWnd, true);
}

void TWindow::Disable() {
    lActive = false;
    if (hWnd) pf::enable_window(hWnd, false);
}

void TWindow::Refresh(bool lErase) {
    pf::invalidate_rect(hWnd, nullptr, lErase);
}

bool TWindow::PostMsg(Msg nMsg, WParam nWParam, LParam nLParam) {
    return pf::post_message(hWnd, nMsg, nWParam, nLParam);
}

LResult TWindow::SendMsg(Msg nMsg, WParam nWParam, LParam nLParam) {
    return pf::send_message(hWnd, nMsg, nWParam, nLParam);
}

std::string TWindow::GetText() const {
    return hWnd ? pf::window_text(hWnd) : std::string();
}

void TWindow::SetText(const std::string& cText) {
    cCaption = cText;
    pf::set_window_text(hWnd, cText);
}

std::string TWindow::cTitle(const std::string& cText) {
    SetText(cText);
    cCaption = cText;
    return GetText();
}

// ---- geometry ------------------------------------------------------------------------------

int TWindow::nWidth() const {
    if (hWnd && pf::is_window(hWnd)) return pf::window_rect(hWnd).width() & 0xFFFF;
    return nRight - nLeft + 1;
}

int TWindow::nHeight() const {
    if (hWnd && pf::is_window(hWnd)) return pf::window_rect(hWnd).height() & 0xFFFF;
    return nBottom - nTop + 1;
}

void TWindow::CoorsUpdate() {
    if (!hWnd || !pf::is_window(hWnd)) return;
    pf::Rect r = pf::window_rect(hWnd);
    if (pf::Handle parent = pf::get_parent(hWnd)) {
        pf::Point tl = pf::screen_to_client(parent, {r.left, r.top});
        pf::Point br = pf::screen_to_client(parent, {r.right, r.bottom});
        r = {tl.x, tl.y, br.x, br.y};
    }
    nTop = r.top;
    nLeft = r.left;
    nBottom = r.bottom;
    nRight = r.right;
}

TRect TWindow::GetRect() const {
    pf::Rect r = pf::window_rect(hWnd);
    return TRect(r.top, r.left, r.bottom, r.right);
}

TRect TWindow::GetCliRect() const {
    pf::Rect r = pf::client_rect(hWnd);
    return TRect(0, 0, r.bottom, r.right);
}

// ---- children ------------------------------------------------------------------------------

void TWindow::AddControl(std::shared_ptr<TWindow> oCtrl) {
    aControls.push_back(std::move(oCtrl));
    lValidating = false;
}

void TWindow::AEvalWhen() {
    for (const auto& c : aControls) {
        if (!c || !c->bWhen) continue;
        if (c->lWhen())
            c->Enable();
        else
            c->Disable();
    }
}

} // namespace korvel
