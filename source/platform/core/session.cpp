// Starting and stopping the windowing system; injected input, the clock and screen snapshots.
#include "platform/session.h"

#include "platform/scroll_bar.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialogs/dialogs_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace korvel::platform {

using namespace detail;

namespace {

// Holds the name given to set_program_name; while it is empty, program_name falls back to the C
// library's short invocation name.
std::string& given_program_name() {
    static std::string name;
    return name;
}

// The one System of the process: empty until initialize succeeds and again after shutdown, and
// every entry point in this file reaches the running system through this slot.
std::unique_ptr<System>& system_slot() {
    static std::unique_ptr<System> s;
    return s;
}

// Refuses the close message so the root window cannot be closed; every other message gets the
// default handling.
LResult desktop_proc(Handle w, Msg m, WParam wp, LParam lp) {
    if (m == msg::close) return 0; // the desktop never closes
    return def_window_proc(w, m, wp, lp);
}

} // namespace

namespace detail {

// Starts the system on first use with default options, so any call that goes through sys() may
// bring up a backend; the reason for a failure is printed before the headless retry.
System& sys() {
    auto& s = system_slot();
    if (!s) {
        std::string why;
        if (!initialize({}, &why)) {
            std::fprintf(stderr, "%s: cannot start the windowing system: %s\n",
                         program_name().c_str(), why.c_str());
            // Fall back to a headless session so that callers never see a missing system.
            SessionOptions o;
            o.backend = BackendKind::Headless;
            initialize(o, nullptr);
        }
    }
    return *s;
}

// Used where a call must not start a system as a side effect, such as presenting or flushing after
// shutdown.
System* sys_if_running() {
    return system_slot().get();
}

// Pushes only damaged areas: the observer sees the dirty rectangles before the backend presents
// them, and clearing afterwards means the next call skips windows that were not redrawn in
// between.
void present_all() {
    System* s = sys_if_running();
    if (!s || !s->backend) return;
    for (Handle t : s->top_levels) {
        Window* w = window(t);
        if (!w || w->dirty.empty()) continue;
        if (s->present_observer) s->present_observer(t, w->dirty.rects());
        s->backend->present(t, w->backing, w->dirty);
        w->dirty.clear();
    }
}

// Keyed by name: a class already registered is kept as it is, so a second call with another
// procedure or extra size changes nothing.
void register_control_class(std::string_view name, WindowProcFn proc, int window_extra) {
    if (class_info(name)) return;
    WindowClassInfo c;
    c.name = std::string(name);
    c.proc = register_window_proc(proc);
    c.style = class_style::dblclks | class_style::global_class;
    c.window_extra = window_extra;
    register_class(c);
}

void register_system_classes() {
    register_tooltip_class();
    register_dialog_classes();
    register_scroll_bar_class();
}

} // namespace detail

// A call while a system is running returns true and ignores its options; on a backend failure the
// slot stays empty and make_backend reports why through why_not.
bool initialize(const SessionOptions& options, std::string* why_not) {
    auto& slot = system_slot();
    if (slot) return true;
    auto backend = make_backend(options.backend, why_not);
    if (!backend) return false;
    auto s = std::make_unique<System>();
    s->backend = std::move(backend);
    s->instance = allocate_handle(ObjectKind::Module);
    // The system goes into the slot before the desktop is built, so the registrations below run
    // with this system installed.
    slot = std::move(s);
    System& sy = *slot;

    // The desktop: the root of every top-level window, covering the screen.
    WindowClassInfo dc;
    dc.name = "#32769";
    dc.proc = register_window_proc(&desktop_proc);
    dc.background = 2; // the desktop colour + 1
    register_class(dc);
    auto d = std::make_shared<Window>();
    d->cls = sy.classes["#32769"];
    d->proc = dc.proc;
    d->proc_fn = &desktop_proc;
    d->style = style::popup | style::visible;
    // The desktop takes the screen size as the backend reports it at start; with no frame its
    // client area equals its window rectangle.
    Size screen = sy.backend->screen_size();
    d->rect = {0, 0, screen.width, screen.height};
    d->client = d->rect;
    d->created = true;
    d->handle = sy.windows.add(d);
    sy.desktop = d->handle;
    register_system_classes();
    return true;
}

bool initialized() {
    return system_slot() != nullptr;
}

// Destroys the top-level windows first, then empties the tables, drops the backend and clears the
// slot, so a later sys() starts a fresh system.
void shutdown() {
    auto& slot = system_slot();
    if (!slot) return;
    System& s = *slot;
    // The loop runs over a copy, since destroying a window can change top_levels while it
    // iterates.
    std::vector<Handle> tops = s.top_levels;
    for (Handle t : tops)
        destroy_window(t);
    s.windows.clear();
    s.posted.clear();
    s.timers.clear();
    s.backend.reset();
    if (s.instance) release_handle(s.instance);
    slot.reset();
}

// Like the queries below, this goes through sys() and may start a system; with no backend it gives
// a neutral answer ("none", no kind, not interactive, wall clock).
std::string_view backend_name() {
    return sys().backend ? sys().backend->name() : "none";
}

std::optional<BackendKind> backend_kind() {
    if (!sys().backend) return std::nullopt;
    return sys().backend->kind();
}

bool interactive() {
    return sys().backend && sys().backend->interactive();
}

ClockKind clock_kind() {
    return sys().backend ? sys().backend->clock_kind() : ClockKind::Wall;
}

void inject_pointer_move(Point screen) {
    input_sink().pointer_moved(screen);
}

void inject_button(MouseButton button, ButtonAction action, Point screen) {
    input_sink().pointer_button(button, action, screen);
}

void inject_wheel(int delta, Point screen) {
    input_sink().pointer_wheel(delta, screen);
}

namespace {

// The characters a key types on a US keyboard, for injected keys that bring none.
std::string typed_text(int vkey) {
    // The keyboard's own state at the moment of the press.
    const System& s = sys();
    // Modifier state comes from the system's key tables at injection time, not from the caller.
    const bool shift = s.key_down[vk::shift] != 0;
    const bool ctrl = s.key_down[vk::control] != 0;
    const bool caps = s.key_toggled[vk::capital] != 0;
    // With Ctrl a letter becomes its control code, e.g. Ctrl+C gives 'C' - 'A' + 1 = 3; otherwise
    // Shift and Caps Lock cancel out, so Shift with Caps Lock on types 'a'.
    if (vkey >= 'A' && vkey <= 'Z') {
        if (ctrl) return std::string(1, static_cast<char>(vkey - 'A' + 1));
        const bool upper_case = shift != caps;
        return std::string(1, static_cast<char>(upper_case ? vkey : vkey - 'A' + 'a'));
    }
    // Ctrl with any key other than a letter types nothing.
    if (ctrl) return {};
    // Shift picks from the US top row by digit, e.g. Shift+'2' reads index 2, giving '@'.
    if (vkey >= '0' && vkey <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return std::string(1, shift ? shifted[vkey - '0'] : static_cast<char>(vkey));
    }
    switch (vkey) {
    case vk::space:
        return " ";
    case vk::return_:
        return "\r";
    case vk::tab:
        return "\t";
    case vk::escape:
        return "\x1b";
    case vk::back:
        return "\b";
    default:
        return {};
    }
}

} // namespace

// Text is derived only for presses that bring none; a release or repeat passes on the caller's
// text unchanged.
void inject_key(int vkey, KeyAction action, std::string_view text) {
    std::string typed =
        text.empty() && action == KeyAction::Press ? typed_text(vkey) : std::string(text);
    input_sink().key(vkey, action, 0, false, typed);
}

void inject_close_request(Handle window) {
    input_sink().window_close_requested(window);
}

void advance_clock(std::uint64_t ms) {
    System& s = sys();
    if (s.backend) s.backend->advance_clock(ms);
}

void set_idle_handler(std::function<bool()> handler) {
    sys().idle_handler = std::move(handler);
}

// A name set by the program wins; otherwise the C library's name is used, and "korvel" when that
// is null or empty.
std::string program_name() {
    if (!given_program_name().empty()) return given_program_name();
    // The C library keeps the base name of argv[0].
    const char* started_as = program_invocation_short_name;
    return started_as && *started_as ? started_as : "korvel";
}

void set_program_name(std::string name) {
    given_program_name() = std::move(name);
}

void set_present_observer(std::function<void(Handle, const std::vector<Rect>&)> observer) {
    sys().present_observer = std::move(observer);
}

void set_input_observer(std::function<void(const InputEvent&)> observer) {
    sys().input_observer = std::move(observer);
}

// Copies the window's rectangle out of its top-level's backing surface, starting at the window's
// backing origin; an unknown window or a top-level without backing gives an empty surface.
gfx::Surface snapshot_window(Handle h) {
    Window* w = window(h);
    if (!w) return {};
    Window* top = top_level_of(h);
    if (!top || top->backing.empty()) return {};
    Point o = backing_origin(*w);
    gfx::Surface out = gfx::Surface::create(w->width(), w->height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.row(y)[x] = top->backing.pixel(o.x + x, o.y + y);
    return out;
}

// Default hooks: a backend that overrides neither supplies no backing of its own and no screen to
// capture, so snapshot_screen composes the picture itself.
std::optional<gfx::Surface> Backend::make_backing(Handle, Size) {
    return std::nullopt;
}

std::optional<gfx::Surface> Backend::capture_screen() {
    return std::nullopt;
}

gfx::Surface snapshot_screen() {
    System& s = sys();
    if (s.backend) {
        // A backend with a screen of its own shows it as it is, with whatever else is on it;
        // the finished pixels go there first.
        present_all();
        if (std::optional<gfx::Surface> shown = s.backend->capture_screen())
            return std::move(*shown);
    }
    Size size = screen_size();
    gfx::Surface screen = gfx::Surface::create(size.width, size.height);
    // The desktop colour.
    const std::uint32_t desktop = gfx::pixel_from_color(rgb(0, 128, 128));
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.row(y)[x] = desktop;
    // Drawn from the last entry to the first, so where windows overlap the earlier entry of
    // top_levels ends on top.
    for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it) {
        Window* w = window(*it);
        if (!w || !w->is_visible_flag() || w->show_state == ShowState::Minimized) continue;
        // Clipped to the screen; lx, ly index the window's backing, and a shaped window leaves the
        // pixels outside its shape showing what lies beneath.
        Rect dst = w->rect.intersected(screen.bounds());
        for (int y = dst.top; y < dst.bottom; ++y) {
            for (int x = dst.left; x < dst.right; ++x) {
                const int lx = x - w->rect.left, ly = y - w->rect.top;
                if (w->shape && !w->shape->contains({lx, ly})) continue;
                // Screen pixels are opaque.
                screen.row(y)[x] = w->backing.pixel(lx, ly) | 0xFF000000u;
            }
        }
    }
    // Sets the alpha byte on every pixel, including the desktop fill, so the whole snapshot is
    // opaque.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.row(y)[x] |= 0xFF000000u;
    return screen;
}

// Presents pending damage, then lets the backend finish its output; it does nothing when no system
// is running.
void flush_display() {
    present_all();
    if (detail::System* s = detail::sys_if_running(); s && s->backend) s->backend->finish();
}

} // namespace korvel::platform
