// Starting and stopping the windowing system, and the controls a program or a test uses to
// drive it from outside: injected input, the virtual clock, snapshots of the screen.
#pragma once

#include "platform/backend.h"
#include "platform/types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

namespace gfx {
class Surface;
}

struct SessionOptions {
    BackendKind backend = BackendKind::Auto;
    Size headless_screen = default_screen_size;
};

// Starts the windowing system. Called implicitly (with the default options) by the first call
// that needs it. Returns false when the requested backend cannot start.
bool initialize(const SessionOptions& options = {}, std::string* why_not = nullptr);
bool initialized();
// Destroys every window and object and stops the backend. Handle values are still never reused.
void shutdown();
// The running backend's name: "headless" or "x11".
std::string_view backend_name();
// Which backend runs (starting the system if needed); nullopt when none could start.
std::optional<BackendKind> backend_kind();
// True when a person sees the windows and can answer a dialog (X11), false headless.
bool interactive();
// Whether the clock follows the wall clock or moves only through advance_clock().
ClockKind clock_kind();

// Input, as if it came from the user (screen coordinates). Works on every backend.
void inject_pointer_move(Point screen);
void inject_button(MouseButton button, ButtonAction action, Point screen);
void inject_wheel(int delta, Point screen);
// A key press or release; `text` is what the key types (UTF-8), if anything.
void inject_key(int vk, KeyAction action, std::string_view text = {});
// Files dropped at a screen point (as a file manager would drop them).
void inject_drop(Point screen, std::vector<std::string> files);
// The close button of a top-level window's frame (as the window manager would report it).
void inject_close_request(Handle window);

// Called for every real input event the backend delivers; an empty function stops observing.
void set_input_observer(std::function<void(const InputEvent&)> observer);

// Called with every top-level window's rectangles (in the window's own coordinates, frame
// included) each time its changed pixels are handed to the backend; an empty function stops
// observing. Shows what reaches the display: an X server receives exactly these rectangles.
void set_present_observer(
    std::function<void(Handle window, const std::vector<Rect>& rects)> observer);

// A virtual clock (headless): moves time forward, firing due timers as their messages come up.
// A wall clock ignores it.
void advance_clock(std::uint64_t ms);
// Headless: called when the queue is empty and the program would wait. The handler may inject
// input or post messages; returning false means it has nothing to give now (headless, the clock
// then jumps to the next timer).
void set_idle_handler(std::function<bool()> handler);
// The first moment after `after` on the platform's clock (`tick_count`) at which a timer, or the
// pointer's hover, falls due; nothing when none does.
std::optional<std::uint64_t> next_timer_due(std::uint64_t after);

// The program's name as its messages on stderr begin ("name: ..."): the name given here, else
// the name the program was started by.
std::string program_name();
void set_program_name(std::string name);

// The whole screen as the user sees it (every visible top-level window over the desktop).
gfx::Surface snapshot_screen();
// One window (frame included) as it is drawn now.
gfx::Surface snapshot_window(Handle window);

// Sends finished pixels of every window with pending changes to the backend and waits until
// the display has taken them.
void flush_display();

} // namespace korvel::platform
