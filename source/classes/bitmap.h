// TBitmap: the child control that shows one picture (a bitmap resource, a BMP file, a BMP image
// held in a text, or the clipboard's bitmap), drawn opaque, keyed on the colour of its top-left
// pixel, or blended with its own alpha; at its size times a zoom factor or stretched to the
// control; scrolled by lines and pages with its own scroll bars and the keys when it is larger
// than the control.
//
// Offsets: nX is the vertical drawing offset of the picture inside the control and nY the
// horizontal one (row first, as everywhere); both are 0 or negative while scrolled.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TScrollBar;

class TBitmap : public TControl {
public:
    std::string ClassName() const override { return "TBITMAP"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TBITMAP" || TControl::IsKindOf(cName);
    }
    std::shared_ptr<TBitmap> SelfBitmap() { return SharedAs<TBitmap>(); }

    // ---- members -------------------------------------------------------------------------
    int nX = 0; // vertical offset
    int nY = 0; // horizontal offset
    int nOldX = 0;
    int nOldY = 0;
    Handle hBitmap = 0; // owned by the control
    Handle hPalette = 0;
    std::string cBmpFile;
    std::string cResName;
    Opt<bool> lScroll;
    bool lStretch = false;
    ValueList aHotAreas;
    int nVStep = 1;
    int nHStep = 1;
    int nZoom = 1;
    bool lHasAlpha = false;
    Callback<TBitmap&> bAlphaLevel;
    int hAlphaLevel = 255;
    Callback<int, int, int, TBitmap&> bMLeave;

    const std::vector<std::string>& aProperties() const override;

    // ---- construction --------------------------------------------------------------------
    // A control at (nRow, nCol): character cells of 14 x 8 pixels unless lPixel. Without a size
    // it takes the picture's, at most the parent's; without a picture 100 x 100.
    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oBmp->New({.cBmpFile = "logo.bmp", .oWnd = oWnd, .lStretch = true})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        Opt<std::string> cResName = std::nullopt;
        Opt<std::string> cBmpFile = std::nullopt;
        bool lNoBorder = false;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Callback<int, int, int, TWindow&> bLClicked = {};
        Callback<int, int, int, TWindow&> bRClicked = {};
        bool lScroll = false;
        bool lStretch = false;
        std::shared_ptr<TObject> oCursor = nullptr;
        bool lUpdate = false;
        Callback<> bWhen = {};
        bool lPixel = false;
        Callback<TWindow&> bValid = {};
        bool lDesign = false;
    };

    TBitmap& New(NewArgs a, KvCallLine nCalledFrom = {});
    TBitmap& New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
                 Opt<int> nWidth = std::nullopt, Opt<int> nHeight = std::nullopt,
                 Opt<std::string> cResName = std::nullopt, Opt<std::string> cBmpFile = std::nullopt,
                 bool lNoBorder = false, std::shared_ptr<TWindow> oWnd = nullptr,
                 Callback<int, int, int, TWindow&> bLClicked = {},
                 Callback<int, int, int, TWindow&> bRClicked = {}, bool lScroll = false,
                 bool lStretch = false, std::shared_ptr<TObject> oCursor = nullptr,
                 bool lUpdate = false, Callback<> bWhen = {}, bool lPixel = false,
                 Callback<TWindow&> bValid = {}, bool lDesign = false, KvCallLine nCalledFrom = {});
    // A picture object without a window: loads the picture only.
    TBitmap& Define(Opt<std::string> cResName = std::nullopt,
                    Opt<std::string> cBmpFile = std::nullopt,
                    std::shared_ptr<TWindow> oWnd = nullptr, KvCallLine nCalledFrom = {});
    // A control of a dialog resource, bound when the dialog initialises.
    TBitmap& ReDefine(Opt<std::uint64_t> nId, Opt<std::string> cResName = std::nullopt,
                      Opt<std::string> cBmpFile = std::nullopt,
                      std::shared_ptr<TWindow> oWnd = nullptr,
                      Callback<int, int, int, TWindow&> bLClicked = {},
                      Callback<int, int, int, TWindow&> bRClicked = {}, bool lScroll = false,
                      bool lStretch = false, std::shared_ptr<TObject> oCursor = nullptr,
                      bool lUpdate = false, Callback<> bWhen = {}, Callback<TWindow&> bValid = {},
                      bool lTransparent = false, KvCallLine nCalledFrom = {});
    void Default() override;
    void Initiate(Handle hDlg) override;

    // ---- the picture ---------------------------------------------------------------------
    // Loads a resource (when the name is not empty) or a file; absent arguments take cResName
    // and cBmpFile. True when a picture was loaded; otherwise the previous one stays.
    bool LoadImage(Opt<std::string> cResName = std::nullopt,
                   Opt<std::string> cBmpFile = std::nullopt, KvCallLine nCalledFrom = {});
    // LoadImage; on success with a window: scroll ranges, offsets 0 and a repaint.
    bool ReLoad(Opt<std::string> cResName = std::nullopt, Opt<std::string> cBmpFile = std::nullopt);
    bool SetBMP(const std::string& cResName);
    bool LoadBMP(const std::string& cFile);
    // A whole BMP file image held in a text. False (the picture kept) for an empty or
    // unreadable image.
    bool LoadFromString(std::string_view cImage, KvCallLine nCalledFrom = {});
    // The clipboard's bitmap; false (the picture kept) when it holds none.
    bool LoadFromClipboard(std::shared_ptr<TWindow> oWnd = nullptr);
    // A copy of the picture on the clipboard; false without a picture or clipboard.
    bool CopyToClipboard();
    void HasAlpha();
    int nAlphaLevel(Opt<int> nLevel = std::nullopt);
    // Sets the zoom factor when given (the offsets are kept within the new size); answers it.
    int Zoom(Opt<int> nFactor = std::nullopt);
    void SetFore();

    // ---- sizes ---------------------------------------------------------------------------
    // The picture's size times nZoom (0 without a picture); the control's own size in design
    // mode. The control's window size stays TWindow::nWidth / nHeight.
    using TControl::nHeight;
    using TControl::nWidth;
    int nWidth() const;
    int nHeight() const;
    // How far the picture overhangs the control, vertically and horizontally.
    int nXExtra() const;
    int nYExtra() const;
    // The picture's own size in pixels, {0, 0} without one.
    int nBmpWidth() const;
    int nBmpHeight() const;

    // ---- scrolling -----------------------------------------------------------------------
    void ScrollUp();
    void ScrollDown();
    void ScrollLeft();
    void ScrollRight();
    void PageUp();
    void PageDown();
    void PageLeft();
    void PageRight();
    void ScrollAdjust();
    // Moves the child controls by the last vertical step (last to first with lReverse).
    void AdjControls(bool lReverse = false);
    void Center();

    // ---- handlers ------------------------------------------------------------------------
    HResult Destroy() override;
    bool End() override;
    HResult EraseBkGnd(Handle hDC) override;
    HResult Command(WParam nWParam, LParam nLParam) override;
    HResult GotFocus(Handle hWndOld) override;
    // "cBmpFile": a callback that asks for a BMP file in the file dialog, loads it and answers
    // its name (nothing when cancelled). Other names: nothing.
    Value Inspect(const std::string& cData = {}) override;
    HResult KeyDown(int nKey, std::int64_t nFlags) override;
    HResult Display() override;
    HResult Paint() override;
    HResult ReSize(Opt<int> nSizeType = std::nullopt, Opt<int> nWidth = std::nullopt,
                   Opt<int> nHeight = std::nullopt) override;
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    HResult VScroll(WParam nWParam, LParam nLParam) override;
    HResult HScroll(WParam nWParam, LParam nLParam) override;
    HResult MouseLeave(int nRow, int nCol, int nKeyFlags);

private:
    std::shared_ptr<TScrollBar> VBar() const;
    std::shared_ptr<TScrollBar> HBar() const;
    // The client area: what the border and the scroll bars (shown whenever the control has
    // them) leave of the control. The picture is seen there and nowhere else.
    int VisibleHeight() const;
    int VisibleWidth() const;
    // How far the picture can move up and to the left: what of it lies beyond the client
    // area's bottom and right edges (0 when stretched). nX and nY stay within -limit .. 0.
    int BottomLimit() const;
    int RightLimit() const;
    // Takes a new picture: the old pair freed, the new one registered, alpha read.
    void TakePicture(Handle hNewBitmap, Handle hNewPalette);
    // After a new picture with a window: offsets 0 (the children going back with them),
    // ranges, repaint.
    void Restart();
    // The offsets kept within the limits, the children moved by the change.
    void KeepOffsets();
    // The offsets kept within the picture's overhang (after a zoom or a resize), the ranges and
    // bars following, the children moved by the change.
    void KeepInRange();
    // The bar positions that show the offsets.
    void ShowOffsetsOnBars();
    // Moves every child control by (nRows, nCols), in order or reversed.
    void MoveChildren(int nRows, int nCols, bool lReverse);
    void PaintPicture(Handle hDC);
};

// Deletes a picture and its palette (either may be 0) and forgets them in the palette registry.
void PALBMPFREE(Handle hBitmap, Handle hPalette);

} // namespace korvel
