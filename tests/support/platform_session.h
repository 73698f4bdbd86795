// What the platform-level tests share: a fixture that runs each test in a fresh headless
// session (and the start of one for fixtures of their own), a log of the messages test window
// and dialog procedures see, plain window creation and a pump.
#pragma once

#include "platform/session.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korvel_test {

// Starts the windowing system headless for each test and ends it afterwards. A fixture that does
// more calls SetUp first (inside ASSERT_NO_FATAL_FAILURE, so that a session that did not start
// stops the test) and TearDown where the session is to end.
// Starts the windowing system on the headless backend; false when it did not start.
inline bool start_headless_session() {
    korvel::platform::SessionOptions o;
    o.backend = korvel::platform::BackendKind::Headless;
    return korvel::platform::initialize(o);
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(start_headless_session()); }
    void TearDown() override { korvel::platform::shutdown(); }
};

// One message as a window procedure received it.
struct SeenMessage {
    korvel::platform::Handle window;
    korvel::platform::Msg message;
    korvel::platform::WParam wparam;
    korvel::platform::LParam lparam;
};

// The messages logged so far; a fixture clears it in its SetUp.
inline std::vector<SeenMessage>& message_log() {
    static std::vector<SeenMessage> log;
    return log;
}

// The logged messages of one kind, in order.
inline std::vector<SeenMessage> logged(korvel::platform::Msg message) {
    std::vector<SeenMessage> out;
    for (const SeenMessage& s : message_log())
        if (s.message == message) out.push_back(s);
    return out;
}

// Logs one message as a window or dialog procedure received it.
inline void log_message(korvel::platform::Handle w, korvel::platform::Msg m,
                        korvel::platform::WParam wp, korvel::platform::LParam lp) {
    message_log().push_back({w, m, wp, lp});
}

// A window procedure that logs every message and leaves it to the default processing.
inline korvel::platform::LResult logging_proc(korvel::platform::Handle w, korvel::platform::Msg m,
                                              korvel::platform::WParam wp,
                                              korvel::platform::LParam lp) {
    log_message(w, m, wp, lp);
    return korvel::platform::def_window_proc(w, m, wp, lp);
}

// The last logged message of one kind to one window, or nullptr.
inline const SeenMessage* last_logged(korvel::platform::Handle w, korvel::platform::Msg m) {
    const std::vector<SeenMessage>& log = message_log();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->window == w && it->message == m) return &*it;
    return nullptr;
}

// A window of `class_name` at `r` (parent coordinates for children, screen ones otherwise).
inline korvel::platform::Handle make_window(std::string_view class_name, std::uint32_t style,
                                            korvel::platform::Handle parent,
                                            korvel::platform::Rect r, std::string_view title = "",
                                            std::uint32_t ex_style = 0) {
    korvel::platform::CreateWindowArgs a;
    a.class_name = class_name;
    a.title = title;
    a.style = style;
    a.ex_style = ex_style;
    a.x = r.left;
    a.y = r.top;
    a.width = r.width();
    a.height = r.height();
    a.parent = parent;
    return korvel::platform::create_window(a);
}

// Dispatches every message waiting (paints included) without waiting for more, translating keys
// as a program's loop does.
inline void pump_messages() {
    korvel::platform::Message m;
    while (korvel::platform::peek_message(&m, 0, 0, 0, korvel::platform::PeekMode::Remove)) {
        if (m.message == korvel::platform::msg::quit) break;
        korvel::platform::translate_message(m);
        korvel::platform::dispatch_message(m);
    }
}

} // namespace korvel_test
