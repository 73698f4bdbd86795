// TSay: a static text control showing a value, optionally framed and transparent.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TSay : public TControl {
public:
    // IsKindOf below matches this name and then asks TControl, so a TSay also answers true for
    // every name its base answers true for.
    std::string ClassName() const override { return "TSAY"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TSAY" || TControl::IsKindOf(cName);
    }

    bool l3DFrame = false; // one of the three frame styles was requested
    // Set by New and ReDefine.
    Opt<std::string> cPicture;
    // Source of the shown value: read at construction, by Refresh and by bSetGet, and replaced by
    // VarPut with a closure returning fixed text.
    Callback<> bGet;
    // When true, HandleEvent passes WM_NCHITTEST to the default window procedure. New and ReDefine
    // both reset it to false.
    bool lWantClick = false;
    // When true, SetText widens a left-aligned control to fit its text plus 20 pixels.
    bool lAdjust = false;

    // The arguments of New by name, each with New's default, so that a program names only the
    // ones it gives: oSay->New({.nRow = 1, .nCol = 2, .bText = ..., .oWnd = oWnd, .nWidth = 200}).
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Callback<> bText = {};
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<std::string> cPicture = std::nullopt;
        std::shared_ptr<TFont> oFont = nullptr;
        bool lCentered = false;
        bool lRight = false;
        bool lBorder = false;
        bool lPixels = false;
        Opt<Color> nClrText = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        bool lDesign = false;
        bool lUpdate = false;
        bool lShaded = false;
        bool lBox = false;
        bool lRaised = false;
        bool lAdjust = false;
        bool lTransparent = false;
    };

    // Forwards every field to the positional New, so the defaults in NewArgs and in the positional
    // overload must match.
    TSay& New(NewArgs a, KvCallLine nCalledFrom = {});
    TSay& New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt, Callback<> bText = {},
              std::shared_ptr<TWindow> oWnd = nullptr, Opt<std::string> cPicture = std::nullopt,
              std::shared_ptr<TFont> oFont = nullptr, bool lCentered = false, bool lRight = false,
              bool lBorder = false, bool lPixels = false, Opt<Color> nClrText = std::nullopt,
              Opt<Color> nClrBack = std::nullopt, Opt<int> nWidth = std::nullopt,
              Opt<int> nHeight = std::nullopt, bool lDesign = false, bool lUpdate = false,
              bool lShaded = false, bool lBox = false, bool lRaised = false, bool lAdjust = false,
              bool lTransparent = false, KvCallLine nCalledFrom = {});
    // Fills the state for a control defined elsewhere: hWnd is reset to 0 and the control is only
    // handed to the parent's DefControl.
    TSay& ReDefine(Opt<std::uint64_t> nId, Callback<> bText = {},
                   std::shared_ptr<TWindow> oWnd = nullptr,
                   Opt<std::string> cPicture = std::nullopt, Opt<Color> nClrText = std::nullopt,
                   Opt<Color> nClrBack = std::nullopt, bool lUpdate = false,
                   std::shared_ptr<TFont> oFont = nullptr, bool lTransparent = false,
                   bool lAdjust = false, KvCallLine nCalledFrom = {});

    void Initiate(Handle hDlg) override;
    void Default() override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
    // Stores the formatted caption even without a window and updates the window text only once
    // hWnd exists.
    void SetText(const Value& xValue);
    // Re-reads the value and shows it.
    void Refresh(bool lErase = true) override;
    void VarPut(const Value& xValue) override;
    HResult HandleEvent(Msg nMsg, WParam nWParam, LParam nLParam) override;
    HResult EraseBkGnd(Handle hDC) override;

private:
    std::string Format(const Value& v) const;
};

} // namespace korvel
