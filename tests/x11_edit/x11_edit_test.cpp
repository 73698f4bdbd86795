// The edit field on X11 under a private Xvfb: text typed with XTest lands in the field, and text
// copied from the field reaches another client (xclip) and comes back from it.
#ifdef KORVEL_NO_X11
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

// In a build without the X11 backend this one test stands for the suite: through the macro it is
// skipped on a developer's machine and fails when CI is set.
TEST(X11Edit, NeedsABuildWithX11) {
    KORVEL_WITHOUT_X_SERVER(
        "this build has no X11 backend (Xlib was not found or KORVEL_X11 is off)");
}
#else
#include "platform/edit.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "support/platform_session.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pf = korvel::platform;
namespace fs = std::filesystem;

namespace {

// `command -v` exits with status 0 only when xclip is found on PATH, and std::system passes that
// status back.
bool have_xclip() {
    return std::system("command -v xclip >/dev/null 2>&1") == 0;
}

void pump() {
    pf::Message m;
    // Each message is translated before it is dispatched, because this test types into an edit
    // field with key events.
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

// Runs the loop until `done` holds; false after a few seconds without it.
bool pump_until(Display* x, const std::function<bool()>& done, int timeout_ms = 5000) {
    // XSync first, so every fake event sent on `x` has reached the server before the wait begins.
    XSync(x, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pump();
        // done() is checked after each pump and before the deadline. With a predicate that is
        // always false, such as the one at 611, the call becomes a pause of timeout_ms that keeps
        // events flowing.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// xclip's output, our events flowing while it runs (we serve its request).
std::string xclip_out(Display* x) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    // The child's stdout goes into the pipe. Its stdin stays the one it inherits.
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execlp("xclip", "xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Non-blocking, so the predicate below drains what is there and returns at once, and pump()
    // keeps serving xclip's request for the clipboard.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    int status = 0;
    bool ended = false;
    char buf[4096];
    pump_until(
        x,
        [&] {
            ssize_t n;
            while ((n = read(fds[0], buf, sizeof buf)) > 0)
                out.append(buf, static_cast<std::size_t>(n));
            if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
            // Done once the child has been reaped and the last read in this pass returned no data
            // (0 or -1).
            return ended && n <= 0;
        },
        20000);
    // Past the 20 s limit the child is killed and reaped, and whatever output was read so far is
    // returned.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

class X11Edit : public ::testing::Test {
protected:
    // One Xvfb serves every test of the suite. A failed start is reported by each test's SetUp.
    static void SetUpTestSuite() {
        server_ = new korvel_test::XvfbServer;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running())
            KORVEL_WITHOUT_X_SERVER("the edit field on X11 is not tested: Xvfb could not start ("
                                    << server_->error() << ")");
        if (!have_xclip())
            KORVEL_WITHOUT_X_SERVER("the edit field on X11 is not tested: xclip is not installed");
        // DISPLAY is set before pf::initialize so the backend connects to this private server. x_
        // is a second connection of the test's own, used for the XTest input.
        setenv("DISPLAY", server_->display().c_str(), 1);
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
        int ev = 0, err = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &ev, &err, &major, &minor));
        pf::SessionOptions o;
        o.backend = pf::BackendKind::X11;
        std::string why;
        ASSERT_TRUE(pf::initialize(o, &why)) << why;
        ticker_ = pf::set_timer(0, 0, 10);
    }
    void TearDown() override {
        // The backend shuts down before the test's own connection closes.
        if (pf::initialized()) pf::shutdown();
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
    }

    void key(KeySym sym, bool down) {
        // A keycode of 0 means no key on the server's keyboard yields the keysym. The ASSERT only
        // returns from key(), so tap() goes on.
        const ::KeyCode code = XKeysymToKeycode(x_, sym);
        ASSERT_NE(code, 0) << "no key for keysym " << sym;
        // XSync after each event keeps the fake events in order with the pointer events sent
        // elsewhere.
        XTestFakeKeyEvent(x_, code, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void tap(KeySym sym, KeySym modifier = NoSymbol) {
        if (modifier != NoSymbol) key(modifier, true);
        key(sym, true);
        key(sym, false);
        if (modifier != NoSymbol) key(modifier, false);
    }
    // Types ASCII text key by key, with Shift for capitals and the shifted signs used here.
    void type(const std::string& text) {
        for (char c : text) {
            // Latin-1 keysyms of letters and digits equal their lowercase ASCII codes. So 'H'
            // becomes XK_a + 7, which is XK_h with Shift held, and the last branch relies on the
            // same equality.
            if (c >= 'A' && c <= 'Z')
                tap(XK_a + (c - 'A'), XK_Shift_L);
            else if (c == '!')
                tap(XK_1, XK_Shift_L);
            else if (c == ' ')
                tap(XK_space);
            else if (c == ',')
                tap(XK_comma);
            else if (c == '.')
                tap(XK_period);
            else
                tap(static_cast<KeySym>(c));
        }
    }

    static korvel_test::XvfbServer* server_;
    Display* x_ = nullptr;
    std::uint64_t ticker_ = 0;
};

korvel_test::XvfbServer* X11Edit::server_ = nullptr;

TEST_F(X11Edit, TypedTextLandsAndCopiesBothWays) {
    pf::register_text_controls();
    const pf::Handle top = korvel_test::make_window(
        "Static", pf::style::overlapped_window | pf::style::visible, 0, {40, 40, 440, 240}, "Edit");
    const pf::Handle field = korvel_test::make_window(
        "EDIT", pf::style::child | pf::style::visible | pf::style::border, top, {10, 10, 310, 36});
    ASSERT_NE(field, 0u);
    // The field takes the focus only after the window system has given it to some window.
    ASSERT_TRUE(pump_until(x_, [&] { return pf::get_focus() != 0; }));
    pf::set_focus(field);
    const pf::Point centre = pf::client_to_screen(field, {100, 10});
    // Screen -1 moves the pointer on the current screen. The 200 ms pause that follows lets the
    // move be handled before typing.
    XTestFakeMotionEvent(x_, -1, centre.x, centre.y, CurrentTime);
    pump_until(
        x_, [] { return false; }, 200);
    const std::string text = "Hello, World 42. ok!";
    type(text);
    ASSERT_TRUE(pump_until(x_, [&] { return pf::window_text(field) == text; }))
        << "the field holds \"" << pf::window_text(field) << "\"";
    // Backspace and arrows come through as well.
    tap(XK_BackSpace);
    // Backspace drops '!' ("...42. ok"). The two Lefts put the caret before "ok", so 'x' gives
    // "Hello, World 42. xok".
    tap(XK_Left);
    tap(XK_Left);
    type("x");
    ASSERT_TRUE(pump_until(x_, [&] { return pf::window_text(field) == "Hello, World 42. xok"; }))
        << pf::window_text(field);
    // Select all and copy: xclip reads it.
    tap(XK_a, XK_Control_L);
    tap(XK_c, XK_Control_L);
    // The field must own the clipboard before xclip asks for it.
    pump_until(
        x_, [] { return false; }, 100);
    // xclip_out keeps pumping, since this process answers xclip's request.
    EXPECT_EQ(xclip_out(x_), "Hello, World 42. xok");
    // Another client's text pastes into the field.
    const fs::path in = fs::temp_directory_path() / ("korvel_x11edit_" + std::to_string(getpid()));
    std::ofstream(in, std::ios::binary) << " from xclip \xE2\x82\xAC";
    // The child becomes xclip, owning the clipboard with the file as its input. -quiet keeps it in
    // the foreground until it is killed below.
    const pid_t owner = fork();
    if (owner == 0) {
        const int fd = open(in.c_str(), O_RDONLY);
        if (fd >= 0) dup2(fd, 0);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // Paste (Ctrl+V) until the other client holds the clipboard and its text arrives.
    const std::string expected = "Hello, World 42. xok from xclip \xE2\x82\xAC";
    bool pasted = false;
    // Each try waits up to about 100 ms. Until xclip owns the clipboard, Ctrl+V can paste the
    // field's own earlier copy, so the text may differ from `expected`.
    for (int i = 0; i < 100 && !pasted; ++i) {
        tap(XK_End);
        tap(XK_v, XK_Control_L);
        pasted = pump_until(
            x_, [&] { return pf::window_text(field) == expected; }, 100);
        if (!pasted) {
            // Take back whatever an earlier paste put there.
            pf::send_message(field, pf::edit_msg::set_sel, 0, -1);
            pf::send_message(field, pf::edit_msg::replace_sel, 0,
                             reinterpret_cast<pf::LParam>("Hello, World 42. xok"));
        }
    }
    // The owner is killed and reaped and the file removed before the verdict, so a failed
    // expectation still leaves nothing behind.
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    fs::remove(in);
    EXPECT_TRUE(pasted) << pf::window_text(field);
}

} // namespace
#endif
