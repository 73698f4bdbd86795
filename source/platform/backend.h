// Backends: where the windowing system gets its input and clock and where finished pixels go.
// The headless backend keeps a virtual screen in memory; the X11 backend shows each top-level
// window as an X window. Nothing above this header knows which one runs.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

namespace gfx {
class Surface;
class Region;
} // namespace gfx

enum class MouseButton { Left, Right, Middle };
enum class ButtonAction { Press, Release };
enum class KeyAction { Press, Release };
enum class CursorShape {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand
};

// The widths of a window manager's frame around a top-level window's content rectangle.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

// What a backend tells the windowing system. Implemented by the window system; backends call it
// while they deliver events (inside wait() or poll()).
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void pointer_moved(Point screen) = 0;
    virtual void pointer_button(MouseButton button, ButtonAction action, Point screen) = 0;
    virtual void pointer_wheel(int delta, Point screen) = 0;
    // A key went down or up. `vk` is the virtual-key code; `text` the characters it produced
    // (UTF-8), empty for keys that produce none.
    virtual void key(int vk, KeyAction action, int scan_code, bool extended,
                     std::string_view text) = 0;
    // The pointer left every window of ours (X11 leave from a top-level window).
    virtual void pointer_left() = 0;
    // A top-level window's pixels were lost (X11 expose); repaint the rectangle (client coords).
    virtual void window_exposed(Handle window, Rect rect) = 0;
    // The window manager moved or resized a top-level window: its client area is now at `rect`
    // on the screen.
    virtual void window_configured(Handle window, Rect client_on_screen) = 0;
    // The window manager's frame around the window's content rectangle changed (nullopt: it
    // says nothing, our own frame and caption count). The client area stays where it is on the
    // screen; the outer rectangle takes the window manager's frame.
    virtual void window_frame_extents(Handle window, std::optional<FrameExtents> extents) = 0;
    virtual void window_close_requested(Handle window) = 0;
    virtual void window_focus(Handle window, bool focused) = 0;
    virtual void window_state(Handle window, int show_command) = 0;
    // The lock keys as the keyboard reports them (a real keyboard may have had them on before
    // the program started).
    virtual void lock_keys(bool caps_lock, bool num_lock) = 0;
};

// Real input as a backend delivers it through the sink (never injected input), as the input
// observer of session.h sees it before the window system routes it.
struct InputEvent {
    enum class Kind { PointerMove, PointerButton, Wheel, Key, PointerLeft, CloseRequest };
    Kind kind = Kind::PointerMove;
    std::uint64_t time = 0; // the clock's milliseconds when the event was delivered
    Point screen{};         // pointer events
    MouseButton button = MouseButton::Left;
    ButtonAction button_action = ButtonAction::Press;
    int wheel_delta = 0;
    int vk = 0; // keys
    KeyAction key_action = KeyAction::Press;
    std::string text; // keys: the UTF-8 text the key typed, if any
    Handle window = 0; // close requests
};

// Where a top-level window is. Every backend gets the same geometry: the outer rectangle holds
// the frame and caption exactly as our own painting lays them out, and the client rectangle lies
// inside it. `content` is the outer rectangle without the frame and caption, so it keeps the
// menu bar, the client edge and the scroll bars (all drawn by us) around the client rectangle.
// A backend whose window manager draws the decoration shows `content` only and lets the window
// manager put its own frame around it. Windows without a frame (popups, menus, tooltips) have
// `content` equal to `outer`.
struct TopLevelInfo {
    Rect outer;   // outer rectangle on the screen, frame included
    Rect client;  // client rectangle on the screen
    Rect content; // outer rectangle less the frame and caption, on the screen
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    bool popup_menu = false; // menus, tooltips, no-activate popups: no decoration, no activation
    Handle owner = 0;
};

enum class BackendKind { Auto, Headless, X11 };

// How a backend's clock runs: with the wall clock, or only when the program moves it (the
// headless backend, so that tests see every timer fire at a known moment).
enum class ClockKind { Wall, Virtual };

// The time a backend keeps. One concern of its own, so that the window system can read and
// move the clock without knowing which backend runs.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockKind clock_kind() const = 0;
    // Milliseconds since the backend started, monotonic.
    virtual std::uint64_t now() = 0;
    // Moves a virtual clock forward by `ms`; a wall clock cannot be moved and ignores it.
    virtual void advance_clock(std::uint64_t ms) {}
};

// The clipboard that other programs share, where a backend has one (X11: the CLIPBOARD
// selection). The window system keeps our contents itself and asks this only what others hold.
class SystemClipboard {
public:
    enum class Holder { Us, Other, Nobody };
    virtual ~SystemClipboard() = default;
    virtual Holder holder() = 0;
    // Our contents changed: offer them to the other programs (they read them back through
    // local_clipboard_text() and local_clipboard_bitmap() of clipboard.h).
    virtual void claim() = 0;
    // What another program holds: its text in the 8-bit character set, or a BMP file image.
    virtual std::optional<std::string> other_text() = 0;
    virtual std::optional<std::vector<std::uint8_t>> other_bmp() = 0;
    virtual bool other_offers_text() = 0;
    virtual bool other_offers_bitmap() = 0;
};

class Backend : public Clock {
public:
    ~Backend() override = default;
    virtual BackendKind kind() const = 0;
    virtual std::string_view name() const = 0;
    // True when a person sees the windows and can answer a dialog (X11); false when nobody
    // does (headless).
    virtual bool interactive() const = 0;
    virtual Size screen_size() const = 0;
    // True when the backend shows the frame and caption we paint (headless), false when a
    // window manager draws its own decoration around `TopLevelInfo::content` (X11). The
    // geometry does not depend on it: the insets are the same everywhere.
    virtual bool draws_frames() const = 0;
    // Delivers pending events to the sink without waiting.
    virtual void poll(EventSink& sink) = 0;
    // Waits until an event arrives or the clock reaches `deadline`, delivering events. Returns
    // false when it can be sure that nothing will ever arrive (headless, no deadline, no script).
    virtual bool wait(EventSink& sink, std::optional<std::uint64_t> deadline) = 0;

    // Top-level windows.
    virtual void window_created(Handle window, const TopLevelInfo& info) {}
    virtual void window_destroyed(Handle window) {}
    virtual void window_shown(Handle window, bool shown) {}
    virtual void window_moved(Handle window, const TopLevelInfo& info) {}
    virtual void window_title(Handle window, std::string_view title) {}
    virtual void window_shape(Handle window, const gfx::Region* shape) {}
    virtual void window_raised(Handle window) {}
    // The picture the window is known by (straight alpha in the fourth byte), or none.
    virtual void window_icon(Handle window, const gfx::Surface* icon) {}
    // Memory for a top-level window's backing surface that the backend shows without copying
    // it (X11: a shared-memory segment), or nullopt: the window system makes its own. Asked
    // whenever the surface is made anew; the surface keeps its memory alive by itself.
    virtual std::optional<gfx::Surface> make_backing(Handle window, Size size);
    // The window system is about to change pixels of a top-level window's backing surface:
    // returns once the backend no longer reads them.
    virtual void before_drawing(Handle window) {}
    // Finished pixels of a top-level window (its backing surface) for the dirty part (surface
    // coordinates).
    virtual void present(Handle window, const gfx::Surface& surface, const gfx::Region& dirty) {}
    virtual void set_cursor(CursorShape shape) {}
    virtual void grab_input(Handle window, bool grab) {}
    virtual void set_size_limits(Handle window, Size min_size, Size max_size) {}
    // Rings the display's bell at a volume from -100 to 100 (0: the display's own volume);
    // backends without a sound do nothing.
    virtual void ring_bell(int percent) {}
    // Where the input method shows what it is composing: the caret of the focused control, at
    // `screen` (screen coordinates) in the top-level window `window`. Backends without an input
    // method ignore it.
    virtual void set_input_method_spot(Handle window, Point screen) {}
    // The keyboard's own lock keys (X11: the locked Caps Lock and Num Lock modifiers), where the
    // backend can read and set them; backends without a keyboard of their own answer nothing
    // and refuse.
    struct LockKeys {
        bool caps_lock = false;
        bool num_lock = false;
    };
    virtual std::optional<LockKeys> lock_keys() { return std::nullopt; }
    virtual bool set_lock_key(int vk, bool on) { return false; }
    // Returns once the display has taken every frame presented so far (X11: the server has
    // processed the uploads); presenting itself does not wait for that.
    virtual void finish() {}
    // The whole screen as it is shown now (32-bit pixels, alpha 0xFF), or nullopt when the
    // backend has no screen of its own (headless: the window system composes one itself).
    virtual std::optional<gfx::Surface> capture_screen();
    // The clipboard shared with other programs, or null (headless: the clipboard stays ours).
    virtual SystemClipboard* system_clipboard() { return nullptr; }
};

// Creates the backend for `kind`. Auto: KORVEL_BACKEND=headless|x11 when set, else X11 when
// DISPLAY is set and opens, else headless. Returns null only when X11 is asked for explicitly
// and cannot be used.
std::unique_ptr<Backend> make_backend(BackendKind kind, std::string* why_not = nullptr);

} // namespace korvel::platform
