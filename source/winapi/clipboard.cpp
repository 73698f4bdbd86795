// The clipboard's native wrappers over the windowing system's clipboard.
#include "winapi/clipboard.h"

#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

namespace korvel {
namespace {

namespace pf = platform;

// Maps the framework's format codes to the platform's formats; any other code gives nothing, so
// ISCLIPBOARDFORMATAVAILABLE answers false for it without asking the platform.
std::optional<pf::ClipboardFormat> format_of(int nFormat) {
    switch (nFormat) {
    case CF_TEXT:
        return pf::ClipboardFormat::Text;
    case CF_BITMAP:
        return pf::ClipboardFormat::Bitmap;
    case CF_ENHMETAFILE:
        return pf::ClipboardFormat::EnhMetaFile;
    default:
        return std::nullopt;
    }
}

} // namespace

bool OPENCLIPBOARD(Handle hWnd) {
    return pf::open_clipboard(hWnd);
}

bool CLOSECLIPBOARD() {
    return pf::close_clipboard();
}

Handle GETOPENCLIPBOARDWINDOW() {
    return pf::clipboard_open_window();
}

bool EMPTYCLIPBOARD() {
    return pf::empty_clipboard();
}

bool SETCLIPBOARDDATA(int nFormat, const Value& xData) {
    if (nFormat == CF_TEXT && xData.IsText()) {
        const std::string& text = xData.AsText();
        // Room for the text plus one terminating byte, so even an empty text gets a one-byte
        // block.
        const Handle block = pf::global_alloc(text.size() + 1);
        if (!block) return false;
        std::memcpy(pf::global_bytes(block).data(), text.data(), text.size());
        // Once the clipboard accepts the block it is left to the clipboard; only a refused block
        // is freed here.
        if (pf::set_clipboard_data(pf::ClipboardFormat::Text, block)) return true;
        pf::global_free(block);
        return false;
    }
    if (nFormat == CF_BITMAP && xData.IsNumber()) {
        // xData carries the bitmap handle as a number; the clipboard gets a copy, and that copy is
        // deleted below if the clipboard refuses it.
        const Handle copy = pf::copy_bitmap(static_cast<Handle>(xData.AsInt()));
        if (!copy) return false;
        if (pf::set_clipboard_data(pf::ClipboardFormat::Bitmap, copy)) return true;
        pf::delete_object(copy);
        return false;
    }
    return false;
}

Value GETCLPDATA(int nFormat) {
    switch (nFormat) {
    case CF_TEXT: {
        const auto bytes = pf::global_bytes(pf::clipboard_data(pf::ClipboardFormat::Text));
        const auto* begin = reinterpret_cast<const char*>(bytes.data());
        // The text ends at the block's first zero byte, or at the block's end when it has none: a
        // block holding "ab", zero, "c" gives "ab".
        return std::string(begin, std::find(begin, begin + bytes.size(), '\0'));
    }
    case CF_BITMAP:
        // The caller gets a fresh copy as a number and must delete it.
        return static_cast<double>(
            pf::copy_bitmap(pf::clipboard_data(pf::ClipboardFormat::Bitmap)));
    case CF_ENHMETAFILE:
        return static_cast<double>(pf::clipboard_data(pf::ClipboardFormat::EnhMetaFile));
    default:
        // Any other format gives an empty Value.
        return Value();
    }
}

bool ISCLIPBOARDFORMATAVAILABLE(int nFormat) {
    const auto format = format_of(nFormat);
    return format && pf::is_clipboard_format_available(*format);
}

} // namespace korvel
