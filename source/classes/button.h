// TButton: the standard push button.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

// A push button control. IsKindOf answers true for "TBUTTON" and otherwise defers to TControl.
// TControl::KillFocus looks for this class name, together with lCancel, to let a cancel button
// skip validation.
class TButton : public TControl {
public:
    std::string ClassName() const override { return "TBUTTON"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TBUTTON" || TControl::IsKindOf(cName);
    }

    // The action, called with the button itself; it is set through bAction in New and ReDefine. It
    // is a separate member from the published OnClick event below.
    Callback<TButton&> bAction;
    bool lDefault = false;
    bool lProcessing = false;
    // The event names published for this class, replacing TControl's list; returned by reference,
    // so the list must outlive its callers.
    const std::vector<std::vector<std::string>>& aEvents() const override;

    // The arguments of New by name, each with New's default, so that a program names only
    // the ones it gives (designated initializers, in this order):
    //     oBtn->New({.nRow = 4, .nCol = 2, .cCaption = "&OK", .oWnd = oWnd, .bAction = ...})
    struct NewArgs {
        Opt<int> nRow = std::nullopt;
        Opt<int> nCol = std::nullopt;
        Opt<std::string> cCaption = std::nullopt;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Callback<TButton&> bAction = {};
        Opt<int> nWidth = std::nullopt;
        Opt<int> nHeight = std::nullopt;
        Opt<int> nHelpId = std::nullopt;
        std::shared_ptr<TFont> oFont = nullptr;
        bool lDefault = false;
        bool lPixel = false;
        bool lDesign = false;
        Opt<std::string> cMsg = std::nullopt;
        bool lUpdate = false;
        Callback<> bWhen = {};
        Callback<TWindow&> bValid = {};
        bool lCancel = false;
    };

    // Takes the arguments by value. nCalledFrom stays outside the struct, so the call site is
    // passed on its own.
    TButton& New(NewArgs a, KvCallLine nCalledFrom = {});
    // Every parameter has a default, so New() alone is a valid call. The order matches NewArgs
    // field for field.
    TButton& New(Opt<int> nRow = std::nullopt, Opt<int> nCol = std::nullopt,
                 Opt<std::string> cCaption = std::nullopt, std::shared_ptr<TWindow> oWnd = nullptr,
                 Callback<TButton&> bAction = {}, Opt<int> nWidth = std::nullopt,
                 Opt<int> nHeight = std::nullopt, Opt<int> nHelpId = std::nullopt,
                 std::shared_ptr<TFont> oFont = nullptr, bool lDefault = false, bool lPixel = false,
                 bool lDesign = false, Opt<std::string> cMsg = std::nullopt, bool lUpdate = false,
                 Callback<> bWhen = {}, Callback<TWindow&> bValid = {}, bool lCancel = false,
                 KvCallLine nCalledFrom = {});
    // Binds a control of a dialog template by nId, so it takes no position or size arguments. Each
    // callback defaults to empty.
    TButton& ReDefine(Opt<std::uint64_t> nId, Callback<TButton&> bAction = {},
                      std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nHelpId = std::nullopt,
                      Opt<std::string> cMsg = std::nullopt, bool lUpdate = false,
                      Callback<> bWhen = {}, Callback<TWindow&> bValid = {},
                      Opt<std::string> cCaption = std::nullopt, bool lCancel = false);

    void Initiate(Handle hDlg) override;
    void Click() override;
    HResult GotFocus(Handle hWndOld) override;
    HResult LostFocus(Handle hWndNew) override;
    HResult LButtonUp(int nRow, int nCol, int nFlags) override;
    HResult MouseMove(int nRow, int nCol, int nFlags) override;
    HResult KeyDown(int nKey, std::int64_t nFlags) override;
    // Answers LResult{0} without touching the device context. TControl::Colors, by contrast, fills
    // in nClrText and nClrPane, creates oBrush and returns the brush.
    HResult Colors(Handle hDC, KvCallLine = {}) override { return LResult{0}; }
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;

    // The button's published click event, called with the button (it replaces the window's
    // OnClick, which takes a position).
    Callback<TButton&> OnClick;
};

} // namespace korvel
