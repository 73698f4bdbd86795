/*
 * Keeps the application-wide values in one record and runs a program from start to exit.
 * KorvelStart installs the error handler, records the start time, passes the command-line
 * arguments after the program name to the main function inside a scope named MAIN, and turns any
 * escaping exception into an error record that can be neither retried nor defaulted. It then runs
 * the exit procedures. The getters and setters all read and write the same record. The message
 * loop and modal dialogs change the running flag and the application window through
 * KvSetLoopRunning and KvSetAppWindow.
 */
#include "winapi/app.h"

#include "classes/window.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "winapi/native.h"

#include <chrono>
#include <ctime>
#include <exception>

namespace korvel {

namespace {

struct AppState {
    Handle hWndApp = 0;
    bool lRunning = false;
    std::shared_ptr<TWindow> oWndDefault;
    bool lBalloon = false;
    bool lSkins = false;
    bool lAlpha = true;
    StartTime start;
};

// A function-local static is built on first use, so the record exists even when reached during
// other objects' static initialisation.
AppState& app() {
    static AppState s;
    return s;
}

// Answers the value before the call and changes it only when given one: SETALPHA() answers true
// and changes nothing, then SETALPHA(false) answers true and clears the switch.
bool set_switch(bool& sw, std::optional<bool> v) {
    bool old = sw;
    if (v) sw = *v;
    return old;
}

void record_start_time() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    StartTime& s = app().start;
    s.year = tm.tm_year + 1900;
    s.month = tm.tm_mon + 1;
    s.day = tm.tm_mday;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The millisecond remainder of the epoch time gives the fraction of the current second: 1234
    // ms leaves 234, which gives 0.234.
    double frac = static_cast<double>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000) /
                  1000.0;
    // At 13:05:07 with a fraction of 0.234 this gives 46800 + 300 + 7 + 0.234 = 47107.234.
    s.seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac;
}

} // namespace

Handle GETWNDAPP() {
    return app().hWndApp;
}

void SETWNDAPP(Handle hWnd) {
    // Only the first non-zero handle is kept and later calls are ignored; KvSetAppWindow is the
    // only way to replace it.
    if (app().hWndApp == 0) app().hWndApp = hWnd;
}

bool LWRUNNING() {
    return app().lRunning;
}

std::shared_ptr<TWindow> WNDMAIN() {
    const Handle h = GETWNDAPP();
    for (const auto& w : GETALLWIN())
        if (w && w->hWnd == h) return w;
    return nullptr;
}

void SETWNDDEFAULT(std::shared_ptr<TWindow> oWnd) {
    app().oWndDefault = std::move(oWnd);
}
void _SETWNDDEFAUL(std::shared_ptr<TWindow> oWnd) {
    SETWNDDEFAULT(std::move(oWnd));
}
std::shared_ptr<TWindow> GETWNDDEFAULT() {
    return app().oWndDefault;
}

bool SETBALLOON(std::optional<bool> lOn) {
    return set_switch(app().lBalloon, lOn);
}
bool SETSKINS(std::optional<bool> lOn) {
    return set_switch(app().lSkins, lOn);
}
bool SETALPHA(std::optional<bool> lOn) {
    return set_switch(app().lAlpha, lOn);
}

const StartTime& KvStartTime() {
    return app().start;
}

void KvSetLoopRunning(bool lRunning) {
    app().lRunning = lRunning;
}
void KvSetAppWindow(Handle hWnd) {
    app().hWndApp = hWnd;
}

void FREEHTMLDLL() {}
void UNLOADFREEIMAGE() {}

int KorvelStart(int argc, char** argv, const MainFn& main) {
    // 1. Module values have their initial values (static initialisation).
    // 2. The error handler, before any program code.
    ERRORSYS();
    KV_GT();
    // 3. Initialisation procedures: the start time.
    record_start_time();
    // 4. The main function, with the arguments as texts.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    {
        KvScope scope("MAIN");
        std::optional<ErrorRecord> failure;
        try {
            main(args);
        } catch (const std::exception& e) {
            // Exceptions not derived from std::exception are caught by the next handler, so
            // nothing escapes to the caller.
            failure = ErrorFromException(e);
        } catch (...) {
            failure = ErrorFromUnknownException();
        }
        // The main function has ended: there is nothing left to retry or to default.
        if (failure) {
            failure->canRetry = false;
            failure->canDefault = false;
            EvalErrorBlock(*failure);
        }
    }
    // 5. Exit procedures.
    FREEHTMLDLL();
    UNLOADFREEIMAGE();
    // Answers 0 even when main failed; such a failure is reported only through EvalErrorBlock.
    return 0;
}

} // namespace korvel
