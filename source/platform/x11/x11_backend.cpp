// The X11 backend. Each top-level window of ours is one X window; child windows stay ours and
// are composited into the top-level window's backing surface. Finished pixels go to the X
// window through a shared-memory segment (MIT-SHM) or with XPutImage, only the dirty rectangles.
// Pointer, keyboard, focus, window-manager and expose events come back through the EventSink.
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
#include "platform/x11/x11_internal.h"
// After the internal header: Xlib's macros must come after our own headers.
#include "platform/x11/x11_clipboard.h"

namespace korvel::platform::x11 {

namespace x11_detail {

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

    // Pixels go through shared memory when the server offers it; KORVEL_X11_SHM=0 sends them
    // in plain requests. A server that cannot reach our memory (a remote one) refuses the first
    // segment, and plain requests take over then.
    const char* shm = std::getenv("KORVEL_X11_SHM");
    const bool shm_wanted = !shm || (std::strcmp(shm, "0") != 0 && std::strcmp(shm, "false") != 0);
    if (shm_wanted && XShmQueryExtension(display_)) {
        use_shm_ = true;
        shm_completion_ = XShmGetEventBase(display_) + ShmCompletion;
    }

    // Held keys repeat as presses only, without a release between them.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);

    // An input method composes dead keys and compose sequences; without one, keys type what
    // their keysyms say. Xlib takes its compose tables from the C library's character locale,
    // which must speak UTF-8 for every character to come through.
    use_utf8_character_locale();
    XSetLocaleModifiers("");
    im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (!im_) {
        XSetLocaleModifiers("@im=none");
        im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }
    if (im_) choose_input_style();

    XSelectInput(display_, root_, PropertyChangeMask);
    detect_window_manager();
    find_num_lock();
}

X11Backend::~X11Backend() {
    clipboard_.reset();
    if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
    if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
    for (auto& [h, frame] : backings_)
        detach_segment(frame);
    backings_.clear();
    for (auto& [h, w] : by_handle_) {
        detach_segment(w->shm);
        if (w->ic) XDestroyIC(w->ic);
        XDestroyWindow(display_, w->id);
    }
    by_handle_.clear();
    by_id_.clear();
    for (Cursor c : cursors_)
        if (c) XFreeCursor(display_, c);
    if (im_) XCloseIM(im_);
    if (im_fonts_) XFreeFontSet(display_, im_fonts_);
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

} // namespace x11_detail

using namespace x11_detail;

namespace {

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

std::optional<Point> input_method_spot(Handle window) {
    X11Backend* b = running_backend();
    return b ? b->input_method_spot(window) : std::nullopt;
}

std::string display_name() {
    X11Backend* b = running_backend();
    return b ? b->display_string() : std::string();
}

bool presents_through_shm() {
    X11Backend* b = running_backend();
    return b && b->presents_through_shm();
}

bool present_whole_window(Handle window) {
    X11Backend* b = running_backend();
    const detail::Window* w = detail::window(window);
    if (!b || !w || w->backing.empty()) return false;
    b->present(window, w->backing,
               gfx::Region(Rect{0, 0, w->backing.width(), w->backing.height()}));
    b->finish();
    return true;
}

} // namespace korvel::platform::x11
