// Helpers shared by the menu tests: a scripted user (steps run whenever the program would wait
// for input) and a headless session.
#pragma once

#include "platform/backend.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace menutest {

namespace pf = korvel::platform;

// Steps handed out one per idle moment: each injects some input and the program runs until it
// waits again. The test fails when a step never ran, and when the program waits for input after
// the last step: such a run would end only because no input can arrive any more, not because of
// what the script did, or never end while a timer runs; the script then posts a quit message so
// that the program's loops end. (A program meant to wait for a timer gets a step for it.)
class Script {
public:
    Script() {
        pf::set_idle_handler([this] {
            if (steps_.empty()) {
                ++waits_after_end_;
                pf::post_quit_message(0);
                return false;
            }
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
            return true;
        });
    }
    ~Script() {
        pf::set_idle_handler(nullptr);
        EXPECT_EQ(steps_.size(), 0u) << "steps of the script never ran";
        EXPECT_EQ(waits_after_end_, 0)
            << "the program waited for input after the script's last step";
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    Script& move(int x, int y) {
        return then([x, y] { pf::inject_pointer_move({x, y}); });
    }
    Script& click(int x, int y, pf::MouseButton b = pf::MouseButton::Left) {
        return then([x, y, b] {
            pf::inject_pointer_move({x, y});
            pf::inject_button(b, pf::ButtonAction::Press, {x, y});
            pf::inject_button(b, pf::ButtonAction::Release, {x, y});
        });
    }
    Script& key(int vk) {
        return then([vk] {
            pf::inject_key(vk, pf::KeyAction::Press);
            pf::inject_key(vk, pf::KeyAction::Release);
        });
    }
    std::size_t left() const { return steps_.size(); }

private:
    std::deque<std::function<void()>> steps_;
    int waits_after_end_ = 0;
};

// Dispatches everything queued, as the message loop would, until the queue is empty.
inline void pump() {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == pf::msg::quit) break;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

// Writes a picture next to the test binary so that a person can look at it.
inline std::string save_png(const pf::gfx::Surface& s, const std::string& name) {
    const std::string path = std::string(KORVEL_BINARY_DIR) + "/" + name;
    pf::gfx::write_png(s, path);
    return path;
}

} // namespace menutest
