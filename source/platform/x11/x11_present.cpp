// The X11 backend's output: pixels to X windows, screen capture, the pointer shape and grabs.
#include "platform/x11/x11_internal.h"

namespace korvel::platform::x11::x11_detail {

// ---- pixels --------------------------------------------------------------------------------

void X11Backend::present(Handle h, const gfx::Surface& surface, const gfx::Region& dirty) {
    XWin* w = find(h);
    if (!w || surface.empty() || surface.is_mono()) return;
    // A window on its way to the screen is waited for once, so that its first frame is not
    // lost: a program that ends right after starting still shows what it drew.
    if (!w->mapped && w->first_frame_pending &&
        (w->requested == XState::Normal || w->requested == XState::Maximized)) {
        wait_until_viewable(*w);
        // A window manager that keeps it unmapped is not waited for again.
        if (!w->mapped) w->first_frame_pending = false;
    }
    // An unmapped window keeps nothing; the expose after mapping asks for the pixels again.
    if (!w->mapped) return;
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
    if (!use_shm_ || !put_shared(*w, surface, rects, o, {shown.width(), shown.height()}))
        put_plain(*w, surface, rects, o);
    if (w->first_frame_pending) {
        // The first frame is on the screen when this returns.
        w->first_frame_pending = false;
        XSync(display_, False);
    } else {
        XFlush(display_);
    }
}

void X11Backend::finish() {
    XSync(display_, False);
}

void X11Backend::wait_until_viewable(XWin& w) {
    const std::uint64_t until = monotonic_ms() + 2000;
    const int fd = ConnectionNumber(display_);
    for (;;) {
        XWindowAttributes a{};
        {
            Quiet quiet(display_);
            if (XGetWindowAttributes(display_, w.id, &a) && a.map_state == IsViewable) {
                w.mapped = true;
                return;
            }
        }
        const std::uint64_t t = monotonic_ms();
        if (t >= until) return;
        // The window manager is on it: look again when the server says something, or soon.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(until - t, 5)));
        XEventsQueued(display_, QueuedAfterReading);
    }
}

void X11Backend::put_plain(XWin& w, const gfx::Surface& surface, const std::vector<Rect>& rects,
                           Point o) {
    // The requests of the frame before must be done before more pile up behind them: one
    // round trip a frame at most, none while the server keeps up.
    if (plain_frame_end_ != 0 && LastKnownRequestProcessed(display_) < plain_frame_end_)
        XSync(display_, False);
    if (direct_pixels_ && surface.stride() > 0) {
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
                XPutImage(display_, w.id, gc_, &image, r.left, r.top, r.left - o.x, r.top - o.y,
                          static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
        }
    } else {
        for (const Rect& r : rects)
            put_converted(w, surface, r, {r.left - o.x, r.top - o.y});
    }
    plain_frame_end_ = NextRequest(display_) - 1;
}

// ---- shared memory ---------------------------------------------------------------------------

std::shared_ptr<ShmFrame> X11Backend::attach_segment(Size size) {
    auto frame = std::make_shared<ShmFrame>();
    frame->image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                   nullptr, &frame->info, static_cast<unsigned>(size.width),
                                   static_cast<unsigned>(size.height));
    if (!frame->image) return nullptr;
    const auto bytes = static_cast<std::size_t>(frame->image->bytes_per_line) *
                       static_cast<std::size_t>(frame->image->height);
    frame->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (frame->info.shmid < 0) return nullptr;
    void* address = shmat(frame->info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(frame->info.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    frame->info.shmaddr = frame->image->data = static_cast<char*>(address);
    frame->info.readOnly = True;
    // A remote server, or one that may not read our memory, refuses the segment.
    g_last_quiet_error = 0;
    unsigned long attach = 0;
    Status attached = False;
    {
        Quiet quiet(display_);
        attach = NextRequest(display_);
        attached = XShmAttach(display_, &frame->info);
        XSync(display_, False);
    }
    shmctl(frame->info.shmid, IPC_RMID, nullptr);
    if (!attached || g_last_quiet_error >= attach) {
        // No shared memory with this server: plain requests from now on.
        use_shm_ = false;
        return nullptr;
    }
    return frame;
}

void X11Backend::detach_segment(std::shared_ptr<ShmFrame>& frame) {
    if (!frame) return;
    // The server lets go after the puts before; our mapping lasts while anyone holds the frame.
    XShmDetach(display_, &frame->info);
    frame.reset();
}

std::optional<gfx::Surface> X11Backend::make_backing(Handle h, Size size) {
    if (auto it = backings_.find(h); it != backings_.end()) {
        detach_segment(it->second);
        backings_.erase(it);
    }
    // Shared only when the server takes our pixels as they are.
    if (!use_shm_ || !direct_pixels_ || size.width <= 0 || size.height <= 0) return std::nullopt;
    std::shared_ptr<ShmFrame> frame = attach_segment(size);
    if (!frame) return std::nullopt;
    const XImage* image = frame->image;
    const bool native_order =
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    gfx::Surface surface;
    if (image->bits_per_pixel == 32 && native_order)
        surface = gfx::Surface::wrap_kept(reinterpret_cast<std::uint32_t*>(image->data), size.width,
                                          size.height, image->bytes_per_line, frame);
    if (surface.empty()) {
        detach_segment(frame);
        return std::nullopt;
    }
    backings_[h] = std::move(frame);
    return surface;
}

void X11Backend::before_drawing(Handle h) {
    auto it = backings_.find(h);
    if (it != backings_.end() && it->second->busy) wait_for_completion(*it->second);
}

namespace {

struct CompletionOf {
    int type;
    ShmSeg segment;
};

Bool is_completion_of(Display*, XEvent* ev, XPointer arg) {
    const auto* want = reinterpret_cast<const CompletionOf*>(arg);
    return ev->type == want->type &&
           reinterpret_cast<const XShmCompletionEvent*>(ev)->shmseg == want->segment;
}

} // namespace

void X11Backend::wait_for_completion(ShmFrame& frame) {
    if (!frame.busy) return;
    CompletionOf want{shm_completion_, frame.info.shmseg};
    const std::uint64_t until = monotonic_ms() + 2000;
    const int fd = ConnectionNumber(display_);
    XFlush(display_);
    XEvent ev;
    // Other events stay queued for the loop.
    while (!XCheckIfEvent(display_, &ev, &is_completion_of, reinterpret_cast<XPointer>(&want))) {
        const std::uint64_t t = monotonic_ms();
        if (t >= until) break; // the server is stuck; better a torn frame than a hung program
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(until - t, 100)));
        XEventsQueued(display_, QueuedAfterReading);
    }
    frame.busy = false;
}

void X11Backend::shm_completed(ShmSeg segment) {
    for (auto& [h, frame] : backings_)
        if (frame->info.shmseg == segment) frame->busy = false;
    for (auto& [h, w] : by_handle_)
        if (w->shm && w->shm->info.shmseg == segment) w->shm->busy = false;
}

bool X11Backend::put_shared(XWin& w, const gfx::Surface& surface, const std::vector<Rect>& rects,
                            Point o, Size shown) {
    ShmFrame* frame = nullptr;
    Point from{0, 0}; // where the frame's pixels start in the surface
    if (auto it = backings_.find(w.handle);
        it != backings_.end() &&
        reinterpret_cast<const char*>(surface.data()) == it->second->image->data) {
        // The surface is the segment: nothing to copy.
        frame = it->second.get();
    } else {
        if (shown.width <= 0 || shown.height <= 0) return false;
        if (w.shm && (w.shm->image->width < shown.width || w.shm->image->height < shown.height)) {
            wait_for_completion(*w.shm);
            detach_segment(w.shm);
        }
        if (!w.shm) w.shm = attach_segment(shown);
        if (!w.shm) return false;
        frame = w.shm.get();
        from = o;
        // The server may still be reading the frame before.
        wait_for_completion(*frame);
        XImage* image = frame->image;
        const bool native_order =
            image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
        const bool same_layout = direct_pixels_ && image->bits_per_pixel == 32 && native_order;
        for (const Rect& r : rects) {
            const int dx = r.left - o.x, dy = r.top - o.y;
            for (int y = 0; y < r.height(); ++y) {
                const std::uint32_t* src = surface.row(r.top + y) + r.left;
                if (same_layout) {
                    std::memcpy(image->data +
                                    static_cast<std::ptrdiff_t>(dy + y) * image->bytes_per_line +
                                    static_cast<std::ptrdiff_t>(dx) * 4,
                                src, static_cast<std::size_t>(r.width()) * 4);
                    continue;
                }
                for (int x = 0; x < r.width(); ++x) {
                    const std::uint32_t p = src[x];
                    XPutPixel(image, dx + x, dy + y,
                              scale_channel((p >> 16) & 0xFF, red_) |
                                  scale_channel((p >> 8) & 0xFF, green_) |
                                  scale_channel(p & 0xFF, blue_));
                }
            }
        }
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        // The server reports when it has read the last piece, and so all of them.
        XShmPutImage(display_, w.id, gc_, frame->image, r.left - from.x, r.top - from.y,
                     r.left - o.x, r.top - o.y, static_cast<unsigned>(r.width()),
                     static_cast<unsigned>(r.height()), i + 1 == rects.size() ? True : False);
    }
    frame->busy = true;
    return true;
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

} // namespace korvel::platform::x11::x11_detail
