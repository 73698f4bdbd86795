/*
 * Shows a picture in a static icon control. LoadIcon turns a request into a handle: a number gives
 * a system icon's bitmap, an existing file is tried as a bitmap and then as an icon, and any other
 * text goes to LOADBITMAP. New and Initiate pass the handle to the window with set_icon, and
 * Destroy frees it in the way that matches its kind.
 */
#include "classes/iconctrl.h"

#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/icon.h"
#include "platform/message_box.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"

#include <filesystem>

namespace korvel {

namespace pf = platform;

Handle TIconCtrl::LoadIcon(const Value& xIcon) {
    if (xIcon.IsNumber()) {
        const auto id = xIcon.AsInt();
        // A negative number, one above int range, or an id that is not a system icon gives 0
        // before the narrowing cast.
        if (id < 0 || id > 0x7FFFFFFF || !pf::is_system_icon(static_cast<int>(id))) return 0;
        return pf::system_icon_bitmap(static_cast<int>(id), GETSYSCOLOR(15));
    }
    if (!xIcon.IsText() || xIcon.AsText().empty()) return 0;
    std::error_code ec;
    if (std::filesystem::exists(KvNativePath(xIcon.AsText()), ec)) {
        // A file that READBITMAP cannot read is tried once more as an icon file.
        if (const Handle bmp = READBITMAP(0, xIcon.AsText())) return bmp;
        // An icon file: the platform's icon reader, the picture keeping its transparency.
        return pf::load_icon_file(KvNativePath(xIcon.AsText()));
    }
    return LOADBITMAP(0, xIcon);
}

TIconCtrl& TIconCtrl::New(int nTop_, int nLeft_, const Value& xIcon, std::shared_ptr<TWindow> oParent) {
    if (!oParent) oParent = GETWNDDEFAULT();
    cIcon = xIcon;
    hIcon = LoadIcon(xIcon);
    cCaption = "";
    nTop = nTop_;
    nLeft = nLeft_;
    // The bounds are inclusive: if system_icon_size is 32, nTop 10 gives nBottom 41.
    nBottom = nTop + pf::system_icon_size - 1;
    nRight = nLeft + pf::system_icon_size - 1;
    oWnd = oParent;
    nStyle = WS_CHILD | WS_VISIBLE | pf::static_style::icon;
    nId = static_cast<std::uint64_t>(GetNewId());
    lDrag = false;
    lCaptured = false;
    lTransparent = true;
    if (oParent && oParent->hWnd) {
        Create("STATIC");
        oParent->AddControl(Self());
        // A control created here never gets Initiate, so it is given the picture now.
        if (hWnd) pf::send_message(hWnd, pf::static_msg::set_icon, hIcon, 0);
    } else if (oParent) {
        oParent->DefControl(Self());
    }
    return *this;
}

void TIconCtrl::Initiate(Handle hDlg) {
    TControl::Initiate(hDlg);
    if (hWnd) pf::send_message(hWnd, pf::static_msg::set_icon, hIcon, 0);
}

HResult TIconCtrl::Colors(Handle, KvCallLine) {
    // No background of its own: the dialog shows around the picture.
    return LResult{pf::stock_object(pf::stock::null_brush)};
}

HResult TIconCtrl::Destroy() {
    // The window goes first, and then the handle is freed as an icon, or as a GDI object when it
    // is a bitmap.
    const HResult r = TControl::Destroy();
    if (hIcon) {
        if (pf::is_icon(hIcon))
            pf::destroy_icon(hIcon);
        else
            DELETEOBJECT(hIcon);
        hIcon = 0;
    }
    return r;
}

std::string TIconCtrl::cToChar(Opt<std::string>) {
    return TControl::cToChar("STATIC");
}

} // namespace korvel
