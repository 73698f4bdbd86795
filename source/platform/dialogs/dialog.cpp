// The dialog manager: the dialog window class, creation from templates, the default dialog
// processing, and modal and modeless dialogs.
#include "platform/dialog.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialogs/dialogs_internal.h"

#include <algorithm>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;

namespace {

// Per-dialog state, kept in the map below under the window handle. def_dialog_proc creates it on
// nc_create and erases it on nc_destroy. create_dialog fills in modal. dialog_box_indirect and
// end_dialog share running, ended and result.
struct DialogData {
    bool modal = false;
    bool running = false; // a modal loop runs for it
    // Set by end_dialog. The modal loop checks it on each turn and then leaves with result.
    bool ended = false;
    LResult result = 0;
    // The child that had the focus when the dialog was last deactivated or hidden. restore_focus
    // only reuses it while it is still a usable child.
    Handle focus_save = 0;
    // Zero means no id was set, so default_id searches the children for a push button that reports
    // itself as the default.
    std::uint16_t def_id = 0;
    Handle font = 0;           // what the get-font message answers
    Handle owned_font = 0;     // made from the template; deleted with the dialog
    // end_dialog and the modal loop clear this after enabling the owner, so nc_destroy only
    // re-enables an owner that is still recorded.
    Handle disabled_owner = 0; // the owner a modal dialog disabled
};

// A function-local static, so the map is built on first use. Pointers into it stay valid when
// other entries are added, but not after their own entry is erased.
std::unordered_map<Handle, DialogData>& dialogs() {
    static std::unordered_map<Handle, DialogData> d;
    return d;
}

// Returns null for windows that are not dialogs and for destroyed ones. Callers fetch again after
// sending any message, because nc_destroy may have erased the entry.
DialogData* data_of(Handle h) {
    auto it = dialogs().find(h);
    return it == dialogs().end() ? nullptr : &it->second;
}

// Messages whose dialog-procedure answer is their result.
bool answers_directly(Msg m) {
    // For init_dialog the answer says whether to set the focus. The ctl_color test is a numeric
    // range, so the color messages must be numbered consecutively from msgbox to static.
    return m == msg::init_dialog || m == msg::query_drag_icon ||
           (m >= msg::ctl_color_msgbox && m <= msg::ctl_color_static);
}

// Only the control's own visible and disabled flags are read, not those of its parents.
bool usable_control(Handle h) {
    Window* w = window(h);
    return w && w->is_visible_flag() && !w->is_disabled_flag();
}

// Gives the focus back to the control that had it, else to the first tab stop.
void restore_focus(Handle dlg) {
    DialogData* d = data_of(dlg);
    if (!d) return;
    const Handle f = get_focus();
    // A focus already inside the dialog is kept, so activation does not replace a control that was
    // focused another way.
    if (f && is_child(dlg, f)) return;
    Handle target = d->focus_save;
    // The saved control is dropped if it left the dialog or became hidden or disabled. The search
    // then starts from the beginning of the tab order.
    if (!target || !is_child(dlg, target) || !usable_control(target))
        target = next_dialog_tab_item(dlg, 0, false);
    if (target)
        focus_dialog_item(dlg, target);
    else if (f != dlg)
        set_focus(dlg); // no control to take it: keys go to the dialog itself
}

void save_focus(Handle dlg) {
    DialogData* d = data_of(dlg);
    const Handle f = get_focus();
    // A focus outside the dialog leaves the previously saved control in place.
    if (d && f && is_child(dlg, f)) d->focus_save = f;
}

// The default push button's id: the one set, else the first push button that says it is one.
std::uint16_t default_id(Handle dlg) {
    DialogData* d = data_of(dlg);
    if (!d) return 0;
    if (d->def_id) return d->def_id;
    Window* w = window(dlg);
    if (!w) return 0;
    // The children list is stored newest first, so it is reversed here. If several push buttons
    // claim to be the default, the earliest created one wins.
    std::vector<Handle> kids(w->children.rbegin(), w->children.rend());
    for (Handle k : kids)
        if (send_message(k, msg::get_dlg_code, 0, 0) & dialog_code::def_push_button)
            return static_cast<std::uint16_t>(dialog_control_id(k));
    return 0;
}

void set_default_id(Handle dlg, std::uint16_t id) {
    // Restyles only when the id changes. The old button is demoted only if it still reports
    // default, and the new one is promoted only if it reports as a plain push button.
    const std::uint16_t old = default_id(dlg);
    if (old != id) {
        if (Handle b = old ? dialog_item(dlg, old) : 0;
            b && (send_message(b, msg::get_dlg_code, 0, 0) & dialog_code::def_push_button))
            send_message(b, button_msg::set_style, button_style::push_button, 1);
        if (Handle b = id ? dialog_item(dlg, id) : 0;
            b && (send_message(b, msg::get_dlg_code, 0, 0) & dialog_code::undef_push_button))
            send_message(b, button_msg::set_style, button_style::def_push_button, 1);
    }
    // The id is stored even when no item has it, so get_def_id keeps answering with it.
    if (DialogData* d = data_of(dlg)) d->def_id = id;
}

Handle dialog_font(Handle dlg) {
    DialogData* d = data_of(dlg);
    return d ? d->font : 0;
}

// Adding 36 (half of 72) rounds to the nearest pixel. For example, 8 points gives (768+36)/72 =
// 11, so the height is -11, and 9 points gives 900/72 = 12 after truncation, so -12.
int point_size_to_height(int points) {
    // Points at 96 pixels per inch, rounded; a negative height asks for the character height.
    return -((points * 96 + 36) / 72);
}

// Creates the dialog window and its items; sends the init-dialog message.
Handle create_dialog(const DialogTemplate& t, Handle instance, Handle owner, DialogProcFn proc,
                     LParam param, bool modal) {
    std::uint32_t st = t.style;
    // Clearing the child style here means the checks below treat the owner as an owner, not as a
    // parent.
    if (modal) st &= ~style::child; // a modal dialog is always a top-level window
    const bool child = (st & style::child) != 0;
    if (child && !window(owner)) return 0;
    // A child dialog needs a real parent. A top-level dialog may have no owner, but any owner it
    // names must exist.
    if (!child && owner && !window(owner)) return 0;
    if (t.class_name.number) return 0; // classes are known by name only
    const std::string cls =
        t.class_name.empty() ? std::string(system_class::dialog) : t.class_name.text;
    std::optional<WindowClassInfo> info = class_info(cls);
    // The class must reserve dialog_extra_bytes, because the procedure handle and the message
    // result are stored in those window longs.
    if (!info || info->window_extra < dialog_extra_bytes) return 0;

    const Rect px = dialog_units_to_pixels({t.x, t.y, t.x + t.cx, t.y + t.cy});
    int x = px.left, y = px.top;
    // Child coordinates are already relative to the parent. An owned top-level dialog is offset by
    // the owner's window origin unless abs_align asks for screen coordinates.
    if (!child && owner && !(st & dialog_style::abs_align)) {
        const Rect o = window_rect(owner);
        x += o.left;
        y += o.top;
    }

    CreateWindowArgs a;
    a.ex_style = t.ex_style | ((st & dialog_style::modal_frame) ? ex_style::dlg_modal_frame : 0);
    a.class_name = cls;
    a.title = t.caption;
    // The window is created hidden. Modeless dialogs are shown at the end if the template asked
    // for it, and modal dialogs are shown by dialog_box_indirect after the owner is disabled.
    a.style = st & ~style::visible;
    a.x = x;
    a.y = y;
    a.width = std::max(0, px.width());
    a.height = std::max(0, px.height());
    a.parent = owner;
    a.instance = instance;
    a.param = param;
    const Handle dlg = create_window(a);
    if (!dlg) return 0;
    if (!data_of(dlg)) dialogs().try_emplace(dlg); // a class that skipped the creation message
    // Destroying the partly built dialog runs nc_destroy, which frees any owned font and drops the
    // map entry.
    auto fail = [&]() -> Handle {
        if (is_window(dlg)) destroy_window(dlg);
        return 0;
    };

    // The procedure is stored as a registered handle. default_dialog_proc resolves it on every
    // message.
    if (proc) set_window_long(dlg, dialog_long::dialog_proc, register_window_proc(proc));
    DialogData* d = data_of(dlg);
    d->modal = modal;
    // Focus rectangles stay hidden until the keyboard is used in the dialog.
    if (!(get_window_long(dlg, window_long::style) & style::child))
        send_message(dlg, msg::update_ui_state,
                     ui_state_wparam(ui_action::set, ui_state::hide_focus), 0);

    // The client area gets the template's size; the frame comes on top.
    const Rect outer = window_rect(dlg);
    const Rect client = client_rect(dlg);
    // The frame adds to the template size. For example, an outer size of 300x200 with a client
    // size of 294x171 gives fw 6 and fh 29, so the window becomes width+6 by height+29.
    const int fw = outer.width() - client.width(), fh = outer.height() - client.height();
    if (fw != 0 || fh != 0)
        set_window_pos(dlg, 0, 0, 0, a.width + fw, a.height + fh,
                       swp::no_move | swp::no_zorder | swp::no_activate);
    // Centers within the screen, the owner's client area (for a child) or the owner's window. For
    // example, an area 1000 wide at left 100 with a dialog 400 wide gives x = 100 + 300 = 400.
    if (st & dialog_style::center) {
        const Rect me = window_rect(dlg);
        Rect area{0, 0, screen_size().width, screen_size().height};
        if (child) {
            area = client_rect(owner);
        } else if (owner) {
            area = window_rect(owner);
        }
        set_window_pos(dlg, 0, area.left + (area.width() - me.width()) / 2,
                       area.top + (area.height() - me.height()) / 2, 0, 0,
                       swp::no_size | swp::no_zorder | swp::no_activate);
    }
    // The resize and move send messages that can destroy the dialog.
    if (!is_window(dlg)) return 0;

    Handle font = 0;
    if (st & dialog_style::set_font) {
        LogFont lf;
        // The point size is clamped to 1..1000 first, so the height stays between -1 and -1333.
        lf.height = point_size_to_height(std::clamp(t.point_size, 1, 1000));
        lf.weight = 400;
        lf.face_name = t.face_name;
        font = create_font(lf);
        // The same font is both reported and owned. If a later set_font replaces the reported
        // font, this one is still deleted on nc_destroy.
        if (DialogData* dd = data_of(dlg)) {
            dd->font = font;
            dd->owned_font = font;
        }
        if (font) send_message(dlg, msg::set_font, font, 0);
        if (!is_window(dlg)) return 0;
    }

    for (const DialogItemTemplate& item : t.items) {
        std::string item_class;
        if (item.class_name.number)
            item_class = std::string(class_name_of_atom(*item.class_name.number));
        else
            item_class = item.class_name.text;
        // Creation data travels as the address of its size word followed by the data.
        std::vector<std::uint8_t> creation;
        // A little-endian 16-bit size word precedes the data. For example, 3 bytes of data travel
        // as 03 00 followed by the 3 bytes. The buffer only lives for this iteration.
        if (!item.creation_data.empty()) {
            const std::size_t n = item.creation_data.size();
            creation.push_back(static_cast<std::uint8_t>(n & 0xFF));
            creation.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            creation.insert(creation.end(), item.creation_data.begin(), item.creation_data.end());
        }
        const Rect r = dialog_units_to_pixels({item.x, item.y, item.x + item.cx, item.y + item.cy});
        CreateWindowArgs ia;
        ia.ex_style = item.ex_style;
        ia.class_name = item_class;
        ia.title = item.text.text;
        // Items are always children of the dialog, whatever style the template gives them.
        ia.style = item.style | style::child;
        ia.x = r.left;
        ia.y = r.top;
        ia.width = std::max(0, r.width());
        ia.height = std::max(0, r.height());
        ia.parent = dlg;
        ia.menu_or_id = item.id;
        ia.instance = instance;
        ia.param = creation.empty() ? 0 : reinterpret_cast<LParam>(creation.data());
        // An empty class name counts as a failed item.
        const Handle h = item_class.empty() ? 0 : create_window(ia);
        // Item creation can notify the dialog, which may destroy it.
        if (!is_window(dlg)) return 0;
        if (!h) {
            // With no_fail_create a failed item is skipped. Otherwise the whole dialog is
            // destroyed and 0 is returned.
            if (st & dialog_style::no_fail_create) continue;
            return fail();
        }
        if (font) send_message(h, msg::set_font, font, 0);
        if (!is_window(dlg)) return 0;
    }

    const Handle first = next_dialog_tab_item(dlg, 0, false);
    // The first tab stop goes in wparam. A nonzero answer asks the dialog to focus it.
    const LResult focus = send_message(dlg, msg::init_dialog, first, param);
    if (!is_window(dlg)) return 0;
    if (focus && first && is_child(dlg, first)) {
        // It is remembered even when the dialog is not active, so restore_focus gives it the focus
        // when the dialog is activated.
        if (DialogData* dd = data_of(dlg)) dd->focus_save = first;
        // A top-level dialog takes the focus when it becomes active.
        if (child || get_active_window() == dlg) focus_dialog_item(dlg, first);
    }
    // The template style is tested directly. Modal dialogs are excluded because
    // dialog_box_indirect shows them.
    if (!modal && (t.style & style::visible) && is_window(dlg))
        show_window(dlg, child ? show::show : show::normal);
    return is_window(dlg) ? dlg : 0;
}

} // namespace

// ---- the default dialog processing -----------------------------------------------------------

LResult def_dialog_proc(Handle dlg, Msg message, WParam wparam, LParam lparam) {
    switch (message) {
    case msg::nc_create:
        // try_emplace leaves an entry that create_dialog or default_dialog_proc already made
        // untouched.
        dialogs().try_emplace(dlg);
        break;
    case msg::nc_destroy: {
        auto it = dialogs().find(dlg);
        if (it != dialogs().end()) {
            if (it->second.disabled_owner) enable_window(it->second.disabled_owner, true);
            // The font handle is copied out before the erase destroys the entry.
            const Handle font = it->second.owned_font;
            dialogs().erase(it);
            if (font) delete_object(font);
        }
        break;
    }
    case msg::erase_background: {
        const Handle dc = static_cast<Handle>(wparam);
        // The dialog, and so its procedure, chooses the brush. A zero answer or a non-brush falls
        // back to the button-face brush.
        Handle brush = static_cast<Handle>(send_message(dlg, msg::ctl_color_dlg, dc, dlg));
        if (!brush || object_type(brush) != GdiType::Brush)
            brush = sys_color_brush(gfx::SystemColor::ButtonFace);
        fill_rect(dc, client_rect(dlg), brush);
        // Returning 1 reports that the background was erased.
        return 1;
    }
    case msg::ctl_color_msgbox:
    case msg::ctl_color_edit:
    case msg::ctl_color_listbox:
    case msg::ctl_color_btn:
    case msg::ctl_color_dlg:
    case msg::ctl_color_scrollbar:
    case msg::ctl_color_static: {
        const Handle dc = static_cast<Handle>(wparam);
        // Edit and list box controls use one set of system color indexes, and every other control
        // uses the other set. The background color and the returned brush share the same index.
        const bool window_colors =
            message == msg::ctl_color_edit || message == msg::ctl_color_listbox;
        set_text_color(dc, sys_color(window_colors ? 8 : 18));
        set_bk_color(dc, sys_color(window_colors ? 5 : 15));
        return sys_color_brush(window_colors ? 5 : 15);
    }
    case msg::close: {
        const Handle cancel = dialog_item(dlg, dialog_id::cancel);
        // A disabled Cancel button blocks closing. With no Cancel item at all, the command is
        // still sent, carrying a zero handle.
        if (cancel && !is_enabled(cancel)) return 0;
        send_message(dlg, msg::command, command_wparam(dialog_id::cancel, button_notify::clicked),
                     cancel);
        return 0;
    }
    case msg::activate:
        // A nonzero low word means the dialog is being activated.
        if (lo_word(wparam) != 0)
            restore_focus(dlg);
        else
            save_focus(dlg);
        return 0;
    case msg::set_focus:
        restore_focus(dlg);
        return 0;
    case msg::show_window:
        // Hiding the dialog saves its focus, just as deactivating does.
        if (wparam == 0) save_focus(dlg);
        break;
    case msg::set_font:
        // The font is only recorded, not owned. A nonzero low word in lparam repaints the whole
        // dialog.
        if (DialogData* d = data_of(dlg)) d->font = static_cast<Handle>(wparam);
        if (lo_word(static_cast<std::uint64_t>(lparam))) invalidate_rect(dlg, nullptr, true);
        return 0;
    case msg::get_font:
        return dialog_font(dlg);
    case msg::next_dialog_control: {
        Handle target = 0;
        // A nonzero low word in lparam means wparam names the control. Otherwise a nonzero wparam
        // means move backward.
        if (lo_word(static_cast<std::uint64_t>(lparam)) != 0) {
            target = static_cast<Handle>(wparam);
        } else {
            Handle from = get_focus();
            // Climbs from the focus to the dialog's direct child. A focus outside the dialog ends
            // with from = 0, so the search starts from the beginning.
            while (from && window(from) && window(from)->is_child() && get_parent(from) != dlg)
                from = get_parent(from);
            if (from && get_parent(from) != dlg) from = 0;
            target = next_dialog_tab_item(dlg, from, wparam != 0);
        }
        if (target && is_child(dlg, target)) focus_dialog_item(dlg, target);
        return 0;
    }
    case dialog_msg::get_def_id: {
        const std::uint16_t id = default_id(dlg);
        // The high word has_def_id marks a valid answer. Zero means there is no default button.
        return id ? make_long(id, has_def_id) : 0;
    }
    case dialog_msg::set_def_id:
        set_default_id(dlg, static_cast<std::uint16_t>(wparam));
        return 1;
    default:
        break;
    }
    return def_window_proc(dlg, message, wparam, lparam);
}

LResult default_dialog_proc(Handle dlg, Msg message, WParam wparam, LParam lparam) {
    // The entry exists before the dialog procedure sees nc_create.
    if (message == msg::nc_create) dialogs().try_emplace(dlg);
    const Handle proc = static_cast<Handle>(get_window_long(dlg, dialog_long::dialog_proc));
    if (WindowProcFn fn = proc ? proc_function(proc) : nullptr) {
        // The result is cleared first, so a procedure that returns nonzero without storing a
        // result yields 0.
        set_window_long(dlg, dialog_long::msg_result, 0);
        const LResult r = fn(dlg, message, wparam, lparam);
        // The procedure's answer to init_dialog and query_drag_icon is always returned as is. A
        // zero ctl_color answer falls through to the default colors.
        if (answers_directly(message)) {
            if (message == msg::init_dialog || message == msg::query_drag_icon || r != 0) return r;
        } else if (r != 0) {
            return is_window(dlg) ? get_window_long(dlg, dialog_long::msg_result) : 0;
        }
        // Once the procedure has destroyed the dialog, default processing is skipped, except for
        // nc_destroy, which must still erase the map entry.
        if (!is_window(dlg) && message != msg::nc_destroy) return 0;
    } else if (message == msg::init_dialog) {
        return 1; // no procedure: the focus goes to the first tab stop
    }
    return def_dialog_proc(dlg, message, wparam, lparam);
}

// ---- creation and ending ---------------------------------------------------------------------

Handle create_dialog_indirect(Handle instance, std::span<const std::uint8_t> dialog_template,
                              Handle owner, DialogProcFn proc, LParam init_param) {
    // A template that fails to parse sets the invalid-parameter error. create_dialog failures set
    // none here.
    std::optional<DialogTemplate> t = parse_dialog_template(dialog_template);
    if (!t) {
        set_last_error(error::invalid_parameter);
        return 0;
    }
    return create_dialog(*t, instance, owner, proc, init_param, false);
}

std::optional<LResult> dialog_box_indirect(Handle instance,
                                           std::span<const std::uint8_t> dialog_template,
                                           Handle owner, DialogProcFn proc, LParam init_param) {
    std::optional<DialogTemplate> t = parse_dialog_template(dialog_template);
    if (!t) {
        set_last_error(error::invalid_parameter);
        return std::nullopt;
    }
    // The owner of a modal dialog is a top-level window.
    const Handle top_owner = owner && is_window(owner) ? get_ancestor_root(owner) : 0;
    if (owner && !top_owner) return std::nullopt;
    // The owner's focus is remembered before disabling it takes the focus away.
    if (top_owner && is_dialog(top_owner)) save_focus(top_owner);
    const Handle dlg = create_dialog(*t, instance, top_owner, proc, init_param, true);
    if (!dlg) return std::nullopt;
    DialogData* d = data_of(dlg);
    if (!d) return std::nullopt;
    d->running = true;
    // ended may already be set if end_dialog ran during init_dialog. The owner is then neither
    // disabled nor shown to, and an owner that was already disabled stays disabled afterward.
    if (!d->ended && top_owner && is_window(top_owner) && is_enabled(top_owner)) {
        enable_window(top_owner, false);
        if ((d = data_of(dlg))) d->disabled_owner = top_owner;
    }
    if ((d = data_of(dlg)) && !d->ended) show_window(dlg, show::normal);

    const bool idle_messages = !(t->style & dialog_style::no_idle_msg);
    // Cancel is the result whenever the loop ends without end_dialog, for example when the dialog
    // is destroyed elsewhere or a quit message arrives.
    LResult result = dialog_id::cancel;
    for (;;) {
        d = data_of(dlg);
        if (!d) break; // destroyed by someone else
        if (d->ended) {
            result = d->result;
            break;
        }
        Message m;
        // enter_idle reaches the owner only when the queue is empty, just before get_message
        // waits. The dialog is passed in lparam.
        if (idle_messages && top_owner && !peek_message(&m, 0, 0, 0, PeekMode::NoRemove)) {
            send_message(top_owner, msg::enter_idle, 0, dlg);
            if (!data_of(dlg)) break;
        }
        if (!get_message(&m)) {
            // The program is ending: the dialog goes, and the caller's loop sees the quit.
            post_quit_message(static_cast<int>(m.wparam));
            break;
        }
        // dialog_message claims keyboard navigation. Everything else is translated and dispatched
        // normally.
        if (!dialog_message(dlg, m)) {
            translate_message(m);
            dispatch_message(m);
        }
    }
    if ((d = data_of(dlg))) {
        d->running = false;
        if (d->disabled_owner) {
            const Handle o = d->disabled_owner;
            // Clearing the field first keeps nc_destroy from enabling the owner a second time.
            d->disabled_owner = 0;
            enable_window(o, true);
        }
    }
    // end_dialog only hides the dialog, so it is destroyed here.
    if (is_window(dlg)) destroy_window(dlg);
    return result;
}

bool end_dialog(Handle dlg, LResult result) {
    DialogData* d = data_of(dlg);
    if (!d || !is_window(dlg)) return false;
    // The modal loop sees this on its next turn, after the current message returns. A modeless
    // dialog is only hidden and stays alive.
    d->ended = true;
    d->result = result;
    if (d->modal && d->disabled_owner) {
        const Handle o = d->disabled_owner;
        d->disabled_owner = 0;
        enable_window(o, true);
    }
    if (is_window(dlg)) show_window(dlg, show::hide);
    return true;
}

// Any window that has a map entry counts as a dialog, whatever its class.
bool is_dialog(Handle h) {
    return is_window(h) && data_of(h) != nullptr;
}

bool is_modal_dialog(Handle h) {
    DialogData* d = data_of(h);
    return d && d->modal && is_window(h);
}

// ---- items -----------------------------------------------------------------------------------

Handle dialog_item(Handle dlg, int id) {
    // The low 16 bits of both ids are compared, so an id of 0x10001 matches a control with id 1.
    Window* w = window(dlg);
    if (!w) return 0;
    // The first created of several with the same id.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* c = window(*it); c && static_cast<int>(c->id & 0xFFFF) == (id & 0xFFFF))
            return *it;
    return 0;
}

int dialog_control_id(Handle control) {
    Window* w = window(control);
    // Top-level windows have no control id and yield 0. A child's id is returned unmasked.
    if (!w || !w->is_child()) return 0;
    return static_cast<int>(w->id);
}

LResult send_dialog_item_message(Handle dlg, int id, Msg message, WParam wparam, LParam lparam) {
    const Handle h = dialog_item(dlg, id);
    // A missing item gives 0 without sending anything, which looks the same as an item that
    // answered 0.
    return h ? send_message(h, message, wparam, lparam) : 0;
}

int is_dialog_button_checked(Handle dlg, int id) {
    return static_cast<int>(send_dialog_item_message(dlg, id, button_msg::get_check, 0, 0));
}

namespace detail {

void register_dialog_classes() {
    WindowClassInfo c;
    c.name = std::string(system_class::dialog);
    c.proc = register_window_proc(&default_dialog_proc);
    // The background brush is left empty because def_dialog_proc's erase_background handler paints
    // the background.
    c.style = class_style::save_bits | class_style::dblclks | class_style::global_class;
    c.window_extra = dialog_extra_bytes;
    c.background = 0; // erased by the dialog itself
    register_class(c);
    register_static_class();
    register_button_class();
    // Registers the dialog class, then the static and button classes, and installs dialog_message
    // as the keyboard filter. The dialog class must be registered before create_dialog can find it
    // by name.
    set_dialog_message_handler(&dialog_message);
}

} // namespace detail

} // namespace korvel::platform
