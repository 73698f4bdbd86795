// TMsgBar: the status line along the bottom of a window, a message on its left and a row of
// items on its right; TMsgItem: one cell of it, with a text, pictures, a tooltip, a click action
// and a text callback the bar's timer refreshes. Built-in items show the time, the date and the
// Num Lock, Caps Lock and Insert states.
#pragma once

#include "classes/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TFont;
class TMsgBar;
class TTimer;

class TMsgItem : public TObject {
public:
    std::string ClassName() const override { return "TMSGITEM"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TMSGITEM" || TObject::IsKindOf(cName);
    }

    std::weak_ptr<TMsgBar> oMsgBar; // the bar (which owns its items)
    std::string cMsg;
    int nWidth = 40;
    Color nClrText = 0;
    Color nClrPane = 0;
    Opt<Color> nClrDisabled;      // text colour while inactive (absent: black)
    Callback<> bMsg;              // its value becomes the text on Refresh
    Callback<int, int> bAction;   // click (nRow, nCol)
    std::shared_ptr<TFont> oFont; // the item holds one share of it
    bool lActive = true;
    bool lTimer = false;
    bool lWasActive = true;
    Handle hBitmap1 = 0; // 0: none
    Handle hPalette1 = 0;
    Handle hBitmap2 = 0;
    Handle hPalette2 = 0;
    Value cToolTip;   // a text or a callback answering one; empty for none
    Handle hBack = 0; // the bar's background under the item (2007 look)
    Value Cargo;

    // An item of the bar. nClrFore is a colour or a colour attribute text ("W+/B") giving both
    // colours; without colours the bar's. cBmp1 and cBmp2 name a bitmap file, else a bitmap
    // resource, for the active and the inactive state. With lAdd the item joins the bar.
    static std::shared_ptr<TMsgItem>
    New(const std::shared_ptr<TMsgBar>& oMsgBar, const std::string& cMsg = "",
        Opt<int> nWidth = std::nullopt, std::shared_ptr<TFont> oFont = nullptr,
        const Value& nClrFore = {}, Opt<Color> nClrBack = std::nullopt, bool lAdd = false,
        Callback<int, int> bAction = {}, const std::string& cBmp1 = "",
        const std::string& cBmp2 = "", Value cToolTip = "");

    // The left edge of the cell in the bar: the items sit right-aligned, 4 pixels apart.
    int nLeft() const;
    bool IsOver(int nRow, int nCol) const;
    void Click(int nRow, int nCol);
    void SetText(const Value& xValue);
    // Gives back the share of the font the item had and keeps one of the new font.
    void SetFont(std::shared_ptr<TFont> oNewFont);
    // Asks bMsg for the text; repaints only when the text or the active state changed.
    void Refresh();
    void Paint();
    // Gives back what the item holds: its pictures, its background copy and its font share.
    void End();

private:
    std::shared_ptr<TMsgBar> Bar() const { return oMsgBar.lock(); }
};

class TMsgBar : public TWindow {
public:
    std::string ClassName() const override { return "TMSGBAR"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TMSGBAR" || TWindow::IsKindOf(cName);
    }
    std::shared_ptr<TMsgBar> SelfBar() { return SharedAs<TMsgBar>(); }

    std::string cMsgDef;
    bool lCentered = false;
    bool lInset = true;
    std::shared_ptr<TTimer> oTimer;
    std::vector<std::shared_ptr<TMsgItem>> aItem;
    int nItem = 0; // the item under the mouse that has an action (1-based), 0 when none
    std::shared_ptr<TMsgItem> oKeyNum, oKeyCaps, oKeyIns, oClock, oDate;
    Opt<int> nSizeItem;
    bool lCheckRes = false;
    bool lInfoRes = true;
    bool l2007 = false;
    bool lPainting = false;
    bool lPaint3L = true;

    // The bar along the bottom of oWnd's client area, as high as the system font plus 8. The
    // caller keeps it in the window's oMsgBar.
    TMsgBar& New(std::shared_ptr<TWindow> oWnd, const std::string& cPrompt = "",
                 bool lCentered = false, bool lClock = false, bool lDate = false, bool lKbd = false,
                 Color nClrFore = 0, Opt<Color> nClrBack = std::nullopt,
                 std::shared_ptr<TFont> oFont = nullptr, bool lInset = true, bool l2007 = false,
                 KvCallLine nCalledFrom = {});
    void Default();

    void AddItem(std::shared_ptr<TMsgItem> oItem);
    void InsItem(std::shared_ptr<TMsgItem> oItem, Opt<int> nAt);
    // Takes the item out of the bar; what it holds stays with it (its End gives it back).
    void DelItem(const std::shared_ptr<TMsgItem>& oItem);
    int GetItem() const { return static_cast<int>(aItem.size()); }
    // The bar's height (the height of the system font + 8).
    int Height() const { return nBarHeight; }
    void Adjust() override;

    void ClockOn();
    void DateOn();
    void KeybOn();
    void ClockOff();
    void DateOff();
    void KeybOff();
    void CheckTimer();
    void TimerEval();

    void SetMsg(Opt<std::string> cText, bool lDefault = false) override;
    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    HResult LButtonDown(int nRow, int nCol, int nFlags) override;
    HResult LDblClick(int nRow, int nCol, int nFlags) override;
    void ShowToolTip(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
                     Value cToolTip = {}) override;
    HResult Paint() override;
    void PaintBar(int nLeft = 0, Opt<int> nWidth = std::nullopt);
    HResult Display();
    HResult EraseBkGnd(Handle hDC) override;
    void ShowMsgBar() {}
    HResult Destroy() override;

private:
    int nBarHeight = 0;
    // The parent's title while the resource figures stand in it.
    Opt<std::string> cSavedTitle;
    // A built-in item: text, width from the text, added to the bar.
    std::shared_ptr<TMsgItem> BuiltIn(const std::string& cText, Callback<int, int> bAction);
};

// The title the resource check shows: "(32 bits) MemUsed: ... MemMax: ... Resources: ...%
// Running time: ...", the memory figures grouped by thousands with commas.
std::string KvCheckResTitle(std::uint64_t nMemUsed, std::uint64_t nMemMax, int nResources,
                            const std::string& cRunningTime);
// Runs the date and time settings of the system when a program installed a routine that shows
// them (the clock and date items' click); nothing otherwise.
void KvSetDateTimeSettings(std::function<void()> fn);
void KvShowDateTimeSettings();

} // namespace korvel
