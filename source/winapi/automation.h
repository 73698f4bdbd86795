// Driving a program from outside: which display it runs on, input fed to it as if a user typed
// and clicked, and what happens when it has nothing left to do. Used by the sample programs'
// headless runs and by their scripted replays.
#pragma once

#include "base/types.h"

#include <functional>
#include <string>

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
