// TCheckBox: a check box over the platform's "BUTTON" showing a logical value, read and written
// through a get/set callback.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TCheckBox : public TControl {
public:
    std::string ClassName() const override { return "TCHECKBOX"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TCHECKBOX" || TControl::IsKindOf(cName);
    }

    // The value shown: true when the box is ticked.
    bool lChecked = false;
    // "lChecked", then the control's published properties.
    const std::vector<std::string>& aProperties() const override;

    // The arguments of New by name, each with New's default:
    //     oCbx->New({.nRow = 1, .nCol = 2, .cCaption = "&Bold", .bSetGet = ..., .oWnd = oWnd})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<std::string> cCaption = std::nullopt;
        Callback<Opt<Value>> bSetGet = {};
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        Opt<int> nHelpId = std::nullopt;
        Callback<> bChange = {};
        std::shared_ptr<TFont> oFont = nullptr;
        Callback<TWindow&> bValid = {};
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        bool lDesign = false;
        bool lPixel = false;
        Opt<std::string> cMsg = std::nullopt;
        bool lUpdate = false;
        Callback<> bWhen = {};
    };

    // A check box at (nRow, nCol) in rows of 18 and columns of 6 pixels (pixels with lPixel),
    // captioned cCaption ("&" marks the hot key); without a width it is as wide as the box and
    // six pixels a letter make it, 16 pixels high. The value comes from bSetGet (called with no
    // value to read it, with the new logical to store it); bChange runs after each change.
    TCheckBox& New(NewArgs a, KvCallLine nCalledFrom = {});
    TCheckBox& New(Opt<int> nRow, Opt<int> nCol = std::nullopt,
                   Opt<std::string> cCaption = std::nullopt, Callback<Opt<Value>> bSetGet = {},
                   std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nWidth = std::nullopt,
                   Opt<int> nHeight = std::nullopt, Opt<int> nHelpId = std::nullopt,
                   Callback<> bChange = {}, std::shared_ptr<TFont> oFont = nullptr,
                   Callback<TWindow&> bValid = {}, Opt<Color> nClrFore = std::nullopt,
                   Opt<Color> nClrBack = std::nullopt, bool lDesign = false, bool lPixel = false,
                   Opt<std::string> cMsg = std::nullopt, bool lUpdate = false,
                   Callback<> bWhen = {}, KvCallLine nCalledFrom = {});
    // A check box of a dialog template, bound when the dialog starts.
    TCheckBox& ReDefine(Opt<std::uint64_t> nId, Callback<Opt<Value>> bSetGet = {},
                        std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nHelpId = std::nullopt,
                        Callback<> bChange = {}, Callback<TWindow&> bValid = {},
                        Opt<Color> nClrFore = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                        Opt<std::string> cMsg = std::nullopt, bool lUpdate = false,
                        Callback<> bWhen = {}, Opt<std::string> cCaption = std::nullopt);

    // Ticks or clears the box and stores the value through bSetGet (no bChange).
    void SetCheck(bool lOn);
    void Check() { SetCheck(true); }
    void UnCheck() { SetCheck(false); }
    bool GetCheck() const;
    // Shows the value bSetGet answers now.
    void Refresh(bool lErase = true) override;

    void Default() override;
    void Initiate(Handle hDlg) override;
    // A click (mouse, Space, hot key) toggled the box: the value is stored, bChange runs.
    void Click() override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

private:
    void Show(bool lOn);
};

// Whether a value stands for a ticked box: a true logical or a number other than 0.
bool KvIsTicked(const Value& v);

} // namespace korvel
