// The CLIPBOARD selection. We own it after the program closed a clipboard it had changed, and
// serve TARGETS, TIMESTAMP, UTF8_STRING, STRING and TEXT for a text and image/bmp for a bitmap;
// data larger than one request goes in pieces by the INCR protocol. Reading another owner's
// selection waits for its answer on a window of our own (a few seconds at most), taking only
// the events of that exchange out of the queue.
#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/utf8.h"
#include "platform/gfx/surface.h"
#include "platform/x11/x11_internal.h"
// After our own headers: Xlib's macros (None...) would clash with them.
#include "platform/x11/x11_clipboard.h"

namespace korvel::platform::x11::x11_detail {
namespace {

// How long server_time and each single wait inside fetch (the answer, then every piece) may take;
// the deadline restarts for each piece, so a read in pieces can last longer than 3000 ms in all.
constexpr int reply_timeout_ms = 3000;
// An unfinished outgoing transfer is dropped after this long (its requestor went away).
constexpr std::uint64_t stale_transfer_ms = 30000;

// Copies the characters without a terminating zero, so the property gets exactly the text's bytes.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// Passed as the XPointer argument of the event predicates, naming the window and property whose
// events belong to the exchange being waited for.
struct WaitArg {
    ::Window window;
    Atom property;
};

} // namespace

// Interns every atom in one round trip, then makes a hidden 1x1 input-only window off screen that
// owns the selection and receives the replies; PropertyChangeMask on it lets server_time and fetch
// see their own property changes.
X11Clipboard::X11Clipboard(Display* display) : display_(display) {
    const char* names[] = {"CLIPBOARD", "TARGETS",   "TIMESTAMP",        "UTF8_STRING", "TEXT",
                           "INCR",      "image/bmp", "KORVEL_CLIPBOARD", "KORVEL_TIME"};
    Atom atoms[9] = {};
    // The order of `names` must match the indexes read back into the members below.
    XInternAtoms(display_, const_cast<char**>(names), 9, False, atoms);
    clipboard_ = atoms[0];
    targets_ = atoms[1];
    timestamp_ = atoms[2];
    utf8_ = atoms[3];
    text_ = atoms[4];
    incr_ = atoms[5];
    bmp_ = atoms[6];
    property_ = atoms[7];
    time_property_ = atoms[8];
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                            CopyFromParent, CWEventMask, &a);
    // A server without big requests reports 0 here, so the plain limit is used. With 65535 units
    // the chunk becomes 65535*4-1024 = 261116 bytes; a larger limit is capped at 262144 units,
    // giving 1047552 bytes.
    long max = XExtendedMaxRequestSize(display_);
    if (max == 0) max = XMaxRequestSize(display_);
    // Requests are counted in 4-byte units; leave room for the request's own header.
    chunk_ = static_cast<std::size_t>(std::min<long>(max, 1 << 18)) * 4 - 1024;
}

X11Clipboard::~X11Clipboard() {
    if (window_) XDestroyWindow(display_, window_);
}

// Asks the server every time, so a takeover by another program shows at once, even before its
// SelectionClear is handled.
SystemClipboard::Holder X11Clipboard::holder() {
    const ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == None) return Holder::Nobody;
    return owner == window_ ? Holder::Us : Holder::Other;
}

// Returns the server's timestamp for now, or CurrentTime when no notice came within
// reply_timeout_ms. XCheckIfEvent removes only the matching PropertyNotify and leaves every other
// event queued; poll sleeps until the connection has data or the deadline passes.
Time X11Clipboard::server_time() {
    // A zero-length append changes nothing but makes the server report the time.
    XChangeProperty(display_, window_, time_property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    auto pred = [](Display*, XEvent* e, XPointer arg) -> int {
        const auto* w = reinterpret_cast<const WaitArg*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == w->window &&
               e->xproperty.atom == w->property;
    };
    WaitArg arg{window_, time_property_};
    XFlush(display_);
    const auto deadline = monotonic_ms() + reply_timeout_ms;
    for (;;) {
        if (XCheckIfEvent(display_, &ev, pred, reinterpret_cast<XPointer>(&arg)))
            return ev.xproperty.time;
        const auto now = monotonic_ms();
        if (now >= deadline) return CurrentTime;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(deadline - now));
    }
}

void X11Clipboard::claim() {
    // A real timestamp lets answer refuse requests made before this claim; on timeout it is
    // CurrentTime, and then every request is accepted.
    owned_since_ = server_time();
    XSetSelectionOwner(display_, clipboard_, window_, owned_since_);
    XFlush(display_);
}

bool X11Clipboard::handle_event(const XEvent& ev) {
    switch (ev.type) {
    case SelectionRequest:
        if (ev.xselectionrequest.owner != window_) return false;
        answer(ev.xselectionrequest);
        return true;
    case SelectionClear:
        // The window system finds out that another program holds the clipboard when it next
        // reads it.
        return ev.xselectionclear.window == window_;
    case PropertyNotify:
        if (ev.xproperty.window == window_) return true; // leftovers of our own reads
        // Only a requestor deleting a property can ask for the next piece of one of our transfers.
        if (ev.xproperty.state != PropertyDelete) return false;
        for (const Outgoing& o : outgoing_)
            if (o.requestor == ev.xproperty.window && o.property == ev.xproperty.atom) {
                continue_transfer(o.requestor, o.property);
                return true;
            }
        return false;
    default:
        return false;
    }
}

// Always sends a SelectionNotify back; a None property in it tells the requestor the conversion
// was refused.
void X11Clipboard::answer(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    // Clients of the oldest protocol name no property: the target's name is used.
    const Atom property = r.property == None ? r.target : r.property;
    // Requests with a concrete time before the claim are refused: with owned_since_ 1000 and
    // r.time 900 the difference is -100. CurrentTime on either side is accepted.
    const bool in_time = r.time == CurrentTime || owned_since_ == CurrentTime ||
                         static_cast<long>(r.time - owned_since_) >= 0;
    const auto text = local_clipboard_text();
    const Handle bitmap = local_clipboard_bitmap();
    Quiet quiet(display_); // the requestor may be gone already
    if (r.selection == clipboard_ && in_time) {
        bool ok = false;
        if (r.target == targets_) {
            std::vector<Atom> list{targets_, timestamp_};
            // With a text only, the list is TARGETS, TIMESTAMP, UTF8_STRING, STRING, TEXT: five
            // 32-bit items.
            if (text) list.insert(list.end(), {utf8_, XA_STRING, text_});
            if (bitmap) list.push_back(bmp_);
            XChangeProperty(display_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()),
                            static_cast<int>(list.size()));
            ok = true;
        } else if (r.target == timestamp_) {
            const long t = static_cast<long>(owned_since_);
            XChangeProperty(display_, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&t), 1);
            ok = true;
        } else if (text && (r.target == utf8_ || r.target == text_)) {
            ok = send(r.requestor, property, utf8_, bytes_of(gfx::sanitize_utf8(*text)));
        } else if (text && r.target == XA_STRING) {
            ok = send(r.requestor, property, XA_STRING, bytes_of(gfx::utf8_to_latin1(*text)));
        } else if (bitmap && r.target == bmp_) {
            if (const gfx::Surface* pixels = bitmap_pixels(bitmap)) {
                gfx::DibInfo layout;
                // The bitmap is offered as a whole BMP file at 24 bits per pixel; if no file can
                // be written, the request is refused.
                layout.bpp = 24;
                if (auto file = gfx::write_bmp(*pixels, layout))
                    ok = send(r.requestor, property, bmp_, std::move(*file));
            }
        }
        if (ok) reply.property = property;
    }
    XSendEvent(display_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// Data up to chunk_ bytes goes in one property. Larger data starts an INCR transfer: the property
// holds the total size typed INCR, and the bytes wait in outgoing_ until the requestor asks for
// them. It returns true in both cases, because the reply itself starts the transfer.
bool X11Clipboard::send(::Window requestor, Atom property, Atom type,
                        std::vector<std::uint8_t> data) {
    if (data.size() <= chunk_) {
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace, data.data(),
                        static_cast<int>(data.size()));
        return true;
    }
    const std::uint64_t now = monotonic_ms();
    // A new request on the same window and property replaces the old transfer, and transfers older
    // than stale_transfer_ms are dropped along with it.
    std::erase_if(outgoing_, [&](const Outgoing& o) {
        return (o.requestor == requestor && o.property == property) ||
               now - o.started > stale_transfer_ms;
    });
    // The requestor deletes the property to ask for each next piece.
    XSelectInput(display_, requestor, PropertyChangeMask);
    const long size = static_cast<long>(data.size());
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    outgoing_.push_back({requestor, property, type, std::move(data), 0, false, now});
    return true;
}

// Each delete by the requestor brings the next piece of up to chunk_ bytes. Once the data runs
// out, a zero-length piece marks the end, and the delete that follows removes the entry. For
// example, 600000 bytes with a chunk of 261116 go as 261116, 261116 and 77768 bytes, then an empty
// piece.
void X11Clipboard::continue_transfer(::Window requestor, Atom property) {
    auto it = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) {
        return o.requestor == requestor && o.property == property;
    });
    if (it == outgoing_.end()) return;
    Quiet quiet(display_);
    if (it->done) {
        // The requestor took the closing empty piece.
        XSelectInput(display_, requestor, NoEventMask);
        outgoing_.erase(it);
        return;
    }
    const std::size_t n = std::min(chunk_, it->data.size() - it->sent);
    XChangeProperty(display_, requestor, property, it->type, 8, PropModeReplace,
                    it->data.data() + it->sent, static_cast<int>(n));
    it->sent += n;
    if (n == 0) it->done = true;
    XFlush(display_);
}

// Unlike server_time, it sleeps at most 50 ms at a time and checks the queue again after each
// sleep; events that do not match stay queued for the backend.
bool X11Clipboard::wait_for(XEvent& out, int (*pred)(Display*, XEvent*, XPointer), int timeout_ms) {
    WaitArg arg{window_, property_};
    XFlush(display_);
    const auto deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms);
    for (;;) {
        if (XCheckIfEvent(display_, &out, pred, reinterpret_cast<XPointer>(&arg))) return true;
        const auto now = monotonic_ms();
        if (now >= deadline) return false;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 50)));
    }
}

// Reads the whole property of our window and deletes it in the same request; during an INCR read
// that delete asks the owner for the next piece. *ok is false only when the request failed; when
// there is no property, the result is empty while *ok stays true.
std::optional<X11Clipboard::Received> X11Clipboard::read_property(bool* ok) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    *ok = XGetWindowProperty(display_, window_, property_, 0, 0x1FFFFFFF, True, AnyPropertyType,
                             &type, &format, &count, &after, &data) == Success;
    if (!*ok || type == None) {
        if (data) XFree(data);
        return std::nullopt;
    }
    Received r;
    r.type = type;
    // Xlib hands 32-bit items as longs.
    const std::size_t item = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    if (data && item) r.data.assign(data, data + count * item);
    if (data) XFree(data);
    return r;
}

std::optional<X11Clipboard::Received> X11Clipboard::fetch(Atom target) {
    // Clears any older value so it cannot be taken for this answer.
    XDeleteProperty(display_, window_, property_);
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XEvent ev;
    auto notified = [](Display*, XEvent* e, XPointer arg) -> int {
        return e->type == SelectionNotify &&
               e->xselection.requestor == reinterpret_cast<const WaitArg*>(arg)->window;
    };
    // A reply that names no property means the owner refused the target.
    if (!wait_for(ev, notified, reply_timeout_ms) || ev.xselection.property == None)
        return std::nullopt;
    bool ok = false;
    auto first = read_property(&ok);
    // A plain answer is returned as it is, including one whose type the caller does not want; only
    // an INCR answer goes on to the loop below.
    if (!first || first->type != incr_) return first;
    // In pieces: each new value of the property is the next piece, an empty one the end.
    Received all;
    auto new_value = [](Display*, XEvent* e, XPointer arg) -> int {
        const auto* w = reinterpret_cast<const WaitArg*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == w->window &&
               e->xproperty.atom == w->property && e->xproperty.state == PropertyNewValue;
    };
    XFlush(display_);
    for (;;) {
        if (!wait_for(ev, new_value, reply_timeout_ms)) return std::nullopt;
        auto piece = read_property(&ok);
        if (!ok) return std::nullopt;
        if (!piece) continue; // the notice of our own delete of an earlier value
        // If the first piece is already empty, the result keeps type 0, which the callers' type
        // checks reject.
        if (piece->data.empty()) return all;
        all.type = piece->type;
        all.data.insert(all.data.end(), piece->data.begin(), piece->data.end());
    }
}

std::vector<Atom> X11Clipboard::other_targets() {
    std::vector<Atom> list;
    const auto r = fetch(targets_);
    if (!r || r->type != XA_ATOM) return list;
    // The items are unsigned longs as Xlib gives them; memcpy copies each one without relying on
    // the vector's alignment.
    const std::size_t n = r->data.size() / sizeof(long);
    for (std::size_t i = 0; i < n; ++i) {
        long v = 0;
        std::memcpy(&v, r->data.data() + i * sizeof(long), sizeof(long));
        list.push_back(static_cast<Atom>(v));
    }
    return list;
}

std::optional<std::string> X11Clipboard::other_text() {
    // Each attempt is a separate conversion with its own wait, so a failing owner can cost two
    // timeouts.
    if (auto r = fetch(utf8_); r && r->type == utf8_)
        return gfx::sanitize_utf8(
            std::string_view(reinterpret_cast<const char*>(r->data.data()), r->data.size()));
    // Older programs offer Latin-1 only.
    if (auto r = fetch(XA_STRING); r && r->type == XA_STRING)
        return gfx::latin1_to_utf8(
            std::string_view(reinterpret_cast<const char*>(r->data.data()), r->data.size()));
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> X11Clipboard::other_bmp() {
    if (auto r = fetch(bmp_); r && r->type == bmp_) return std::move(r->data);
    return std::nullopt;
}

// Fetches TARGETS anew on every call: one round trip to the owner, bounded by the timeouts.
bool X11Clipboard::other_offers_text() {
    const auto t = other_targets();
    return std::find(t.begin(), t.end(), utf8_) != t.end() ||
           std::find(t.begin(), t.end(), Atom{XA_STRING}) != t.end() ||
           std::find(t.begin(), t.end(), text_) != t.end();
}

bool X11Clipboard::other_offers_bitmap() {
    const auto t = other_targets();
    return std::find(t.begin(), t.end(), bmp_) != t.end();
}

SystemClipboard* X11Backend::system_clipboard() {
    // Made on first use on the backend's connection; until then the backend's event handling skips
    // the clipboard.
    if (!clipboard_) clipboard_ = std::make_unique<X11Clipboard>(display_);
    return clipboard_.get();
}

} // namespace korvel::platform::x11::x11_detail
