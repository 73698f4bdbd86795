#include "platform/headless/headless_backend.h"

namespace korvel::platform::headless {

bool HeadlessBackend::wait(EventSink&, std::optional<std::uint64_t> deadline) {
    // No user can type here: the only thing that can happen is the next timer. Time jumps
    // straight to it.
    if (!deadline) return false;
    if (*deadline > now_) now_ = *deadline;
    return true;
}

} // namespace korvel::platform::headless
