// What a window holds besides its place in the tree: its words (the extra bytes and the
// standard fields), its text, named properties, its window region, and the system metrics.
#include "platform/core/core_internal.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/icon.h"
#include "platform/menus/menu_internal.h"
#include "platform/session.h"
#include "platform/window/window_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace korvel::platform {

using namespace detail;
using namespace window_shared;

// ---- words ---------------------------------------------------------------------------------

LParam get_window_long(Handle h, int index) {
    // An unknown handle sets invalid_window_handle and returns 0, which callers cannot tell from a
    // stored 0.
    Window* w = window(h);
    if (!w) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    switch (index) {
    case window_long::wnd_proc:
        return w->proc;
    case window_long::instance:
        return w->instance;
    case window_long::parent:
        return get_parent(h);
    case window_long::id:
        // The id slot is shared: a child keeps its id there, a top-level window its menu handle.
        return w->is_child() ? w->id : static_cast<LParam>(w->menu);
    case window_long::style:
        return w->style;
    case window_long::ex_style:
        return w->ex_style;
    case window_long::user_data:
        return w->user_data;
    default:
        break;
    }
    // Any index that is not a named slot is a byte offset into extra. If LParam is 8 bytes and
    // extra holds 16, offsets 0 to 8 pass and 9 fails.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LParam) > w->extra.size()) {
        set_error(error::invalid_parameter);
        return 0;
    }
    LParam v;
    // memcpy lets the offset be unaligned.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LParam set_window_long(Handle h, int index, LParam value) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    // The old value is read before anything changes, so each case can return it; a bad extra
    // offset makes this read fail too, and the call returns 0.
    LParam old = get_window_long(h, index);
    switch (index) {
    case window_long::wnd_proc: {
        // A value that proc_function cannot turn into a function sets invalid_parameter and leaves
        // both proc and proc_fn untouched, so they always change together.
        WindowProcFn fn = proc_function(static_cast<Handle>(value));
        if (!fn) {
            set_error(error::invalid_parameter);
            return 0;
        }
        w->proc = static_cast<Handle>(value);
        w->proc_fn = fn;
        return old;
    }
    case window_long::instance:
        w->instance = static_cast<Handle>(value);
        return old;
    case window_long::parent:
        // Only a top-level window takes a new owner here; for a child the call changes nothing but
        // still returns the old parent.
        if (!w->is_child()) w->owner = static_cast<Handle>(value);
        return old;
    case window_long::id:
        if (w->is_child())
            w->id = value;
        else
            w->menu = static_cast<Handle>(value);
        return old;
    case window_long::style: {
        // The child and visible bits always keep their current state: a style value without
        // visible leaves a shown window shown, and one with child cannot make a top-level window a
        // child.
        const std::uint32_t keep = style::child | style::visible;
        w->style = (static_cast<std::uint32_t>(value) & ~keep) | (w->style & keep);
        return old;
    }
    case window_long::ex_style:
        w->ex_style = static_cast<std::uint32_t>(value);
        return old;
    case window_long::user_data:
        w->user_data = value;
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LParam) > w->extra.size()) {
        set_error(error::invalid_parameter);
        return 0;
    }
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// Same scheme as the window words, but on the window's class; a window without a class counts as
// an invalid handle.
LParam get_class_long(Handle h, int index) {
    Window* w = window(h);
    if (!w || !w->cls) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    const WindowClassInfo& c = w->cls->info;
    switch (index) {
    case class_long::background:
        return c.background;
    case class_long::cursor:
        return c.cursor;
    case class_long::icon:
        return c.icon;
    case class_long::small_icon:
        return c.small_icon;
    case class_long::module:
        return c.instance;
    case class_long::wnd_extra:
        return c.window_extra;
    case class_long::cls_extra:
        return c.class_extra;
    case class_long::wnd_proc:
        return c.proc;
    case class_long::style:
        return c.style;
    case class_long::atom:
        return w->cls->atom;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LParam) > w->cls->extra.size()) {
        set_error(error::invalid_parameter);
        return 0;
    }
    LParam v;
    std::memcpy(&v, w->cls->extra.data() + index, sizeof v);
    return v;
}

LParam set_class_long(Handle h, int index, LParam value) {
    Window* w = window(h);
    if (!w || !w->cls) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    LParam old = get_class_long(h, index);
    WindowClassInfo& c = w->cls->info;
    switch (index) {
    case class_long::background:
        c.background = static_cast<Handle>(value);
        return old;
    case class_long::cursor:
        c.cursor = static_cast<Handle>(value);
        return old;
    case class_long::icon:
        c.icon = static_cast<Handle>(value);
        return old;
    case class_long::small_icon:
        c.small_icon = static_cast<Handle>(value);
        return old;
    case class_long::style:
        c.style = static_cast<std::uint32_t>(value);
        return old;
    case class_long::wnd_proc: {
        WindowProcFn fn = proc_function(static_cast<Handle>(value));
        // An unknown procedure returns 0 and leaves the class as it was, without setting an error
        // code.
        if (!fn) return 0;
        c.proc = static_cast<Handle>(value);
        w->cls->proc_fn = fn;
        return old;
    }
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LParam) > w->cls->extra.size()) {
        set_error(error::invalid_parameter);
        return 0;
    }
    std::memcpy(w->cls->extra.data() + index, &value, sizeof value);
    return old;
}

// Empty when the handle names no window or the window has no class.
std::string class_name_of(Handle h) {
    Window* w = window(h);
    return (w && w->cls) ? w->cls->info.name : std::string();
}

// ---- text ----------------------------------------------------------------------------------

bool set_window_text(Handle h, std::string_view text) {
    if (!window(h)) return false;
    // The copy makes sure the text ends in a NUL before its pointer is passed as lParam, which a
    // string_view does not promise.
    std::string copy(text);
    // The result is whatever the window's set_text handling returns, so true means that handler
    // returned nonzero.
    return send_message(h, msg::set_text, 0, reinterpret_cast<LParam>(copy.c_str())) != 0;
}

std::string window_text(Handle h) {
    if (!window(h)) return {};
    LResult len = send_message(h, msg::get_text_length, 0, 0);
    if (len <= 0) return {};
    // One extra byte leaves room for a terminator: a length of 5 asks for 6 bytes.
    std::string buf(static_cast<std::size_t>(len) + 1, '\0');
    LResult got = send_message(h, msg::get_text, buf.size(), reinterpret_cast<LParam>(buf.data()));
    // The handler's count is clamped to 0..len, so a negative or too large answer cannot grow or
    // underflow the result; with len 5 and got 5, the text keeps 5 characters.
    buf.resize(static_cast<std::size_t>(std::clamp<LResult>(got, 0, len)));
    return buf;
}

// ---- properties ----------------------------------------------------------------------------

bool set_prop(Handle h, std::string_view name, std::uint64_t value) {
    Window* w = window(h);
    if (!w || name.empty()) return false;
    // Both set_prop and get_prop pass the name through upper, so names that give the same key
    // share one entry; setting again overwrites.
    w->props[upper(name)] = value;
    return true;
}

std::uint64_t get_prop(Handle h, std::string_view name) {
    Window* w = window(h);
    if (!w) return 0;
    // A missing property reads as 0, the same as one stored as 0.
    auto it = w->props.find(upper(name));
    return it == w->props.end() ? 0 : it->second;
}

// ---- window regions ------------------------------------------------------------------------

bool set_window_region(Handle h, Handle region, bool redraw) {
    System& s = sys();
    Window* w = window(h);
    if (!w) return false;
    if (region != 0) {
        // A handle that does not name a region fails before anything changes, and that handle is
        // not deleted.
        std::optional<gfx::Region> r = region_of(region);
        if (!r) return false;
        w->shape = std::move(*r);
        // After a successful call the caller's region handle is gone; the window keeps its own
        // copy in shape.
        delete_region_object(region); // the system owns the region now
    } else {
        w->shape.reset();
    }
    // Only top-level windows pass their shape to the backend; a null pointer there means the shape
    // was removed.
    if (!w->is_child() && s.backend) s.backend->window_shape(h, w->shape ? &*w->shape : nullptr);
    if (redraw) {
        // A child first exposes the parent area under its old rect, so parts the new shape
        // uncovers get repainted.
        if (w->is_child()) expose_parent_area(w->parent, w->rect);
        w->frame_dirty = true;
        invalidate_in(*w, gfx::Region(Rect{0, 0, w->client.width(), w->client.height()}), true,
                      true);
    }
    return true;
}

// Each call makes a new region object from the stored shape; 0 means no window or no shape.
Handle window_region(Handle h) {
    Window* w = window(h);
    if (!w || !w->shape) return 0;
    return make_region_object(*w->shape);
}

// ---- system metrics ------------------------------------------------------------------------

int system_metric(int index) {
    // The screen size is read once for every case; any index not listed returns 0.
    Size screen = screen_size();
    switch (index) {
    case 0:
        return screen.width; // screen width
    case 1:
        return screen.height; // screen height
    case 2:
        return scroll_size; // vertical scroll bar width
    case 3:
        return scroll_size; // horizontal scroll bar height
    case 4:
        return caption_height;
    case 5:
        return 1; // border width
    case 6:
        return 1;
    case 7:
        return frame_dialog;
    case 8:
        return frame_dialog;
    case 11:
        return 32; // icon
    case 12:
        return 32;
    case 13:
        return 32; // cursor
    case 14:
        return 32;
    case 15:
        return menu_height;
    case 16:
        return screen.width; // full-screen client width
    case 17:
        return screen.height - caption_height;
    case 20:
        return scroll_size;
    case 21:
        return scroll_size;
    case 28:
        return 112; // minimum window width
    case 29:
        return 27;
    case 30:
        return caption_height; // caption button
    case 31:
        return caption_height;
    case 32:
        return frame_thick;
    case 33:
        return frame_thick;
    case 36:
        return 4; // double-click rectangle
    case 37:
        return 4;
    case 49:
        return 16; // small icon
    case 50:
        return 16;
    case 59:
        return screen.width + 12;
    case 60:
        return screen.height + 12;
    case 61:
        return screen.width + 8;
    case 62:
        return screen.height + 8;
    case 78:
        return screen.width; // virtual screen
    case 79:
        return screen.height;
    case 80:
        return 1; // monitors
    default:
        return 0;
    }
}

} // namespace korvel::platform
