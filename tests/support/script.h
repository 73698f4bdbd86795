// A scripted user for the headless tests: steps run whenever the program would wait for input.
#pragma once

#include "platform/backend.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>

namespace korvel_test {

// Steps handed out one per idle moment: each injects some input and the program runs until it
// waits again. The test fails when a step never ran, and when the program waits for input after
// the last step: such a run would end only because no input can arrive any more, not because of
// what the script did, or never end while a timer runs; the script then posts a quit message so
// that the program's loops end. (A program meant to wait for a timer gets a step for it.)
class Script {
public:
    Script() {
        korvel::platform::set_idle_handler([this] {
            if (steps_.empty()) {
                ++waits_after_end_;
                korvel::platform::post_quit_message(0);
                return false;
            }
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
            return true;
        });
    }
    ~Script() {
        korvel::platform::set_idle_handler(nullptr);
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
        return then([x, y] { korvel::platform::inject_pointer_move({x, y}); });
    }
    Script& click(int x, int y,
                  korvel::platform::MouseButton b = korvel::platform::MouseButton::Left) {
        return then([x, y, b] {
            namespace pf = korvel::platform;
            pf::inject_pointer_move({x, y});
            pf::inject_button(b, pf::ButtonAction::Press, {x, y});
            pf::inject_button(b, pf::ButtonAction::Release, {x, y});
        });
    }
    Script& key(int vk) {
        return then([vk] { tap(vk); });
    }
    std::size_t left() const { return steps_.size(); }

    // Presses and releases a key now.
    static void tap(int vk) {
        korvel::platform::inject_key(vk, korvel::platform::KeyAction::Press);
        korvel::platform::inject_key(vk, korvel::platform::KeyAction::Release);
    }

private:
    std::deque<std::function<void()>> steps_;
    int waits_after_end_ = 0;
};

} // namespace korvel_test
