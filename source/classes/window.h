// TWindow: the base class of every window of the framework.
#pragma once

#include "classes/object.h"
#include "classes/value.h"
#include "winapi/types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

class TBrush;
class TFont;
class TMenu;
class TMenuItem;

// A rectangle in pixels; right and bottom are inclusive (nWidth = nRight - nLeft + 1).
class TRect {
public:
    TRect() = default;
    TRect(int top, int left, int bottom, int right)
        : nTop(top), nLeft(left), nBottom(bottom), nRight(right) {}
    static TRect New(int top, int left, int bottom, int right) {
        return {top, left, bottom, right};
    }
    int nWidth() const { return nRight - nLeft + 1; }
    int nHeight() const { return nBottom - nTop + 1; }
    int nTop = 0;
    int nLeft = 0;
    int nBottom = 0;
    int nRight = 0;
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
    std::shared_ptr<TObject> oIcon;
    std::shared_ptr<TMenu> oMenu;
    std::shared_ptr<TMenu> oSysMenu;
    std::shared_ptr<TMenu> oPopup;
    std::shared_ptr<TWindow> oMsgBar;
    std::shared_ptr<TWindow> oWnd; // parent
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

    // ---- native window -------------------------------------------------------------------
    virtual void Register(Opt<std::uint32_t> nClsStyle = std::nullopt);
    virtual void Create(Opt<std::string> cClsName = std::nullopt);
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
    // application window and runs the message loop until it is closed.
    virtual void Activate(Opt<std::string> cShow = std::nullopt);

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
    void Refresh(bool lErase = true);
    bool PostMsg(Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
    LResult SendMsg(Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
    std::string GetText() const;
    void SetText(const std::string& cText);
    std::string cTitle() const { return GetText(); }
    std::string cTitle(const std::string& cText);

    // ---- geometry ------------------------------------------------------------------------
    int nWidth() const;
    int nHeight() const;
    void CoorsUpdate();
    TRect GetRect() const;
    TRect GetCliRect() const;

    // ---- children ------------------------------------------------------------------------
    virtual void AddControl(std::shared_ptr<TWindow> oCtrl);
    void AEvalWhen();
};

} // namespace korvel
