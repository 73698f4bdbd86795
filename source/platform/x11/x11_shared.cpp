// X error handling and the small conversions the X11 backend's files share (declared in
// x11_internal.h).
#include "platform/x11/x11_internal.h"

#include "platform/session.h"

namespace korvel::platform::x11::x11_detail {

// ---- X errors ------------------------------------------------------------------------------

namespace {

// A run of request serials on one display whose X errors are swallowed: first is inclusive, and
// last stays ULONG_MAX while the Quiet that opened the run is alive.
struct QuietRequests {
    Display* display;
    unsigned long first;
    unsigned long last; // exclusive
};
// Runs opened by Quiet objects, possibly for several displays at once; the Quiet constructor and
// remove_handlers prune them.
std::vector<QuietRequests> g_quiet;
// A process-wide cap: only the first 8 errors outside the quiet runs are printed, and later ones
// are dropped without a word.
int g_errors_reported = 0;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
// Counts install_handlers calls not yet matched by remove_handlers, so only the first install
// swaps the handlers in and only the last remove puts the previous ones back.
int g_handler_users = 0;

int on_x_error(Display* display, XErrorEvent* e) {
    // An error inside a quiet run is recorded in g_last_quiet_error and not printed; both paths
    // return 0.
    for (const QuietRequests& q : g_quiet)
        if (q.display == display && e->serial >= q.first && e->serial < q.last) {
            g_last_quiet_error = e->serial;
            return 0;
        }
    if (g_errors_reported < 8) {
        ++g_errors_reported;
        // The zeroed buffer plus the size minus one keep a terminating zero even when
        // XGetErrorText fills the buffer.
        char text[160] = {};
        XGetErrorText(display, e->error_code, text, sizeof text - 1);
        std::fprintf(stderr, "%s: X error: %s (request %d.%d, resource 0x%lx)\n",
                     program_name().c_str(), text, e->request_code, e->minor_code, e->resourceid);
    }
    return 0;
}

int on_x_io_error(Display* display) {
    std::fprintf(stderr, "%s: lost the connection to the X display \"%s\"; the program ends\n",
                 program_name().c_str(), display ? DisplayString(display) : "");
    // _Exit skips stdio flushing and destructors, so stderr is flushed by hand first.
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

// The serial of the most recent swallowed error; it is 0 until one happens.
unsigned long g_last_quiet_error = 0;

void install_handlers() {
    if (g_handler_users++ > 0) return;
    g_previous_error_handler = XSetErrorHandler(&on_x_error);
    g_previous_io_handler = XSetIOErrorHandler(&on_x_io_error);
}

void remove_handlers(Display* display) {
    // This display's quiet runs go whatever the count is, so none outlives its connection.
    std::erase_if(g_quiet, [&](const QuietRequests& q) { return q.display == display; });
    if (--g_handler_users > 0) return;
    XSetErrorHandler(g_previous_error_handler);
    XSetIOErrorHandler(g_previous_io_handler);
}

// The run starts at the serial the next request will carry. Runs on this display that end at or
// below the last processed serial can get no more errors, so they are pruned first; for example,
// with [100,105) and 110 processed, the run is erased. Runs that are still open end at ULONG_MAX
// and are never pruned.
Quiet::Quiet(Display* d) : display_(d), first_(NextRequest(d)) {
    const unsigned long processed = LastKnownRequestProcessed(d);
    std::erase_if(g_quiet,
                  [&](const QuietRequests& q) { return q.display == d && q.last <= processed; });
    g_quiet.push_back({d, first_, ULONG_MAX});
}

Quiet::~Quiet() {
    // Closes the newest matching open run at the next serial, so errors for requests made in scope
    // that arrive later are still swallowed; searching from the back picks the inner of two nested
    // Quiets opened at the same serial.
    for (auto it = g_quiet.rbegin(); it != g_quiet.rend(); ++it)
        if (it->display == display_ && it->first == first_ && it->last == ULONG_MAX) {
            it->last = NextRequest(display_);
            break;
        }
}

// ---- atoms ---------------------------------------------------------------------------------

const char* const atom_names[atom_count] = {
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
    "_NET_FRAME_EXTENTS",
};

// ---- helpers -------------------------------------------------------------------------------

std::uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds on the monotonic clock, which wall-clock changes do not move; for example 5 s
    // and 250000000 ns give 5250.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

short clamp_short(int v) {
    // Saturates instead of wrapping: 40000 becomes 32767, and -40000 becomes -32768.
    return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX));
}

unsigned short clamp_ushort(int v) {
    // Negative values become 0, and 70000 becomes 65535.
    return static_cast<unsigned short>(std::clamp(v, 0, USHRT_MAX));
}

// Where an X window of a rectangle goes: X takes 16-bit positions and sizes of 1 to 32767.
Rect x_geometry(const Rect& r) {
    const int left = std::clamp(r.left, SHRT_MIN, SHRT_MAX);
    const int top = std::clamp(r.top, SHRT_MIN, SHRT_MAX);
    // A zero or negative size becomes 1. For example, left 40000 and width 0 give left 32767 and
    // right 32768.
    return {left, top, left + std::clamp(r.width(), 1, SHRT_MAX),
            top + std::clamp(r.height(), 1, SHRT_MAX)};
}

// Where the X window of a top-level window goes: over its content rectangle.
Rect x_rect_of(const TopLevelInfo& i) {
    return x_geometry(i.content);
}

// The X window's top-left corner in the backing surface (and in window coordinates).
Point x_origin(const TopLevelInfo& i) {
    // For example, outer corner (100,50) and content corner (108,80) give the origin (8,30).
    return {i.content.left - i.outer.left, i.content.top - i.outer.top};
}

// The client rectangle on the screen when the X window is at `x`: the client area keeps its
// place inside the content rectangle.
Rect client_at(const TopLevelInfo& i, const Rect& x) {
    // The client's insets from the content edges are kept. For example, content.left 10 and
    // client.left 14 with x.left 500 give a client left of 504.
    return {x.left + (i.client.left - i.content.left), x.top + (i.client.top - i.content.top),
            x.right - (i.content.right - i.client.right),
            x.bottom - (i.content.bottom - i.client.bottom)};
}

ChannelShift channel_of(unsigned long mask) {
    ChannelShift c;
    if (mask == 0) return c;
    // Shift is the lowest set bit and bits is the number of set bits: mask 0x00ff00 gives shift 8
    // and bits 8. A zero mask returns the default ChannelShift.
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    return c;
}

// ---- shared-memory frames ------------------------------------------------------------------

ShmFrame::~ShmFrame() {
    if (info.shmaddr) shmdt(info.shmaddr);
    if (image) {
        // XDestroyImage frees the image's data, so the pointers into the shared segment, already
        // detached above, are cleared first.
        image->data = nullptr;
        image->obdata = nullptr;
        XDestroyImage(image);
    }
}

} // namespace korvel::platform::x11::x11_detail
