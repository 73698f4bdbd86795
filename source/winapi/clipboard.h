// The clipboard's native wrappers. Texts are 8-bit; bitmaps travel as copies both ways, so that
// the program and the clipboard never share a bitmap handle.
#pragma once

#include "base/types.h"
#include "base/value.h"

namespace korvel {

// Clipboard formats.
inline constexpr int CF_TEXT = 1;
inline constexpr int CF_BITMAP = 2;
inline constexpr int CF_ENHMETAFILE = 14;

// Opens the clipboard for a window (0: for the program); false when another window holds it.
bool OPENCLIPBOARD(Handle hWnd);
bool CLOSECLIPBOARD();
// The window the clipboard is open for; 0 when it is closed or was opened without a window.
Handle GETOPENCLIPBOARDWINDOW();
bool EMPTYCLIPBOARD();
// Puts data on the open clipboard: for CF_TEXT a text (in a zero-filled block of its length + 1
// bytes, the terminating zero included), for CF_BITMAP a copy of the bitmap whose handle xData
// gives. True when the clipboard accepted it; false for any other format or data.
bool SETCLIPBOARDDATA(int nFormat, const Value& xData);
// From the open clipboard: CF_TEXT its text ("" when none); CF_BITMAP a new copy of its bitmap,
// which the caller deletes (0 when none); CF_ENHMETAFILE its metafile handle, owned by the
// clipboard (0 when none).
Value GETCLPDATA(int nFormat);
// Whether the clipboard holds data in the format (it need not be open).
bool ISCLIPBOARDFORMATAVAILABLE(int nFormat);

} // namespace korvel
