// The Korvel windowing system: window classes, windows, the message queue, timers, focus,
// capture and keyboard state. One process, one user-interface thread; nothing here is locked.
//
// Conventions:
// - Every call that takes a handle checks it: a stale, foreign or zero handle makes the call fail
//   (false / 0 / empty), it never crashes.
// - Messages are delivered to window procedures synchronously (send) or through the queue (post).
//   Window procedures may re-enter the system freely, and may destroy their own window: the
//   window's record stays alive until the dispatch that reached it has returned.
#pragma once

#include "platform/messages.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// ---- window procedures ---------------------------------------------------------------------
// A window procedure is named by a handle so that it travels as a plain number.
using WindowProcFn = LResult (*)(Handle window, Msg message, WParam wparam, LParam lparam);

// Gives a procedure a handle (the same function always gets the same handle).
Handle register_window_proc(WindowProcFn fn);
// The handle of the system's default window procedure.
Handle default_window_proc();
// Calls the procedure named by `proc` (0 or a stale handle: the default procedure).
LResult call_window_proc(Handle proc, Handle window, Msg message, WParam wparam, LParam lparam);
// The system's default processing of a message.
LResult def_window_proc(Handle window, Msg message, WParam wparam, LParam lparam);

// ---- window classes ------------------------------------------------------------------------
struct WindowClassInfo {
    std::string name; // stored and compared upper-cased
    std::uint32_t style = 0;
    int class_extra = 0;
    int window_extra = 0;
    Handle instance = 0;
    Handle cursor = 0;
    // Background brush: a brush handle, or a system colour index + 1 (values 1..31).
    Handle background = 0;
    std::string menu_name;
    Handle proc = 0; // 0: the default window procedure
    Handle icon = 0;
    Handle small_icon = 0;
};

// Registers a class; returns its atom (non-zero) or 0 when the name is taken or invalid.
std::uint32_t register_class(const WindowClassInfo& info);
bool unregister_class(std::string_view name);
std::optional<WindowClassInfo> class_info(std::string_view name);
// Names of the built-in classes other parts of the system register.
namespace system_class {
constexpr std::string_view dialog = "#32770";
constexpr std::string_view menu_popup = "#32768";
constexpr std::string_view static_ = "STATIC";
constexpr std::string_view button = "BUTTON";
constexpr std::string_view scroll_bar = "SCROLLBAR";
constexpr std::string_view tooltip = "TOOLTIPS_CLASS32";
} // namespace system_class

// The program's module handle.
Handle program_instance();

// ---- windows -------------------------------------------------------------------------------
// Passed (by address) in the last parameter of the creation messages.
struct CreateParams {
    LParam create_param = 0;
    Handle instance = 0;
    Handle menu = 0;
    Handle parent = 0;
    int height = 0;
    int width = 0;
    int y = 0;
    int x = 0;
    std::uint32_t style = 0;
    std::string_view name;
    std::string_view class_name;
    std::uint32_t ex_style = 0;
};

// The size-limit structure whose address travels with the size-limit message.
struct MinMaxInfo {
    Point reserved;
    Point max_size;
    Point max_position;
    Point min_track;
    Point max_track;
};

// Position and size given as this value mean "system default".
constexpr int use_default = static_cast<int>(0x80000000);

struct CreateWindowArgs {
    std::uint32_t ex_style = 0;
    std::string_view class_name;
    std::string_view title;
    std::uint32_t style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Handle parent = 0; // parent for child windows, owner for top-level windows
    std::uint64_t menu_or_id = 0;
    Handle instance = 0;
    LParam param = 0;
};

// Creates a window. The creation messages reach the class procedure before this returns.
// Returns 0 on failure and sets the last error.
Handle create_window(const CreateWindowArgs& args);
// Destroys a window and its descendants and owned windows.
bool destroy_window(Handle window);
bool is_window(Handle window);

// Last-error slot of the thread.
void set_last_error(std::uint32_t code);
std::uint32_t last_error();
std::string error_text(std::uint32_t code);

// Tree.
Handle get_parent(Handle window); // the parent of a child, the owner of a top-level window
Handle get_ancestor_root(Handle window);
Handle set_parent(Handle window, Handle new_parent);
bool is_child(Handle parent, Handle window);
std::vector<Handle> child_windows(Handle window); // direct children, top of z-order first
std::vector<Handle> top_level_windows();          // top of z-order first
Handle desktop_window();
Handle get_window(Handle window,
                  int relation); // 0 first, 1 last, 2 next, 3 previous, 4 owner, 5 child

// Geometry. Window rectangles are in screen coordinates, client rectangles start at 0,0.
Rect window_rect(Handle window);
Rect client_rect(Handle window);
// The window rectangle relative to the parent's client area (screen for top-level windows).
Rect window_rect_in_parent(Handle window);
Point client_to_screen(Handle window, Point p);
Point screen_to_client(Handle window, Point p);
bool set_window_pos(Handle window, Handle insert_after, int x, int y, int width, int height,
                    std::uint32_t flags);
bool move_window(Handle window, int x, int y, int width, int height, bool repaint);
// The size limits a top-level window answers to the size-limit message now. They bind the
// user's sizing (and the window manager's); programs size their windows freely.
std::optional<MinMaxInfo> window_size_limits(Handle window);
Size screen_size();

// State.
bool show_window(Handle window, int command); // returns whether it was visible before
bool is_visible(Handle window);               // the window and all its ancestors
bool is_iconic(Handle window);
bool is_zoomed(Handle window);
bool enable_window(Handle window, bool enable); // returns whether it was disabled before
bool is_enabled(Handle window);
bool bring_to_top(Handle window);

// Words.
LParam get_window_long(Handle window, int index);
LParam set_window_long(Handle window, int index, LParam value); // returns the previous value
LParam get_class_long(Handle window, int index);
LParam set_class_long(Handle window, int index, LParam value);
std::string class_name_of(Handle window);

// Text (through the set-text / get-text messages).
bool set_window_text(Handle window, std::string_view text);
std::string window_text(Handle window);

// Named properties, dropped when the window dies.
bool set_prop(Handle window, std::string_view name, std::uint64_t value);
std::uint64_t get_prop(Handle window, std::string_view name);

// Window regions (the shape of a window, in window coordinates); ownership of the region
// handle passes to the system. 0 removes the shape.
bool set_window_region(Handle window, Handle region, bool redraw);
Handle window_region(Handle window); // a copy, owned by the caller; 0 when none

// ---- painting ------------------------------------------------------------------------------
bool invalidate_rect(Handle window, const Rect* rect, bool erase);
bool validate_rect(Handle window, const Rect* rect);
bool get_update_rect(Handle window, Rect* rect);
// A copy of the update region (client coordinates), owned by the caller; 0 when it is empty.
Handle update_region(Handle window);
bool update_window(Handle window);

struct PaintInfo {
    Handle dc = 0;
    bool erase = false;
    Rect paint;
};
// Starts painting: validates the update region and hands out a device context clipped to it.
Handle begin_paint(Handle window, PaintInfo* info);
bool end_paint(Handle window, const PaintInfo& info);

// ---- messages ------------------------------------------------------------------------------
struct Message {
    Handle window = 0;
    Msg message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    std::uint64_t time = 0;
    Point pt;
    // Storage a posted message owns (a text its last parameter points to); it lives as long as
    // some copy of the message does.
    std::shared_ptr<const std::string> payload;
};

LResult send_message(Handle window, Msg message, WParam wparam, LParam lparam);
bool post_message(Handle window, Msg message, WParam wparam, LParam lparam);
// Posts a message whose last parameter is the address of a copy of `text`; the copy lives with
// the queued message and goes when the message has been handled.
bool post_message_text(Handle window, Msg message, WParam wparam, std::string text);
void post_quit_message(int exit_code);

// Takes the next message, waiting for one. Returns false when it took the quit message.
bool get_message(Message* out, Handle window = 0, Msg first = 0, Msg last = 0);
enum class PeekMode { NoRemove, Remove };
bool peek_message(Message* out, Handle window, Msg first, Msg last, PeekMode mode);
// Waits until a message can be taken.
void wait_message();
LResult dispatch_message(const Message& m);
// Turns a key-down message into a character message posted next.
bool translate_message(const Message& m);
// Messages waiting in the queue (posted and input), not counting synthesised paints and timers.
std::size_t queued_message_count();

// A hook the message loop asks first for every message (modeless dialog navigation).
using DialogMessageFn = bool (*)(Handle dialog, const Message& m);
void set_dialog_message_handler(DialogMessageFn fn);
bool is_dialog_message(Handle dialog, const Message& m);

// ---- timers and clock ----------------------------------------------------------------------
using TimerProcFn = void (*)(Handle window, Msg message, std::uint64_t id, std::uint64_t time);
// Starts or replaces a timer; returns its id (non-zero) or 0.
std::uint64_t set_timer(Handle window, std::uint64_t id, std::uint32_t elapse_ms,
                        TimerProcFn proc = nullptr);
bool kill_timer(Handle window, std::uint64_t id);
// Milliseconds on the system's monotonic clock.
std::uint64_t tick_count();

// ---- focus, activation, capture, keyboard --------------------------------------------------
Handle set_focus(Handle window); // returns the window that had the focus
Handle get_focus();
Handle set_active_window(Handle window);
Handle get_active_window();
Handle set_capture(Handle window);
Handle get_capture();
bool release_capture();
// Requests a leave and/or hover notification for the window under the pointer.
bool track_mouse_event(Handle window, std::uint32_t flags, std::uint32_t hover_ms = 400);
// Places the input method's spot, where it shows the characters it is composing (dead keys,
// compose sequences, the candidates of an input method), at `client` in the window's client
// coordinates: the caret of the control that has the focus. False when there is no such window.
bool set_input_method_spot(Handle window, Point client);
// High bit (0x8000) set while the key is down; low bit toggles with each press.
std::int16_t get_key_state(int vk);
// Whether a toggle key (Caps Lock, Num Lock, Scroll Lock, Insert...) is on now. Caps Lock and
// Num Lock follow the keyboard's own locks where the backend can read them (X11); every other
// key, and every key headless, follows the window system's table (flipped by each press).
bool key_toggled(int vk);
// Switches a toggle key on or off in the table every handler sees (get_key_state's low bit);
// Caps Lock and Num Lock are set on the keyboard itself too where the backend can (X11).
// Headless this is how a program or a test sets the table. False for a code outside 1..255.
bool set_key_toggled(int vk, bool on);
Point cursor_pos();
// Shows a cursor shape (the numbering of CursorShape in backend.h).
void set_cursor_shape(int shape);
// The shape shown last (the arrow before any was set).
int cursor_shape();
Handle window_from_point(Point screen);

// ---- dropped files ------------------------------------------------------------------------
// A window that accepts files gets the drop-files message, whose first parameter is a drop
// handle holding the drop point and the file names; drop_finish frees it.
bool drag_accept_files(Handle window, bool accept);
std::optional<Point> drop_point(Handle drop); // client coordinates of the target window
std::vector<std::string> drop_files(Handle drop);
bool drop_finish(Handle drop);

// The next (or, with `previous`, the one before) visible, enabled child with the tab-stop style
// after `from` among the children of `parent`, wrapping around; `from` 0 starts at the
// beginning. 0 when there is none.
Handle next_tab_stop(Handle parent, Handle from, bool previous);

// ---- accelerators --------------------------------------------------------------------------
struct Accelerator {
    std::uint8_t flags = 0; // 1 virtual key, 2 no invert, 4 shift, 8 control, 16 alt
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};
Handle create_accelerator_table(const std::vector<Accelerator>& entries);
bool destroy_accelerator_table(Handle table);
std::vector<Accelerator> accelerator_entries(Handle table);
// Translates a key message through the table into a command message sent to `window`.
bool translate_accelerator(Handle window, Handle table, const Message& m);

// ---- system metrics ------------------------------------------------------------------------
int system_metric(int index);

} // namespace korvel::platform
