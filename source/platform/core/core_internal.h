// The core of the windowing system: handles (handles.cpp), the message queue, timers and
// dispatch (message_queue.cpp), input routing, focus and capture (input.cpp), accelerators
// (accelerators.cpp), the session (session.cpp) and the choice of backend (backend_factory.cpp).
// This header holds the running system's records (windows, timers, input state), which every
// room reads, and the calls the rooms make of the core and of the window manager (window/).
// The other rooms' hooks are in their own internal headers. Nothing outside source/platform
// includes this header.
#pragma once

#include "platform/backend.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/window_system.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::platform::detail {

struct WindowClass {
    WindowClassInfo info;
    WindowProcFn proc_fn = nullptr;
    std::uint32_t atom = 0;
    std::vector<std::uint8_t> extra;
    int window_count = 0;
};

enum class ShowState { Normal, Minimized, Maximized };

// Insets of the non-client area (frame, caption, menu bar, scroll bars) of a window.
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One scroll bar's values (scroll_bar.h) and what the pointer is doing with it.
struct ScrollData {
    int min = 0;
    int max = 0;
    std::uint32_t page = 0;
    int pos = 0;
    int track_pos = 0;     // the thumb while it is dragged
    bool tracking = false; // the thumb is being dragged
    int pressed = 0;       // the part held down (scroll_bar.cpp numbers them), 0 none
};

struct Window {
    Handle handle = 0;
    std::shared_ptr<WindowClass> cls;
    Handle parent = 0;            // child windows
    Handle owner = 0;             // top-level windows
    std::vector<Handle> children; // top of the z-order first
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::string text;
    Rect rect;   // outer rectangle in the parent's client coordinates (screen for top-level)
    Rect client; // client rectangle relative to the outer top-left corner
    Handle proc = 0;
    WindowProcFn proc_fn = nullptr;
    LParam user_data = 0;
    LParam id = 0;
    Handle instance = 0;
    std::vector<std::uint8_t> extra;
    gfx::Region update; // client coordinates
    bool erase_pending = false;
    bool frame_dirty = false;
    bool destroying = false;
    bool created = false; // past the creation messages
    ShowState show_state = ShowState::Normal;
    Rect restore_rect;
    // A top-level window's frame and caption as a window manager draws them, when it says.
    std::optional<Insets> wm_frame;
    Handle menu = 0;
    std::map<std::string, std::uint64_t, std::less<>> props;
    std::optional<gfx::Region> shape; // window coordinates
    int dispatch_depth = 0;
    Handle font = 0;       // what the default procedure answers for the get-font message
    std::uint32_t ui_cues = 0; // top-level windows: the ui_state cues hidden now
    Handle icon_small = 0; // set with the set-icon message
    Handle icon_big = 0;
    // The bars by scroll_bar_kind: horizontal, vertical, and the control's own.
    std::array<ScrollData, 3> scroll{};

    // Top-level windows only.
    gfx::Surface backing; // the whole window, frame included
    gfx::Region dirty;    // backing coordinates, not yet presented
    Size min_track{0, 0};
    Size max_track{0, 0};

    bool is_child() const { return (style & style::child) != 0; }
    bool is_visible_flag() const { return (style & style::visible) != 0; }
    bool is_disabled_flag() const { return (style & style::disabled) != 0; }
    int width() const { return rect.width(); }
    int height() const { return rect.height(); }
};

struct Timer {
    Handle window = 0;
    std::uint64_t id = 0;
    std::uint32_t elapse = 0;
    std::uint64_t due = 0;
    TimerProcFn proc = nullptr;
};

struct MouseTracking {
    Handle window = 0;
    std::uint32_t flags = 0; // tme::leave | tme::hover still pending
    std::uint32_t hover_ms = 400;
    std::uint64_t hover_start = 0;
    Point hover_point;
};

struct ClickMemory {
    Handle window = 0;
    MouseButton button = MouseButton::Left;
    std::uint64_t time = 0;
    Point pt;
    bool valid = false;
};

struct System {
    std::unique_ptr<Backend> backend;
    HandleTable<Window> windows{ObjectKind::Window};
    std::unordered_map<std::string, std::shared_ptr<WindowClass>> classes;
    std::uint32_t next_atom = 0xC000;
    std::vector<Handle> top_levels; // top of the z-order first
    Handle desktop = 0;
    Handle instance = 0;

    Handle focus = 0;
    Handle active = 0;
    Handle capture = 0;
    Handle pointer_window = 0; // the deepest window under the pointer
    Point cursor;
    int cursor_shape = 0; // the shape shown last (CursorShape numbering)
    // Key state as the device reports it, and as of the last input message taken from the
    // queue (what handlers see).
    std::array<std::uint8_t, 256> key_down{};
    std::array<std::uint8_t, 256> key_toggled{};
    std::array<std::uint8_t, 256> sync_down{};
    std::array<std::uint8_t, 256> sync_toggled{};
    // Presses of keys other than Alt taken from the queue: the menus tell by it whether Alt was
    // pressed alone, whoever handled the keys in between.
    std::uint64_t other_keys_taken = 0;
    MouseTracking tracking;
    ClickMemory last_click;

    std::deque<Message> posted;
    bool quit_pending = false;
    int quit_code = 0;
    std::vector<Timer> timers;
    std::uint64_t next_timer_id = 1;
    std::function<bool()> idle_handler;
    std::function<void(const InputEvent&)> input_observer; // real input, before routing
    // what is presented, before the backend takes it
    std::function<void(Handle, const std::vector<Rect>&)> present_observer;
    DialogMessageFn dialog_message = nullptr;
    int send_depth = 0;

    std::uint32_t last_error = 0;
};

// The running system; starts it with default options when needed.
System& sys();
// The running system or null when not started (for shutdown paths).
System* sys_if_running();

Window* window(Handle h);
std::shared_ptr<Window> window_ref(Handle h);
WindowProcFn proc_function(Handle proc);
LResult call_proc(const std::shared_ptr<Window>& w, Msg message, WParam wparam, LParam lparam);

// Geometry helpers.
// The frame and caption: what a window manager's decoration stands in for.
Insets frame_insets(const Window& w);
// The whole non-client area: frame, caption, menu bar, client edge, scroll bars.
Insets nc_insets(const Window& w);
void recompute_client(Window& w);
// The outer rectangle whose client area recompute_client() puts at `client` (same coordinates).
Rect outer_for_client(const Window& w, const Rect& client);
Point screen_origin(const Window& w);        // outer top-left corner on the screen
Point client_screen_origin(const Window& w); // client top-left corner on the screen
Window* top_level_of(Handle h);
// The outer top-left corner of `w` in its top-level window's backing surface.
Point backing_origin(const Window& w);
// Pixels of `w` that drawing may touch, in backing coordinates of its top-level window.
enum class DrawArea { Client, Whole };
gfx::Region visible_region(const Window& w, DrawArea area, bool clip_children);
// Notes that pixels of a top-level window's backing surface changed.
void mark_dirty(Window& top, const gfx::Region& backing_region);
void invalidate_in(Window& w, const gfx::Region& client_region, bool erase, bool with_children);
// Invalidates the part of the parent (or, for a top-level window, nothing) under `outer`,
// given in the parent's client coordinates, and of the siblings there.
void expose_parent_area(Handle parent, const Rect& outer_in_parent);
bool is_top_level(const Window& w);
bool window_shown(const Window& w); // the window and its ancestors are visible, not minimised

// Tree walk in painting order: parents before their children, top-level windows in z-order.
template <class F> void for_each_window(F&& f);

// Input routing (input.cpp).
class Input : public EventSink {
public:
    void pointer_moved(Point screen) override;
    void pointer_button(MouseButton button, ButtonAction action, Point screen) override;
    void pointer_wheel(int delta, Point screen) override;
    void key(int vk, KeyAction action, int scan_code, bool extended,
             std::string_view text) override;
    void pointer_left() override;
    void window_exposed(Handle window, Rect rect) override;
    void window_configured(Handle window, Rect client_on_screen) override;
    void window_frame_extents(Handle window, std::optional<FrameExtents> extents) override;
    void window_close_requested(Handle window) override;
    void window_focus(Handle window, bool focused) override;
    void window_state(Handle window, int show_command) override;
    void lock_keys(bool caps_lock, bool num_lock) override;
};
Input& input_sink();
// What the backend delivers: the input sink, with real input shown to the input observer first.
EventSink& backend_sink();
// Finds the window under a screen point and the hit-test code it answers.
Handle hit_test(Point screen, int* hit_code);
void forget_window_input(Handle h); // the window is dying: focus, capture, tracking
void check_hover(std::uint64_t now);
std::optional<std::uint64_t> hover_deadline();
void post_input(Message m);
// Brings the key state handlers see up to date with an input message taken from the queue.
void note_input_taken(const Message& m);
void activate_after_loss(Handle dying_or_hidden);
// The user (or the window manager) gave a top-level window a new outer rectangle: the size
// limits apply.
void user_resize(Handle window, Rect outer);

// Queue (message_queue.cpp).
void remove_messages_for(Handle window);
void kill_timers_for(Handle window);

// Presents every dirty top-level window.
void present_all();
// Default drawing of the non-client area (frame, caption, close box) of a window
// (window/nonclient.cpp).
void paint_non_client(Handle window);

// Built-in window classes, registered when the system starts.
void register_system_classes();
// Registers a built-in control class (global, with double clicks and `window_extra` bytes),
// unless a class of that name exists already.
void register_control_class(std::string_view name, WindowProcFn proc, int window_extra = 0);

// Draws the caret (caret.cpp) on a paint DC of its window, after the window painted.
void draw_caret_after_paint(Handle window, Handle dc);

template <class F> void for_each_window_in(Handle h, F& f) {
    std::shared_ptr<Window> w = window_ref(h);
    if (!w) return;
    f(*w);
    std::vector<Handle> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        for_each_window_in(*it, f);
}

template <class F> void for_each_window(F&& f) {
    std::vector<Handle> tops = sys().top_levels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        for_each_window_in(*it, f);
}

} // namespace korvel::platform::detail
