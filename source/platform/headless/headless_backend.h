// The headless backend: a virtual screen in memory and a clock that only moves when asked.
// Everything it does is deterministic, which is what the tests need.
#pragma once

#include "platform/backend.h"

namespace korvel::platform::headless {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(Size screen) : screen_(screen) {}

    BackendKind kind() const override { return BackendKind::Headless; }
    std::string_view name() const override { return "headless"; }
    bool interactive() const override { return false; }
    Size screen_size() const override { return screen_; }
    bool draws_frames() const override { return true; }
    ClockKind clock_kind() const override { return ClockKind::Virtual; }
    std::uint64_t now() override { return now_; }
    void advance_clock(std::uint64_t ms) override { now_ += ms; }
    void poll(EventSink&) override {}
    bool wait(EventSink&, std::optional<std::uint64_t> deadline) override;

private:
    Size screen_;
    std::uint64_t now_ = 0;
};

} // namespace korvel::platform::headless
