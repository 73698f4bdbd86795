// TControl: the base class of every child control (the folder, static texts, buttons...).
#pragma once

#include "classes/window.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

// A mouse cursor: one of the system's shapes, or a built-in picture of the framework.
class TCursor : public TObject {
public:
    std::string ClassName() const override { return "TCURSOR"; }
    // System cursors by name: "ARROW", "IBEAM", "WAIT", "CROSS", "UPARROW", "SIZENWSE",
    // "SIZENESW", "SIZEWE", "SIZENS", "SIZEALL", "NO", "HAND". An unknown name gives the arrow.
    static std::shared_ptr<TCursor> New(const std::string& cName);
    std::string cName;
    int nShape = 0; // the windowing system's cursor shape
    // Makes this the cursor shown now.
    void Show() const;
};

// The design-time grab cursor and the "no" cursor.
std::shared_ptr<TCursor> CURSORCATCH();
std::shared_ptr<TCursor> CURSORNO();
std::shared_ptr<TCursor> CURSORARROW();
// Shows the standard arrow.
void KvArrowCursor();

class TControl : public TWindow {
public:
    std::string ClassName() const override { return "TCONTROL"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TCONTROL" || TWindow::IsKindOf(cName);
    }
    std::shared_ptr<TControl> SelfControl() { return SharedAs<TControl>(); }

    // ---- members -------------------------------------------------------------------------
    Callback<Opt<Value>> bSetGet; // with a value: store it; without: read
    Callback<> bChange;
    Callback<int, int, int, TControl&> bDragBegin;
    Opt<bool> lCaptured;
    Opt<bool> lDrag;
    Opt<bool> lMouseDown;
    Opt<bool> lUpdateFlag; // the "lUpdate" member (kept for subclasses)
    bool l3DLook = false;
    Opt<int> nLastRow;
    Opt<int> nLastCol;
    Opt<int> nMResize;
    Opt<int> nDlgCode;
    std::shared_ptr<TWindow> oJump;
    Opt<bool> l97Look;
    Callback<int, std::int64_t, TControl&> bSysKeyDown;
    Opt<int> nClientBevel;
    Opt<bool> lTransparent;

    // Class-wide.
    static int nInitID;
    static Opt<std::uint32_t> nPoint; // design drag point: row in the low word, column in the high
    static std::vector<std::shared_ptr<TWindow>> aDots;
    const std::vector<std::string>& aProperties() const override;

    // ---- construction --------------------------------------------------------------------
    static int GetNewId();
    // A control of a dialog resource.
    TControl& Redefine(Opt<std::uint64_t> nId, std::shared_ptr<TWindow> oParent,
                       KvCallLine nCalledFrom = {});
    virtual void Default();
    // Binds the control to its item in the dialog hDlg.
    virtual void Initiate(Handle hDlg);
    // The control's item of an in-memory dialog template.
    virtual std::string cToChar(Opt<std::string> cClass = std::nullopt);
    bool End() override;
    // The parent forgets a focused control that goes, and the sizing handles go with it.
    HResult Destroy() override;
    // The common ending of every constructor: create now (parent has a window) or leave it to
    // the dialog (the parent is a dialog not created yet), then the design handles.
    void CreateOrDefer(Opt<std::string> cClsName = std::nullopt, KvCallLine nCalledFrom = {});

    // ---- geometry ------------------------------------------------------------------------
    int nTopLive() const;
    int nLeftLive() const;
    void SetTop(int n);
    void SetLeft(int n);
    void SetWidth(int n);
    void SetHeight(int n);
    int nAlign() const;
    void nAlign(int n);
    void AdjTop() override;
    void AdjBottom() override;
    void AdjLeft() override;
    void AdjRight() override;
    void AdjClient() override;
    void Move(Opt<int> nTop = std::nullopt, Opt<int> nLeft = std::nullopt,
              Opt<int> nWidth = std::nullopt, Opt<int> nHeight = std::nullopt,
              bool lRepaint = true);

    // ---- focus ---------------------------------------------------------------------------
    HResult GotFocus(Handle hWndOld) override;
    HResult LostFocus(Handle hWndNew) override;
    HResult KillFocus(Handle hWndNew) override;
    virtual HResult KVLostFocus(Handle hWndNew);
    void SetFocus() override;
    void ChangeFocus();
    virtual void ForWhen();
    HResult GetDlgCode(WParam nKey) override;

    // ---- keyboard ------------------------------------------------------------------------
    HResult KeyChar(int nKey, std::int64_t nFlags) override;
    HResult KeyDown(int nKey, std::int64_t nFlags) override;
    virtual HResult KeyUp(int nKey, std::int64_t nFlags) { return std::nullopt; }
    virtual HResult SysCommandKey(int nType, int nLo, int nHi);
    virtual HResult SysChar(int nKey, std::int64_t nFlags);
    virtual HResult SysKeyDown(int nKey, std::int64_t nFlags);

    // ---- colours -------------------------------------------------------------------------
    virtual HResult Colors(Handle hDC, KvCallLine nCalledFrom = {});
    HResult EraseBkGnd(Handle hDC) override;
    void Set3DLook(bool lOn = true);
    bool l3D() const { return l3DLook; }
    void l3D(bool lOn);

    // ---- other operations ----------------------------------------------------------------
    virtual void Click();
    virtual void Change() {}
    virtual void VarPut(const Value& x);
    virtual Value VarGet();
    // A control's help: the pop-up for its nHelpId at the control; the parent dialog then
    // leaves its context-help mode. Nothing without an nHelpId.
    void HelpTopic() override;
    // "nAlign" offers the names of the alignment codes 1 to 6; other names go to TWindow.
    Value Inspect(const std::string& cData = {}) override;
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    virtual HResult Display() { return std::nullopt; }
    HResult Paint() override { return std::nullopt; }
    bool lUpdate() const override { return lUpdateFlag.value_or(false); }
    HResult FillMeasure(LParam) override { return std::nullopt; }

    // ---- mouse, design mode, drag and drop -----------------------------------------------
    HResult LButtonDown(int nRow, int nCol, int nFlags) override;
    HResult LButtonUp(int nRow, int nCol, int nFlags) override;
    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    HResult LDblClick(int nRow, int nCol, int nFlags) override;
    void DragBegin(int nRow, int nCol, int nFlags);
    void CheckDots();
    void ShowDots();
    static void HideDots();
    void MResize(int nType, int nRow, int nCol, TWindow& oDot);
};

// ---- free functions ------------------------------------------------------------------------

// The design grid: column and row steps; steps below 1 are refused (the old ones stay).
bool SETGRIDSIZE(int nColStep, int nRowStep);
std::array<int, 2> GETGRIDSIZE();
// Whether the two windows share an ancestor (within a dialog or window).
bool WNDPARENTS(Handle h1, Handle h2);
// Whether the program runs with visual themes (false unless a test injects otherwise).
bool ISAPPTHEMED();
// Test hook: makes ISAPPTHEMED answer lThemed, so tests can reach the themed paths. Programs have
// no reason to call it.
void KvSetAppThemed(bool lThemed);
// Places the eight sizing handles around a control.
void DOTSADJUST(Handle hCtl, const std::array<Handle, 8>& aDots);
// The inverting outline of a control being moved or resized.
void CTRLDRAWFOCUS(Handle hCtl, int nRowOffset = 0, int nColOffset = 0,
                   Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt, int nResize = 0);
// The first bitmap button among aControls whose caption carries the hot key gets the focus and
// a click: answers 0; absent when none matches.
HResult CALLCLICK(int nKey, const std::vector<std::shared_ptr<TWindow>>& aControls, TControl& oCtl);
// A dialog template item (little-endian DLGITEMTEMPLATE bytes, padded to 4).
std::string CCTRL2CHR(int nTop, int nLeft, int nBottom, int nRight, std::uint64_t nId,
                      std::uint32_t nStyle, const std::string& cClass, const std::string& cCaption);

// Where a design-mode resize from handle nMResize (1..8) to the snapped parent point (R, K)
// leaves a control that was at (nTop, nLeft) with the given size: {top, left, width, height}.
struct ResizeResult {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ResizeResult&) const = default;
};
ResizeResult KvResizeFromHandle(int nMResize, int R, int K, int nTop, int nLeft, int nWidth,
                                int nHeight);
// A value snapped down to the grid step.
int KvSnap(int v, int nStep);

} // namespace korvel
