// TMultiGet, as far as the framework's own dialogs use it: a multi-line text area over the
// platform's "EDIT" view, read-only, with optional scroll bars.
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

    // A text area at pixel position (nTop, nLeft) of nWidth x nHeight pixels.
    TMultiGet& New(int nTop, int nLeft, const std::string& cText, std::shared_ptr<TWindow> oWnd,
                   int nWidth, int nHeight, std::shared_ptr<TFont> oFont = nullptr,
                   bool lVScroll = false, bool lHScroll = false, Opt<Color> nClrText = std::nullopt,
                   Opt<Color> nClrBack = std::nullopt, bool lBorder = false);
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
};

} // namespace korvel
