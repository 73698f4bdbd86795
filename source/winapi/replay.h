// Scripted input: a small text format, one command a line, that drives a program as a user
// would (pointer, buttons, keys, time) and records what it shows (screen pictures, the window
// tree). The player runs while the program waits for input, one command each time, so every
// command's input has been handled before the next one runs; a modal loop (a popup menu, a
// dialog) consumes the input that follows the command that opened it.
//
//   # a comment; blank lines are ignored
//   move X Y        the pointer to screen pixel (X, Y)
//   ldown X Y       left button down at (X, Y); lup X Y releases it
//   click X Y       left button down and up at (X, Y); after X and Y of any pointer command,
//                   modifiers held down meanwhile: click X Y Ctrl, click X Y Ctrl+Shift
//   rdown X Y       right button; rup X Y; rclick X Y
//   key NAME        a key pressed and released: Escape, Return, Tab, Space, BackSpace, Delete,
//                   Insert, Home, End, PageUp, PageDown, Left, Up, Right, Down, F1..F12, a letter
//                   or digit; modifiers joined with '+': Shift+Tab, Ctrl+C, Alt+F4
//   type TEXT       the rest of the line after one space, UTF-8, typed as characters into the
//                   window that has the focus (one key press and character each); a "#" there is
//                   text, not a comment; text that is not valid UTF-8 is an error of its line
//   wait MS         lets MS milliseconds pass (the headless clock moves; on a display the program
//                   runs on meanwhile, handling its input)
//   snapshot FILE   the whole screen as a PNG file
//   dump FILE       the window tree as text (with the values of check boxes, radio buttons,
//                   lists and combo boxes)
//   close           a close request to the program's main window
//
// Two clicks at the same place within the double-click time make a double click; put a wait
// between them when that is not meant. The headless clock moves only with `wait`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct KvReplayStep {
    enum class Kind {
        Move,
        LDown,
        LUp,
        Click,
        RDown,
        RUp,
        RClick,
        Key,
        Type,
        Wait,
        Snapshot,
        Dump,
        Close
    };
    Kind kind = Kind::Move;
    int nLine = 0; // 1-based line of the script
    int nX = 0;
    int nY = 0;
    std::vector<int> aKeys; // modifiers first, the key last (virtual-key codes)
    std::uint64_t nMs = 0;
    std::string cFile;
    std::string cTyped; // `type`: the characters typed, UTF-8
    std::string cText; // the command as written, without its comment
};

struct KvReplayError {
    int nLine = 0;
    std::string cMessage; // "line 3: unknown command 'jump'"
};

// Reads a whole script. Answers the steps, or the first error (nothing is run).
std::optional<std::vector<KvReplayStep>> KvParseReplay(std::string_view cText,
                                                       KvReplayError* pError);

// The virtual-key codes of a key name such as "Alt+F4"; nothing for an unknown name.
std::optional<std::vector<int>> KvKeyCodes(std::string_view cName);

// Plays the steps while the program waits for input. When the last step has run, `bOnEnd` is
// called once (it may write a final picture); a closing last step (`close`) has it called
// before the close request goes out, so the picture shows the program as the script left it.
// Then a close request goes to the main window and, as long as the program still waits with
// its main window open, Escape is pressed to leave any menu or dialog still open; a window that
// still refuses ends the run: `bOnError` hears that the script ended with the window open and
// the message loop is asked to quit. A step that fails (a file that cannot be written) stops
// the replay: `bOnError` receives the message and the main window is asked to close.
//
// On the headless clock a `wait` runs every timer expiry inside its interval, one after the
// other in the order they fall due, each handled before the clock moves on.
struct KvReplayHooks {
    std::function<void()> bOnEnd;
    std::function<void(const std::string&)> bOnError;
};
// `cScript` names the script in messages ("steps.txt: line 3: ..."); it may be empty.
void KvStartReplay(std::vector<KvReplayStep> aSteps, KvReplayHooks hooks = {},
                   std::string cScript = {});

// After the program has ended: what the last replay left undone, as a message naming the first
// step that did not run ("steps.txt: the program ended before line 4 ran: click 10 20"); empty
// when every step ran, when the script's own `close` ended the program, or when a step failed
// (which was reported then).
std::string KvReplayLeftUndone();

} // namespace korvel
