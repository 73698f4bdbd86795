// Helpers shared by the menu tests: a scripted user (steps run whenever the program would wait
// for input) and a headless session.
#pragma once

#include "platform/backend.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/script.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace menutest {

namespace pf = korvel::platform;

using korvel_test::Script;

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
    // Appended in place: GCC 12 reports a false array-bounds overflow for the chain of '+' here.
    std::string path = KORVEL_BINARY_DIR;
    path += '/';
    path += name;
    pf::gfx::write_png(s, path);
    return path;
}

} // namespace menutest
