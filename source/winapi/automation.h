// Driving a program from outside: which display it runs on, input fed to it as if a user typed
// and clicked, and what happens when it has nothing left to do. Used by the sample programs'
// headless runs and by their scripted replays.
#pragma once

#include "base/types.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

enum class KvDisplay { Auto, Headless, X11 };

// Starts the display: X11 when asked (or, for Auto, when there is one), headless otherwise.
// Returns false with a reason when the requested display cannot be used.
bool KvOpenDisplay(KvDisplay display, std::string* why_not = nullptr);
// "headless" or "x11".
std::string KvDisplayName();
bool KvIsHeadless();

// Called whenever the program would wait for input. Answer true when it fed something (input,
// a posted message); false when it has nothing more to give.
void KvSetIdleHandler(std::function<bool()> handler);

// Input as a user would give it, at screen coordinates.
enum class KvButton { Left, Right, Middle };
void KvPointerMove(int x, int y);
void KvPointerButton(KvButton button, bool down, int x, int y);
void KvWheel(int delta, int x, int y);
// A key by virtual-key code, pressed or released.
void KvKey(int vk, bool down);
// UTF-8 text typed as characters: one key press and release per character, carrying that
// character (letters, digits, space and tab on their own keys, any other character on a key
// that has none). A bad byte types U+FFFD.
void KvTypeText(std::string_view cText);
// The window manager's close button of a top-level window.
void KvCloseRequest(Handle hWnd);
// Headless: moves the clock forward.
void KvAdvanceClock(std::uint64_t ms);

// Handles every message waiting (paints included) without waiting for more; false when the
// quit message came (it is put back for the loop).
bool KvProcessPending();
// The whole screen as the user sees it, written as a PNG file; false when it cannot be written.
bool KvSnapshotScreen(const std::string& cFile);
// The window tree as text: one line per window, indented by depth, with its class name, control
// id, visible flag, screen rectangle and text.
std::string KvDumpWindows();

} // namespace korvel

namespace korvel {

// ---- the command line of a program driven from outside ---------------------------------------
//
// Every sample program takes the same options, read here:
//   --headless        the headless screen even when there is a display
//   --snapshot FILE   the picture's file (with --replay: written when the script ends)
//   --replay FILE     input from a script (winapi/replay.h); the program ends with the script
//   --record FILE     the user's own input written as such a script when the program ends
// plus options of its own, declared in its `KvRunPlan`: flags without a value (such as --tour),
// options followed by a fixed number of values (such as --settings FILE) and options followed by
// whole numbers (such as --move TOP LEFT WIDTH HEIGHT). The usage line and the errors for a bad
// command line come from here. Without --replay, a program that runs headless plays its
// session: by default a picture of the first frame, then the end.
//
// Every file the run is asked to write (--snapshot, --record) is tried before the program
// starts. A run whose script or session was not played to its end (the program ended by itself
// with steps left, or before the promised picture) ends with code 1 and names what was left.

struct KvRunOptions {
    bool lHeadless = false;
    std::string cSnapshot;
    bool lSnapshotGiven = false;
    std::string cReplay;
    std::string cRecord;
    std::vector<std::string> aFlags; // the program's own flags that were given
    // The program's own options with values that were given (the last one of each counts).
    std::map<std::string, std::vector<std::string>, std::less<>> aValues;
    // The same for the options that take whole numbers, read as numbers.
    std::map<std::string, std::vector<int>, std::less<>> aNumbers;
    // The program's own session runs (headless, or a session flag given, and no --replay).
    bool lSession = false;

    bool Has(std::string_view cFlag) const;
    // The values given with an option of the program's own; nothing when it was not given.
    const std::vector<std::string>* Values(std::string_view cOption) const;
    // The numbers given with one of the program's number options; nothing when not given.
    const std::vector<int>* Numbers(std::string_view cOption) const;
};

struct KvRunPlan {
    enum class Session {
        Snapshot, // a picture of the first frame, then the end
        Script,   // the script `bScript` answers (it gets the picture's file name)
        Program,  // the program plays its own session when `lSession` is set
    };
    std::string cProgram;            // names the program in messages and the usage line
    std::string cSnapshot;           // the picture's default file
    std::vector<std::string> aFlags; // the program's own flags
    // The program's own options that take values, with how many each takes.
    std::vector<std::pair<std::string, int>> aValueOptions;
    // Its options that take whole numbers, with how many each takes (such as --move 4): a value
    // that is no whole number is refused with the usage line.
    std::vector<std::pair<std::string, int>> aNumberOptions;
    std::string cSessionFlag;        // one of aFlags that plays the session on a display too
    Session eSession = Session::Snapshot;
    std::function<std::string(const std::string& cSnapshot)> bScript;
};

// Runs a program under `KorvelStart`: reads the command line, opens the display, starts the
// replay or the session, then calls `main`. Answers the exit code: 2 for a bad command line or
// script, 1 when the display cannot be opened, a picture or the recording cannot be written, the
// script was not played to its end or ended with the window open (or the program reported a
// failure through `KvRunFail`), otherwise `KorvelStart`'s code.
int KvRunProgram(int argc, char** argv, const KvRunPlan& plan,
                 const std::function<void(const KvRunOptions&)>& main);
// Reports a failure of the running program on stderr ("program: why") and raises its exit code
// to at least `nCode`.
void KvRunFail(int nCode, const std::string& cWhy);

} // namespace korvel
