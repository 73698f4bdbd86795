// TWindow's life and state: construction, the native window, ending, activation, colours,
// showing, geometry, children, drawing conveniences and commands. Its message handlers are in
// window_events.cpp and its menu side in window_menu.cpp. The file runs a little over 900 lines
// because these sections all read and write the same members; none stands alone.
#include "classes/window.h"

#include "classes/brush.h"
#include "classes/font.h"
#include "classes/icon.h"
#include "classes/scrollbar.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"
#include "winapi/number_text.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace korvel {

namespace pf = platform;

std::shared_ptr<TMenuItem> TWindow::oMItemSelect;
int TWindow::nToolTip = 900;

namespace {

// The system's use-default value for a size: when nBottom holds it, nRight and nBottom are the
// width and height as given instead of the far corner.
constexpr int kUseDefaultSize = 0x8000;

// Function-local static, so the map exists before the first window registers, whatever the order
// of static initialisation. It is keyed by ClassName(), so each subclass keeps its own entry for
// the whole program.
std::map<std::string, bool>& registered_classes() {
    static std::map<std::string, bool> m;
    return m;
}

} // namespace

// Built once on first call and shared by every window of the class. Property(n) and PropCount read
// it with 1-based positions.
const std::vector<std::string>& TWindow::aProperties() const {
    static const std::vector<std::string> props = {"cTitle",   "cVarName", "nClrText", "nClrPane",
                                                   "bClrGrad", "nTop",     "nLeft",    "nWidth",
                                                   "nHeight",  "Cargo",    "oMenu",    "oFont"};
    return props;
}

// Each entry is an event name followed by the names of its parameters. For example, entry 3 is
// OnKeyDown with nKey and nFlags. Event(n) hands back one entry whole.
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

// A class with no entry, or with an entry recorded as false, counts as not registered, so Register
// tries again.
bool TWindow::lRegistered() const {
    auto& m = registered_classes();
    auto it = m.find(ClassName());
    return it != m.end() && it->second;
}

// Recorded per class name, not per window, so every window of the same class sees the change.
void TWindow::SetRegistered(bool lOn) const {
    registered_classes()[ClassName()] = lOn;
}

// ---- construction --------------------------------------------------------------------------

std::uint32_t TWindow::BuildStyle(bool lVScroll, bool lHScroll, const std::string& cBorder,
                                  bool lSysMenu, bool lCaption, bool lMin, bool lMax) {
    // Every style starts with WS_CLIPCHILDREN. A border of "NONE" adds WS_POPUP and "SINGLE" adds
    // WS_THICKFRAME; any other border string adds neither.
    std::uint32_t style = WS_CLIPCHILDREN;
    if (cBorder == "NONE") style |= WS_POPUP;
    if (cBorder == "SINGLE") style |= WS_THICKFRAME;
    // The system menu, minimize and maximize boxes are added only with a caption. For example,
    // lCaption false with lMin true gives no minimize box.
    if (lCaption) {
        style |= WS_CAPTION;
        if (lSysMenu) style |= WS_SYSMENU;
        if (lMin) style |= WS_MINIMIZEBOX;
        if (lMax) style |= WS_MAXIMIZEBOX;
    }
    if (lVScroll) style |= WS_VSCROLL;
    if (lHScroll) style |= WS_HSCROLL;
    return style;
}

// Forwards the named arguments in the positional order of the full New.
TWindow& TWindow::New(NewArgs a, KvCallLine nCalledFrom) {
    return New(a.nTop, a.nLeft, a.nBottom, a.nRight, a.cTitle, a.nStyle, std::move(a.oMenu),
               std::move(a.oBrush), std::move(a.oIcon), std::move(a.oWnd), a.lVScroll, a.lHScroll,
               a.nClrFore, a.nClrBack, std::move(a.oCursor), a.cBorder, a.lSysMenu, a.lCaption,
               a.lMin, a.lMax, a.lPixel, nCalledFrom);
}

TWindow& TWindow::New(Opt<int> nTop_, Opt<int> nLeft_, Opt<int> nBottom_, Opt<int> nRight_,
                      Opt<std::string> cTitle_, Opt<std::uint32_t> nStyle_,
                      std::shared_ptr<TMenu> oMenu_, std::shared_ptr<TBrush> oBrush_,
                      IconArg oIcon_, std::shared_ptr<TWindow> oWnd_, Opt<bool> lVScroll,
                      Opt<bool> lHScroll, Opt<Color> nClrFore, Opt<Color> nClrBack,
                      std::shared_ptr<TObject> oCursor_, Opt<std::string> cBorder,
                      Opt<bool> lSysMenu, Opt<bool> lCaption, Opt<bool> lMin, Opt<bool> lMax,
                      Opt<bool> lPixel, KvCallLine nCalledFrom) {
    KvScope scope("TWindow:New", nCalledFrom);
    std::uint32_t style = nStyle_.value_or(0);
    // A given style of 0 counts as no style, so BuildStyle runs. A style of exactly zero cannot be
    // asked for here.
    if (style == 0)
        style = BuildStyle(lVScroll.value_or(false), lHScroll.value_or(false),
                           cBorder.value_or("SINGLE"), lSysMenu.value_or(true),
                           lCaption.value_or(true), lMin.value_or(true), lMax.value_or(true));
    const bool pixel = lPixel.value_or(false);
    // Rows count 16 pixels and columns 8 unless lPixel. With the defaults 2, 2, 20, 70 this gives
    // nTop 32, nLeft 16, nBottom 320 and nRight 560. Create turns these into a width of
    // 560-16+1=545 and a height of 320-32+1=289.
    nTop = nTop_.value_or(2) * (pixel ? 1 : 16);
    nLeft = nLeft_.value_or(2) * (pixel ? 1 : 8);
    nBottom = nBottom_.value_or(20) * (pixel ? 1 : 16);
    nRight = nRight_.value_or(70) * (pixel ? 1 : 8);
    nStyle = style;
    cCaption = cTitle_;
    oCursor = std::move(oCursor_);
    oMenu = oMenu_;
    oWnd = std::move(oWnd_);
    oIcon = oIcon_.Resolve();
    lVisible = true;
    // A window object passed through New again starts with no child controls.
    aControls.clear();
    nLastKey = 0;
    lValidating = false;
    // The class must exist before Create names it. Register also fills in a pane colour and
    // background brush when none are set yet.
    Register();
    Create();
    // Runs after Create and replaces the brush Register may have made. SetColor gives back the
    // window's share of that brush, while the class keeps its own.
    SetColor(nClrFore.value_or(GETSYSCOLOR(8)), nClrBack.value_or(GETSYSCOLOR(5)), oBrush_);
    if (oMenu_) SetMenu(oMenu_);
    // The built-in bar objects are made only once the window exists, since WinNew is handed this
    // window as the owner.
    if (lVScroll.value_or(false)) MakeScrollBars(true, false);
    if (lHScroll.value_or(false)) MakeScrollBars(false, true);
    // Called after Create so that GetFont can ask the native window, or its parent, for a font.
    GetFont();
    SETWNDDEFAULT(Self());
    return *this;
}

// Each call replaces any earlier bar object on that side. The range and page step are left to
// WinNew's defaults.
void TWindow::MakeScrollBars(bool lVertical, bool lHorizontal) {
    if (lVertical) {
        auto bar = std::make_shared<TScrollBar>();
        bar->WinNew(std::nullopt, std::nullopt, std::nullopt, true, Self());
        oVScroll = bar;
    }
    if (lHorizontal) {
        auto bar = std::make_shared<TScrollBar>();
        bar->WinNew(std::nullopt, std::nullopt, std::nullopt, false, Self());
        oHScroll = bar;
    }
}

// A name wins over an object, and each call with a name makes a new TIcon.
std::shared_ptr<TObject> IconArg::Resolve() const {
    if (cName) return TIcon::New(*cName);
    return oIcon;
}

// ---- native window -------------------------------------------------------------------------

void TWindow::Register(Opt<std::uint32_t> nClsStyle, KvCallLine nCalledFrom) {
    KvScope scope("TWindow:Register", nCalledFrom);
    // Both the program's own record and the platform's class information must agree before
    // registration is skipped.
    if (lRegistered() && pf::class_info(ClassName())) return;
    std::uint32_t style = nClsStyle.value_or(CS_VREDRAW | CS_HREDRAW);
    if (!nClrPane) nClrPane = GETSYSCOLOR(5);
    if (!oBrush) oBrush = TBrush::New(std::nullopt, *nClrPane);
    // Added even to a style the caller gives. The double-click messages that reach LDblClick
    // depend on CS_DBLCLKS.
    style |= CS_GLOBALCLASS | CS_DBLCLKS;
    // The platform already knows the class: it is marked registered, and the class takes no brush
    // or icon share here.
    if (GETCLASSINFO(GETINSTANCE(), ClassName())) {
        SetRegistered(true);
        return;
    }
    const Handle icon = KvIconHandle(oIcon);
    const bool ok =
        REGISTERCLASS(ClassName(), style, 0, 0, GETINSTANCE(), 0, oBrush->hBrush, "", 0, icon);
    // The class keeps its own share of its background brush for as long as it is registered,
    // so that the window changing its colours never deletes the brush the class still uses;
    // likewise it keeps the icon object whose native icon it names.
    if (ok) {
        // These static lists hold the brush and icon for the rest of the program, matching the
        // extra share counted on the brush.
        oBrush->nCount = oBrush->nCount.value_or(1) + 1;
        static std::vector<std::shared_ptr<TBrush>> class_brushes;
        class_brushes.push_back(oBrush);
        static std::vector<std::shared_ptr<TObject>> class_icons;
        if (icon) class_icons.push_back(oIcon);
    }
    // A failed registration is recorded as false, so the next Register tries again instead of
    // returning early.
    SetRegistered(ok);
}

void TWindow::Create(Opt<std::string> cClsName, KvCallLine nCalledFrom) {
    KvScope scope("TWindow:Create", nCalledFrom);
    const std::string cls = cClsName.value_or(ClassName());
    // Missing caption, style and identifier get defaults, so the dereferences below always have a
    // value.
    if (!cCaption) cCaption = "";
    if (!nStyle) nStyle = WS_OVERLAPPEDWINDOW;
    if (!nId) nId = 0;
    // A window with a parent is created as a child of that parent's native window.
    if (oWnd) *nStyle |= WS_CHILD;
    int width, height;
    // nBottom equal to kUseDefaultSize means nRight and nBottom are passed on unchanged. Otherwise
    // the stored corners are inclusive, so 16 to 560 is 545 pixels wide.
    if (nBottom != kUseDefaultSize) {
        width = nRight - nLeft + 1;
        height = nBottom - nTop + 1;
    } else {
        width = nRight;
        height = nBottom;
    }
    hWnd = CREATEWINDOW(cls, *cCaption, *nStyle, nLeft, nTop, width, height, oWnd ? oWnd->hWnd : 0,
                        *nId);
    // On failure the error names the class, the caption and the system's message. The window is
    // then never linked into the registry.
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
    // Nothing is stored for a window without a native handle, so a later Link can still store it
    // once the handle exists.
    if (hWnd == 0) return;
    const std::int64_t slot = KvRegistryStore(Self());
    // The procedure the window had before is kept so that UnLink can put it back.
    if (lSubclass) nOldProc = XCHANGEPROC(hWnd, slot);
}

void TWindow::UnLink() {
    const std::int64_t slot = KvRegistrySlotOf(this);
    // The previous procedure goes back before the slot is cleared, so the native window no longer
    // points at the slot once it is freed.
    if (nOldProc != 0 && hWnd != 0) {
        RESTPROC(hWnd, nOldProc);
        nOldProc = 0;
    }
    if (slot) KvRegistryClear(slot);
    XFREEPROC();
}

// Maps each message to its handler and unpacks the parameters. Any other message answers no value,
// meaning this window did not handle it.
HResult TWindow::HandleEvent(Msg nMsg, WParam w, LParam l) {
    const auto lp = static_cast<std::uint64_t>(l);
    switch (nMsg) {
    case WM_DESTROY:
        return Destroy();
    case WM_MOVE:
        // The vertical position comes from the high word and the horizontal one from the low word,
        // giving the row-then-column order the handlers take.
        return Moved(HIWORD(lp), LOWORD(lp));
    case WM_SIZE:
        // The size type comes in the first parameter, the width in the low word of the second and
        // the height in its high word.
        return ReSize(static_cast<int>(w), LOWORD(lp), HIWORD(lp));
    case WM_SETFOCUS:
        return GotFocus(static_cast<Handle>(w));
    case WM_KILLFOCUS:
        return LostFocus(static_cast<Handle>(w));
    case WM_PAINT:
        return PaintWithinBeginEnd();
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
    // The item flags travel in the high word of the first parameter, where the window system
    // puts them. The second parameter is the menu's handle, whose high word is no flag at all:
    // reading the flags from there would hand every handler a wrong value.
    case WM_MENUSELECT:
        return MenuSelect(LOWORD(w), HIWORD(w), static_cast<Handle>(l));
    // The same for the menu character: the character in the low word of the first parameter,
    // the menu flags (popup, system menu) in its high word, the menu's handle in the second.
    case WM_MENUCHAR:
        return MenuChar(LOWORD(w), HIWORD(w), static_cast<Handle>(l));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The control's handle (second parameter) is passed before the device context (first
        // parameter).
        return CtlColor(static_cast<Handle>(l), static_cast<Handle>(w));
    case WM_MOUSEMOVE:
        // All mouse handlers take the row (high word) first, then the column (low word), then the
        // key flags.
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
        // The wheel delta and position are read as signed words. Wheel positions are screen
        // coordinates and can be negative, and a downward turn gives a negative delta.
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
    // The program's own draw-item message goes to the same handler as the system's.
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
    // With no validation callback, every close is allowed.
    if (!bValid) return true;
    // Only a false answer refuses.
    return bValid(*this).AsLogical(true);
}

bool TWindow::lWhen() {
    // A missing callback, or one that answers nothing, leaves the window enabled. Otherwise the
    // answer is read as a logical.
    if (!bWhen) return true;
    Value v = bWhen();
    return v.IsAbsent() || v.AsLogical(true);
}

bool TWindow::End() {
    const bool ok = lValid();
    // The close is posted, not sent, so the window closes later through the WM_CLOSE handler. The
    // answer is the validation result alone.
    if (ok) pf::post_message(hWnd, WM_CLOSE, 0, 0);
    return ok;
}

// ---- activation ----------------------------------------------------------------------------

void TWindow::Activate(Opt<std::string> cShow, Callback<int, int, int, TWindow&> bLClicked_,
                       Callback<int, int, int, TWindow&> bRClicked_, Callback<int, int>,
                       Callback<Opt<int>, Opt<int>, Opt<int>>,
                       Callback<Handle, const std::string&, TWindow&> bPainted_,
                       Callback<int, std::int64_t>, Callback<TWindow&>, ScrollAction bUp,
                       ScrollAction bDown, ScrollAction bPgUp, ScrollAction bPgDn,
                       ScrollAction bLeft, ScrollAction bRight, ScrollAction bPgLeft,
                       ScrollAction bPgRight, Callback<TWindow&> bValid_,
                       Callback<int, int, const std::vector<std::string>&> bDropFiles_,
                       Callback<int, int, int, TWindow&>, KvCallLine nCalledFrom) {
    KvScope scope("TWindow:Activate", nCalledFrom);
    const std::string show = cShow.value_or("NORMAL");
    // Each activation starts with no result, and the window is not marked as validating.
    nResult = Value{};
    lValidating = false;
    // Only callbacks actually given replace stored ones; absent ones keep those set earlier.
    if (bValid_) bValid = std::move(bValid_);
    if (bDropFiles_) bDropFiles = std::move(bDropFiles_);
    if (bPainted_) bPainted = std::move(bPainted_);
    if (bLClicked_) bLClicked = std::move(bLClicked_);
    if (bRClicked_) bRClicked = std::move(bRClicked_);
    // A window whose creation failed has nothing to show and no loop to run.
    if (hWnd == 0 || !pf::is_window(hWnd)) return;
    if (bDropFiles) DRAGACCEPTFILES(hWnd, true);
    // The window's own scroll bars take the scroll callbacks given.
    auto take = [](const std::shared_ptr<TObject>& o, ScrollAction& up, ScrollAction& down,
                   ScrollAction& pgup, ScrollAction& pgdn) {
        auto bar = std::dynamic_pointer_cast<TScrollBar>(o);
        if (!bar) return;
        if (up) bar->bGoUp = std::move(up);
        if (down) bar->bGoDown = std::move(down);
        if (pgup) bar->bPageUp = std::move(pgup);
        if (pgdn) bar->bPageDown = std::move(pgdn);
    };
    // The vertical bar takes up, down and page moves; the horizontal bar takes left, right and
    // page-left and page-right in the same slots.
    take(oVScroll, bUp, bDown, bPgUp, bPgDn);
    take(oHScroll, bLeft, bRight, bPgLeft, bPgRight);
    // Controls' enabled states are worked out before the first show, so they appear right from the
    // start.
    AEvalWhen();
    // The position of the name in this list is passed as the show command: HIDDEN is 0 and
    // MAXIMIZED is 3.
    static const char* names[] = {"HIDDEN", "NORMAL", "ICONIZED", "MAXIMIZED"};
    int command = -1;
    for (int i = 0; i < 4; ++i)
        if (show == names[i]) command = i;
    // An unknown show name leaves the window hidden.
    if (command >= 0) {
        pf::show_window(hWnd, command);
        pf::update_window(hWnd);
    }
    lVisible = true;
    // When no loop is running yet, this window becomes the application's window.
    if (!LWRUNNING()) SETWNDAPP(hWnd);
    if (bInit) bInit(*this);
    ReSize();
    // Only a top-level window runs the loop, and only when none is running. For that window,
    // lVisible turns false only after WINRUN returns; for any other it turns false straight away.
    if (!oWnd && !LWRUNNING()) WINRUN(hWnd);
    lVisible = false;
}

void TWindow::Iconize() {
    CLOSEWINDOW(hWnd);
}

void TWindow::ToolWindow() {
    if (!hWnd) return;
    // The extended style kept in nExStyle is re-read from the window before the bit is added. The
    // frame_changed position call is what makes the frame redraw with the new style.
    nExStyle = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_EXSTYLE)) | 0x80u;
    pf::set_window_long(hWnd, GWL_EXSTYLE, *nExStyle);
    pf::set_window_pos(hWnd, 0, 0, 0, 0, 0,
                       pf::swp::no_size | pf::swp::no_move | pf::swp::no_zorder |
                           pf::swp::frame_changed);
}

void TWindow::Shadow() {
    if (!hWnd) return;
    // This is a class style, so every window of the same class gets the shadow, not only this one.
    pf::set_class_long(hWnd, pf::class_long::style,
                       pf::get_class_long(hWnd, pf::class_long::style) | CS_DROPSHADOW);
}

void TWindow::ClientEdge() {
    if (!hWnd) return;
    nExStyle = static_cast<std::uint32_t>(pf::get_window_long(hWnd, GWL_EXSTYLE)) | 0x200u;
    pf::set_window_long(hWnd, GWL_EXSTYLE, *nExStyle);
    pf::set_window_pos(hWnd, 0, 0, 0, 0, 0,
                       pf::swp::no_size | pf::swp::no_move | pf::swp::no_zorder |
                           pf::swp::frame_changed);
    Refresh();
}

void TWindow::Center(std::shared_ptr<TWindow> oRef) {
    // With no reference window, a zero handle is passed.
    WNDCENTER(hWnd, oRef ? oRef->hWnd : 0);
}

// ---- colours, brush, font, icon ------------------------------------------------------------

void TWindow::SetColor(Opt<Color> nClrFore, Opt<Color> nClrBack, std::shared_ptr<TBrush> oNewBrush,
                       KvCallLine nCalledFrom) {
    KvScope scope("TWindow:SetColor", nCalledFrom);
    // An absent colour keeps the current one.
    if (nClrFore) nClrText = *nClrFore;
    if (nClrBack) nClrPane = *nClrBack;
    // The new share is taken before the old one is given back: passing the current brush must
    // not delete it.
    std::shared_ptr<TBrush> next;
    // A given brush gets one more share. Without one, a new brush is made from the pane colour on
    // every call, even if only the text colour changed.
    if (oNewBrush) {
        oNewBrush->nCount = oNewBrush->nCount.value_or(0) + 1;
        next = std::move(oNewBrush);
    } else {
        next = TBrush::New(std::nullopt, nClrPane.value_or(GETSYSCOLOR(5)));
    }
    std::shared_ptr<TBrush> old = std::move(oBrush);
    oBrush = std::move(next);
    if (old) old->End();
}

void TWindow::SetColor(const std::string& cColors, std::shared_ptr<TBrush> oNewBrush,
                       KvCallLine nCalledFrom) {
    KvScope scope("TWindow:SetColor", nCalledFrom);
    // The colour string is split into a foreground and a background colour before the main
    // SetColor.
    SetColor(NGETFORERGB(cColors), NGETBACKRGB(cColors), std::move(oNewBrush));
}

void TWindow::SetBrush(std::shared_ptr<TBrush> oNewBrush) {
    // A null brush is allowed: the old brush is still given back, and oBrush becomes empty.
    if (oNewBrush) oNewBrush->nCount = oNewBrush->nCount ? *oNewBrush->nCount + 1 : 1;
    std::shared_ptr<TBrush> old = std::move(oBrush);
    oBrush = std::move(oNewBrush);
    if (old) old->End();
    Refresh();
}

std::shared_ptr<TFont> TWindow::GetFont(KvCallLine nCalledFrom) {
    KvScope scope("TWindow:GetFont", nCalledFrom);
    // A window with no font of its own takes a share of its parent's font and tells the native
    // window to use it.
    if (!oFont && oWnd && oWnd->oFont) {
        std::shared_ptr<TFont> parent_font = oWnd->oFont;
        parent_font->nCount = parent_font->nCount.value_or(0) + 1;
        KeepFont(std::move(parent_font));
        if (hWnd) pf::send_message(hWnd, WM_SETFONT, oFont->hFont, 0);
        return oFont;
    }
    if (!oFont) {
        // Otherwise the native window's current font is wrapped. The character height comes from
        // its metrics and the character width is the width of "B".
        const Handle h = hWnd ? static_cast<Handle>(pf::send_message(hWnd, WM_GETFONT, 0, 0)) : 0;
        if (h) {
            KeepFont(TFont::Wrap(h));
            if (std::optional<FontInfo> info = GETFONTINFO(h)) {
                nChrHeight = info->nHeight;
            }
            nChrWidth = GetWidth("B", oFont);
        } else {
            // The window keeps the share this creates, like any other; Destroy gives it back.
            KeepFont(TFont::New(GETSYSFONT(), 0, -12));
        }
    }
    return oFont;
}

void TWindow::SetFont(std::shared_ptr<TFont> oNewFont) {
    // The same font, already shared: nothing changes, nothing leaks. The same font only borrowed
    // (stored before the window existed) gets the window's share now.
    if (oNewFont && oNewFont == oFont && lFontShared) return;
    // For example, a borrowed font F is stored and SetFont(F) is called. F's count goes up by one,
    // and KeepFont sees that the old F was not held, so it ends nothing; the window now holds one
    // share.
    if (oNewFont) oNewFont->nCount = oNewFont->nCount.value_or(0) + 1;
    KeepFont(std::move(oNewFont));
    // A null font clears oFont but sends nothing, so the native window keeps drawing with its
    // previous font.
    if (hWnd && oFont) pf::send_message(hWnd, WM_SETFONT, oFont->hFont, 0);
}

// KeepFont takes no share itself: callers hand it a font whose share is already counted.
// lFontShared records whether oFont holds one.
void TWindow::KeepFont(std::shared_ptr<TFont> oNewFont) {
    std::shared_ptr<TFont> old = std::exchange(oFont, std::move(oNewFont));
    const bool held = std::exchange(lFontShared, oFont != nullptr);
    if (old && held) old->End();
}

void TWindow::DropFont() {
    // Gives back the window's share, if it held one, and leaves it with no font.
    KeepFont(nullptr);
}

void TWindow::SelFont(KvCallLine nCalledFrom) {
    KvScope scope("TWindow:SelFont", nCalledFrom);
    std::shared_ptr<TFont> base = oFont;
    const bool made = !base;
    if (made) base = TFont::New();
    // Choose gives back one share of the font it starts from when the user picks another.
    base->nCount = base->nCount.value_or(0) + 1;
    Color color = nClrText.value_or(0);
    std::shared_ptr<TFont> chosen = base->Choose(&color);
    // No choice, or the same font, gives back the extra share taken above. The text colour then
    // stays as it was.
    if (!chosen || chosen == base) {
        base->End();
    } else {
        // SetFont takes the window's own share before the chosen font's own share is given back.
        SetFont(chosen);
        chosen->End(); // the share the choice itself carries
        nClrText = color;
    }
    if (made) base->End();
    Refresh();
}

void TWindow::SelColor(bool lFore) {
    const Color current =
        lFore ? nClrText.value_or(GETSYSCOLOR(8)) : nClrPane.value_or(GETSYSCOLOR(5));
    // A cancelled dialog changes nothing, though the window is still refreshed. Otherwise the
    // other colour is passed through unchanged.
    if (std::optional<Color> chosen = CHOOSECOLOR(current, hWnd)) {
        if (lFore)
            SetColor(*chosen, nClrPane);
        else
            SetColor(nClrText, *chosen);
    }
    Refresh();
}

void TWindow::SetIcon(std::shared_ptr<TObject> oNewIcon) {
    // The window names the new icon before the old one is let go.
    std::shared_ptr<TObject> old = std::exchange(oIcon, std::move(oNewIcon));
    // A null icon sends nothing. The old icon object lives until this method returns, so its
    // native icon stays valid during the message.
    if (oIcon && hWnd) pf::send_message(hWnd, WM_SETICON, 0, KvIconHandle(oIcon));
}

// ---- showing and state ---------------------------------------------------------------------

void TWindow::Show() {
    // Shows the window without activating it.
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
    // Focus is set only when the bWhen condition allows it.
    if (lWhen()) pf::set_focus(hWnd);
}

void TWindow::Enable() {
    // lActive is updated even without a native window, so the state stays recorded for later.
    lActive = true;
    if (hWnd) pf::enable_window(hWnd, true);
}

void TWindow::Disable() {
    lActive = false;
    if (hWnd) pf::enable_window(hWnd, false);
}

void TWindow::Refresh(bool lErase) {
    // Marks the whole client area for repainting; lErase asks for the background to be erased as
    // well.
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
    // Answers the text read back from the native window, which is empty when there is no handle.
    return GetText();
}

// ---- geometry ------------------------------------------------------------------------------

int TWindow::nWidth() const {
    // The live size is cut to 16 bits, so a width of 70000 reads as 4464. Without a live window,
    // the inclusive stored corners are used.
    if (hWnd && pf::is_window(hWnd)) return pf::window_rect(hWnd).width() & 0xFFFF;
    return nRight - nLeft + 1;
}

int TWindow::nHeight() const {
    if (hWnd && pf::is_window(hWnd)) return pf::window_rect(hWnd).height() & 0xFFFF;
    return nBottom - nTop + 1;
}

void TWindow::nWidth(int n) {
    WNDWIDTH(hWnd, n);
}
void TWindow::nHeight(int n) {
    WNDHEIGHT(hWnd, n);
}

void TWindow::Move(Opt<int> nTop_, Opt<int> nLeft_, Opt<int> nWidth_, Opt<int> nHeight_,
                   bool lRepaint) {
    // Top comes before left here. Each absent value keeps the current one, and the stored corners
    // are then re-read from the window.
    MOVEWINDOW(hWnd, nTop_.value_or(nTop), nLeft_.value_or(nLeft), nWidth_.value_or(nWidth()),
               nHeight_.value_or(nHeight()), lRepaint);
    CoorsUpdate();
}

void TWindow::SetSize(int nW, int nH, Opt<bool> lRepaint) {
    WNDSETSIZE(hWnd, nW, nH, lRepaint);
    CoorsUpdate();
}

void TWindow::SetBounds(int nL, int nT, int nR, int nB) {
    // The corners are inclusive: left 10 and right 109 give a width of 100.
    pf::set_window_pos(hWnd, 0, nL, nT, nR - nL + 1, nB - nT + 1, pf::swp::no_zorder);
}

void TWindow::SetCoors(const TRect& r) {
    SetBounds(r.nLeft, r.nTop, r.nRight, r.nBottom);
    // The stored corners are taken from the rectangle as given, not read back from the window.
    nTop = r.nTop;
    nLeft = r.nLeft;
    nBottom = r.nBottom;
    nRight = r.nRight;
}

void TWindow::CoorsUpdate() {
    if (!hWnd || !pf::is_window(hWnd)) return;
    // GETCOORS answers top, left, bottom and right in that order.
    const RectList r = GETCOORS(hWnd);
    nTop = r[0];
    nLeft = r[1];
    nBottom = r[2];
    nRight = r[3];
}

TRect TWindow::GetRect() const {
    pf::Rect r = pf::window_rect(hWnd);
    return TRect(r.top, r.left, r.bottom, r.right);
}

TRect TWindow::GetCliRect() const {
    pf::Rect r = pf::client_rect(hWnd);
    // The client rectangle always starts at 0,0, and its bottom and right are the client height
    // and width.
    return TRect(0, 0, r.bottom, r.right);
}

// ---- children ------------------------------------------------------------------------------

void TWindow::AddControl(std::shared_ptr<TWindow> oCtrl) {
    aControls.push_back(std::move(oCtrl));
    // Adding a control clears the validating mark.
    lValidating = false;
}

void TWindow::AEvalWhen() {
    for (const auto& c : aControls) {
        // Controls without a bWhen condition keep whatever enabled state they have.
        if (!c || !c->bWhen) continue;
        if (c->lWhen())
            c->Enable();
        else
            c->Disable();
    }
}

void TWindow::Update() {
    for (const auto& c : aControls) {
        if (!c) continue;
        const std::string cls = c->ClassName();
        // Folder controls pass the update down to their own controls; any other control is
        // repainted only if it asks for updates.
        if (cls == "TFOLDER" || cls == "TFOLDEREX")
            c->Update();
        else if (c->lUpdate())
            c->Refresh();
    }
}

// ---- drawing conveniences ------------------------------------------------------------------

Handle TWindow::GetDC() {
    // Calls nest. Two GetDC calls and one ReleaseDC leave the count at 1, and the context stays
    // held. Any context already held, such as a memory context from DispBegin, is reused.
    if (!hDC) hDC = pf::get_dc(hWnd);
    nPaintCount = nPaintCount.value_or(0) + 1;
    return *hDC;
}

void TWindow::ReleaseDC() {
    // A ReleaseDC with no matching GetDC counts from 1 down to 0. If the platform refuses the
    // release, hDC is kept.
    nPaintCount = nPaintCount.value_or(1) - 1;
    if (*nPaintCount <= 0) {
        nPaintCount = 0;
        if (hDC && pf::release_dc(hWnd, *hDC)) hDC.reset();
    }
}

TWindow::DispBracket TWindow::DispBegin() {
    // From here until DispEnd, hDC is the memory context, so drawing methods that call GetDC draw
    // into memory. The caller must pass the returned bracket unchanged to DispEnd.
    const DispInfo d = KVDISPBEGIN(hWnd, hDC.value_or(0));
    hDC = d.hMemDC;
    return {d.hWnd, d.hDC, d.hMemDC, d.hBitmap, d.hOldBitmap};
}

void TWindow::DispEnd(const DispBracket& a) {
    hDC = KVDISPEND({a.hWnd, a.hDC, a.hMemDC, a.hBitmap, a.hOldBitmap});
}

namespace {
// Text passes through as it is. Numbers use KvNumberText, logicals become ".T." or ".F." and an
// absent value becomes "NIL"; any other kind gives empty text.
std::string as_text(const Value& v) {
    if (v.IsText()) return v.AsText();
    if (v.IsNumber()) return KvNumberText(v.AsNumber());
    if (v.IsLogical()) return v.AsLogical() ? ".T." : ".F.";
    if (v.IsAbsent()) return "NIL";
    return {};
}
} // namespace

void TWindow::Say(int nRow, int nCol, const Value& cText, Opt<Color> nClrFore, Opt<Color> nClrBack,
                  std::shared_ptr<TFont> oSayFont, bool lPixel, bool lTransparent,
                  Opt<std::uint32_t> nAlign) {
    const Handle dc = GetDC();
    // An absent font or colour falls back to the window's own.
    const std::shared_ptr<TFont> font = oSayFont ? oSayFont : oFont;
    WSAY(hWnd, dc, nRow, nCol, as_text(cText), nClrFore ? nClrFore : nClrText,
         nClrBack ? nClrBack : nClrPane, font ? font->hFont : 0, lPixel, lTransparent,
         nAlign.value_or(0));
    ReleaseDC();
}

void TWindow::Say(int nRow, int nCol, const Value& cText, const std::string& cColors,
                  std::shared_ptr<TFont> oSayFont, bool lPixel, bool lTransparent,
                  Opt<std::uint32_t> nAlign) {
    Say(nRow, nCol, cText, NGETFORERGB(cColors), NGETBACKRGB(cColors), std::move(oSayFont), lPixel,
        lTransparent, nAlign);
}

void TWindow::SayBitmap(int nRow, int nCol, const Value& xBitmap, int nW, int nH) {
    BmpPal picture{0, 0};
    bool own = false;
    // A text value is read as a file when a regular file by that name exists, and loaded by name
    // otherwise. Both handles loaded this way are deleted once drawn.
    if (xBitmap.IsText()) {
        const std::string& name = xBitmap.AsText();
        std::error_code ec;
        picture = std::filesystem::is_regular_file(KvNativePath(name), ec)
                      ? PALBMPREAD(0, KvNativePath(name))
                      : PALBMPLOAD(xBitmap);
        own = true;
    } else if (xBitmap.IsNumber()) {
        // A number is used as a bitmap handle with no palette. The caller keeps ownership, so it
        // is not deleted here.
        picture[0] = static_cast<Handle>(xBitmap.AsInt());
    }
    // Nothing is drawn when no bitmap handle was obtained.
    if (picture[0]) {
        PALBMPDRAW(GetDC(), nRow, nCol, picture[0], picture[1], nW, nH, std::nullopt, false,
                   nClrPane.value_or(GETSYSCOLOR(5)));
        ReleaseDC();
    }
    if (own) {
        if (picture[0]) DELETEOBJECT(picture[0]);
        if (picture[1]) DELETEOBJECT(picture[1]);
    }
}

void TWindow::SayRect(int nRow, int nCol, const Value& cText, Opt<Color> nClrFore,
                      Opt<Color> nClrBack, int nW) {
    const Handle dc = GetDC();
    // Absent colours fall back to these fixed values, not to the window's own colours.
    WSAYRECT(hWnd, dc, nRow, nCol, as_text(cText), nClrFore.value_or(0),
             nClrBack.value_or(0x00FFFFFF), nW);
    ReleaseDC();
}

void TWindow::Box(int t, int l, int b, int r) {
    WNDBOX(GetDC(), t, l, b, r);
    ReleaseDC();
}

void TWindow::Line(int t, int l, int b, int r) {
    const Handle dc = GetDC();
    pf::move_to(dc, l, t);
    pf::line_to(dc, r, b);
    ReleaseDC();
}

void TWindow::Circle(int nRow, int nCol, int nW) {
    // The circle fits a square nW pixels wide whose top-left corner is at the row and column. Row
    // 10, column 20 and width 5 give the box 20,10 to 24,14.
    pf::ellipse(GetDC(), nCol, nRow, nCol + nW - 1, nRow + nW - 1);
    ReleaseDC();
}

void TWindow::SetPixel(int nX, int nY, Color nColor) {
    pf::set_pixel(GetDC(), nX, nY, nColor);
    ReleaseDC();
}

void TWindow::FloodFill(int nX, int nY, Color nColor) {
    // Fills only while a context is held, through GetDC or DispBegin; otherwise it does nothing.
    if (hDC) pf::ext_flood_fill(*hDC, nX, nY, nColor, 0);
}

int TWindow::GetWidth(const std::string& cText, std::shared_ptr<TFont> oWidthFont) {
    const std::shared_ptr<TFont> font = oWidthFont ? oWidthFont : oFont;
    // Without a native window, a memory context compatible with the screen is measured instead.
    // The previous font is put back, and the context is released or deleted to match how it was
    // obtained.
    const Handle dc = hWnd ? pf::get_dc(hWnd) : pf::create_compatible_dc(0);
    const Handle old = font ? pf::select_object(dc, font->hFont) : 0;
    pf::Size size;
    pf::get_text_extent(dc, cText, &size);
    if (old) pf::select_object(dc, old);
    if (hWnd)
        pf::release_dc(hWnd, dc);
    else
        pf::delete_dc(dc);
    return size.width;
}

int TWindow::nGetChrHeight() {
    // Re-measures with the current font and stores the result in nChrHeight.
    nChrHeight = NWNDCHRHEIGHT(hWnd, oFont ? oFont->hFont : 0);
    return *nChrHeight;
}

int TWindow::nVertRes() {
    return pf::screen_size().height;
}
int TWindow::nHorzRes() {
    return pf::screen_size().width;
}

bool TWindow::SaveToBmp(const std::string& cFile) {
    const Handle bmp = WNDBITMAP(hWnd);
    // A failed capture answers false before any file is touched.
    if (!bmp) return false;
    std::optional<pf::BitmapInfo> info = pf::bitmap_info(bmp);
    bool ok = false;
    if (info) {
        pf::gfx::Surface pixels = pf::gfx::Surface::create(info->width, info->height);
        std::vector<std::uint32_t> raw(static_cast<std::size_t>(info->width) *
                                       static_cast<std::size_t>(info->height));
        if (!pixels.empty() && pf::get_bitmap_pixels(bmp, raw)) {
            // Pixels are copied one row at a time into the surface, which is then written as a
            // 24-bit file.
            for (int y = 0; y < info->height; ++y)
                std::copy_n(raw.data() +
                                static_cast<std::size_t>(y) * static_cast<std::size_t>(info->width),
                            info->width, pixels.row(y));
            pf::gfx::DibInfo request;
            request.bpp = 24;
            auto bytes = pf::gfx::write_bmp(pixels, request);
            if (bytes) {
                std::ofstream out(cFile, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes->data()),
                          static_cast<std::streamsize>(bytes->size()));
                // True only if the stream is still good after the write; the captured bitmap is
                // deleted on every path that made one.
                ok = static_cast<bool>(out);
            }
        }
    }
    pf::delete_object(bmp);
    return ok;
}

Value TWindow::Print(std::shared_ptr<TPrinter> oPrinter, int nX, int nY, int nScale) {
    // A bPrint callback replaces the default printing entirely, and its answer is returned.
    if (bPrint) return bPrint(*this);
    // Without a page there is no print job to open here: nothing is printed.
    if (oPrinter && oPrinter->hDC) WNDPRINT(hWnd, oPrinter->hDC, nX, nY, nScale);
    return {};
}

// ---- command methods -----------------------------------------------------------------------

Value TWindow::Copy() {
    // Each command answers its callback's result, or an absent value when none is set. Cut's
    // callback gets no window, and Zip and UnZip pass their value through.
    return bCopy ? bCopy(*this) : Value{};
}
Value TWindow::Cut() {
    return bCut ? bCut() : Value{};
}
Value TWindow::Delete() {
    return bDelete ? bDelete(*this) : Value{};
}
Value TWindow::Find() {
    return bFind ? bFind(*this) : Value{};
}
Value TWindow::FindNext() {
    return bFindNext ? bFindNext(*this) : Value{};
}
Value TWindow::Paste() {
    return bPaste ? bPaste(*this) : Value{};
}
Value TWindow::Replace() {
    return bReplace ? bReplace(*this) : Value{};
}
Value TWindow::SelectAll() {
    return bSelectAll ? bSelectAll(*this) : Value{};
}
Value TWindow::UnDo() {
    return bUnDo ? bUnDo(*this) : Value{};
}
Value TWindow::ReDo() {
    return bReDo ? bReDo(*this) : Value{};
}
Value TWindow::Properties() {
    return bProperties ? bProperties(*this) : Value{};
}
Value TWindow::Zip(const Value& x) {
    return bZip ? bZip(x) : Value{};
}
Value TWindow::UnZip(const Value& x) {
    return bUnZip ? bUnZip(x) : Value{};
}

// ---- message bar, metadata -----------------------------------------------------------------

void TWindow::SetMsg(Opt<std::string> cText, bool lDefault) {
    // The window's own message bar comes first. Failing that, a bottom bar of the message-bar or
    // status-bar class is used.
    std::shared_ptr<TWindow> bar = oMsgBar;
    if (!bar && oBottom) {
        const std::string cls = oBottom->ClassName();
        if (cls == "TMSGBAR" || cls == "TSTATUSBAR") bar = oBottom;
    }
    // A window that is itself the bar does not send to itself. Without a bar the text goes to the
    // parent without lDefault, and a top-level window with no bar drops it.
    if (bar && bar.get() != this) {
        bar->SetMsg(std::move(cText), lDefault);
        return;
    }
    if (oWnd) oWnd->SetMsg(std::move(cText));
}

std::string TWindow::Property(int n) const {
    const auto& p = aProperties();
    // Positions are 1-based: Property(1) is "cTitle" and Property(13) is empty.
    return n >= 1 && n <= static_cast<int>(p.size()) ? p[static_cast<std::size_t>(n - 1)]
                                                     : std::string();
}
int TWindow::PropCount() const {
    return static_cast<int>(aProperties().size());
}
std::vector<std::string> TWindow::Event(int n) const {
    const auto& e = aEvents();
    // Positions are 1-based, as in Property; out of range gives an empty list.
    return n >= 1 && n <= static_cast<int>(e.size()) ? e[static_cast<std::size_t>(n - 1)]
                                                     : std::vector<std::string>{};
}
int TWindow::EveCount() const {
    return static_cast<int>(aEvents().size());
}

} // namespace korvel
