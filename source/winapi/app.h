// Program start-up and the application-wide values every window consults.
#pragma once

#include "base/types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

class TWindow;

// The application window: set once, except by the message loop for its own duration.
Handle GETWNDAPP();
void SETWNDAPP(Handle hWnd);
// True while the message loop or a modal dialog runs.
bool LWRUNNING();
// The linked window object whose handle is the application window.
std::shared_ptr<TWindow> WNDMAIN();

// The default parent window of controls created without a parent.
void SETWNDDEFAULT(std::shared_ptr<TWindow> oWnd);
void _SETWNDDEFAUL(std::shared_ptr<TWindow> oWnd);
std::shared_ptr<TWindow> GETWNDDEFAULT();

// Application-wide switches; each returns the previous value and changes the switch only when
// given a value.
bool SETBALLOON(std::optional<bool> lOn = std::nullopt);
bool SETSKINS(std::optional<bool> lOn = std::nullopt);
bool SETALPHA(std::optional<bool> lOn = std::nullopt);

// Start time: the date and the seconds since midnight when the program started.
struct StartTime {
    int year = 0;
    int month = 0;
    int day = 0;
    double seconds = 0;
};
const StartTime& KvStartTime();

// Used by the message loop and the modal dialogs.
void KvSetLoopRunning(bool lRunning);
void KvSetAppWindow(Handle hWnd);

// The program's main function receives the command-line arguments as texts.
using MainFn = std::function<void(const std::vector<std::string>&)>;
// Starts a program: installs the error handler, records the start time, calls the main function
// and runs the exit procedures. Returns the process exit code (0 after a normal end).
int KorvelStart(int argc, char** argv, const MainFn& main);

// Exit procedures (on-demand libraries that were never loaded here).
void FREEHTMLDLL();
void UNLOADFREEIMAGE();

} // namespace korvel
