// A private Xvfb for a test or benchmark program: started on a free display number, stopped
// (and waited for) at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace korvel_test {

// Whether the tests run in continuous integration: the environment variable CI is set to
// anything but an empty text, "0" or "false".
inline bool in_ci() {
    const char* ci = std::getenv("CI");
    if (!ci) return false;
    const std::string_view v(ci);
    return !v.empty() && v != "0" && v != "false";
}

// Ends the current test for want of an X server: skipped on a developer's machine, failed in
// continuous integration, where every X11 test must run. `why` is streamed into the message.
#define KORVEL_WITHOUT_X_SERVER(why)                                                               \
    do {                                                                                           \
        if (::korvel_test::in_ci())                                                                \
            GTEST_FAIL() << why << " (CI is set: the X11 tests must run)";                         \
        else                                                                                       \
            GTEST_SKIP() << why;                                                                   \
    } while (0)

class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { stop(); }

    // Starts the server with one screen of the given size and depth; false (with error()) when
    // it does not come up within a few seconds.
    bool start(const std::string& screen = "1024x768x24") {
        stop();
        int fds[2];
        if (pipe(fds) != 0) return fail("cannot create a pipe");
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return fail("cannot fork");
        }
        if (pid == 0) {
            // The server writes its display number to the pipe once it accepts connections.
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            // Nothing else of ours may stay open in the server (our X connections least of all).
            dup2(fds[1], 3);
            for (int fd = 4; fd < 1024; ++fd)
                close(fd);
            const std::string fd = "3";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   tcp_ ? "-listen" : "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pid_ = pid;
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c = 0;
                const ssize_t n = read(fds[0], &c, 1);
                if (n <= 0) break; // the server went away
                if (c == '\n') break;
                number += c;
            }
        }
        close(fds[0]);
        if (number.empty()) {
            int status = 0;
            const bool exited = waitpid(pid_, &status, WNOHANG) == pid_;
            if (exited) pid_ = -1;
            stop();
            return fail(exited && WIFEXITED(status) && WEXITSTATUS(status) == 127
                            ? "Xvfb is not installed"
                            : "Xvfb did not come up");
        }
        display_ = ":" + number;
        error_.clear();
        return true;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // A few seconds to go, then no more asking.
            for (int i = 0; i < 300; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        pid_ = -1;
        display_.clear();
    }

    // Ends the server at once, as a crash would.
    void kill_now() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // Whether the next start() also takes connections over TCP (clients then reach it as a
    // remote server would be reached, "localhost:N").
    void listen_tcp(bool on) { tcp_ = on; }

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; } // -1 when not running
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    pid_t pid_ = -1;
    bool tcp_ = false;
    std::string display_;
    std::string error_;
};

} // namespace korvel_test
