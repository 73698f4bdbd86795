// TIconCtrl: the icon control, as far as the framework's own dialogs use it: a picture of
// 32 x 32 pixels in a static control, drawn over whatever lies behind it (the control asks for
// no background). TIcon is the icon object a window shows.
#pragma once

#include "classes/control.h"

#include <memory>
#include <string>

namespace korvel {

class TIconCtrl : public TControl {
public:
    std::string ClassName() const override { return "TICONCTRL"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TICONCTRL" || TControl::IsKindOf(cName);
    }

    Handle hIcon = 0; // the picture (a bitmap, or an icon read from an icon file), owned
    Value cIcon;      // what was asked for: a system icon number, a file or a resource name

    // Absent: no picture. A number: the system icon with that id. A text: the picture file of
    // that name when it exists (a bitmap, or an icon file drawn with its transparency), else the
    // picture resource of that name.
    TIconCtrl& New(int nTop, int nLeft, const Value& xIcon, std::shared_ptr<TWindow> oWnd);
    // The picture of an icon request, or 0.
    static Handle LoadIcon(const Value& xIcon);
    HResult Colors(Handle hDC, KvCallLine = {}) override;
    HResult Destroy() override;
    void Initiate(Handle hDlg) override;
    std::string cToChar(Opt<std::string> cClass = std::nullopt) override;
};

} // namespace korvel
