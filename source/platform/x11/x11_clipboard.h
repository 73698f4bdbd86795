// The X11 backend's clipboard: the CLIPBOARD selection, served from the window system's
// clipboard while we own it and read from its owner otherwise.
#pragma once

#include "platform/backend.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::x11::x11_detail {

class X11Clipboard final : public SystemClipboard {
public:
    explicit X11Clipboard(Display* display);
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    Holder holder() override;
    void claim() override;
    std::optional<std::string> other_text() override;
    std::optional<std::vector<std::uint8_t>> other_bmp() override;
    bool other_offers_text() override;
    bool other_offers_bitmap() override;

    // Selection requests and clears, and the property changes of transfers in either direction.
    // True when the event was the clipboard's.
    bool handle_event(const XEvent& ev);

    // Bytes above this size go in pieces (the INCR protocol).
    std::size_t chunk_size() const { return chunk_; }

private:
    struct Outgoing {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        std::vector<std::uint8_t> data;
        std::size_t sent = 0;
        bool done = false; // the closing empty piece went out
        std::uint64_t started = 0;
    };
    struct Received {
        Atom type = 0;
        std::vector<std::uint8_t> data;
    };

    void answer(const XSelectionRequestEvent& r);
    bool send(::Window requestor, Atom property, Atom type, std::vector<std::uint8_t> data);
    void continue_transfer(::Window requestor, Atom property);
    std::optional<Received> fetch(Atom target);
    std::optional<Received> read_property(bool* ok);
    std::vector<Atom> other_targets();
    bool wait_for(XEvent& out, int (*pred)(Display*, XEvent*, XPointer), int timeout_ms);
    Time server_time();

    Display* display_;
    ::Window window_ = 0;
    Time owned_since_ = CurrentTime;
    std::size_t chunk_ = 0;
    std::vector<Outgoing> outgoing_;
    Atom clipboard_, targets_, timestamp_, utf8_, text_, incr_, bmp_, property_, time_property_;
};

} // namespace korvel::platform::x11::x11_detail
