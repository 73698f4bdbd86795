// TFolderEx: the extended folder, a strip of gradient-filled rounded tabs with bitmaps and hover
// highlights, each tab owning a page (a modeless child dialog).
#pragma once

#include "classes/control.h"
#include "classes/dialog.h"
#include "platform/types.h"
#include "winapi/folder_layout.h"
#include "winapi/imgfx.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TMenu;

class TFolderEx : public TControl {
public:
    std::string ClassName() const override { return "TFOLDEREX"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TFOLDEREX" || TControl::IsKindOf(cName);
    }
    std::shared_ptr<TFolderEx> SelfFolder() { return SharedAs<TFolderEx>(); }

    struct TabBitmap {
        Handle hBitmap = 0;
        int nWidth = 0;
        int nHeight = 0;
    };

    // ---- per-tab lists (index 0 is tab 1) ------------------------------------------------
    std::vector<std::string> aPrompts;
    std::vector<std::shared_ptr<TDialog>> aDialogs;
    std::vector<bool> aVisible;
    std::vector<bool> aEnable;
    std::vector<TabBitmap> aBitmaps;
    std::vector<Handle> aBrightBmp;
    std::vector<bool> aHasAlpha;
    std::vector<int> aAlphaLevel;
    std::vector<Opt<int>> aAlign;
    std::vector<Opt<int>> aHelps;
    // The computed geometry: aPos, aSizes, aLines, aOrder, lMultiLine.
    TabGeometry oGeometry;
    const std::vector<TabPos>& aPos() const { return oGeometry.aPos; }
    const std::vector<int>& aSizes() const { return oGeometry.aSizes; }
    const std::vector<std::vector<int>>& aLines() const { return oGeometry.aLines; }
    const std::vector<int>& aOrder() const { return oGeometry.aOrder; }
    bool lMultiLine() const { return oGeometry.lMultiLine; }

    // ---- scalars -------------------------------------------------------------------------
    int nOption = 1;
    int nFolderHeight = 25;
    int nSeparator = 3;
    int nRound = 3;
    int nBmpTopMargin = 0;
    int nLayOut = 1;
    bool lStretch = false;
    bool lAdjust = false;
    int nBright = 0;
    bool lWorking = false;
    int nOver = 0;
    int nLastOver = 0;
    int nOverBmp = 0;
    Callback<int, int, TFolderEx&> bAction;    // (new tab, previous tab, folder)
    Callback<TFolderEx&, int, int> bBmpAction; // (folder, tab, selected tab)
    Callback<TFolderEx&, int> bClrTabs;        // (folder, tab) -> brush handle
    Callback<TFolderEx&, int> bClrText;        // (folder, tab) -> colour
    std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup; // (folder, tab) -> popup
    GradientDesc aGradSel, aGradOver, aGradUnsel, aGradOverUnsel, aGradDis;

    // ---- construction --------------------------------------------------------------------
    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oFld->New({.nWidth = 400, .nHeight = 300, .oWnd = oWnd, .lPixel = true, .aPrompts = ...})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Value aBitmaps = {};
        bool lPixel = false;
        bool lDesign = false;
        Value aPrompts = {};
        Opt<int> nFolderHeight = std::nullopt;
        Value aHelps = {};
        Opt<int> nRound = std::nullopt;
        Callback<int, int, TFolderEx&> bAction = {};
        Callback<TFolderEx&, int> bClrTabs = {};
        Callback<TFolderEx&, int> bClrText = {};
        Value aAlign = {};
        bool lAdjust = false;
        Opt<int> nSeparator = std::nullopt;
        Opt<int> nOption = std::nullopt;
        std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup = {};
        bool lStretch = false;
        Opt<std::string> cLayout = std::nullopt;
        Callback<TFolderEx&, int, int> bBmpAction = {};
        Opt<int> nBright = std::nullopt;
    };

    TFolderEx& New(NewArgs a, KvCallLine nCalledFrom = {});
    TFolderEx&
    New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt, Opt<int> nWidth = std::nullopt,
        Opt<int> nHeight = std::nullopt, std::shared_ptr<TWindow> oWnd = nullptr,
        Value aBitmaps = {}, bool lPixel = false, bool lDesign = false, Value aPrompts = {},
        Opt<int> nFolderHeight = std::nullopt, Value aHelps = {}, Opt<int> nRound = std::nullopt,
        Callback<int, int, TFolderEx&> bAction = {}, Callback<TFolderEx&, int> bClrTabs = {},
        Callback<TFolderEx&, int> bClrText = {}, Value aAlign = {}, bool lAdjust = false,
        Opt<int> nSeparator = std::nullopt, Opt<int> nOption = std::nullopt,
        std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup = {}, bool lStretch = false,
        Opt<std::string> cLayout = std::nullopt, Callback<TFolderEx&, int, int> bBmpAction = {},
        Opt<int> nBright = std::nullopt, KvCallLine nCalledFrom = {});
    // A folder defined in a dialog that is not created yet: the dialog makes its window and
    // completes it (Initiate). One page per entry of aResNames, each from that dialog resource.
    TFolderEx&
    Redefine(Opt<std::uint64_t> nId, std::shared_ptr<TWindow> oWnd = nullptr, Value aResNames = {},
             Value aBitmaps = {}, Value aPrompts = {}, Opt<int> nFolderHeight = std::nullopt,
             Value aHelps = {}, Opt<int> nRound = std::nullopt,
             Callback<int, int, TFolderEx&> bAction = {}, Callback<TFolderEx&, int> bClrTabs = {},
             Callback<TFolderEx&, int> bClrText = {}, Value aAlign = {}, bool lAdjust = false,
             Opt<int> nSeparator = std::nullopt, Opt<int> nOption = std::nullopt,
             std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup = {},
             bool lStretch = false, Opt<std::string> cLayout = std::nullopt,
             Callback<TFolderEx&, int, int> bBmpAction = {}, Opt<int> nBright = std::nullopt,
             KvCallLine nCalledFrom = {});
    void Initiate(Handle hDlg) override;
    void Default() override;

    // ---- geometry, selection, visibility -------------------------------------------------
    void CalPos();
    void ChangeOrder();
    void SetLayOut(int nLayout, Opt<GradientDesc> aSel = std::nullopt,
                   Opt<GradientDesc> aUnsel = std::nullopt,
                   Opt<GradientDesc> aOverUnsel = std::nullopt,
                   Opt<GradientDesc> aOver = std::nullopt, Opt<GradientDesc> aDis = std::nullopt,
                   KvCallLine nCalledFrom = {});
    HResult ReSize(Opt<int> nSizeType = std::nullopt, Opt<int> nWidth = std::nullopt,
                   Opt<int> nHeight = std::nullopt) override;
    void SetOption(int n) override;
    void HideTab(int n);
    void ShowTab(int n);
    void DisableTab(Opt<int> n = std::nullopt);
    void EnableTab(Opt<int> n = std::nullopt);
    // The tab (other than the selected one) whose prompt carries the hot key; 0 when none.
    Handle GetHotPos(int nChar, Handle hWndExclude = 0) override;
    int GetAlign(int n) const;
    // {row, column} of tab n's bitmap.
    std::optional<BmpPos> GetBmpPos(int n) const;
    std::shared_ptr<TWindow> CurrentPage() override;

    // ---- painting ------------------------------------------------------------------------
    HResult Display() override;
    HResult Paint() override;
    // Tabs above or below the pages (PaintTB) and beside them (PaintLR): one painter, PaintTabs,
    // told which way the rows of tabs run.
    void PaintTB();
    void PaintLR();
    HResult EraseBkGnd(Handle hDC) override { return LResult{1}; }
    void SetDefColors(Opt<GradientDesc> aSel = std::nullopt,
                      Opt<GradientDesc> aUnsel = std::nullopt,
                      Opt<GradientDesc> aOverUnsel = std::nullopt,
                      Opt<GradientDesc> aOver = std::nullopt,
                      Opt<GradientDesc> aDis = std::nullopt);
    // The default tab brush: a gradient pattern brush for tab n in its state.
    static Handle SetFldColors(TFolderEx& oFolder, int n, KvCallLine nCalledFrom = {});
    void LoadBitmaps(Value aSources, KvCallLine nCalledFrom = {});
    void SetBitmap(const Value& xSource, Opt<int> n = std::nullopt, KvCallLine nCalledFrom = {});
    void SetBrightBmp(const Value& xSource, Opt<int> n = std::nullopt, KvCallLine nCalledFrom = {});
    Opt<int> SetAlphaLevel(int n, int nLevel);
    void UpdateRegion();
    HResult Destroy() override;

    // ---- mouse ---------------------------------------------------------------------------
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    int MouseHover(int nRow, int nCol) const;
    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    HResult MouseLeave(int nRow, int nCol, int nFlags);
    HResult LButtonDown(int nRow, int nCol, int nFlags) override;
    HResult RButtonDown(int nRow, int nCol, int nFlags) override;

    // The default gradients of a layout.
    static GradientDesc DefaultGradient(int nLayout, int nState);

private:
    int TabCount() const { return static_cast<int>(aPrompts.size()); }
    bool ValidTab(int n) const { return n >= 1 && n <= TabCount(); }
    TabStates States() const;
    FolderBox Box() const;
    // Construction steps New and Redefine share.
    bool TakePrompts(Value aPrompts);
    void TakeScalars(Opt<int> nFolderHeight, Opt<int> nRound, bool lAdjust, Opt<int> nSeparator,
                     Opt<int> nOption, bool lStretch, const Opt<std::string>& cLayout,
                     Opt<int> nBright);
    void TakeTabs(Value aBitmaps, Value aHelps, Value aAlign, Callback<TFolderEx&, int> bClrTabs,
                  Callback<TFolderEx&, int> bClrText, Callback<int, int, TFolderEx&> bAction,
                  std::function<std::shared_ptr<TMenu>(TFolderEx&, int)> bPopup,
                  Callback<TFolderEx&, int, int> bBmpAction);
    // Page i, from the resource cResName or, when absent, built here with the given size.
    void MakePage(int i, const Value& cResName, int nPageHeight, int nPageWidth);
    void DeleteBitmaps();
    void MakeFont(KvCallLine nCalledFrom = {});
    Color TextColor(int n);
    void DrawTabText(Handle hDC, int n, RectList aRect);
    enum class TabRows { Horizontal, Vertical };
    void PaintTabs(TabRows eRows);
    void DrawTabBitmap(Handle hDC, int n, bool lHover);
    // The rectangle tab n's prompt is drawn in (the vertical layouts measure it on dc).
    RectList TabTextRect(int n, Handle dc) const;
    // Every pixel tab n's painting may touch, in client coordinates.
    platform::Rect TabExtent(int n, Handle dc) const;
    // Whether tab n shows its hover bitmap while nOverBmpTab is the tab under the pointer.
    bool HoverShown(int n, int nOverBmpTab) const;
    // Invalidates the tabs whose look differs from what the hover state was.
    void RefreshHover(int nOldOver, int nOldOverBmp);
    // The update region of the paint under way (from Display), 0 when painting everything.
    Handle hPaintRgn = 0;
    // Paint for the update region only, through a buffer of its bounds.
    void PaintPart();
    // The folder's point at the buffer's top-left corner while a part is painted.
    platform::Point oBufferCorner{0, 0};
    // nOver and nOverBmp for a pointer at the point.
    void HoverAt(int nRow, int nCol);
    // nOver and nOverBmp from where the pointer is now, after the tabs moved.
    void HoverFromPointer();
};

} // namespace korvel
