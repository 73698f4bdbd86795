// The X11 backend: start-up and the face the rest of the platform sees (x11_backend.cpp, with
// x11_backend.h), X windows and their state (x11_windows.cpp), pixels, screen capture and the
// pointer (x11_present.cpp), input (x11_events.cpp), keys (x11_keyboard.*), the CLIPBOARD
// selection (x11_clipboard.*), and X errors and small conversions (x11_shared.cpp). This header
// holds what those files share: X error handling, atoms, the X11Backend class and the helpers.
// No X11 type reaches above this folder; nothing outside it includes this header.
#pragma once

#include "platform/x11/x11_backend.h"

#include "platform/core/core_internal.h"
#include "platform/gfx/utf8.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/messages.h"
#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

// X names a query class CursorShape; ours is the pointer shape.
#undef CursorShape

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace korvel::platform::x11::x11_detail {

// ---- X errors ------------------------------------------------------------------------------
// Protocol errors are not fatal: a request on a window that went away meanwhile is normal in
// a windowing system. A few are reported; those of requests known to fail sometimes are not.
// A lost connection ends the program: nothing can be shown or typed any more.

void install_handlers();
void remove_handlers(Display* display);
// The request number of the last error a Quiet range swallowed (0 when none since reset).
extern unsigned long g_last_quiet_error;

// Errors of the requests issued while one of these lives are expected and stay silent. The
// range stays known until the server has answered past it, since errors arrive later.
class Quiet {
public:
    explicit Quiet(Display* d);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    Display* display_;
    unsigned long first_;
};

// ---- atoms ---------------------------------------------------------------------------------

enum AtomId {
    wm_protocols,
    wm_delete_window,
    wm_state,
    wm_change_state,
    net_wm_ping,
    net_wm_name,
    net_wm_icon_name,
    utf8_string,
    net_wm_state,
    net_wm_state_hidden,
    net_wm_state_maximized_vert,
    net_wm_state_maximized_horz,
    net_wm_state_above,
    net_supporting_wm_check,
    net_wm_window_type,
    net_wm_window_type_normal,
    net_wm_window_type_dialog,
    net_wm_window_type_popup_menu,
    net_wm_pid,
    motif_wm_hints,
    net_wm_icon,
    net_frame_extents,
    atom_count
};

// Their names, for XInternAtoms (x11_backend.cpp).
extern const char* const atom_names[atom_count];

// ---- helpers -------------------------------------------------------------------------------

// The state of a top-level window as X sees it.
enum class XState { Hidden, Normal, Iconic, Maximized };

std::uint64_t monotonic_ms();

// Makes the C library's character locale (LC_CTYPE) one that speaks UTF-8: the environment's
// when it does, C.UTF-8 otherwise. Xlib reads its compose tables by that locale.
void use_utf8_character_locale();

short clamp_short(int v);
unsigned short clamp_ushort(int v);

// Where an X window of a rectangle goes: X takes 16-bit positions and sizes of 1 to 32767.
Rect x_geometry(const Rect& r);
// Where the X window of a top-level window goes: over its content rectangle.
Rect x_rect_of(const TopLevelInfo& i);
// The X window's top-left corner in the backing surface (and in window coordinates).
Point x_origin(const TopLevelInfo& i);
// The client rectangle on the screen when the X window is at `x`: the client area keeps its
// place inside the content rectangle.
Rect client_at(const TopLevelInfo& i, const Rect& x);

// Where a colour channel sits in a pixel of the visual.
struct ChannelShift {
    int shift = 0; // position of the lowest bit
    int bits = 0;  // number of bits
};

ChannelShift channel_of(unsigned long mask);

// The three below run once per pixel when pixels are converted for a visual that does not take
// ours as they are (x11_present.cpp), so they stay inline.

inline unsigned long channel_max(ChannelShift c) {
    return c.bits >= 32 ? 0xFFFFFFFFul : (1ul << c.bits) - 1;
}

// An 8-bit channel value in a channel of the visual: fewer bits keep the top ones, more bits
// spread 0..255 over the whole range (255 is the brightest value there too).
inline unsigned long scale_channel(unsigned v8, ChannelShift c) {
    if (c.bits == 0) return 0;
    const unsigned long v = c.bits >= 8 ? (v8 * channel_max(c) + 127) / 255
                                        : static_cast<unsigned long>(v8) >> (8 - c.bits);
    return v << c.shift;
}

// A channel of the visual as an 8-bit value, the nearest one.
inline std::uint32_t widen_channel(unsigned long pixel, ChannelShift c) {
    if (c.bits == 0) return 0;
    const unsigned long max = channel_max(c);
    const unsigned long v = (pixel >> c.shift) & max;
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
}

constexpr long window_events = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                               FocusChangeMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                               ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                               LeaveWindowMask;
// How long the window manager has to show a state we asked for.
constexpr std::uint64_t echo_ms = 1500;

constexpr unsigned grab_events =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

class X11Clipboard; // x11_clipboard.h

// A shared-memory image the server reads a window's pixels from. The segment is marked for
// removal as soon as the server has attached it, so it goes away with the last detach even if
// the process dies. The server's attachment is the backend's to end (XShmDetach); our mapping
// ends with the last owner of this object, which may be a surface drawn into. `busy` while the
// server may still be reading it: the completion event of the last put of a frame clears it.
struct ShmFrame {
    ShmFrame() = default;
    ShmFrame(const ShmFrame&) = delete;
    ShmFrame& operator=(const ShmFrame&) = delete;
    ~ShmFrame();
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool busy = false;
};

// One top-level window of ours.
struct XWin {
    Handle handle = 0;
    ::Window id = 0;
    TopLevelInfo info;
    Rect x_rect; // where the X window is on the screen, as last requested or reported
    // The window region (window coordinates) the X window is shaped to, if any.
    std::optional<std::vector<Rect>> shape;
    bool popup = false;
    bool mapped = false;
    bool reparented = false;
    // The state last asked of X, the state the window manager last showed, and a state it
    // reported that the window system has not taken up yet (with the time it was reported).
    XState requested = XState::Hidden;
    XState observed = XState::Normal;
    XState system = XState::Hidden; // the window system's state as of its last notice
    std::optional<XState> reported;
    std::uint64_t reported_at = 0;
    // States we asked for lately, oldest first: the window manager shows each of them in turn,
    // and those are echoes, not the user's doing.
    std::vector<std::pair<XState, std::uint64_t>> echoes;
    bool resync = false;                // tell the window system where X put the window
    std::uint64_t follow_wm_until = 0;  // the window manager is putting the window back
    unsigned long configure_serial = 0; // our last geometry request
    Size min_size{0, 0};
    Size max_size{0, 0};
    XIC ic = nullptr;
    bool ic_takes_spot = false;   // the context shows the composition at a spot of ours
    std::optional<Point> im_spot; // where, in the X window's coordinates
    std::optional<CursorShape> cursor;
    std::shared_ptr<ShmFrame> shm; // pixels copied for the server, when the surface is not shared
    // Until its first frame is shown, a window that is being mapped is waited for before its
    // pixels go out: an unmapped X window keeps nothing.
    bool first_frame_pending = true;
    // The window manager's frame around the X window (_NET_FRAME_EXTENTS), when it tells it.
    std::optional<FrameExtents> frame_extents;
};

class X11Backend final : public Backend {
public:
    explicit X11Backend(Display* display);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    BackendKind kind() const override { return BackendKind::X11; }
    std::string_view name() const override { return "x11"; }
    bool interactive() const override { return true; }
    Size screen_size() const override;
    bool draws_frames() const override { return false; }
    ClockKind clock_kind() const override { return ClockKind::Wall; }
    std::uint64_t now() override { return monotonic_ms() - start_ms_; }
    void poll(EventSink& sink) override;
    bool wait(EventSink& sink, std::optional<std::uint64_t> deadline) override;

    void window_created(Handle window, const TopLevelInfo& info) override;
    void window_destroyed(Handle window) override;
    void window_shown(Handle window, bool shown) override;
    void window_moved(Handle window, const TopLevelInfo& info) override;
    void window_title(Handle window, std::string_view title) override;
    void window_shape(Handle window, const gfx::Region* shape) override;
    void window_raised(Handle window) override;
    void set_input_method_spot(Handle window, Point screen) override;
    void window_icon(Handle window, const gfx::Surface* icon) override;
    std::optional<gfx::Surface> make_backing(Handle window, Size size) override;
    void before_drawing(Handle window) override;
    void present(Handle window, const gfx::Surface& surface, const gfx::Region& dirty) override;
    void set_cursor(CursorShape shape) override;
    void grab_input(Handle window, bool grab) override;
    void set_size_limits(Handle window, Size min_size, Size max_size) override;
    void ring_bell(int percent) override;
    std::optional<LockKeys> lock_keys() override; // x11_events.cpp
    bool set_lock_key(int vk, bool on) override;  // x11_events.cpp
    void finish() override;
    std::optional<gfx::Surface> capture_screen() override;
    SystemClipboard* system_clipboard() override; // x11_clipboard.cpp

    ::Window native(Handle h) const {
        auto it = by_handle_.find(h);
        return it == by_handle_.end() ? 0 : it->second->id;
    }
    std::string display_string() const { return DisplayString(display_); }
    // The input method's spot of a window in its X window's coordinates, as last placed.
    std::optional<Point> input_method_spot(Handle h) {
        XWin* w = find(h);
        return w ? w->im_spot : std::nullopt;
    }
    bool presents_through_shm() const { return use_shm_; }

private:
    XWin* find(Handle h) {
        auto it = by_handle_.find(h);
        return it == by_handle_.end() ? nullptr : it->second.get();
    }
    XWin* find_x(::Window id) {
        auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : find(it->second);
    }

    void handle_event(XEvent& ev, EventSink& sink);
    void handle_key(XEvent& ev, EventSink& sink);
    void handle_configure(XConfigureEvent c, EventSink& sink);
    void handle_state_property(XWin& w, EventSink& sink);
    void deliver_key(int vk, KeyAction action, int scan, bool extended, std::string_view text,
                     EventSink& sink);
    void deliver_resyncs(EventSink& sink);
    Point screen_point(::Window event_window, int x, int y, int x_root, int y_root);
    KeyMapping key_mapping(const XKeyEvent& k);
    std::string typed_text(XKeyEvent& k, XIC ic, int vk);

    XState wanted_state(const XWin& w) const;
    bool following_wm(const XWin& w) {
        return has_wm_ && !w.popup && (w.system == XState::Maximized || now() < w.follow_wm_until);
    }
    XState observed_state(const XWin& w);
    void sync_state(XWin& w);
    void send_net_state(const XWin& w, bool add, Atom first, Atom second);
    void apply_size_hints(XWin& w);
    void apply_decoration(const XWin& w);
    void apply_shape(const XWin& w);
    void set_title(const XWin& w, std::string_view title);
    void take_focus(const XWin& w);
    void grab_keyboard();
    void detect_window_manager();
    void find_num_lock();
    Cursor cursor_for(CursorShape shape);
    void put_converted(const XWin& w, const gfx::Surface& surface, const Rect& r, Point to);
    void put_plain(XWin& w, const gfx::Surface& surface, const std::vector<Rect>& rects, Point o);
    bool put_shared(XWin& w, const gfx::Surface& surface, const std::vector<Rect>& rects, Point o,
                    Size shown);
    std::shared_ptr<ShmFrame> attach_segment(Size size);
    void detach_segment(std::shared_ptr<ShmFrame>& frame);
    void wait_for_completion(ShmFrame& frame);
    void shm_completed(ShmSeg segment);
    void wait_until_viewable(XWin& w);
    void read_frame_extents(XWin& w, EventSink& sink);

    Display* display_;
    int screen_;
    ::Window root_;
    Visual* visual_;
    int depth_;
    GC gc_;
    Atom atoms_[atom_count] = {};
    bool direct_pixels_ = false; // the visual takes our pixels as they are
    ChannelShift red_, green_, blue_;
    bool has_shape_ = false;
    bool use_shm_ = false;    // MIT-SHM offered, wanted and not failed yet
    int shm_completion_ = -1; // the event type of a finished shared-memory put
    // Backing surfaces the server reads directly, by window (made before the X window may be).
    std::unordered_map<Handle, std::shared_ptr<ShmFrame>> backings_;
    unsigned long plain_frame_end_ = 0; // the last request of the last plain frame
    bool has_wm_ = false;
    XIM im_ = nullptr;
    XIMStyle im_style_ = 0;       // the style our input contexts ask for
    XFontSet im_fonts_ = nullptr; // what an input method that draws at our spot draws with
    void choose_input_style();
    void create_input_context(XWin& w);
    unsigned num_lock_mask_ = 0;
    std::uint64_t start_ms_;
    std::unordered_map<Handle, std::unique_ptr<XWin>> by_handle_;
    std::unordered_map<::Window, Handle> by_id_;
    std::unordered_map<Handle, std::pair<Size, Size>> early_limits_; // before the window exists
    std::array<Cursor, 12> cursors_{};
    ::Window pointer_window_ = 0; // where the pointer was last seen
    bool pointer_grabbed_ = false;
    std::optional<CursorShape> grab_cursor_;
    bool keyboard_grabbed_ = false;
    bool grab_wanted_ = false;
    std::array<bool, 256> key_pressed_{}; // by X keycode: presses we delivered
    std::array<bool, 256> vk_down_{};
    std::unique_ptr<X11Clipboard> clipboard_; // made when first asked for
};

} // namespace korvel::platform::x11::x11_detail
