// A window manager for a test: openbox on a given X display, started and waited for until it
// has announced itself on the root window, stopped (and waited for) at the end.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace korvel_test {

class OpenboxWm {
public:
    OpenboxWm() = default;
    OpenboxWm(const OpenboxWm&) = delete;
    OpenboxWm& operator=(const OpenboxWm&) = delete;
    ~OpenboxWm() { stop(); }

    // Starts openbox on `display`; false (with error()) when it is not installed or does not
    // manage the screen within a few seconds.
    bool start(const std::string& display) {
        stop();
        const pid_t pid = fork();
        if (pid < 0) return fail("cannot fork");
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            for (int fd = 3; fd < 1024; ++fd)
                close(fd);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = pid;
        Display* x = XOpenDisplay(display.c_str());
        if (!x) {
            stop();
            return fail("cannot open the display");
        }
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        bool up = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!up && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                XCloseDisplay(x);
                return fail(WIFEXITED(status) && WEXITSTATUS(status) == 127
                                ? "openbox is not installed"
                                : "openbox ended at once");
            }
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                up = type == XA_WINDOW && count == 1;
                XFree(data);
            }
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // It announces itself before it manages anything, and a map request that comes while
        // it is still starting is lost: ready once it has mapped a window, asked again and again.
        if (up) {
            up = false;
            const ::Window probe =
                XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
            for (int round = 0; !up && std::chrono::steady_clock::now() < until; ++round) {
                if (round % 10 == 0) XMapWindow(x, probe);
                XWindowAttributes a{};
                up = XGetWindowAttributes(x, probe, &a) && a.map_state == IsViewable;
                if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            XDestroyWindow(x, probe);
            XSync(x, False);
        }
        XCloseDisplay(x);
        if (!up) {
            stop();
            return fail("openbox did not come up");
        }
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    pid_t pid_ = -1;
    std::string error_;
};

} // namespace korvel_test
