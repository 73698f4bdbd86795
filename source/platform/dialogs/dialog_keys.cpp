// The keyboard interface of dialogs: the dialog-message test, tab stops, groups and mnemonics.
#include "platform/dialog.h"

#include "platform/core/core_internal.h"
#include "platform/dialogs/dialogs_internal.h"
#include "platform/gfx/case_fold.h"

#include <algorithm>

namespace korvel::platform {

using namespace detail;

namespace {

// The dialog's children in creation order.
std::vector<Handle> controls_of(Handle dlg) {
    Window* w = window(dlg);
    if (!w) return {};
    return {w->children.rbegin(), w->children.rend()};
}

bool usable(Handle h) {
    Window* w = window(h);
    return w && w->is_visible_flag() && !w->is_disabled_flag();
}

// The direct child of `dlg` that holds `h` (h itself when it is one), or 0.
Handle control_holding(Handle dlg, Handle h) {
    while (h && window(h) && window(h)->is_child()) {
        const Handle parent = window(h)->parent;
        if (parent == dlg) return h;
        h = parent;
    }
    return 0;
}

bool is_static_class(Handle h) {
    return class_name_of(h) == system_class::static_;
}
bool is_button_class(Handle h) {
    return class_name_of(h) == system_class::button;
}

bool has_mnemonic(Handle h, char32_t c) {
    if (is_static_class(h) && (get_window_long(h, window_long::style) & static_style::no_prefix))
        return false;
    return gfx::has_hot_key(window_text(h), c);
}

bool is_radio(Handle h) {
    return (send_message(h, msg::get_dlg_code, 0, 0) & dialog_code::radio_button) != 0;
}

// A radio button is entered at the checked button of its group, when one is.
Handle entry_of_group(Handle h) {
    if (!h || !is_radio(h)) return h;
    for (Handle other : dialog_group_of(h))
        if (usable(other) && is_radio(other) &&
            send_message(other, button_msg::get_check, 0, 0) == button_check::checked)
            return other;
    return h;
}

// The keyboard was used to move about the dialog: from now on the focus is shown.
void show_focus_cues(Handle dlg) {
    if (is_window(dlg))
        send_message(dlg, msg::change_ui_state,
                     ui_state_wparam(ui_action::clear, ui_state::hide_focus), 0);
}

// Acts on a control reached by its mnemonic.
void activate_mnemonic(Handle dlg, Handle target) {
    LResult code = send_message(target, msg::get_dlg_code, 0, 0);
    if (code & dialog_code::static_) {
        // A label (a static text, a group box) hands the mnemonic on to the next tab stop after
        // it, which is only focused: a radio group is entered at its checked button.
        std::vector<Handle> kids = controls_of(dlg);
        auto at = std::find(kids.begin(), kids.end(), target);
        target = 0;
        for (auto it = at == kids.end() ? kids.end() : at + 1; it != kids.end(); ++it) {
            if (!usable(*it) || !(get_window_long(*it, window_long::style) & style::tab_stop))
                continue;
            if (send_message(*it, msg::get_dlg_code, 0, 0) & dialog_code::static_) continue;
            target = *it;
            break;
        }
        if (target) focus_dialog_item(dlg, entry_of_group(target));
        return;
    }
    if (code & (dialog_code::def_push_button | dialog_code::undef_push_button)) {
        send_message(target, button_msg::click, 0, 0);
    } else if (code & dialog_code::button) {
        focus_dialog_item(dlg, target);
        if (is_window(target)) send_message(target, button_msg::click, 0, 0);
    } else {
        focus_dialog_item(dlg, target);
    }
}

// The control whose mnemonic is `c`, searching from the one after `from`, wrapping.
Handle find_mnemonic(Handle dlg, char32_t c, Handle from) {
    std::vector<Handle> kids = controls_of(dlg);
    const std::size_t n = kids.size();
    if (n == 0) return 0;
    std::size_t start = 0;
    if (auto at = std::find(kids.begin(), kids.end(), from); at != kids.end())
        start = static_cast<std::size_t>(at - kids.begin()) + 1;
    for (std::size_t step = 0; step < n; ++step) {
        const Handle h = kids[(start + step) % n];
        if (!usable(h)) continue;
        if (has_mnemonic(h, c)) return h;
    }
    return 0;
}

bool handle_key(Handle dlg, const Message& m, LResult code) {
    const int key = static_cast<int>(m.wparam);
    const Handle focus = m.window;
    const Handle control = control_holding(dlg, focus);
    switch (key) {
    case vk::tab: {
        if (code & dialog_code::want_tab) return false;
        if (get_key_state(vk::control) < 0) return false;
        const bool back = get_key_state(vk::shift) < 0;
        show_focus_cues(dlg);
        if (Handle next = next_dialog_tab_item(dlg, control, back)) focus_dialog_item(dlg, next);
        return true;
    }
    case vk::left:
    case vk::up:
    case vk::right:
    case vk::down: {
        if (code & dialog_code::want_arrows) return false;
        show_focus_cues(dlg);
        if (!control) return true;
        const Handle next = next_dialog_group_item(dlg, control, key == vk::left || key == vk::up);
        if (!next || next == control) return true;
        focus_dialog_item(dlg, next);
        // A radio button reached so is chosen (an automatic one checks itself and clears the
        // others of its group; the parent hears of it either way).
        if (is_window(next) && is_button_class(next) && is_radio(next))
            send_message(next, button_msg::click, 0, 0);
        return true;
    }
    case vk::return_: {
        int id = 0;
        Handle target = 0;
        if ((code & (dialog_code::def_push_button | dialog_code::undef_push_button)) && control &&
            usable(control)) {
            target = control;
            id = dialog_control_id(control);
        } else {
            const LResult def = send_message(dlg, dialog_msg::get_def_id, 0, 0);
            if (hi_word(static_cast<std::uint64_t>(def)) == has_def_id) {
                id = lo_word(static_cast<std::uint64_t>(def));
                target = dialog_item(dlg, id);
                if (target && !is_enabled(target)) return true;
            } else {
                id = dialog_id::ok;
                target = dialog_item(dlg, id);
            }
        }
        send_message(dlg, msg::command, command_wparam(id, button_notify::clicked), target);
        return true;
    }
    case vk::escape:
        send_message(dlg, msg::command, command_wparam(dialog_id::cancel, button_notify::clicked),
                     dialog_item(dlg, dialog_id::cancel));
        return true;
    default:
        return false;
    }
}

bool handle_char(Handle dlg, const Message& m, LResult code, bool with_alt) {
    const auto c = static_cast<char32_t>(m.wparam);
    if (c < 0x20 || c > 0x10FFFF) return false;
    if (!with_alt && (code & dialog_code::want_chars)) return false;
    const Handle target = find_mnemonic(dlg, c, control_holding(dlg, m.window));
    if (!target) return false;
    show_focus_cues(dlg);
    activate_mnemonic(dlg, target);
    return true;
}

} // namespace

bool dialog_message(Handle dlg, const Message& m) {
    if (!window(dlg) || !m.window) return false;
    if (m.window != dlg && !is_child(dlg, m.window)) return false;
    const bool key = m.message == msg::key_down || m.message == msg::key_up;
    const bool chr = m.message == msg::char_;
    const bool sys_chr = m.message == msg::sys_char;
    Message to = m;
    if (key || chr || sys_chr || m.message == msg::sys_key_down || m.message == msg::sys_key_up) {
        // Keys typed ahead were addressed when they were typed: they belong to the control that
        // has the focus now.
        const Handle focus = get_focus();
        if (focus && (focus == dlg || is_child(dlg, focus))) to.window = focus;
    }
    if (m.message == msg::key_down || chr || sys_chr) {
        Message copy = to;
        const LResult code =
            send_message(to.window, msg::get_dlg_code, to.wparam, reinterpret_cast<LParam>(&copy));
        if (!window(dlg)) return true;
        if (!(code & dialog_code::want_message)) {
            if (m.message == msg::key_down && handle_key(dlg, to, code)) return true;
            if ((chr || sys_chr) && handle_char(dlg, to, code, sys_chr)) return true;
        }
    }
    // The characters a key types follow it to wherever it went.
    translate_message(m);
    dispatch_message(to);
    return true;
}

Handle next_dialog_tab_item(Handle dlg, Handle control, bool previous) {
    if (!window(dlg)) return 0;
    if (control && get_parent(control) != dlg) control = control_holding(dlg, control);
    const Handle next = next_tab_stop(dlg, control, previous);
    const Handle entry = entry_of_group(next);
    return entry == control ? next : entry;
}

Handle next_dialog_group_item(Handle dlg, Handle control, bool previous) {
    Window* c = window(control);
    if (!window(dlg) || !c || !c->is_child() || c->parent != dlg) return 0;
    const std::vector<Handle> group = dialog_group_of(control);
    auto at = std::find(group.begin(), group.end(), control);
    if (at == group.end()) return 0;
    const std::size_t n = group.size();
    const std::size_t i = static_cast<std::size_t>(at - group.begin());
    for (std::size_t step = 1; step < n; ++step) {
        const std::size_t j = previous ? (i + n - step) % n : (i + step) % n;
        if (usable(group[j])) return group[j];
    }
    return control;
}

bool focus_dialog_item(Handle dlg, Handle control) {
    if (!window(dlg) || !is_child(dlg, control)) return false;
    set_focus(control);
    if (get_focus() != control) return false;
    // An edit field shows its whole text selected when reached from the keyboard.
    if (send_message(control, msg::get_dlg_code, 0, 0) & dialog_code::has_set_sel)
        send_message(control, 0x00B1, 0, -1);
    return true;
}

namespace detail {

std::vector<Handle> dialog_group_of(Handle control) {
    const Handle parent = get_parent(control);
    if (!parent || !window(control) || !window(control)->is_child()) return {};
    std::vector<Handle> kids = controls_of(parent);
    auto at = std::find(kids.begin(), kids.end(), control);
    if (at == kids.end()) return {};
    auto starts_group = [](Handle h) {
        return (get_window_long(h, window_long::style) & style::group) != 0;
    };
    std::size_t first = static_cast<std::size_t>(at - kids.begin());
    while (first > 0 && !starts_group(kids[first]))
        --first;
    std::size_t end = static_cast<std::size_t>(at - kids.begin()) + 1;
    while (end < kids.size() && !starts_group(kids[end]))
        ++end;
    return {kids.begin() + static_cast<std::ptrdiff_t>(first),
            kids.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace detail

} // namespace korvel::platform
