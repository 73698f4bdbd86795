// The clipboard's state in the process, and the way to the system clipboard of the backend.
#include "platform/clipboard.h"

#include "platform/core/core_internal.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/window_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvel::platform {
namespace {

// One record for the whole process: reads and writes need `open`, and `changed` decides at close
// whether the system clipboard is claimed. `text` and `bitmap` belong to this state and are freed
// when replaced or emptied.
struct ClipboardState {
    bool open = false;
    Handle opener = 0;
    Handle owner = 0;
    // Reset on a fresh open and at close.
    bool changed = false; // emptied or written since it was opened
    bool claimed = false; // our contents were offered to other programs
    Handle text = 0;      // memory block
    Handle bitmap = 0;
    // What was read from another program last (freed on the next read or emptying).
    Handle other_text = 0;
    Handle other_bitmap = 0;
};

ClipboardState& state() {
    static ClipboardState s;
    return s;
}

// Null when the system is not running or has no backend; the clipboard then works on the local
// state alone.
SystemClipboard* system_clipboard() {
    detail::System* s = detail::sys_if_running();
    return s && s->backend ? s->backend->system_clipboard() : nullptr;
}

// Zeroes both handles after freeing, so a later call does not free them again.
void free_data(Handle& text, Handle& bitmap) {
    if (text) global_free(text);
    if (bitmap) delete_object(bitmap);
    text = 0;
    bitmap = 0;
}

// Whether another program's contents are what reads see now. When the system clipboard went to
// someone else after we had offered ours, ours are gone.
bool other_holds() {
    ClipboardState& s = state();
    SystemClipboard* sc = system_clipboard();
    if (!sc) return false;
    const SystemClipboard::Holder h = sc->holder();
    if (h == SystemClipboard::Holder::Us) return false;
    // Any holder but us drops our offered contents, unless the open session has written since
    // opening.
    if (s.claimed && !s.changed) {
        free_data(s.text, s.bitmap);
        s.claimed = false;
    }
    return h == SystemClipboard::Holder::Other;
}

// One byte more than the text leaves room for a terminator after it; a failed allocation gives 0.
Handle text_block(std::string_view text) {
    const Handle block = global_alloc(text.size() + 1);
    if (block) std::memcpy(global_bytes(block).data(), text.data(), text.size());
    return block;
}

} // namespace

// A window 0 may open it. The same opener may open it again and keep its pending changes, since
// `changed` is reset only on a fresh open. Another window gets it only once the opener was
// destroyed.
bool open_clipboard(Handle window) {
    ClipboardState& s = state();
    if (window && !is_window(window)) return false;
    const bool holder_gone = s.opener && !is_window(s.opener);
    if (s.open && s.opener != window && !holder_gone) return false;
    if (!s.open) s.changed = false;
    s.open = true;
    s.opener = window;
    return true;
}

bool close_clipboard() {
    ClipboardState& s = state();
    if (!s.open) return false;
    s.open = false;
    s.opener = 0;
    // Only a session that emptied or wrote offers its contents to other programs; an open and
    // close that only read leaves the system clipboard alone.
    if (s.changed) {
        s.changed = false;
        if (SystemClipboard* sc = system_clipboard()) {
            sc->claim();
            s.claimed = true;
        }
    }
    return true;
}

bool empty_clipboard() {
    ClipboardState& s = state();
    if (!s.open) return false;
    free_data(s.text, s.bitmap);
    free_data(s.other_text, s.other_bitmap);
    // The window that empties the clipboard becomes its owner, and the copies read from other
    // programs go with our own data.
    s.owner = s.opener;
    s.changed = true;
    return true;
}

// Takes the handle over; setting the handle already held does not free it. Text must be a
// non-empty memory block.
bool set_clipboard_data(ClipboardFormat format, Handle data) {
    ClipboardState& s = state();
    if (!s.open) return false;
    switch (format) {
    case ClipboardFormat::Text:
        if (handle_kind(data) != ObjectKind::MemoryBlock || global_size(data) == 0) return false;
        if (s.text && s.text != data) global_free(s.text);
        s.text = data;
        break;
    case ClipboardFormat::Bitmap:
        if (!bitmap_info(data)) return false;
        if (s.bitmap && s.bitmap != data) delete_object(s.bitmap);
        s.bitmap = data;
        break;
    default:
        return false;
    }
    s.changed = true;
    return true;
}

Handle clipboard_data(ClipboardFormat format) {
    ClipboardState& s = state();
    if (!s.open) return 0;
    // Another program's data is read anew on each call, and the previous copy of that format is
    // freed, so a handle from an earlier call is then gone. `sc` is non-null here, because
    // other_holds answered true.
    if (!s.changed && other_holds()) {
        SystemClipboard* sc = system_clipboard();
        if (format == ClipboardFormat::Text) {
            if (s.other_text) global_free(s.other_text);
            s.other_text = 0;
            if (auto text = sc->other_text()) s.other_text = text_block(*text);
            return s.other_text;
        }
        if (format == ClipboardFormat::Bitmap) {
            if (s.other_bitmap) delete_object(s.other_bitmap);
            s.other_bitmap = 0;
            if (auto bmp = sc->other_bmp()) s.other_bitmap = create_bitmap_from_bmp(0, *bmp);
            return s.other_bitmap;
        }
        return 0;
    }
    switch (format) {
    case ClipboardFormat::Text:
        return s.text;
    case ClipboardFormat::Bitmap:
        // A bitmap deleted elsewhere gives 0 instead of a stale handle.
        return s.bitmap && bitmap_info(s.bitmap) ? s.bitmap : 0;
    default:
        return 0;
    }
}

bool is_clipboard_format_available(ClipboardFormat format) {
    ClipboardState& s = state();
    // Works without opening: only an open session that has written sees its own data over another
    // program's.
    if (!(s.open && s.changed) && other_holds()) {
        SystemClipboard* sc = system_clipboard();
        if (format == ClipboardFormat::Text) return sc->other_offers_text();
        if (format == ClipboardFormat::Bitmap) return sc->other_offers_bitmap();
        return false;
    }
    if (format == ClipboardFormat::Text) return s.text != 0 && !global_bytes(s.text).empty();
    if (format == ClipboardFormat::Bitmap) return s.bitmap != 0 && bitmap_info(s.bitmap);
    return false;
}

Handle clipboard_open_window() {
    return state().open ? state().opener : 0;
}

bool clipboard_is_open() {
    return state().open;
}

Handle clipboard_owner() {
    return state().owner;
}

Handle copy_bitmap(Handle bitmap) {
    const auto info = bitmap_info(bitmap);
    if (!info || info->width <= 0 || info->height <= 0) return 0;
    // One 32-bit pixel per point, for example 12 for a 4 by 3 bitmap; a 1-bit bitmap stays 1-bit
    // and any other depth becomes 32.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info->width) *
                                      static_cast<std::size_t>(info->height));
    if (!get_bitmap_pixels(bitmap, pixels)) return 0;
    const Handle copy =
        create_bitmap(info->width, info->height, 1, info->bits_pixel == 1 ? 1 : 32, nullptr);
    if (!copy) return 0;
    if (!set_bitmap_pixels(copy, pixels)) {
        delete_object(copy);
        return 0;
    }
    return copy;
}

// Reads without opening: the bytes up to the first NUL or the block's end, or nothing when the
// block has no bytes.
std::optional<std::string> local_clipboard_text() {
    const Handle text = state().text;
    const auto bytes = global_bytes(text);
    if (bytes.empty()) return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return std::string(begin, std::find(begin, begin + bytes.size(), '\0'));
}

Handle local_clipboard_bitmap() {
    const Handle b = state().bitmap;
    return b && bitmap_info(b) ? b : 0;
}

} // namespace korvel::platform
