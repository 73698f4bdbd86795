// The clipboard: data that one window puts there and any window (or, on X11, any program) takes
// off again.
//
// A window opens the clipboard, works on it and closes it; while it is open no other window can
// open it (a window that has been destroyed no longer holds it). Emptying the open clipboard
// frees what it held and makes the opener its owner. Data handed to the clipboard belongs to it:
// a text is a memory block (global_alloc) holding the 8-bit text and a terminating zero, a bitmap
// is a bitmap handle. Data the clipboard hands out stays the clipboard's; readers copy it.
//
// Where the backend shares a clipboard with other programs (X11: the CLIPBOARD selection), closing
// a clipboard whose contents changed offers them to the other programs, and while another program
// holds the system clipboard, reads see its contents: text converted to the 8-bit character set,
// bitmaps decoded from BMP images. Headless, the clipboard lives in the process.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvel::platform {

enum class ClipboardFormat : std::uint32_t {
    Text = 1,         // a memory block with a zero-terminated 8-bit text
    Bitmap = 2,       // a bitmap
    EnhMetaFile = 14, // an enhanced metafile (none are made on this system)
};

// True when the clipboard was closed, or is already open for the same window.
bool open_clipboard(Handle window);
// False when it was not open.
bool close_clipboard();
// False when it is not open.
bool empty_clipboard();
// Hands `data` to the open clipboard, which owns it from then on (replacing what it held in that
// format). False when the clipboard is not open, the format is not one the clipboard keeps or the
// data is not a live object of the right kind; the caller keeps the data then.
bool set_clipboard_data(ClipboardFormat format, Handle data);
// The clipboard's data in a format (owned by the clipboard, valid until it is emptied or the
// clipboard is read again), or 0 when the clipboard is not open or holds nothing in it.
Handle clipboard_data(ClipboardFormat format);
// Whether the clipboard holds data in a format; needs no opening.
bool is_clipboard_format_available(ClipboardFormat format);
// The window the clipboard is open for (0 when closed or opened without a window), and the owner
// (the window that emptied it last).
Handle clipboard_open_window();
bool clipboard_is_open();
Handle clipboard_owner();

// A new bitmap with the pixels of `bitmap` (same size and depth), or 0.
Handle copy_bitmap(Handle bitmap);

// For backends that serve the clipboard to other programs: the in-process contents.
std::optional<std::string> local_clipboard_text();
// The in-process bitmap (owned by the clipboard), 0 when none.
Handle local_clipboard_bitmap();

} // namespace korvel::platform
