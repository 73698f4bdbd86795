// Helpers shared by the dialog tests: a headless session, templates built from a short
// description, a scripted user, and a message pump that offers messages to a dialog first.
#pragma once

#include "platform/dialog.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "support/script.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dlgtest {

namespace pf = korvel::platform;
using pf::Handle;

class Session : public korvel_test::HeadlessTest {
protected:
    void TearDown() override {
        pf::set_idle_handler(nullptr);
        HeadlessTest::TearDown();
    }
};

inline pf::DialogItemTemplate item(std::uint16_t atom, std::string text, int id,
                                   std::uint32_t style, pf::Rect units) {
    pf::DialogItemTemplate i;
    i.style = style | pf::style::child | pf::style::visible;
    i.x = units.left;
    i.y = units.top;
    i.cx = units.width();
    i.cy = units.height();
    i.id = static_cast<std::uint16_t>(id);
    i.class_name.number = atom;
    i.text.text = std::move(text);
    return i;
}

inline pf::DialogTemplate dialog(std::string caption, pf::Rect units,
                                 std::vector<pf::DialogItemTemplate> items,
                                 std::uint32_t style = pf::style::popup | pf::style::caption |
                                                       pf::style::sys_menu |
                                                       pf::dialog_style::modal_frame) {
    pf::DialogTemplate t;
    t.style = style;
    t.x = units.left;
    t.y = units.top;
    t.cx = units.width();
    t.cy = units.height();
    t.caption = std::move(caption);
    t.items = std::move(items);
    return t;
}

using korvel_test::Script;

// Dispatches everything queued (paints included), offering each message to `dialog` first as
// a program's message loop does for its modeless dialogs.
inline void pump(Handle dialog = 0) {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == pf::msg::quit) break;
        if (dialog && pf::dialog_message(dialog, m)) continue;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

inline void tap(int vk) {
    Script::tap(vk);
}
inline void chord(int modifier, int vk) {
    pf::inject_key(modifier, pf::KeyAction::Press);
    tap(vk);
    pf::inject_key(modifier, pf::KeyAction::Release);
}

inline std::string save_png(const pf::gfx::Surface& s, const std::string& name) {
    // Appended in place: GCC 12 reports a false array-bounds overflow for the chain of '+' here.
    std::string path = KORVEL_BINARY_DIR;
    path += '/';
    path += name;
    pf::gfx::write_png(s, path);
    return path;
}

// A pixel of a snapshot as a colour 0x00BBGGRR.
inline pf::ColorRef at(const pf::gfx::Surface& s, int x, int y) {
    return pf::gfx::color_from_pixel(s.pixel(x, y) & 0x00FFFFFF);
}

} // namespace dlgtest
