// TWindow: the base class of every window of the framework.
#pragma once

#include "base/object.h"
#include "base/rect.h"
#include "base/types.h"
#include "base/value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvel {

class TBrush;
class TFont;
class TMenu;
class TMenuItem;
class TWindow;

// A window's reference to its parent. Parents hold their controls (`aControls`); the way back
// does not own, so a parent and its controls are freed together once the program lets go of the
// parent, whether or not a native window was ever made. Reads like a shared pointer: the parent
// is alive whenever its control is in use.
class WindowRef {
public:
    WindowRef() = default;
    WindowRef(std::nullptr_t) {}
    template <class T>
    requires std::is_convertible_v<T*, TWindow*> WindowRef(const std::shared_ptr<T>& o) : ref_(o) {}

    std::shared_ptr<TWindow> lock() const { return ref_.lock(); }
    operator std::shared_ptr<TWindow>() const { return ref_.lock(); }
    operator std::weak_ptr<TWindow>() const { return ref_; }
    TWindow* get() const { return ref_.lock().get(); }
    // Keeps the parent alive for the whole call made through it, even when the call ends the
    // parent's window (and with it the registry's hold on the parent).
    struct Pinned {
        std::shared_ptr<TWindow> p;
        TWindow* operator->() const { return p.get(); }
    };
    Pinned operator->() const { return Pinned{ref_.lock()}; }
    TWindow& operator*() const { return *get(); }
    explicit operator bool() const { return !ref_.expired(); }
    void reset() { ref_.reset(); }

    friend bool operator==(const WindowRef& a, std::nullptr_t) { return !a; }
    friend bool operator==(const WindowRef& a, const WindowRef& b) { return a.get() == b.get(); }
    template <class T> friend bool operator==(const WindowRef& a, const std::shared_ptr<T>& b) {
        return a.get() == b.get();
    }

private:
    std::weak_ptr<TWindow> ref_;
};

// An icon as the constructors take it: an icon object, or a text naming an icon file or
// resource (see TIcon::New).
struct IconArg {
    IconArg() = default;
    IconArg(std::nullptr_t) {}
    template <class T>
    requires std::is_convertible_v<T*, TObject*> IconArg(std::shared_ptr<T> o)
        : oIcon(std::move(o)) {}
    IconArg(const char* c) : cName(c ? c : "") {}
    IconArg(std::string c) : cName(std::move(c)) {}
    // The icon object this stands for: the object itself, or one read for the name.
    std::shared_ptr<TObject> Resolve() const;

    std::shared_ptr<TObject> oIcon;
    std::optional<std::string> cName;
};

// The page a window prints on. Printers, print jobs and previews are not part of this system: a
// program that prints prepares the page (a device context of its own: a memory bitmap, a driver
// of its own) and hands it to Print in an object of this kind.
class TPrinter : public TObject {
public:
    std::string ClassName() const override { return "TPRINTER"; }
    Handle hDC = 0;
};

class TWindow : public TObject {
public:
    TWindow() = default;
    ~TWindow() override = default;

    std::string ClassName() const override { return "TWINDOW"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TWINDOW" || TObject::IsKindOf(cName);
    }
    std::shared_ptr<TWindow> Self() { return SharedAs<TWindow>(); }

    // ---- data members --------------------------------------------------------------------
    Handle hWnd = 0;     // 0 before Create and after Destroy
    Handle nOldProc = 0; // the procedure in place before linking; 0 when not subclassed

    Callback<TWindow&> bInit;
    Callback<int, int> bMoved;
    Callback<int, int, int, TWindow&> bLClicked;
    Callback<int, int, int, TWindow&> bLButtonUp;
    Callback<int, std::int64_t> bKeyDown;
    Callback<Handle, const std::string&, TWindow&> bPainted;
    Callback<int, int, int, TWindow&> bMButtonDown;
    Callback<int, int, int, TWindow&> bMButtonUp;
    Callback<int, int, int, TWindow&> bRClicked;
    Callback<int, int, int, TWindow&> bRButtonUp;
    Callback<int, int, int, int> bMouseWheel;
    Callback<Opt<int>, Opt<int>, Opt<int>> bResized;
    Callback<int, int, int, TWindow&> bLDblClick;
    Callback<> bWhen;
    Callback<TWindow&> bValid;
    Callback<int, std::int64_t> bKeyChar;
    Callback<int, int, int> bMMoved;
    Callback<TWindow&> bGotFocus;
    Callback<TWindow&, Handle> bLostFocus;
    Callback<int, int, const std::vector<std::string>&> bDropFiles;
    Callback<Handle, const std::string&, const std::string&> bDdeInit;
    Callback<Handle, const std::string&> bDdeExecute;
    Callback<WParam, LParam> bCommNotify;
    Callback<std::shared_ptr<TMenuItem>, int, Handle> bMenuSelect;
    Callback<const Value&> bZip;
    Callback<const Value&> bUnZip;
    Callback<const Value&, int, int, LParam> bDropOver;
    Callback<TWindow&> bCopy;
    Callback<> bCut;
    Callback<TWindow&> bFind;
    Callback<TWindow&> bPaste;
    Callback<TWindow&> bPrint;
    Callback<TWindow&> bUnDo;
    Callback<TWindow&> bReDo;
    Callback<TWindow&> bDelete;
    Callback<TWindow&> bSelectAll;
    Callback<TWindow&> bFindNext;
    Callback<TWindow&> bReplace;
    Callback<TWindow&> bProperties;

    Opt<std::string> cCaption;
    Opt<std::string> cPS; // the 64-byte paint structure while painting
    Opt<std::string> cVarName;
    Opt<int> nPaintCount;
    Opt<std::string> cMsg;
    Value cToolTip; // text, callback or list
    Value Cargo;
    Opt<Handle> hDC;
    Opt<std::uint64_t> nId;
    bool lActive = true;
    bool lCancel = false;
    bool lFocused = false;
    bool lVisible = false;
    bool lDesign = false;
    bool lVbx = false;
    bool lValidating = false;
    Opt<bool> lBalloon;
    int nTop = 0;
    int nLeft = 0;
    int nBottom = 0;
    int nRight = 0;
    Opt<std::uint32_t> nStyle;
    Opt<std::uint32_t> nExStyle;
    Opt<int> nChrHeight;
    Opt<int> nChrWidth;
    Opt<int> nLastKey;
    Opt<Color> nClrPane;
    Opt<Color> nClrText;
    Callback<> bClrGrad;
    Value nResult;
    Opt<int> nHelpId;
    Opt<Handle> hCtlFocus;
    std::vector<std::shared_ptr<TWindow>> aControls;
    std::vector<Opt<int>> aMinMaxInfo; // 8 entries when set
    std::shared_ptr<TWindow> oBar;
    std::shared_ptr<TBrush> oBrush;
    std::shared_ptr<TObject> oCursor;
    std::shared_ptr<TFont> oFont;
    // Whether oFont is a share this window holds. A font stored before the window exists (a
    // dialog's, or a dialog item's, taken up when the dialog starts) is only borrowed until
    // SetFont takes the window's share of it; only a share held is given back.
    bool lFontShared = false;
    std::shared_ptr<TObject> oIcon;
    std::shared_ptr<TMenu> oMenu;
    std::shared_ptr<TMenu> oSysMenu;
    std::shared_ptr<TMenu> oPopup;
    std::shared_ptr<TWindow> oMsgBar;
    WindowRef oWnd; // parent (not owned: the parent owns its controls)
    std::shared_ptr<TObject> oVScroll;
    std::shared_ptr<TObject> oHScroll;
    std::shared_ptr<TObject> oDragCursor;
    std::shared_ptr<TWindow> oCtlFocus;
    std::shared_ptr<TWindow> oTop;
    std::shared_ptr<TWindow> oLeft;
    std::shared_ptr<TWindow> oBottom;
    std::shared_ptr<TWindow> oRight;
    std::shared_ptr<TWindow> oClient;
    Callback<WParam, LParam> bSocket;
    Callback<WParam, LParam> bTaskBar;
    Callback<Handle> bEraseBkGnd;
    Callback<int, int, int> OnClick;
    Callback<TWindow&, int, int, int> OnMouseMove;
    Callback<TWindow&, int, std::int64_t> OnKeyDown;
    Callback<TWindow&> OnMove;
    Callback<TWindow&> OnPaint;
    Callback<TWindow&> OnResize;
    Opt<int> nPosition;

    // Class-level data.
    static std::shared_ptr<TMenuItem> oMItemSelect;
    static int nToolTip;
    virtual const std::vector<std::string>& aProperties() const;
    virtual const std::vector<std::vector<std::string>>& aEvents() const;
    // Whether the native class of this object's class name is registered.
    bool lRegistered() const;
    void SetRegistered(bool lOn) const;

    // ---- construction --------------------------------------------------------------------
    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oWnd->New({.cTitle = "Notes", .oMenu = oMenu, .nClrBack = NRGB(255, 255, 255)})
    struct NewArgs {
        Opt<int> nTop = std::nullopt;
        Opt<int> nLeft = std::nullopt;
        Opt<int> nBottom = std::nullopt;
        Opt<int> nRight = std::nullopt;
        Opt<std::string> cTitle = std::nullopt;
        Opt<std::uint32_t> nStyle = std::nullopt;
        std::shared_ptr<TMenu> oMenu = nullptr;
        std::shared_ptr<TBrush> oBrush = nullptr;
        IconArg oIcon = nullptr;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<bool> lVScroll = std::nullopt;
        Opt<bool> lHScroll = std::nullopt;
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        std::shared_ptr<TObject> oCursor = nullptr;
        Opt<std::string> cBorder = std::nullopt;
        Opt<bool> lSysMenu = std::nullopt;
        Opt<bool> lCaption = std::nullopt;
        Opt<bool> lMin = std::nullopt;
        Opt<bool> lMax = std::nullopt;
        Opt<bool> lPixel = std::nullopt;
    };

    // Builds the window: defaults, style, coordinates (character cells of 16 x 8 pixels unless
    // lPixel), native class and window, colours, menu, font; it becomes the default parent.
    // `oIcon` is an icon object or a text naming an icon file or resource.
    TWindow& New(NewArgs a, KvCallLine nCalledFrom = {});
    TWindow& New(Opt<int> nTop = std::nullopt, Opt<int> nLeft = std::nullopt,
                 Opt<int> nBottom = std::nullopt, Opt<int> nRight = std::nullopt,
                 Opt<std::string> cTitle = std::nullopt, Opt<std::uint32_t> nStyle = std::nullopt,
                 std::shared_ptr<TMenu> oMenu = nullptr, std::shared_ptr<TBrush> oBrush = nullptr,
                 IconArg oIcon = nullptr, std::shared_ptr<TWindow> oWnd = nullptr,
                 Opt<bool> lVScroll = std::nullopt, Opt<bool> lHScroll = std::nullopt,
                 Opt<Color> nClrFore = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                 std::shared_ptr<TObject> oCursor = nullptr,
                 Opt<std::string> cBorder = std::nullopt, Opt<bool> lSysMenu = std::nullopt,
                 Opt<bool> lCaption = std::nullopt, Opt<bool> lMin = std::nullopt,
                 Opt<bool> lMax = std::nullopt, Opt<bool> lPixel = std::nullopt,
                 KvCallLine nCalledFrom = {});
    // Gives the window the objects of its own vertical and/or horizontal scroll bar.
    void MakeScrollBars(bool lVertical, bool lHorizontal);
    // The style New builds when given none.
    static std::uint32_t BuildStyle(bool lVScroll, bool lHScroll, const std::string& cBorder,
                                    bool lSysMenu, bool lCaption, bool lMin, bool lMax);

    // ---- native window -------------------------------------------------------------------
    virtual void Register(Opt<std::uint32_t> nClsStyle = std::nullopt, KvCallLine nCalledFrom = {});
    virtual void Create(Opt<std::string> cClsName = std::nullopt, KvCallLine nCalledFrom = {});
    virtual void Link(bool lSubclass = true);
    virtual void UnLink();
    // Routes one native message to a handler method.
    virtual HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam);

    // ---- ending --------------------------------------------------------------------------
    virtual bool lValid();
    virtual bool lWhen();
    virtual bool End();

    // ---- handlers ------------------------------------------------------------------------
    virtual HResult Destroy();
    virtual HResult Moved(int nRow, int nCol);
    virtual HResult ReSize(Opt<int> nSizeType = std::nullopt, Opt<int> nWidth = std::nullopt,
                           Opt<int> nHeight = std::nullopt);
    virtual HResult GotFocus(Handle hWndOld);
    virtual HResult LostFocus(Handle hWndNew);
    virtual HResult BeginPaint();
    virtual HResult Paint();
    virtual HResult EndPaint();
    // BeginPaint, Paint, EndPaint: the paint is closed even when Paint throws (then the exception
    // goes on). Answers EndPaint's answer.
    HResult PaintWithinBeginEnd();
    virtual HResult Close(WParam nWParam);
    virtual HResult QueryEndSession();
    virtual HResult EraseBkGnd(Handle hDC);
    virtual HResult GetMinMaxInfo(LParam pInfo);
    virtual HResult DrawItem(WParam nIdCtl, LParam pDrawItem);
    virtual HResult MeasureItem(WParam nIdCtl, LParam pMeasure);
    virtual HResult QueryDragIcon();
    virtual HResult CommNotify(WParam nWParam, LParam nLParam);
    virtual HResult Notify(WParam nIdCtl, LParam pNMHdr);
    virtual HResult Help(WParam nWParam, LParam nLParam);
    virtual HResult NcActivate(bool lActive);
    virtual HResult GetDlgCode(WParam nKey);
    virtual HResult NcMouseMove(WParam nHitTest, int nRow, int nCol);
    virtual HResult KeyDown(int nKey, std::int64_t nFlags);
    virtual HResult KeyChar(int nKey, std::int64_t nFlags);
    virtual HResult Command(WParam nWParam, LParam nLParam);
    virtual HResult SysCommand(WParam nCmd, LParam nLParam);
    virtual HResult Timer(WParam nId, LParam nLParam);
    virtual HResult HScroll(WParam nWParam, LParam hWndScroll);
    virtual HResult VScroll(WParam nWParam, LParam hWndScroll);
    virtual HResult InitMenuPopup(Handle hMenu, int nPos, bool lSysMenu);
    virtual HResult MenuSelect(int nId, int nFlags, Handle hMenu);
    virtual HResult MenuChar(int nChar, int nFlags, Handle hMenu);
    virtual HResult CtlColor(Handle hWndCtl, Handle hDC);
    virtual HResult MouseMove(int nRow, int nCol, int nKeyFlags);
    virtual HResult LButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual HResult LButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual HResult LDblClick(int nRow, int nCol, int nKeyFlags);
    virtual HResult RButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual HResult RButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual HResult MButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual HResult MButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual HResult MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos);
    virtual HResult DropFiles(Handle hDrop);
    virtual HResult QueryNewPalette();
    virtual HResult PaletteChanged(Handle hWndPal);
    virtual HResult DdeInitiate(Handle hWndClient, int nAppAtom, int nTopicAtom);
    virtual HResult DdeTerminate(Handle hWndClient);
    virtual HResult DdeAck(WParam nWParam, LParam nLParam);
    virtual HResult DdeExecute(WParam nWParam, LParam nLParam);
    virtual HResult HelpF1();
    virtual HResult DropOver(int nRow, int nCol, LParam nLParam);
    virtual HResult AsyncSelect(WParam nWParam, LParam nLParam);
    virtual HResult TaskBar(WParam nWParam, LParam nLParam);

    // ---- activation ----------------------------------------------------------------------
    // Shows the window; the first top-level window activated while no loop runs becomes the
    // application window and runs the message loop until it is closed. Callbacks passed here
    // are stored as the members of the same name (bMoved, bResized, bKeyDown, bInit and
    // bLButtonUp are expected in their members already: the caller passes the members).
    using ScrollAction = Callback<>;
    virtual void
    Activate(Opt<std::string> cShow = std::nullopt,
             Callback<int, int, int, TWindow&> bLClicked = {},
             Callback<int, int, int, TWindow&> bRClicked = {}, Callback<int, int> bMoved = {},
             Callback<Opt<int>, Opt<int>, Opt<int>> bResized = {},
             Callback<Handle, const std::string&, TWindow&> bPainted = {},
             Callback<int, std::int64_t> bKeyDown = {}, Callback<TWindow&> bInit = {},
             ScrollAction bUp = {}, ScrollAction bDown = {}, ScrollAction bPgUp = {},
             ScrollAction bPgDn = {}, ScrollAction bLeft = {}, ScrollAction bRight = {},
             ScrollAction bPgLeft = {}, ScrollAction bPgRight = {}, Callback<TWindow&> bValid = {},
             Callback<int, int, const std::vector<std::string>&> bDropFiles = {},
             Callback<int, int, int, TWindow&> bLButtonUp = {}, KvCallLine nCalledFrom = {});
    void Iconize();
    void ToolWindow();
    void Shadow();
    void ClientEdge();
    void Center(std::shared_ptr<TWindow> oWnd = nullptr);

    // ---- colours, brush, font, icon ------------------------------------------------------
    virtual void SetColor(Opt<Color> nClrFore, Opt<Color> nClrBack,
                          std::shared_ptr<TBrush> oBrush = nullptr, KvCallLine nCalledFrom = {});
    // The same with a colour attribute text ("W+/B") giving both colours.
    void SetColor(const std::string& cColors, std::shared_ptr<TBrush> oBrush = nullptr,
                  KvCallLine nCalledFrom = {});
    virtual void SetBrush(std::shared_ptr<TBrush> oBrush);
    virtual std::shared_ptr<TFont> GetFont(KvCallLine nCalledFrom = {});
    virtual void SetFont(std::shared_ptr<TFont> oFont);
    // Takes over one share of oNewFont that the caller holds (a font made for this window) and
    // gives back the share held before, if any.
    void KeepFont(std::shared_ptr<TFont> oNewFont);
    // Gives back the share of oFont this window holds, if any, and forgets the font.
    void DropFont();
    void SelFont(KvCallLine nCalledFrom = {});
    // Lets the user choose the text colour (lFore) or the background colour in the colour
    // dialog; a choice is applied with SetColor. Repaints either way.
    void SelColor(bool lFore = false);
    // Takes the icon (the window keeps it) and shows it as the window's small icon.
    void SetIcon(std::shared_ptr<TObject> oIcon);
    virtual void SetMenu(std::shared_ptr<TMenu> oMenu);

    // ---- showing and state ---------------------------------------------------------------
    void Show();
    void Hide();
    void Normal();
    void Maximize();
    void Minimize();
    void Restore();
    bool IsIconic() const;
    void GoTop();
    void Capture();
    virtual void SetFocus();
    virtual void Enable();
    virtual void Disable();
    virtual void Refresh(bool lErase = true);
    bool PostMsg(Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
    LResult SendMsg(Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
    std::string GetText() const;
    void SetText(const std::string& cText);
    std::string cTitle() const { return GetText(); }
    std::string cTitle(const std::string& cText);

    // ---- geometry ------------------------------------------------------------------------
    int nWidth() const;
    int nHeight() const;
    void nWidth(int n);
    void nHeight(int n);
    void CoorsUpdate();
    void Move(Opt<int> nTop = std::nullopt, Opt<int> nLeft = std::nullopt,
              Opt<int> nWidth = std::nullopt, Opt<int> nHeight = std::nullopt,
              bool lRepaint = true);
    void SetSize(int nWidth, int nHeight, Opt<bool> lRepaint = std::nullopt);
    void SetBounds(int nLeft, int nTop, int nRight, int nBottom);
    void SetCoors(const TRect& oRect);
    TRect GetRect() const;
    TRect GetCliRect() const;

    // ---- children ------------------------------------------------------------------------
    virtual void AddControl(std::shared_ptr<TWindow> oCtrl);
    void AEvalWhen();
    virtual void Update();
    // Whether the window refreshes itself in Update (controls decide).
    virtual bool lUpdate() const { return false; }
    // Docked children place themselves (controls implement these).
    virtual void AdjTop() {}
    virtual void AdjBottom() {}
    virtual void AdjLeft() {}
    virtual void AdjRight() {}
    virtual void AdjClient() {}
    virtual void Adjust() {}

    // ---- drawing conveniences ------------------------------------------------------------
    Handle GetDC();
    void ReleaseDC();
    struct DispBracket {
        Handle hWnd = 0;
        Handle hDC = 0;
        Handle hMemDC = 0;
        Handle hBitmap = 0;
        Handle hOldBitmap = 0;
    };
    DispBracket DispBegin();
    void DispEnd(const DispBracket& aInfo);
    void Say(int nRow, int nCol, const Value& cText, Opt<Color> nClrFore = std::nullopt,
             Opt<Color> nClrBack = std::nullopt, std::shared_ptr<TFont> oFont = nullptr,
             bool lPixel = false, bool lTransparent = false,
             Opt<std::uint32_t> nAlign = std::nullopt);
    // The same with a colour attribute text ("W+/B") giving both colours.
    void Say(int nRow, int nCol, const Value& cText, const std::string& cColors,
             std::shared_ptr<TFont> oFont = nullptr, bool lPixel = false, bool lTransparent = false,
             Opt<std::uint32_t> nAlign = std::nullopt);
    // Draws a bitmap with its palette at (nRow, nCol), stretched to nWidth x nHeight when both
    // are given. xBitmap is a bitmap handle (drawn as it is) or a text naming a bitmap file or
    // resource, read for the call and deleted after it.
    void SayBitmap(int nRow, int nCol, const Value& xBitmap, int nWidth = 0, int nHeight = 0);
    void SayRect(int nRow, int nCol, const Value& cText, Opt<Color> nClrFore = std::nullopt,
                 Opt<Color> nClrBack = std::nullopt, int nWidth = 0);
    void Box(int nTop, int nLeft, int nBottom, int nRight);
    void Line(int nTop, int nLeft, int nBottom, int nRight);
    void Circle(int nRow, int nCol, int nWidth);
    void SetPixel(int nX, int nY, Color nColor);
    void FloodFill(int nX, int nY, Color nColor);
    int GetWidth(const std::string& cText, std::shared_ptr<TFont> oFont = nullptr);
    int nGetChrHeight();
    int nVertRes();
    int nHorzRes();
    // Writes an image of the whole window (frame included) as a bitmap file; answers whether
    // the file was written.
    bool SaveToBmp(const std::string& cFile);
    // bPrint, when present, does the printing. Otherwise the client area is copied onto the
    // printer's page at (nX, nY), nScale times as large (WNDPRINT). Without a printer nothing
    // is printed: this system opens no print jobs of its own.
    Value Print(std::shared_ptr<TPrinter> oPrinter = nullptr, int nX = 0, int nY = 0,
                int nScale = 4);

    // ---- command methods -----------------------------------------------------------------
    Value Copy();
    Value Cut();
    Value Delete();
    Value Find();
    Value FindNext();
    Value Paste();
    Value Replace();
    Value SelectAll();
    Value UnDo();
    Value ReDo();
    Value Properties();
    Value Zip(const Value& x);
    Value UnZip(const Value& x);

    // ---- message bar, metadata -----------------------------------------------------------
    virtual void SetMsg(Opt<std::string> cText, bool lDefault = false);
    std::string Property(int n) const;
    int PropCount() const;
    std::vector<std::string> Event(int n) const;
    int EveCount() const;
    // A property inspector's hook: the values a property offers (absent: none to offer).
    virtual Value Inspect(const std::string& cData = {}) { return {}; }

    // ---- persistence (window_persist.cpp, classes/persist.h) -----------------------------
    // The object record of the published properties that differ from a freshly built window's
    // and of the events bound by name; nothing when a value is too long for the record.
    std::optional<std::string> Save();
    // Reads the count and property entries of a record (the part after the class name). The
    // whole record is checked first; when it is invalid nothing changes and the answer is false.
    bool Load(std::string_view cData);
    // The record and 0x1A; the default name is cVarName without its first letter + ".kvo".
    // True only when every byte was written and the file closed.
    bool SaveFile(Opt<std::string> cFile = std::nullopt);
    // A missing file is told with "File not found: " + name; answers whether the file was read
    // into the window.
    bool LoadFile(const std::string& cFile = "");
    void ReadFile(const std::string&) {}
    std::string SaveToText(int nIndent = 0);

    // ---- tooltips, help, focus navigation ------------------------------------------------
    void CheckToolTip();
    virtual void ShowToolTip(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
                             Value cToolTip = {});
    void DestroyToolTip();
    virtual void HelpTopic();
    virtual void GoNextCtrl(Handle hWndCtl);
    virtual void GoPrevCtrl(Handle hWndCtl);
    std::shared_ptr<TWindow> FirstActiveCtrl();
    std::shared_ptr<TWindow> LastActiveCtrl();
    virtual HResult KillFocus(Handle hWndNew) { return LostFocus(hWndNew); }
    // Kept in the class's interface for subclasses, but deliberately not routed: HandleEvent does
    // not send WM_NCPAINT here, so the frame is always drawn by the system's default procedure.
    virtual HResult NcPaint() { return std::nullopt; }
    // The menu side of the command, menu and owner-draw handlers (see window_menu.cpp): each
    // answers whether the menu took the message.
    virtual bool MenuCommand(WParam nWParam, LParam nLParam);
    virtual std::optional<HResult> MenuSysCommand(WParam nCmd, LParam nLParam);
    virtual std::optional<HResult> MenuDrawItem(LParam pDrawItem);
    virtual std::optional<HResult> MenuMeasureItem(LParam pMeasure);
    // Gives back the window's menus when it is destroyed (oMenu, oSysMenu).
    void ReleaseMenus();

    // Dialogs take controls before they have a window; dialogs and folders find the control or
    // tab whose text carries a hot key; folders select a tab.
    virtual void DefControl(std::shared_ptr<TWindow> oCtl) {}
    virtual Handle GetHotPos(int nChar, Handle hWndExclude = 0) { return 0; }
    virtual void SetOption(int n) {}
    // Dialogs answer whether they run modal.
    virtual bool lModalDialog() const { return false; }
    // The device context a GetDC held when painting began, put back when it ends.
    Opt<Handle> hPaintSavedDC;

    // Pages of folder-like controls (their own focus memory); none for plain windows.
    virtual std::shared_ptr<TWindow> CurrentPage() { return nullptr; }
    // Whether the control is a radio button checked and active (radio groups in navigation).
    virtual bool IsRadioChecked() const { return false; }
    virtual const TWindow* RadioGroup() const { return nullptr; }
    // Controls answer their measure request here.
    virtual HResult FillMeasure(LParam pMeasure) { return std::nullopt; }
    // Notification-bearing controls (tree views) react to a selection change.
    virtual void SelChanged() {}
};

// Hot keys: the application-wide table mapping a key code to a callback that receives the name
// and line of the running routine (informative only: "" and 0 here) and the window.
using HotKeyAction = Callback<const std::string&, int, TWindow&>;
void SETKEY(int nKey, HotKeyAction bAction);
HotKeyAction SETKEY(int nKey);
void KvClearHotKeys();

// Help services. The system has no help viewer of its own: a program that ships help installs
// the routine that shows it; until one is installed, asking for help shows nothing.
enum class HelpRequest {
    Index, // the help file's index
    Topic, // a topic
    PopUp, // a context pop-up for a topic, at a window
    Search, // the help's search for a topic
};
using HelpService = std::function<void(HelpRequest, int nTopic, Handle hWnd)>;
void KvSetHelpService(HelpService fn);
void HELPINDEX();
void HELPTOPIC(int nTopic);
void HELPPOPUP(int nTopic, Handle hWnd);
void HELPSEARCH();

// Timer messages run the action of the program's timer with that identifier; the timer list
// installs the routine that finds it.
void KvTimerEvent(std::uint64_t nId);
void KvSetTimerEventHandler(std::function<void(std::uint64_t)> fn);

// Information about an in-framework drag, handed to the window it is dropped on.
void SETDROPINFO(Value uInfo);
Value GETDROPINFO();

// Creates a native tooltip for the window's client area.
Handle CREATETOOLTIP(Handle hWnd, const std::string& cText, bool lBalloon);
// The one tooltip shown by the framework at a time, and the window it belongs to.
std::shared_ptr<TWindow> KvCurrentToolTip();
Handle KvToolTipOwner();

} // namespace korvel
