// The one place that knows which backends exist.
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel::platform {

#ifdef KORVEL_HAVE_X11
namespace x11 {
// Declared here so this file can call the X11 factory when the build has it; the factory may
// report a reason through why_not.
std::unique_ptr<Backend> make_x11_backend(std::string* why_not);
}
#endif

namespace {

// KORVEL_SCREEN gives the headless screen size as WIDTHxHEIGHT, for example "1024x768". It applies
// only when both numbers parse and each lies in 64..8192; otherwise default_screen_size stays.
Size headless_screen() {
    int w = default_screen_size.width, h = default_screen_size.height;
    if (const char* s = std::getenv("KORVEL_SCREEN")) {
        int pw = 0, ph = 0;
        if (std::sscanf(s, "%dx%d", &pw, &ph) == 2 && pw >= 64 && ph >= 64 && pw <= 8192 &&
            ph <= 8192) {
            w = pw;
            h = ph;
        }
    }
    return {w, h};
}

std::unique_ptr<Backend> try_x11(std::string* why_not) {
#ifdef KORVEL_HAVE_X11
    return x11::make_x11_backend(why_not);
#else
    // Without X11 in the build, the call fails and gives the reason.
    if (why_not) *why_not = "this build has no X11 backend";
    return nullptr;
#endif
}

} // namespace

// Auto first follows KORVEL_BACKEND, which must be "headless" or "x11"; other values keep Auto. An
// Auto still left tries X11 only with a nonempty DISPLAY, then falls back to headless without
// reporting why X11 failed.
std::unique_ptr<Backend> make_backend(BackendKind kind, std::string* why_not) {
    if (kind == BackendKind::Auto) {
        const char* forced = std::getenv("KORVEL_BACKEND");
        if (forced && std::strcmp(forced, "headless") == 0)
            kind = BackendKind::Headless;
        else if (forced && std::strcmp(forced, "x11") == 0)
            kind = BackendKind::X11;
    }
    switch (kind) {
    case BackendKind::Headless:
        return std::make_unique<headless::HeadlessBackend>(headless_screen());
    case BackendKind::X11:
        return try_x11(why_not);
    case BackendKind::Auto: {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            if (auto b = try_x11(nullptr)) return b;
        }
        return std::make_unique<headless::HeadlessBackend>(headless_screen());
    }
    }
    return nullptr;
}

} // namespace korvel::platform
