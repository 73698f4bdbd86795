// The headless session the windowing tests run in: a fixture that starts the windowing system
// headless before each test and ends it after, and the framework's clean-up around it.
#pragma once

#include "classes/window.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/platform_session.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvel_test {

// Destroys every window the framework still holds, so that none outlives its test.
inline void destroy_framework_windows() {
    for (const auto& w : std::vector<std::shared_ptr<korvel::TWindow>>(korvel::GETALLWIN()))
        if (w && w->hWnd) korvel::platform::destroy_window(w->hWnd);
}

// After the session ended: the framework forgets its application window and default window, so
// that the next test starts without them.
inline void forget_framework_windows() {
    korvel::KvSetAppWindow(0);
    korvel::SETWNDDEFAULT(nullptr);
}

} // namespace korvel_test
