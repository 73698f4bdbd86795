/*
 * Hands out process-wide handle numbers, each tagged with an ObjectKind, and counts the live
 * handles of each kind. Numbers start at 0x10000 and only grow, so a released number is never
 * handed out again and a stale handle finds no kind.
 */
#include "platform/handles.h"

#include <array>

namespace korvel::platform {

namespace {

constexpr Handle first_handle = 0x10000;

struct HandleSpace {
    std::uint64_t next = first_handle;
    std::unordered_map<Handle, ObjectKind> kinds;
    std::array<std::size_t, static_cast<std::size_t>(ObjectKind::Count)> live{};
};

HandleSpace& space() {
    static HandleSpace s;
    return s;
}

} // namespace

Handle allocate_handle(ObjectKind kind) {
    HandleSpace& s = space();
    // Values at the very top are kept free: -1 and -2 mean "topmost"/"not topmost" to callers.
    if (s.next >= 0xFFFF0000u) return 0;
    // Post-increment: the handle is the counter's current value.
    Handle h = static_cast<Handle>(s.next++);
    s.kinds.emplace(h, kind);
    ++s.live[static_cast<std::size_t>(kind)];
    return h;
}

// Releasing an unknown or already released handle changes nothing, so no live count drops twice
// for one handle.
void release_handle(Handle h) {
    HandleSpace& s = space();
    auto it = s.kinds.find(h);
    if (it == s.kinds.end()) return;
    --s.live[static_cast<std::size_t>(it->second)];
    s.kinds.erase(it);
}

ObjectKind handle_kind(Handle h) {
    HandleSpace& s = space();
    auto it = s.kinds.find(h);
    // A handle that was never allocated, or was released, is ObjectKind::None.
    return it == s.kinds.end() ? ObjectKind::None : it->second;
}

std::size_t live_handle_count(ObjectKind kind) {
    return space().live[static_cast<std::size_t>(kind)];
}

} // namespace korvel::platform
