// The X11 backend: each top-level window of ours is one X window showing its backing surface;
// input, window-manager requests and the clock come from the X connection.
#pragma once

#include "platform/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace korvel::platform::x11 {

// Opens the display named by DISPLAY. Returns null with the reason in `why_not` when there is
// no display or it cannot be used.
std::unique_ptr<Backend> make_x11_backend(std::string* why_not);

// The X window id of a top-level window of ours, 0 when the running backend is not X11 or the
// window has no X window (tests, benchmarks, embedding).
unsigned long native_window(Handle window);
// The X display name the running backend is connected to, empty when none.
std::string display_name();
// Whether the running backend sends pixels through shared memory (MIT-SHM): the server offers
// it, KORVEL_X11_SHM=0 does not turn it off, and the server could attach our segments.
bool presents_through_shm();
// Where the input method's spot of a top-level window is, in its X window's coordinates, as
// last placed by set_input_method_spot; nothing when it was never placed or X11 does not run.
std::optional<Point> input_method_spot(Handle window);
// Sends every pixel of a top-level window's X window to the server, changed or not, and waits
// until the server has them: what showing a full repaint costs (the benchmarks measure it).
// False when the running backend is not X11 or the window has no backing surface.
bool present_whole_window(Handle window);

} // namespace korvel::platform::x11
