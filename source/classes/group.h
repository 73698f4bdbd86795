// TGroup: a group box over the platform's "BUTTON": an etched frame with its caption cutting the
// top line ("&" marks the hot key that reaches the control after it).
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TGroup : public TControl {
public:
    std::string ClassName() const override { return "TGROUP"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TGROUP" || TControl::IsKindOf(cName);
    }

    struct NewArgs {
        Opt<int> nTop = std::nullopt;
        Opt<int> nLeft = std::nullopt;
        Opt<int> nBottom = std::nullopt;
        Opt<int> nRight = std::nullopt;
        Opt<std::string> cLabel = std::nullopt;
        std::shared_ptr<TWindow> oWnd = nullptr;
        Opt<Color> nClrFore = std::nullopt;
        Opt<Color> nClrBack = std::nullopt;
        bool lPixel = false;
        bool lDesign = false;
        std::shared_ptr<TFont> oFont = nullptr;
        bool lTransparent = false;
    };
    // A group box from (nTop, nLeft) to (nBottom, nRight) in rows of 18 and columns of 6 pixels
    // (pixels with lPixel).
    TGroup& New(NewArgs a, KvCallLine nCalledFrom = {});
    TGroup& New(Opt<int> nTop, Opt<int> nLeft = std::nullopt, Opt<int> nBottom = std::nullopt,
                Opt<int> nRight = std::nullopt, Opt<std::string> cLabel = std::nullopt,
                std::shared_ptr<TWindow> oWnd = nullptr, Opt<Color> nClrFore = std::nullopt,
                Opt<Color> nClrBack = std::nullopt, bool lPixel = false, bool lDesign = false,
                std::shared_ptr<TFont> oFont = nullptr, bool lTransparent = false,
                KvCallLine nCalledFrom = {});
    // A group box of a dialog template, bound when the dialog starts.
    TGroup& ReDefine(Opt<std::uint64_t> nId, Opt<std::string> cLabel = std::nullopt,
                     std::shared_ptr<TWindow> oWnd = nullptr, Opt<int> nHelpId = std::nullopt,
                     Opt<Color> nClrFore = std::nullopt, Opt<Color> nClrBack = std::nullopt,
                     std::shared_ptr<TFont> oFont = nullptr, bool lTransparent = false);

    void Default() override;
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
};

} // namespace korvel
