// A headless test of framework windows with timers: errors are recorded (none may be left at the
// end), and every timer still running and every framework window is ended afterwards.
#pragma once

#include "classes/timer.h"
#include "support/error_recording.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel_test {

class TimerWindowTest : public ErrorRecordingTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    void TearDown() override {
        for (const auto& t : std::vector(korvel::KvTimers()))
            t->End();
        destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        forget_framework_windows();
        restore_error_handler();
        EXPECT_TRUE(errors.empty());
    }

    // Dispatches every message waiting.
    static void pump() { pump_messages(); }
};

} // namespace korvel_test
