// Driving modal dialogs in tests: a headless session, and a driver that, whenever the program
// waits while one of our dialogs is active, records what it shows and runs the next step (which
// usually types keys). Without a step left the program starves and its loops end, so a test
// never hangs.
#pragma once

#include "classes/window.h"
#include "platform/dialog.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel::testing {

namespace pf = korvel::platform;

// One child of a dialog as a step saw it.
struct SeenChild {
    pf::Handle handle = 0;
    std::string cls;
    std::string text;
    int id = 0;
    pf::Rect rect; // screen
    std::uint32_t style = 0;
    int client_height = 0;
};

// What one step saw of the active dialog (recorded at once: the windows go with the dialog).
struct Seen {
    pf::Handle dialog = 0;
    std::string title;
    pf::Rect rect;
    std::vector<SeenChild> children; // creation order
    std::string texts;               // the children's texts, each followed by "|"
    pf::Handle focus = 0;
    pf::gfx::Surface picture; // the dialog's window, frame included
    pf::Point client_origin;  // where the client area starts in the picture

    const SeenChild* child(const std::string& cls, const std::string& text) const {
        for (const SeenChild& c : children)
            if (c.cls == cls && c.text == text) return &c;
        return nullptr;
    }
    const SeenChild* focused() const {
        for (const SeenChild& c : children)
            if (c.handle == focus) return &c;
        return nullptr;
    }
    std::vector<std::string> buttons() const {
        std::vector<std::string> b;
        for (const SeenChild& c : children)
            if (c.cls == "BUTTON") b.push_back(c.text);
        return b;
    }
};

// Presses and releases a key (modifiers first).
inline void press(std::initializer_list<int> keys) {
    for (int k : keys)
        pf::inject_key(k, pf::KeyAction::Press);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        pf::inject_key(*it, pf::KeyAction::Release);
}

class BoxDriver {
public:
    using Step = std::function<void(const Seen&)>;
    explicit BoxDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        pf::set_idle_handler([this] { return idle(); });
    }
    ~BoxDriver() { pf::set_idle_handler({}); }
    const std::vector<Seen>& seen() const { return seen_; }
    std::size_t steps_run() const { return next_; }

private:
    bool idle() {
        const pf::Handle a = pf::get_active_window();
        if (!a || !pf::is_dialog(a) || next_ >= steps_.size()) return false;
        Seen s;
        s.dialog = a;
        s.title = pf::window_text(a);
        s.rect = pf::window_rect(a);
        std::vector<pf::Handle> kids = pf::child_windows(a);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            SeenChild c;
            c.handle = *it;
            c.cls = pf::class_name_of(*it);
            c.text = pf::window_text(*it);
            c.id = pf::dialog_control_id(*it);
            c.rect = pf::window_rect(*it);
            c.style = static_cast<std::uint32_t>(pf::get_window_long(*it, -16));
            c.client_height = pf::client_rect(*it).height();
            s.texts += c.text + "|";
            s.children.push_back(std::move(c));
        }
        s.focus = pf::get_focus();
        const pf::Point origin = pf::client_to_screen(a, {0, 0});
        s.client_origin = {origin.x - s.rect.left, origin.y - s.rect.top};
        pf::flush_display();
        s.picture = pf::snapshot_window(a);
        seen_.push_back(std::move(s));
        steps_[next_++](seen_.back());
        return true;
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<Seen> seen_;
};

// A headless session for each test; windows and the session go at the end.
class HeadlessTest : public korvel_test::HeadlessTest {
protected:
    void TearDown() override {
        pf::set_idle_handler({});
        korvel_test::destroy_framework_windows();
        SYSREFRESH();
        korvel_test::HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }
};

// Colour channels of a picture's pixel.
struct Rgb {
    int r, g, b;
};
inline Rgb rgb_at(const pf::gfx::Surface& s, int x, int y) {
    const std::uint32_t p = s.pixel(x, y);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

} // namespace korvel::testing
