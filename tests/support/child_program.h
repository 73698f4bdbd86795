// Running a program of the suite as its own process, for the tests that drive a demonstration
// end to end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace korvel_test {

// Where the program's standard output goes: the test's own, or "stdout.txt" in its directory.
enum class ProgramOutput { Shared, ToFile };

// Runs `program` with `args` in `cwd`, its standard error written to "stderr.txt" there. With
// `display` empty the program has no X display and runs headless; otherwise it uses `display`
// whatever KORVEL_BACKEND says. Returns the program's exit code, or -1 when it was killed, did not
// end normally, or ran longer than a minute (it is killed then).
// Starts the program as run_program does and answers its process id at once.
inline pid_t start_program(const char* program, const std::filesystem::path& cwd,
                           const std::vector<std::string>& args, const std::string& display,
                           ProgramOutput output) {
    const std::filesystem::path out = cwd / "stdout.txt", err = cwd / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (output == ProgramOutput::ToFile) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, 1);
        }
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        if (display.empty()) {
            unsetenv("DISPLAY");
            setenv("KORVEL_BACKEND", "headless", 1);
        } else {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("KORVEL_BACKEND");
        }
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a program start_program started: its exit code, or -1 as for run_program.
inline int finish_program(pid_t pid) {
    if (pid < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int run_program(const char* program, const std::filesystem::path& cwd,
                       const std::vector<std::string>& args, const std::string& display,
                       ProgramOutput output) {
    return finish_program(start_program(program, cwd, args, display, output));
}

} // namespace korvel_test
