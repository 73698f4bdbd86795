// TClipBoard over the clipboard's native wrappers.
#include "classes/clipboard.h"

#include "classes/window.h"
#include "platform/gdi.h"
#include "winapi/app.h"
#include "winapi/clipboard.h"
#include "winapi/wndfunc.h"

namespace korvel {

std::shared_ptr<TClipBoard> TClipBoard::New(int nFormat, std::shared_ptr<TWindow> oWnd) {
    auto o = std::make_shared<TClipBoard>();
    o->nFormat = nFormat;
    o->oWnd = oWnd ? std::move(oWnd) : WNDMAIN();
    if (!o->oWnd) o->oWnd = GETWNDDEFAULT();
    return o;
}

Handle TClipBoard::Window() const {
    return oWnd ? oWnd->hWnd : 0;
}

bool TClipBoard::Open() {
    return OPENCLIPBOARD(Window());
}

bool TClipBoard::Close() {
    // Only the window that opened the clipboard closes it: closed under another window that
    // still works on it, the clipboard would be open to everyone again.
    const Handle holder = GETOPENCLIPBOARDWINDOW();
    if (holder && holder != Window() && ISWINDOW(holder)) return false;
    return CLOSECLIPBOARD();
}

bool TClipBoard::Empty() {
    return EMPTYCLIPBOARD();
}

bool TClipBoard::Clear() {
    // Closing after a failed Open would close the clipboard under the window that holds it.
    if (!Open()) return false;
    const bool emptied = Empty();
    return Close() && emptied;
}

bool TClipBoard::SetData(const Value& xData) {
    return SETCLIPBOARDDATA(nFormat, xData);
}

Value TClipBoard::GetData() {
    return GETCLPDATA(nFormat);
}

bool TClipBoard::SetText(const std::string& cText) {
    if (!Open()) return false;
    EMPTYCLIPBOARD();
    const bool set = SETCLIPBOARDDATA(CF_TEXT, cText);
    return Close() && set;
}

bool TClipBoard::SetBitmap(Handle hBitmap) {
    // Emptying first for a handle that is no bitmap (or an empty one, which cannot be copied)
    // would throw away what the user had on the clipboard for nothing.
    const auto bitmap = platform::bitmap_info(hBitmap);
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return false;
    if (!Open()) return false;
    EMPTYCLIPBOARD();
    const bool set = SETCLIPBOARDDATA(CF_BITMAP, static_cast<double>(hBitmap));
    return Close() && set;
}

bool TClipBoard::SetMetaFile(Handle) {
    // Emptying first would throw away what the user had on the clipboard for nothing.
    return false;
}

std::string TClipBoard::GetText() {
    if (!Open()) return "";
    std::string text = GETCLPDATA(CF_TEXT).AsText();
    Close();
    return text;
}

Handle TClipBoard::GetBitmap() {
    if (!Open()) return 0;
    const auto bitmap = static_cast<Handle>(GETCLPDATA(CF_BITMAP).AsInt());
    Close();
    return bitmap;
}

Handle TClipBoard::GetMetaFile() {
    if (!Open()) return 0;
    const auto meta = static_cast<Handle>(GETCLPDATA(CF_ENHMETAFILE).AsInt());
    Close();
    return meta;
}

bool TClipBoard::IsEmpty() {
    if (!Open()) return true;
    bool empty = true;
    switch (nFormat) {
    case CF_TEXT:
        empty = GETCLPDATA(CF_TEXT).AsText().empty();
        break;
    case CF_BITMAP:
    case CF_ENHMETAFILE:
        empty = !ISCLIPBOARDFORMATAVAILABLE(nFormat);
        break;
    default:
        break;
    }
    // Left open, the clipboard would stay locked against every other window.
    Close();
    return empty;
}

} // namespace korvel
