// The X11 backend. Each top-level window of ours is one X window; child windows stay ours and
// are composited into the top-level window's backing surface. Finished pixels go to the X
// window with XPutImage, only the dirty rectangles. Pointer, keyboard, focus, window-manager
// and expose events come back through the EventSink.
//
// Geometry. A top-level window has the same outer and client rectangles here as on any other
// backend: its frame and caption keep their size and place. The window manager draws its own
// decoration instead of ours, so the X window covers the window's content rectangle only: the
// outer rectangle less the frame and caption. That keeps the menu bar, the client edge and the
// scroll-bar areas (ours to draw and to hit-test) inside the X window, around the client area.
// The X window's top-left corner is the content rectangle's corner in the backing surface;
// pixels, exposures, pointer positions and configure notices all go through that offset.
// Without a window manager (a bare Xvfb) the X window just sits at the content rectangle.
// Popup windows have no frame: their X window is the whole window.
#include "platform/x11/x11_backend.h"

#include "platform/gfx/codepage.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/messages.h"
#include "platform/wm_internal.h"
#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

// X names a query class CursorShape; ours is the pointer shape.
#undef CursorShape

#include <poll.h>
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

namespace korvel::platform::x11 {

namespace {

// ---- X errors ------------------------------------------------------------------------------
// Protocol errors are not fatal: a request on a window that went away meanwhile is normal in
// a windowing system. A few are reported; those of requests known to fail sometimes are not.
// A lost connection ends the program: nothing can be shown or typed any more.

struct QuietRequests {
    Display* display;
    unsigned long first;
    unsigned long last; // exclusive
};
std::vector<QuietRequests> g_quiet;
int g_errors_reported = 0;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
int g_handler_users = 0;

int on_x_error(Display* display, XErrorEvent* e) {
    for (const QuietRequests& q : g_quiet)
        if (q.display == display && e->serial >= q.first && e->serial < q.last) return 0;
    if (g_errors_reported < 8) {
        ++g_errors_reported;
        char text[160] = {};
        XGetErrorText(display, e->error_code, text, sizeof text - 1);
        std::fprintf(stderr, "korvel: X error: %s (request %d.%d, resource 0x%lx)\n", text,
                     e->request_code, e->minor_code, e->resourceid);
    }
    return 0;
}

int on_x_io_error(Display* display) {
    std::fprintf(stderr, "korvel: lost the connection to the X display \"%s\"; the program ends\n",
                 display ? DisplayString(display) : "");
    std::fflush(stderr);
    std::_Exit(1);
}

void install_handlers() {
    if (g_handler_users++ > 0) return;
    g_previous_error_handler = XSetErrorHandler(&on_x_error);
    g_previous_io_handler = XSetIOErrorHandler(&on_x_io_error);
}

void remove_handlers(Display* display) {
    std::erase_if(g_quiet, [&](const QuietRequests& q) { return q.display == display; });
    if (--g_handler_users > 0) return;
    XSetErrorHandler(g_previous_error_handler);
    XSetIOErrorHandler(g_previous_io_handler);
}

// Errors of the requests issued while one of these lives are expected and stay silent. The
// range stays known until the server has answered past it, since errors arrive later.
class Quiet {
public:
    explicit Quiet(Display* d) : display_(d), first_(NextRequest(d)) {
        const unsigned long processed = LastKnownRequestProcessed(d);
        std::erase_if(
            g_quiet, [&](const QuietRequests& q) { return q.display == d && q.last <= processed; });
        g_quiet.push_back({d, first_, ULONG_MAX});
    }
    ~Quiet() {
        for (auto it = g_quiet.rbegin(); it != g_quiet.rend(); ++it)
            if (it->display == display_ && it->first == first_ && it->last == ULONG_MAX) {
                it->last = NextRequest(display_);
                break;
            }
    }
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
    atom_count
};

constexpr const char* atom_names[atom_count] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_WM_PING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "UTF8_STRING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_ABOVE",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_PID",
    "_MOTIF_WM_HINTS",
    "_NET_WM_ICON",
};

// ---- helpers -------------------------------------------------------------------------------

// The state of a top-level window as X sees it.
enum class XState { Hidden, Normal, Iconic, Maximized };

std::uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// Latin-1 for the old text properties: the 8-bit codes Latin-1 lacks become '?'.
std::string latin1_from_cp1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) c = '?';
    }
    return out;
}

short clamp_short(int v) {
    return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX));
}

unsigned short clamp_ushort(int v) {
    return static_cast<unsigned short>(std::clamp(v, 0, USHRT_MAX));
}

// Where an X window of a rectangle goes: X takes 16-bit positions and sizes of 1 to 32767.
Rect x_geometry(const Rect& r) {
    const int left = std::clamp(r.left, SHRT_MIN, SHRT_MAX);
    const int top = std::clamp(r.top, SHRT_MIN, SHRT_MAX);
    return {left, top, left + std::clamp(r.width(), 1, SHRT_MAX),
            top + std::clamp(r.height(), 1, SHRT_MAX)};
}

// Where the X window of a top-level window goes: over its content rectangle.
Rect x_rect_of(const TopLevelInfo& i) {
    return x_geometry(i.content);
}

// The X window's top-left corner in the backing surface (and in window coordinates).
Point x_origin(const TopLevelInfo& i) {
    return {i.content.left - i.outer.left, i.content.top - i.outer.top};
}

// The client rectangle on the screen when the X window is at `x`: the client area keeps its
// place inside the content rectangle.
Rect client_at(const TopLevelInfo& i, const Rect& x) {
    return {x.left + (i.client.left - i.content.left), x.top + (i.client.top - i.content.top),
            x.right - (i.content.right - i.client.right),
            x.bottom - (i.content.bottom - i.client.bottom)};
}

struct ChannelShift {
    int shift = 0; // position of the lowest bit
    int bits = 0;  // number of bits
};

ChannelShift channel_of(unsigned long mask) {
    ChannelShift c;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    return c;
}

unsigned long channel_max(ChannelShift c) {
    return c.bits >= 32 ? 0xFFFFFFFFul : (1ul << c.bits) - 1;
}

// An 8-bit channel value in a channel of the visual: fewer bits keep the top ones, more bits
// spread 0..255 over the whole range (255 is the brightest value there too).
unsigned long scale_channel(unsigned v8, ChannelShift c) {
    if (c.bits == 0) return 0;
    const unsigned long v = c.bits >= 8 ? (v8 * channel_max(c) + 127) / 255
                                        : static_cast<unsigned long>(v8) >> (8 - c.bits);
    return v << c.shift;
}

// A channel of the visual as an 8-bit value, the nearest one.
std::uint32_t widen_channel(unsigned long pixel, ChannelShift c) {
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
    std::optional<CursorShape> cursor;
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
    void window_icon(Handle window, const gfx::Surface* icon) override;
    void present(Handle window, const gfx::Surface& surface, const gfx::Region& dirty) override;
    void set_cursor(CursorShape shape) override;
    void grab_input(Handle window, bool grab) override;
    void set_size_limits(Handle window, Size min_size, Size max_size) override;
    void ring_bell(int percent) override;
    std::optional<gfx::Surface> capture_screen() override;

    ::Window native(Handle h) const {
        auto it = by_handle_.find(h);
        return it == by_handle_.end() ? 0 : it->second->id;
    }
    std::string display_string() const { return DisplayString(display_); }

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
    bool has_wm_ = false;
    XIM im_ = nullptr;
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
};

X11Backend::X11Backend(Display* display)
    : display_(display), screen_(DefaultScreen(display)), root_(RootWindow(display, screen_)),
      visual_(DefaultVisual(display, screen_)), depth_(DefaultDepth(display, screen_)),
      gc_(XCreateGC(display, root_, 0, nullptr)), start_ms_(monotonic_ms()) {
    XInternAtoms(display_, const_cast<char**>(atom_names), atom_count, False, atoms_);

    red_ = channel_of(visual_->red_mask);
    green_ = channel_of(visual_->green_mask);
    blue_ = channel_of(visual_->blue_mask);
    int bpp = 0, formats = 0;
    if (XPixmapFormatValues* f = XListPixmapFormats(display_, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (f[i].depth == depth_) bpp = f[i].bits_per_pixel;
        XFree(f);
    }
    direct_pixels_ = bpp == 32 && (depth_ == 24 || depth_ == 32) && visual_->red_mask == 0xFF0000 &&
                     visual_->green_mask == 0x00FF00 && visual_->blue_mask == 0x0000FF;

    int shape_event = 0, shape_error = 0;
    has_shape_ = XShapeQueryExtension(display_, &shape_event, &shape_error);

    // Held keys repeat as presses only, without a release between them.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);

    // An input method composes dead keys and compose sequences; without one, keys type what
    // their keysyms say.
    XSetLocaleModifiers("");
    im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (!im_) {
        XSetLocaleModifiers("@im=none");
        im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }

    XSelectInput(display_, root_, PropertyChangeMask);
    detect_window_manager();
    find_num_lock();
}

X11Backend::~X11Backend() {
    if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
    if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
    for (auto& [h, w] : by_handle_) {
        if (w->ic) XDestroyIC(w->ic);
        XDestroyWindow(display_, w->id);
    }
    by_handle_.clear();
    by_id_.clear();
    for (Cursor c : cursors_)
        if (c) XFreeCursor(display_, c);
    if (im_) XCloseIM(im_);
    XFreeGC(display_, gc_);
    remove_handlers(display_);
    XCloseDisplay(display_);
}

Size X11Backend::screen_size() const {
    return {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

void X11Backend::detect_window_manager() {
    // A window manager that follows the desktop conventions names a check window on the root
    // window and on the check window itself.
    auto check_window = [&](::Window on) -> ::Window {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window found = 0;
        Quiet quiet(display_);
        if (XGetWindowProperty(display_, on, atoms_[net_supporting_wm_check], 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                found = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
            XFree(data);
        }
        return found;
    };
    const ::Window check = check_window(root_);
    has_wm_ = check != 0 && check_window(check) == check;
}

void X11Backend::find_num_lock() {
    num_lock_mask_ = 0;
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return;
    const ::KeyCode num_lock = XKeysymToKeycode(display_, XK_Num_Lock);
    for (int mod = 0; mod < 8 && num_lock; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == num_lock)
                num_lock_mask_ = 1u << mod;
    XFreeModifiermap(map);
}

// ---- windows -------------------------------------------------------------------------------

void X11Backend::window_created(Handle h, const TopLevelInfo& info) {
    if (by_handle_.count(h)) window_destroyed(h);
    auto w = std::make_unique<XWin>();
    w->handle = h;
    w->info = info;
    w->popup = info.popup_menu;
    w->x_rect = x_rect_of(info);

    XSetWindowAttributes a{};
    a.background_pixmap = None; // our pixels come soon; no flash of a background colour
    a.bit_gravity = NorthWestGravity;
    a.override_redirect = w->popup ? True : False;
    a.save_under = w->popup ? True : False;
    a.event_mask = window_events;
    w->id = XCreateWindow(
        display_, root_, w->x_rect.left, w->x_rect.top, static_cast<unsigned>(w->x_rect.width()),
        static_cast<unsigned>(w->x_rect.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWSaveUnder | CWEventMask, &a);
    if (!w->id) return;

    if (w->popup) {
        Atom type = atoms_[net_wm_window_type_popup_menu];
        XChangeProperty(display_, w->id, atoms_[net_wm_window_type], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
    } else {
        Atom protocols[] = {atoms_[wm_delete_window], atoms_[net_wm_ping]};
        XSetWMProtocols(display_, w->id, protocols, 2);
        XClassHint class_hint;
        char res_name[] = "korvel";
        char res_class[] = "Korvel";
        class_hint.res_name = res_name;
        class_hint.res_class = res_class;
        XSetClassHint(display_, w->id, &class_hint);
        long pid = static_cast<long>(getpid());
        XChangeProperty(display_, w->id, atoms_[net_wm_pid], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(display_, w->id, &hints);
        const bool dialog = info.owner != 0 && !(info.style & style::thick_frame);
        Atom type = atoms_[dialog ? net_wm_window_type_dialog : net_wm_window_type_normal];
        XChangeProperty(display_, w->id, atoms_[net_wm_window_type], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        if (XWin* owner = find(info.owner)) XSetTransientForHint(display_, w->id, owner->id);
        apply_decoration(*w);
    }
    if (auto it = early_limits_.find(h); it != early_limits_.end()) {
        w->min_size = it->second.first;
        w->max_size = it->second.second;
        early_limits_.erase(it);
    }
    apply_size_hints(*w);
    if (const detail::Window* record = detail::window(h)) set_title(*w, record->text);

    long events = window_events;
    if (im_) {
        w->ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                          w->id, XNFocusWindow, w->id, nullptr);
        long filter = 0;
        if (w->ic && !XGetICValues(w->ic, XNFilterEvents, &filter, nullptr)) events |= filter;
    }
    XSelectInput(display_, w->id, events);

    XFlush(display_);
    by_id_[w->id] = h;
    by_handle_[h] = std::move(w);
}

void X11Backend::window_destroyed(Handle h) {
    early_limits_.erase(h);
    auto it = by_handle_.find(h);
    if (it == by_handle_.end()) return;
    XWin& w = *it->second;
    if (w.ic) XDestroyIC(w.ic);
    if (pointer_window_ == w.id) pointer_window_ = 0;
    XDestroyWindow(display_, w.id);
    XFlush(display_);
    by_id_.erase(w.id);
    by_handle_.erase(it);
}

void X11Backend::window_shown(Handle h, bool shown) {
    XWin* w = find(h);
    if (!w) return;
    w->system = wanted_state(*w);
    sync_state(*w);
    if (shown && w->popup && grab_wanted_) grab_keyboard();
    XFlush(display_);
}

void X11Backend::window_moved(Handle h, const TopLevelInfo& info) {
    XWin* w = find(h);
    if (!w) return;
    const XState before = w->system;
    const bool fixed_size_changed =
        !(info.style & style::thick_frame) && (info.outer.width() != w->info.outer.width() ||
                                               info.outer.height() != w->info.outer.height());
    // A new frame (a style change) moves the X window's corner within the window.
    const bool origin_changed = x_origin(info) != x_origin(w->info);
    w->info = info;
    w->system = wanted_state(*w);
    sync_state(*w);
    if (fixed_size_changed || origin_changed) apply_size_hints(*w);
    if (origin_changed && w->shape) apply_shape(*w);

    const Rect want = x_rect_of(info);
    // A window manager decides where maximised windows go, and where they return to; until
    // it shows the new state, the window system's idea of the geometry is not final.
    if (has_wm_ && !w->popup && before == XState::Maximized && w->system != XState::Maximized)
        w->follow_wm_until = now() + echo_ms;
    if (following_wm(*w)) {
        if (w->observed == w->system) w->resync = true;
    } else if (want != w->x_rect) {
        w->configure_serial = NextRequest(display_);
        XMoveResizeWindow(display_, w->id, want.left, want.top, static_cast<unsigned>(want.width()),
                          static_cast<unsigned>(want.height()));
        w->x_rect = want;
    }
    XFlush(display_);
}

void X11Backend::window_title(Handle h, std::string_view title) {
    if (XWin* w = find(h)) {
        set_title(*w, title);
        XFlush(display_);
    }
}

void X11Backend::window_icon(Handle h, const gfx::Surface* icon) {
    XWin* w = find(h);
    if (!w) return;
    if (!icon || icon->empty()) {
        XDeleteProperty(display_, w->id, atoms_[net_wm_icon]);
    } else {
        // Width, height, then the rows as ARGB words; format-32 data travels as longs.
        std::vector<unsigned long> data;
        data.reserve(2 + static_cast<std::size_t>(icon->width()) *
                             static_cast<std::size_t>(icon->height()));
        data.push_back(static_cast<unsigned long>(icon->width()));
        data.push_back(static_cast<unsigned long>(icon->height()));
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x)
                data.push_back(icon->row(y)[x]);
        XChangeProperty(display_, w->id, atoms_[net_wm_icon], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    }
    XFlush(display_);
}

void X11Backend::set_title(const XWin& w, std::string_view title) {
    const std::string utf8 = gfx::cp1252_to_utf8(title);
    const std::string latin1 = latin1_from_cp1252(title);
    for (AtomId a : {net_wm_name, net_wm_icon_name})
        XChangeProperty(display_, w.id, atoms_[a], atoms_[utf8_string], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
    for (Atom a : {XA_WM_NAME, XA_WM_ICON_NAME})
        XChangeProperty(display_, w.id, a, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
}

void X11Backend::window_shape(Handle h, const gfx::Region* shape) {
    XWin* w = find(h);
    if (!w || !has_shape_) return;
    if (shape)
        w->shape = shape->rects();
    else
        w->shape.reset();
    apply_shape(*w);
    XFlush(display_);
}

void X11Backend::apply_shape(const XWin& w) {
    if (!w.shape) {
        XShapeCombineMask(display_, w.id, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    // The region is in window coordinates; the X window starts at the content rectangle.
    const Point o = x_origin(w.info);
    std::vector<XRectangle> rects;
    for (const Rect& r : *w.shape)
        rects.push_back({clamp_short(r.left - o.x), clamp_short(r.top - o.y),
                         clamp_ushort(r.width()), clamp_ushort(r.height())});
    XShapeCombineRectangles(display_, w.id, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, YXBanded);
}

void X11Backend::window_raised(Handle h) {
    if (XWin* w = find(h)) {
        XRaiseWindow(display_, w->id);
        XFlush(display_);
    }
}

void X11Backend::set_size_limits(Handle h, Size min_size, Size max_size) {
    XWin* w = find(h);
    if (!w) {
        // The window system asks for the limits before it announces the window.
        early_limits_[h] = {min_size, max_size};
        return;
    }
    w->min_size = min_size;
    w->max_size = max_size;
    apply_size_hints(*w);
    XFlush(display_);
}

void X11Backend::apply_size_hints(XWin& w) {
    if (w.popup) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // The window stays where we put it; the frame goes around it.
    hints->flags = PPosition | USPosition | PWinGravity;
    hints->win_gravity = StaticGravity;
    hints->x = w.x_rect.left;
    hints->y = w.x_rect.top;
    // The limits are for the outer rectangle; the window manager sizes the X window, which
    // lacks the frame and caption.
    const int extra_width = w.info.outer.width() - w.info.content.width();
    const int extra_height = w.info.outer.height() - w.info.content.height();
    Size min = w.min_size, max = w.max_size;
    if (!(w.info.style & style::thick_frame)) {
        // No sizing border: the user cannot resize it.
        const Rect r = x_rect_of(w.info);
        min = max = {r.width() + extra_width, r.height() + extra_height};
    }
    if (min.width > 0 || min.height > 0) {
        hints->flags |= PMinSize;
        hints->min_width = std::max(1, min.width - extra_width);
        hints->min_height = std::max(1, min.height - extra_height);
    }
    if (max.width > 0 && max.height > 0) {
        hints->flags |= PMaxSize;
        hints->max_width = std::max(hints->min_width, max.width - extra_width);
        hints->max_height = std::max(hints->min_height, max.height - extra_height);
    }
    XSetWMNormalHints(display_, w.id, hints);
    XFree(hints);
}

void X11Backend::apply_decoration(const XWin& w) {
    // The decorations and functions the window manager offers follow the window's style.
    enum : unsigned long {
        functions_flag = 1,
        decorations_flag = 2,
        fn_resize = 2,
        fn_move = 4,
        fn_minimize = 8,
        fn_maximize = 16,
        fn_close = 32,
        deco_border = 2,
        deco_resize = 4,
        deco_title = 8,
        deco_menu = 16,
        deco_minimize = 32,
        deco_maximize = 64,
    };
    const std::uint32_t s = w.info.style;
    const bool caption = (s & style::caption) == style::caption;
    unsigned long functions = fn_move, decorations = 0;
    if (s & (style::border | style::dlg_frame | style::thick_frame)) decorations |= deco_border;
    if (caption) decorations |= deco_title;
    if (s & style::thick_frame) {
        functions |= fn_resize;
        decorations |= deco_resize;
    }
    if (s & style::sys_menu) {
        functions |= fn_close;
        decorations |= deco_menu;
    }
    if (s & style::minimize_box) {
        functions |= fn_minimize;
        decorations |= deco_minimize;
    }
    if (s & style::maximize_box) {
        functions |= fn_maximize;
        decorations |= deco_maximize;
    }
    long hints[5] = {static_cast<long>(functions_flag | decorations_flag),
                     static_cast<long>(functions), static_cast<long>(decorations), 0, 0};
    XChangeProperty(display_, w.id, atoms_[motif_wm_hints], atoms_[motif_wm_hints], 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

// ---- state: shown, minimised, maximised ------------------------------------------------------

XState X11Backend::wanted_state(const XWin& w) const {
    const detail::Window* record = detail::window(w.handle);
    if (!record || !record->is_visible_flag()) return XState::Hidden;
    switch (record->show_state) {
    case detail::ShowState::Minimized:
        return XState::Iconic;
    case detail::ShowState::Maximized:
        return XState::Maximized;
    case detail::ShowState::Normal:
        break;
    }
    return XState::Normal;
}

void X11Backend::send_net_state(const XWin& w, bool add, Atom first, Atom second) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w.id;
    ev.xclient.message_type = atoms_[net_wm_state];
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = add ? 1 : 0;
    ev.xclient.data.l[1] = static_cast<long>(first);
    ev.xclient.data.l[2] = static_cast<long>(second);
    ev.xclient.data.l[3] = 1; // a normal application
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

void X11Backend::sync_state(XWin& w) {
    const XState want = wanted_state(w);
    if (w.reported) {
        // The window manager changed the state and the window system has not followed yet:
        // do not ask for the old state back meanwhile.
        if (want == *w.reported || now() - w.reported_at > 1000) {
            w.reported.reset();
        } else {
            return;
        }
    }
    const XState have = w.requested;
    if (want == have) return;
    w.requested = want;
    if (has_wm_ && !w.popup && want != XState::Hidden && want != w.observed) {
        std::erase_if(w.echoes, [&](const auto& e) { return now() - e.second > echo_ms; });
        w.echoes.push_back({want, now()});
    }
    const Atom max_vert = atoms_[net_wm_state_maximized_vert];
    const Atom max_horz = atoms_[net_wm_state_maximized_horz];

    if (want == XState::Hidden) {
        if (w.popup || !has_wm_)
            XUnmapWindow(display_, w.id);
        else
            XWithdrawWindow(display_, w.id, screen_);
        return;
    }
    if (have == XState::Hidden || (have == XState::Iconic && !has_wm_)) {
        // Mapping a window: its first state travels with it.
        if (!w.popup) {
            XWMHints hints{};
            hints.flags = InputHint | StateHint;
            hints.input = True;
            hints.initial_state = want == XState::Iconic ? IconicState : NormalState;
            XSetWMHints(display_, w.id, &hints);
            std::vector<Atom> states;
            if (want == XState::Maximized) states = {max_vert, max_horz};
            if (w.info.ex_style & ex_style::topmost) states.push_back(atoms_[net_wm_state_above]);
            XChangeProperty(display_, w.id, atoms_[net_wm_state], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(states.data()),
                            static_cast<int>(states.size()));
        }
        if (want == XState::Iconic && !has_wm_) return; // nobody could bring it back
        if (w.popup)
            XMapRaised(display_, w.id);
        else
            XMapWindow(display_, w.id);
        return;
    }
    if (want == XState::Iconic) {
        if (has_wm_)
            XIconifyWindow(display_, w.id, screen_);
        else
            XUnmapWindow(display_, w.id);
        return;
    }
    if (have == XState::Iconic) XMapWindow(display_, w.id);
    if (has_wm_ &&
        (have == XState::Iconic || (have == XState::Maximized) != (want == XState::Maximized)))
        send_net_state(w, want == XState::Maximized, max_vert, max_horz);
}

XState X11Backend::observed_state(const XWin& w) {
    XState s = XState::Normal;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w.id, atoms_[wm_state], 0, 2, False, atoms_[wm_state], &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count >= 1 &&
            reinterpret_cast<unsigned long*>(data)[0] == static_cast<unsigned long>(IconicState))
            s = XState::Iconic;
        XFree(data);
    }
    data = nullptr;
    if (XGetWindowProperty(display_, w.id, atoms_[net_wm_state], 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        bool vert = false, horz = false, hidden = false;
        if (format == 32) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                vert = vert || atoms[i] == atoms_[net_wm_state_maximized_vert];
                horz = horz || atoms[i] == atoms_[net_wm_state_maximized_horz];
                hidden = hidden || atoms[i] == atoms_[net_wm_state_hidden];
            }
        }
        XFree(data);
        if (hidden)
            s = XState::Iconic;
        else if (vert && horz && s != XState::Iconic)
            s = XState::Maximized;
    }
    return s;
}

void X11Backend::handle_state_property(XWin& w, EventSink& sink) {
    const XState seen = observed_state(w);
    if (seen == w.observed) return;
    w.observed = seen;
    // The window manager carries out requests in order: an echo also ends the older ones.
    bool echo = false;
    for (std::size_t i = 0; i < w.echoes.size(); ++i)
        if (w.echoes[i].first == seen && now() - w.echoes[i].second <= echo_ms) {
            w.echoes.erase(w.echoes.begin(), w.echoes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            echo = true;
            break;
        }
    const XState system = wanted_state(w);
    // The window manager now shows what the window system wants: its geometry is final.
    if (seen == system && following_wm(w)) w.resync = true;
    if (echo || system == XState::Hidden || seen == system) return;
    // The user minimised, maximised or restored the window through the window manager.
    w.requested = seen;
    w.reported = seen;
    w.reported_at = now();
    const int command = seen == XState::Iconic      ? show::minimized
                        : seen == XState::Maximized ? show::maximized
                                                    : show::normal;
    sink.window_state(w.handle, command);
}

// ---- pixels --------------------------------------------------------------------------------

void X11Backend::present(Handle h, const gfx::Surface& surface, const gfx::Region& dirty) {
    XWin* w = find(h);
    // An unmapped window keeps nothing; the expose after mapping asks for the pixels again.
    if (!w || !w->mapped || surface.empty() || surface.is_mono()) return;
    // The X window shows the content part of the surface; the frame there is not ours to show.
    const Point o = x_origin(w->info);
    const Rect shown = w->info.content.translated(-w->info.outer.left, -w->info.outer.top)
                           .intersected(surface.bounds());
    std::vector<Rect> rects;
    for (const Rect& r : dirty.rects()) {
        Rect c = r.intersected(shown);
        if (!c.empty()) rects.push_back(c);
    }
    if (rects.empty()) return;
    // Many small pieces cost more in requests than the pixels between them.
    if (rects.size() > 24) {
        Rect all;
        for (const Rect& r : rects)
            all = all.united(r);
        rects = {all};
    }
    if (direct_pixels_) {
        XImage image{};
        image.width = surface.width();
        image.height = surface.height();
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface.data()));
        image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = depth_;
        image.bytes_per_line = surface.stride();
        image.bits_per_pixel = 32;
        image.red_mask = visual_->red_mask;
        image.green_mask = visual_->green_mask;
        image.blue_mask = visual_->blue_mask;
        if (XInitImage(&image)) {
            for (const Rect& r : rects)
                XPutImage(display_, w->id, gc_, &image, r.left, r.top, r.left - o.x, r.top - o.y,
                          static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
        }
    } else {
        for (const Rect& r : rects)
            put_converted(*w, surface, r, {r.left - o.x, r.top - o.y});
    }
    // The pixels are on the screen when this returns; it also keeps a fast painter from
    // piling up requests in the server.
    XSync(display_, False);
}

void X11Backend::put_converted(const XWin& w, const gfx::Surface& surface, const Rect& r,
                               Point to) {
    XImage* image =
        XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(
        std::malloc(static_cast<std::size_t>(image->bytes_per_line) * r.height()));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int y = 0; y < r.height(); ++y) {
        const std::uint32_t* src = surface.row(r.top + y) + r.left;
        for (int x = 0; x < r.width(); ++x) {
            const std::uint32_t p = src[x];
            XPutPixel(image, x, y,
                      scale_channel((p >> 16) & 0xFF, red_) |
                          scale_channel((p >> 8) & 0xFF, green_) | scale_channel(p & 0xFF, blue_));
        }
    }
    XPutImage(display_, w.id, gc_, image, 0, 0, to.x, to.y, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
    XDestroyImage(image);
}

std::optional<gfx::Surface> X11Backend::capture_screen() {
    const Size size = screen_size();
    gfx::Surface out = gfx::Surface::create(size.width, size.height);
    if (out.empty()) return std::nullopt;
    XImage* image = nullptr;
    {
        // Everything asked of the server so far is done before the picture is taken.
        Quiet quiet(display_);
        XSync(display_, False);
        image = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(size.width),
                          static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    }
    if (!image) return std::nullopt;
    const bool native_order =
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    if (image->bits_per_pixel == 32 && native_order && image->red_mask == 0xFF0000 &&
        image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF) {
        // Our own layout: only the alpha byte needs setting.
        for (int y = 0; y < size.height; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(
                image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            std::uint32_t* dst = out.row(y);
            for (int x = 0; x < size.width; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
    } else {
        // Any other true-colour layout: each channel widened to 8 bits.
        const ChannelShift red = channel_of(image->red_mask);
        const ChannelShift green = channel_of(image->green_mask);
        const ChannelShift blue = channel_of(image->blue_mask);
        for (int y = 0; y < size.height; ++y) {
            std::uint32_t* dst = out.row(y);
            for (int x = 0; x < size.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                dst[x] = 0xFF000000u | (widen_channel(p, red) << 16) |
                         (widen_channel(p, green) << 8) | widen_channel(p, blue);
            }
        }
    }
    XDestroyImage(image);
    return out;
}

// ---- pointer shape and grabs ---------------------------------------------------------------

Cursor X11Backend::cursor_for(CursorShape shape) {
    const auto i = static_cast<std::size_t>(shape);
    if (i >= cursors_.size()) return None;
    if (!cursors_[i]) {
        unsigned glyph = XC_left_ptr;
        switch (shape) {
        case CursorShape::Arrow:
            glyph = XC_left_ptr;
            break;
        case CursorShape::IBeam:
            glyph = XC_xterm;
            break;
        case CursorShape::Wait:
            glyph = XC_watch;
            break;
        case CursorShape::Cross:
            glyph = XC_crosshair;
            break;
        case CursorShape::UpArrow:
            glyph = XC_sb_up_arrow;
            break;
        case CursorShape::SizeNWSE:
            glyph = XC_bottom_right_corner;
            break;
        case CursorShape::SizeNESW:
            glyph = XC_bottom_left_corner;
            break;
        case CursorShape::SizeWE:
            glyph = XC_sb_h_double_arrow;
            break;
        case CursorShape::SizeNS:
            glyph = XC_sb_v_double_arrow;
            break;
        case CursorShape::SizeAll:
            glyph = XC_fleur;
            break;
        case CursorShape::No:
            glyph = XC_X_cursor;
            break;
        case CursorShape::Hand:
            glyph = XC_hand2;
            break;
        }
        cursors_[i] = XCreateFontCursor(display_, glyph);
    }
    return cursors_[i];
}

void X11Backend::set_cursor(CursorShape shape) {
    // While the pointer is grabbed the grab decides the shape, wherever the pointer is.
    if (pointer_grabbed_ && grab_cursor_ != shape) {
        grab_cursor_ = shape;
        XChangeActivePointerGrab(display_, grab_events, cursor_for(shape), CurrentTime);
    }
    XWin* w = find_x(pointer_window_);
    if (w && w->cursor != shape) {
        w->cursor = shape;
        XDefineCursor(display_, w->id, cursor_for(shape));
    }
    XFlush(display_);
}

void X11Backend::ring_bell(int percent) {
    XBell(display_, std::clamp(percent, -100, 100));
    XFlush(display_);
}

void X11Backend::grab_keyboard() {
    if (keyboard_grabbed_) return;
    keyboard_grabbed_ = XGrabKeyboard(display_, root_, True, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
}

void X11Backend::grab_input(Handle h, bool grab) {
    grab_wanted_ = grab;
    if (grab) {
        // The grab sits on the root window: it works before a window manager has mapped our
        // window, and events over our own windows still come to them.
        if (!pointer_grabbed_) {
            // The pointer keeps the shape it has over our window.
            const XWin* under = find_x(pointer_window_);
            grab_cursor_ = under ? under->cursor : std::nullopt;
            pointer_grabbed_ =
                XGrabPointer(display_, root_, True, grab_events, GrabModeAsync, GrabModeAsync, None,
                             grab_cursor_ ? cursor_for(*grab_cursor_) : None,
                             CurrentTime) == GrabSuccess;
        }
        // While a menu or another popup of ours is up, the keys go to it too.
        for (auto& [handle, w] : by_handle_)
            if (w->popup && w->requested != XState::Hidden) grab_keyboard();
    } else {
        if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
        if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
        pointer_grabbed_ = keyboard_grabbed_ = false;
    }
    // Grabs take effect at once (taking one is a round trip; letting go is made one).
    XSync(display_, False);
}

void X11Backend::take_focus(const XWin& w) {
    // Without a window manager nobody else gives our windows the keyboard.
    Quiet quiet(display_);
    XSetInputFocus(display_, w.id, RevertToParent, CurrentTime);
}

// ---- events --------------------------------------------------------------------------------

void X11Backend::poll(EventSink& sink) {
    deliver_resyncs(sink);
    // Only what is there now: a handler that keeps the server busy cannot keep us here.
    int budget = XEventsQueued(display_, QueuedAfterFlush);
    while (budget-- > 0 && XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        handle_event(ev, sink);
    }
}

bool X11Backend::wait(EventSink& sink, std::optional<std::uint64_t> deadline) {
    const int fd = ConnectionNumber(display_);
    for (;;) {
        if (XEventsQueued(display_, QueuedAfterFlush) > 0) {
            poll(sink);
            return true;
        }
        int timeout = -1;
        if (deadline) {
            const std::uint64_t t = now();
            if (t >= *deadline) return true;
            timeout = static_cast<int>(std::min<std::uint64_t>(*deadline - t, INT_MAX));
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return true;
        // Reading a closed connection ends the program in the I/O error handler.
        if (XEventsQueued(display_, QueuedAfterReading) > 0) {
            poll(sink);
            return true;
        }
    }
}

void X11Backend::deliver_resyncs(EventSink& sink) {
    std::vector<Handle> due;
    for (auto& [h, w] : by_handle_)
        if (w->resync) due.push_back(h);
    for (Handle h : due) {
        XWin* w = find(h);
        if (!w) continue;
        w->resync = false;
        if (w->observed == w->system) w->follow_wm_until = 0;
        if (w->x_rect == x_rect_of(w->info)) continue;
        sink.window_configured(h, client_at(w->info, w->x_rect));
    }
}

Point X11Backend::screen_point(::Window event_window, int x, int y, int x_root, int y_root) {
    // Relative to the window as the window system knows it, so that hit-testing finds the
    // window the event came from even while a move is on its way.
    if (XWin* w = find_x(event_window)) return {w->info.content.left + x, w->info.content.top + y};
    return {x_root, y_root};
}

void X11Backend::handle_event(XEvent& ev, EventSink& sink) {
    if (ev.type == KeyPress || ev.type == KeyRelease) {
        handle_key(ev, sink);
        return;
    }
    if (im_ && XFilterEvent(&ev, None)) return;
    switch (ev.type) {
    case MotionNotify: {
        // Only the newest position of a run of moves matters.
        XEvent next;
        while (XEventsQueued(display_, QueuedAlready) > 0) {
            XPeekEvent(display_, &next);
            if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
            XNextEvent(display_, &ev);
        }
        const XMotionEvent& m = ev.xmotion;
        pointer_window_ = m.window;
        sink.pointer_moved(screen_point(m.window, m.x, m.y, m.x_root, m.y_root));
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        const bool press = ev.type == ButtonPress;
        pointer_window_ = b.window;
        const Point p = screen_point(b.window, b.x, b.y, b.x_root, b.y_root);
        if (press) {
            sink.lock_keys(b.state & LockMask, b.state & num_lock_mask_);
            if (XWin* w = find_x(b.window); w && !has_wm_ && !w->popup && w->mapped) take_focus(*w);
        }
        const ButtonAction action = press ? ButtonAction::Press : ButtonAction::Release;
        switch (b.button) {
        case Button1:
            sink.pointer_button(MouseButton::Left, action, p);
            break;
        case Button2:
            sink.pointer_button(MouseButton::Middle, action, p);
            break;
        case Button3:
            sink.pointer_button(MouseButton::Right, action, p);
            break;
        case Button4:
            if (press) sink.pointer_wheel(120, p);
            break;
        case Button5:
            if (press) sink.pointer_wheel(-120, p);
            break;
        default:
            break;
        }
        break;
    }
    case EnterNotify:
        if (ev.xcrossing.mode == NotifyNormal) {
            const XCrossingEvent& c = ev.xcrossing;
            pointer_window_ = c.window;
            sink.pointer_moved(screen_point(c.window, c.x, c.y, c.x_root, c.y_root));
        }
        break;
    case LeaveNotify:
        if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior) {
            if (pointer_window_ == ev.xcrossing.window) pointer_window_ = 0;
            sink.pointer_left();
        }
        break;
    case Expose: {
        const XExposeEvent& e = ev.xexpose;
        XWin* w = find_x(e.window);
        if (!w) break;
        const Rect r{e.x, e.y, e.x + e.width, e.y + e.height};
        sink.window_exposed(w->handle, r.translated(w->info.content.left - w->info.client.left,
                                                    w->info.content.top - w->info.client.top));
        break;
    }
    case ConfigureNotify:
        handle_configure(ev.xconfigure, sink);
        break;
    case MapNotify:
        if (XWin* w = find_x(ev.xmap.window)) {
            w->mapped = true;
            if (!has_wm_ && !w->popup) take_focus(*w);
        }
        break;
    case UnmapNotify:
        if (XWin* w = find_x(ev.xunmap.window)) w->mapped = false;
        break;
    case ReparentNotify:
        if (XWin* w = find_x(ev.xreparent.window)) w->reparented = ev.xreparent.parent != root_;
        break;
    case PropertyNotify: {
        const XPropertyEvent& p = ev.xproperty;
        if (p.window == root_) {
            if (p.atom == atoms_[net_supporting_wm_check]) detect_window_manager();
        } else if (p.atom == atoms_[wm_state] || p.atom == atoms_[net_wm_state]) {
            if (XWin* w = find_x(p.window)) handle_state_property(*w, sink);
        }
        break;
    }
    case ClientMessage: {
        XClientMessageEvent& c = ev.xclient;
        if (c.message_type != atoms_[wm_protocols] || c.format != 32) break;
        const auto protocol = static_cast<Atom>(c.data.l[0]);
        if (protocol == atoms_[wm_delete_window]) {
            if (XWin* w = find_x(c.window)) sink.window_close_requested(w->handle);
        } else if (protocol == atoms_[net_wm_ping]) {
            // The window manager asks whether we are alive.
            c.window = root_;
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &ev);
            XFlush(display_);
        }
        break;
    }
    case FocusIn:
    case FocusOut: {
        const XFocusChangeEvent& f = ev.xfocus;
        if (f.mode == NotifyGrab || f.mode == NotifyUngrab) break;
        if (f.detail == NotifyPointer || f.detail == NotifyInferior) break;
        XWin* w = find_x(f.window);
        if (!w) break;
        const Handle h = w->handle;
        if (ev.type == FocusIn) {
            if (w->ic) XSetICFocus(w->ic);
            XkbStateRec state{};
            if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success)
                sink.lock_keys(state.locked_mods & LockMask, state.locked_mods & num_lock_mask_);
            sink.window_focus(h, true);
        } else {
            if (w->ic) XUnsetICFocus(w->ic);
            // Modifiers released elsewhere would stay down for us.
            for (int vk : {vk::shift, vk::control, vk::menu})
                if (vk_down_[static_cast<std::size_t>(vk)])
                    deliver_key(vk, KeyAction::Release, 0, false, {}, sink);
            key_pressed_.fill(false);
            sink.window_focus(h, false);
        }
        break;
    }
    case MappingNotify:
        if (ev.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&ev.xmapping);
            find_num_lock();
        }
        break;
    default:
        break;
    }
}

void X11Backend::handle_configure(XConfigureEvent c, EventSink& sink) {
    // The newest geometry of the window is the one that counts.
    XEvent next;
    while (XCheckTypedWindowEvent(display_, c.window, ConfigureNotify, &next))
        c = next.xconfigure;
    XWin* w = find_x(c.window);
    if (!w) return;
    // Sent before the server saw our latest request: that request is on its way.
    if (c.serial < w->configure_serial) return;
    int x = c.x, y = c.y;
    if (!c.send_event && w->reparented) {
        // Real events inside a window manager's frame are relative to the frame.
        ::Window child = 0;
        Quiet quiet(display_);
        if (!XTranslateCoordinates(display_, c.window, root_, 0, 0, &x, &y, &child)) return;
    }
    w->x_rect = {x, y, x + c.width, y + c.height};
    if (w->x_rect == x_rect_of(w->info)) return;
    sink.window_configured(w->handle, client_at(w->info, w->x_rect));
}

KeyMapping X11Backend::key_mapping(const XKeyEvent& k) {
    const auto keycode = static_cast<::KeyCode>(k.keycode);
    const int group = (k.state >> 13) & 3;
    KeySym sym = XkbKeycodeToKeysym(display_, keycode, group, 0);
    if (is_keypad_keysym(sym) && (k.state & num_lock_mask_) && !(k.state & ShiftMask)) {
        // Num Lock on: the keypad types digits.
        const KeySym digit = XkbKeycodeToKeysym(display_, keycode, group, 1);
        if (is_keypad_keysym(digit)) sym = digit;
    }
    KeyMapping m = key_from_keysym(sym);
    // Other layouts name their keys by the first group (Cyrillic letters are still A..Z).
    if (m.vk == 0 && group != 0) m = key_from_keysym(XkbKeycodeToKeysym(display_, keycode, 0, 0));
    return m;
}

std::string X11Backend::typed_text(XKeyEvent& k, XIC ic, int vk) {
    if (vk == vk::delete_) return {}; // the Delete key types nothing
    std::string utf8;
    if (ic) {
        char buf[64];
        KeySym sym = 0;
        Status status = 0;
        int n = Xutf8LookupString(ic, &k, buf, sizeof buf, &sym, &status);
        if (status == XBufferOverflow && n > 0) {
            std::string big(static_cast<std::size_t>(n), '\0');
            n = Xutf8LookupString(ic, &k, big.data(), n, &sym, &status);
            if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                utf8.assign(big.data(), static_cast<std::size_t>(n));
        } else if ((status == XLookupChars || status == XLookupBoth) && n > 0) {
            utf8.assign(buf, static_cast<std::size_t>(n));
        }
    } else {
        char buf[32];
        KeySym sym = 0;
        XLookupString(&k, buf, sizeof buf, &sym, nullptr);
        char32_t c = keysym_to_unicode(sym);
        if (c && (k.state & ControlMask)) c = apply_control(c);
        if (c) {
            auto b = gfx::unicode_to_cp1252(c);
            return std::string(1, static_cast<char>(b ? *b : '?'));
        }
    }
    if (utf8.empty() && vk == vk::tab && !(k.state & ControlMask)) return "\t";
    return gfx::utf8_to_cp1252(utf8);
}

void X11Backend::deliver_key(int vk, KeyAction action, int scan, bool extended,
                             std::string_view text, EventSink& sink) {
    vk_down_[static_cast<std::size_t>(vk & 0xFF)] = action == KeyAction::Press;
    sink.key(vk, action, scan, extended, text);
}

void X11Backend::handle_key(XEvent& ev, EventSink& sink) {
    const bool press = ev.type == KeyPress;
    // The input method sees every key first; it keeps dead keys and compose sequences.
    const bool filtered = im_ && XFilterEvent(&ev, None);
    XKeyEvent& k = ev.xkey;
    XWin* w = find_x(k.window);
    XIC ic = w ? w->ic : nullptr;
    const KeyAction action = press ? KeyAction::Press : KeyAction::Release;
    if (k.keycode == 0) {
        // Characters the input method composed.
        if (!press || filtered) return;
        const std::string text = typed_text(k, ic, 0);
        if (text.empty()) return;
        deliver_key(extra_vk::packet, KeyAction::Press, 0, false, text, sink);
        deliver_key(extra_vk::packet, KeyAction::Release, 0, false, {}, sink);
        return;
    }
    if (press) sink.lock_keys(k.state & LockMask, k.state & num_lock_mask_);
    KeyMapping m = key_mapping(k);
    std::string text;
    if (press && !filtered) text = typed_text(k, ic, m.vk);
    const std::size_t code = k.keycode & 0xFF;
    if (m.vk == 0) {
        // A key with no code of its own that types a character.
        if (press && text.empty()) return;
        m.vk = extra_vk::packet;
    }
    if (press) {
        key_pressed_[code] = true;
    } else {
        if (!key_pressed_[code]) return; // pressed before we had the keyboard
        key_pressed_[code] = false;
    }
    const int scan = scan_code_from_keycode(k.keycode);
    if (m.alt_gr) {
        deliver_key(vk::control, action, 0x1D, false, {}, sink);
        deliver_key(vk::menu, action, scan, true, {}, sink);
        return;
    }
    deliver_key(m.vk, action, scan, m.extended, text, sink);
}

X11Backend* running_backend() {
    detail::System* s = detail::sys_if_running();
    return s && s->backend ? dynamic_cast<X11Backend*>(s->backend.get()) : nullptr;
}

} // namespace

std::unique_ptr<Backend> make_x11_backend(std::string* why_not) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        if (why_not) *why_not = "DISPLAY is not set";
        return nullptr;
    }
    install_handlers();
    Display* display = XOpenDisplay(name);
    if (!display) {
        remove_handlers(nullptr);
        if (why_not) *why_not = std::string("cannot open the X display \"") + name + "\"";
        return nullptr;
    }
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != TrueColor) {
        remove_handlers(display);
        XCloseDisplay(display);
        if (why_not)
            *why_not = std::string("the X display \"") + name + "\" has no true-colour visual";
        return nullptr;
    }
    return std::make_unique<X11Backend>(display);
}

unsigned long native_window(Handle window) {
    X11Backend* b = running_backend();
    return b ? b->native(window) : 0;
}

std::string display_name() {
    X11Backend* b = running_backend();
    return b ? b->display_string() : std::string();
}

} // namespace korvel::platform::x11
