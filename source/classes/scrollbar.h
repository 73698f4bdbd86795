// TScrollBar: a scroll-bar control (a child window of its own) or the built-in vertical or
// horizontal bar of a window (no window of its own). Both keep a range, a position and a page
// step, and turn scroll requests into position changes and callbacks.
#pragma once

#include "classes/control.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TScrollBar : public TControl {
public:
    std::string ClassName() const override { return "TSCROLLBAR"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TSCROLLBAR" || TControl::IsKindOf(cName);
    }

    bool lVertical = true;
    bool lReDraw = true;   // redraw the bar when its range or position changes
    bool lIsChild = false; // a window's built-in bar: no window of its own
    int nMin = 0;
    int nMax = 0;
    int nPgStep = 1;
    // Run without arguments after the matching move.
    Callback<> bGoUp;
    Callback<> bGoDown;
    Callback<> bGoTop;
    Callback<> bGoBottom;
    Callback<> bPageUp;
    Callback<> bPageDown;
    Callback<int> bPos;   // the thumb was released at a position
    Callback<int> bTrack; // the thumb is being dragged over a position
    const std::vector<std::string>& aProperties() const override;

    // A scroll-bar control at (nRow, nCol): rows of 14 and columns of 8 pixels unless lPixel.
    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oBar->New({.nMin = 1, .nMax = 100, .lVertical = false, .oWnd = oWnd, .bPos = ...})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<int> nMin = std::nullopt;
        Opt<int> nMax = std::nullopt;
        Opt<int> nPgStep = std::nullopt;
        Opt<bool> lVertical = std::nullopt;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        Callback<> bUp = {};
        Callback<> bDown = {};
        Callback<> bPgUp = {};
        Callback<> bPgDn = {};
        Callback<int> bPos = {};
        bool lPixel = false;
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        Opt<std::string> cMsg = std::nullopt;
        bool lUpdate = false;
        Callback<> bWhen = {};
        Callback<TWindow&> bValid = {};
        bool lDesign = false;
    };

    TScrollBar& New(NewArgs a, KvCallLine nCalledFrom = {});
    TScrollBar& New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
                    Opt<int> nMin = std::nullopt, Opt<int> nMax = std::nullopt,
                    Opt<int> nPgStep = std::nullopt, Opt<bool> lVertical = std::nullopt,
                    std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nWidth = std::nullopt,
                    Opt<int> nHeight = std::nullopt, Callback<> bUp = {}, Callback<> bDown = {},
                    Callback<> bPgUp = {}, Callback<> bPgDn = {}, Callback<int> bPos = {},
                    bool lPixel = false, Opt<Color> nClrFore = std::nullopt,
                    Opt<Color> nClrBack = std::nullopt, Opt<std::string> cMsg = std::nullopt,
                    bool lUpdate = false, Callback<> bWhen = {}, Callback<TWindow&> bValid = {},
                    bool lDesign = false, KvCallLine nCalledFrom = {});
    // The object of a window's own bar (the colours are not used).
    TScrollBar& WinNew(Opt<int> nMin = std::nullopt, Opt<int> nMax = std::nullopt,
                       Opt<int> nPgStep = std::nullopt, Opt<bool> lVertical = std::nullopt,
                       std::shared_ptr<TWindow> oWnd = nullptr, Callback<> bUp = {},
                       Callback<> bDown = {}, Callback<> bPgUp = {}, Callback<> bPgDn = {},
                       Callback<int> bPos = {}, Opt<Color> nClrFore = std::nullopt,
                       Opt<Color> nClrBack = std::nullopt, bool lUpdate = false,
                       Callback<> bWhen = {}, Callback<TWindow&> bValid = {});
    // A scroll-bar control of a dialog resource, bound when the dialog initialises.
    TScrollBar& ReDefine(Opt<std::uint64_t> nId, Opt<int> nMin = std::nullopt,
                         Opt<int> nMax = std::nullopt, Opt<int> nPgStep = std::nullopt,
                         std::shared_ptr<TWindow> oWnd = nullptr, Callback<> bUp = {},
                         Callback<> bDown = {}, Callback<> bPgUp = {}, Callback<> bPgDn = {},
                         Callback<int> bPos = {}, Opt<Color> nClrFore = std::nullopt,
                         Opt<Color> nClrBack = std::nullopt, Opt<std::string> cMsg = std::nullopt,
                         bool lUpdate = false, Callback<> bWhen = {},
                         Callback<TWindow&> bValid = {});
    void Initiate(Handle hDlg) override;

    // The native bar requests go to: the owner's window with bar code 1 or 0 for a built-in
    // bar, the control's own window with bar code 2.
    Handle hBarWnd() const;
    int nBarCode() const;

    int GetPos() const;
    std::array<int, 2> GetRange() const;
    void SetPos(int nPos);
    void SetRange(int nMin, int nMax);
    void GoUp();
    void GoDown();
    void GoTop();
    void GoBottom();
    void PageUp();
    void PageDown();
    void ThumbPos(int nPos);
    void ThumbTrack(int nPos);
    bool SetPage(int nSize, bool lReDraw = false);
    // 1 vertical, 2 horizontal; setting it changes the control's native style only.
    int nOrientation() const { return lVertical ? 1 : 2; }
    void nOrientation(int n);

    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
};

} // namespace korvel
