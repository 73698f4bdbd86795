// TRadio: one radio button over the platform's "BUTTON"; TRadMenu: a group of them holding a
// number, the position (1-based) of the chosen one, read and written through a get/set callback.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TRadMenu;

class TRadio : public TControl {
public:
    std::string ClassName() const override { return "TRADIO"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TRADIO" || TControl::IsKindOf(cName);
    }

    bool lChecked = false;
    int nPos = 0;                     // its place in its group, 1-based
    std::weak_ptr<TRadMenu> oRadMenu; // the group, when it belongs to one
    // "lChecked", then the control's published properties.
    const std::vector<std::string>& aProperties() const override;

    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<std::string> cCaption = std::nullopt;
        bool lGroup = false; // the first of a group: it starts the group and is a tab stop
        std::shared_ptr<TWindow> oWnd = nullptr;
        std::shared_ptr<TRadMenu> oRadMenu = nullptr;
        int nPos = 0;
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        Opt<int> nHelpId = std::nullopt;
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        Opt<std::string> cMsg = std::nullopt;
        bool lUpdate = false;
        Callback<> bWhen = {};
        Callback<TWindow&> bValid = {};
        bool lDesign = false;
        bool lPixel = false;
        std::shared_ptr<TFont> oFont = nullptr;
    };
    // A radio button at (nRow, nCol) in rows of 18 and columns of 6 pixels (pixels with
    // .lPixel); without a width, the round box and six pixels a letter, 16 pixels high.
    TRadio& New(NewArgs a, KvCallLine nCalledFrom = {});
    // A radio button of a dialog template, bound when the dialog starts.
    TRadio& ReDefine(Opt<std::uint64_t> nId, std::shared_ptr<TWindow> oWnd = nullptr,
                     std::shared_ptr<TRadMenu> oRadMenu = nullptr, int nPos = 0,
                     Opt<int> nHelpId = std::nullopt, Callback<> bWhen = {},
                     Callback<TWindow&> bValid = {}, Opt<std::string> cCaption = std::nullopt);

    // Shows it chosen or not (no callbacks).
    void SetCheck(bool lOn);
    bool GetCheck() const;

    void Default() override;
    void Initiate(Handle hDlg) override;
    // Chosen by a click, Space, an arrow or its hot key: its group takes the new value.
    void Click() override;
    // In a window that is not a dialog the arrows move through the group and choose.
    HResult KeyDown(int nKey, std::int64_t nFlags) override;
    // Up and Down move within the group: unlike in a field they are no navigation key that the
    // validation of the button left behind would follow on to the next control.
    HResult GetDlgCode(WParam nKey) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
};

class TRadMenu : public TControl {
public:
    std::string ClassName() const override { return "TRADMENU"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TRADMENU" || TControl::IsKindOf(cName);
    }

    std::vector<std::shared_ptr<TRadio>> aItems;
    std::vector<std::string> aPrompts;
    int nOption = 0; // the chosen button, 1-based; 0 none
    // "nOption", "cVarName" and "Cargo": the group has no window of its own.
    const std::vector<std::string>& aProperties() const override;

    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        std::vector<std::string> aPrompts = {};
        Callback<Opt<Value>> bSetGet = {};
        std::shared_ptr<TWindow> oWnd = nullptr;
        std::vector<int> aHelpIds = {};
        Callback<> bChange = {};
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        Opt<std::string> cMsg = std::nullopt;
        bool lUpdate = false;
        Callback<> bWhen = {};
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt; // of one button
        Callback<TWindow&> bValid = {};
        bool lDesign = false;
        bool lPixel = false;
        std::shared_ptr<TFont> oFont = nullptr;
    };
    // One radio button per prompt ("&" marks each one's hot key), one under the other from
    // (nRow, nCol), each one row (18 pixels, or its height plus 2 with .lPixel) below the last.
    // The chosen position comes from bSetGet (a number; 0 or out of range: none) and goes back
    // to it; bChange runs after the user chose another one.
    TRadMenu& New(NewArgs a, KvCallLine nCalledFrom = {});
    // The radio buttons of a dialog template with the identifiers anIds, in that order.
    TRadMenu& ReDefine(Callback<Opt<Value>> bSetGet, std::shared_ptr<TWindow> oWnd,
                       std::vector<std::uint64_t> anIds, std::vector<int> aHelpIds = {},
                       Callback<> bChange = {}, Callback<> bWhen = {},
                       Callback<TWindow&> bValid = {});

    // Chooses button n (0: none) and stores n through bSetGet (no bChange).
    void SetOption(int n);
    int GetOption() const { return nOption; }
    // Shows the value bSetGet answers now.
    void Refresh(bool lErase = true) override;
    void Enable() override;
    void Disable() override;
    bool End() override;

    // Button n was chosen by the user.
    void Chosen(int n);
    // Moves the focus to the next (previous) enabled button, wrapping, and chooses it.
    void GoNext(int nFrom, bool lPrevious);

private:
    void Show(int n);
    int Read();
};

} // namespace korvel
