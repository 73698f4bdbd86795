// The memory of the demonstration program on a real X server (a private Xvfb): folderdemo is
// started from its build directory, 1000 pointer moves sweep across its tabs (XWarpPointer from a
// connection of our own, each one waited for until the program is idle again), and its
// /proc/<pid>/status figures are printed at the end: the peak (VmHWM) and the resident set split
// into anonymous, file and shared memory, in KiB. Without Xvfb it says so and measures nothing.
#include "../tests/x11/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The top-level window titled `title` below `w`, searched depth first.
std::optional<::Window> find_titled(Display* x, ::Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(x, w, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        if (same) return w;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x, w, &root, &parent, &children, &n)) return std::nullopt;
    std::optional<::Window> found;
    for (unsigned i = 0; i < n && !found; ++i)
        found = find_titled(x, children[i], title);
    if (children) XFree(children);
    return found;
}

// The CPU clock ticks the process has used so far (fields 14 and 15 of /proc/<pid>/stat).
unsigned long long cpu_ticks(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    // After ")": state (3) and fields 4..13, then utime (14) and stime (15).
    std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime);
    return utime + stime;
}

// Waits until the process has used no CPU for a few milliseconds (it is idle in its loop).
void wait_idle(pid_t pid) {
    unsigned long long last = cpu_ticks(pid);
    for (int quiet = 0, i = 0; quiet < 2 && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const unsigned long long now = cpu_ticks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

// The value in KiB of the line "key:" of /proc/<pid>/status.
long status_kib(pid_t pid, const char* key) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const std::size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, len) == 0 && line[len] == ':')
            value = std::strtol(line + len + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

} // namespace

int main() {
    korvel_test::XvfbServer server;
    if (!server.start()) {
        std::printf("bench_folder_memory: skipped: Xvfb could not start (%s)\n",
                    server.error().c_str());
        return 0;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    // The figures are those of folderdemo on the display, also when the benchmarks run with the
    // headless backend forced (scripts/bench.sh does that for the others).
    unsetenv("KORVEL_BACKEND");
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("bench_folder_memory: skipped: no display\n");
        return 0;
    }
    // The program runs from <build>/demo so that it finds its bitmaps in ../bitmaps/alphabmp.
    const std::filesystem::path program = KORVEL_FOLDERDEMO;
    const std::filesystem::path demo_dir = program.parent_path() / "demo";
    std::filesystem::create_directories(demo_dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, demo_dir.c_str());
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::printf("bench_folder_memory: cannot start %s\n", program.c_str());
        XCloseDisplay(x);
        return 1;
    }
    std::optional<::Window> window;
    for (int i = 0; i < 500 && !window; ++i) {
        window = find_titled(x, DefaultRootWindow(x), "TFolderex - Testing -");
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int status = 0;
    if (!window) {
        std::printf("bench_folder_memory: folderdemo showed no window\n");
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        XCloseDisplay(x);
        return 1;
    }
    wait_idle(pid);
    // The tabs lie along the top of the client area, from its left edge for about 450 pixels.
    int ox = 0, oy = 0;
    ::Window child = 0;
    XTranslateCoordinates(x, *window, DefaultRootWindow(x), 0, 0, &ox, &oy, &child);
    const int y = oy + 14, x0 = ox + 6, span = 450;
    for (int i = 0; i < 1000; ++i) {
        const int t = (i * 3) % (2 * span);
        const int px = x0 + (t < span ? t : 2 * span - t);
        XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, px, y + (i & 1));
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    wait_idle(pid);
    const char* keys[] = {"VmHWM", "VmRSS", "RssAnon", "RssFile", "RssShmem"};
    for (const char* key : keys)
        std::printf("folderdemo_x11/%s %ld KiB\n", key, status_kib(pid, key));
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    XCloseDisplay(x);
    return 0;
}
