// TMultiGet: a multi-line text area over the platform's "EDIT", with optional scroll bars. The
// framework's own dialogs use it read-only (the default); an editable one stores its text
// through bSetGet and calls bChange after every edit, as TGet does.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TMultiGet : public TControl {
public:
    std::string ClassName() const override { return "TMULTIGET"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TMULTIGET" || TControl::IsKindOf(cName);
    }

    bool lReadOnly = true;
    bool lWantTab = false; // Tab types a tab instead of moving the focus

    struct NewArgs {
        int nTop = 0;
        int nLeft = 0;
        std::string cText = {};
        std::shared_ptr<TWindow> oWnd = nullptr;
        int nWidth = 100;
        int nHeight = 60;
        std::shared_ptr<TFont> oFont = nullptr;
        bool lVScroll = false;
        bool lHScroll = false;
        Opt<Color> nClrText = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        bool lBorder = false;
        bool lReadOnly = true;
        Callback<Opt<Value>> bSetGet = {};
        Callback<> bChange = {};
        Callback<TWindow&> bValid = {};
        bool lWantTab = false;
    };

    // A text area at pixel position (nTop, nLeft) of nWidth x nHeight pixels; with bSetGet its
    // text is the accessor's value (cText is used without one).
    TMultiGet& New(NewArgs a);
    TMultiGet& New(int nTop, int nLeft, const std::string& cText, std::shared_ptr<TWindow> oWnd,
                   int nWidth, int nHeight, std::shared_ptr<TFont> oFont = nullptr,
                   bool lVScroll = false, bool lHScroll = false, Opt<Color> nClrText = std::nullopt,
                   Opt<Color> nClrBack = std::nullopt, bool lBorder = false, bool lReadOnly = true,
                   Callback<Opt<Value>> bSetGet = {}, Callback<> bChange = {},
                   Callback<TWindow&> bValid = {}, bool lWantTab = false);
    // The multi-line edit field nId of a dialog template.
    TMultiGet& ReDefine(Opt<std::uint64_t> nId, Callback<Opt<Value>> bSetGet = {},
                        std::shared_ptr<TWindow> oWnd = nullptr, bool lReadOnly = false,
                        Callback<> bChange = {}, Callback<TWindow&> bValid = {},
                        Opt<Color> nClrText = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                        std::shared_ptr<TFont> oFont = nullptr);
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
    std::string cText() const;
    void cText(const std::string& cNew);
    void Refresh(bool lErase = true) override;
    void Change() override;
    void SetReadOnly(bool lOn = true);
    // Enter types a line break and, with lWantTab, Tab a tab, unless the area is read-only.
    HResult KeyChar(int nKey, std::int64_t nFlags) override;

private:
    bool lShowing = false;
};

} // namespace korvel
