// Recording what a user does as a replay script (winapi/replay.h): pointer moves, buttons, keys
// with their modifiers and the time between them, so that the session can be played again on
// any display. The recorder is plain logic on timed events; `KvStartRecording` feeds it the real
// input of the running display.
#pragma once

#include "base/types.h"
#include "winapi/automation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class KvRecorder {
public:
    // Times are milliseconds of one clock; they never go back.
    void Move(std::uint64_t nTime, int nX, int nY);
    void Button(std::uint64_t nTime, KvButton eButton, bool lDown, int nX, int nY);
    void Wheel(std::uint64_t nTime, int nDelta, int nX, int nY);
    // `cText` is what the key typed (UTF-8): printable text is written as `type` lines.
    void Key(std::uint64_t nTime, int nVk, bool lDown, std::string_view cText = {});
    // The pointer left every window of the program.
    void PointerLeft(std::uint64_t nTime);
    // The user asked the main window to close.
    void Close(std::uint64_t nTime);
    // The script so far, moves still pending included.
    std::string Script() const;

private:
    struct PendingMove {
        std::uint64_t nTime;
        int nX, nY;
    };
    struct PendingText {
        std::uint64_t nTime; // of its first character
        std::uint64_t nLast; // of its last one
        std::string cText;
    };
    void Write(std::uint64_t nTime, const std::string& cLine);
    void FlushMove();
    void FlushText();
    // Both of the above, in the order they happened.
    void FlushPending();

    std::vector<std::string> aLines;
    std::optional<std::uint64_t> nLastTime; // when the last written line happened
    std::optional<PendingMove> oMove;
    std::optional<PendingText> oText;
    std::vector<int> aHeld;      // modifiers down, in the order they went down
    std::optional<int> nLoneMod; // a modifier pressed with no other key since
};

// The script's name of a key with the modifiers held ("Ctrl+Shift+Tab"); nothing for a key that
// scripts cannot name.
std::optional<std::string> KvKeyName(int nVk, const std::vector<int>& aModifiers);

// Starts recording the real input of the display (nothing injected) for `cFile`, headed by the
// comment line `cHeading`; a close request counts when it is for the main window.
void KvStartRecording(const std::string& cFile, const std::string& cHeading);
// Stops recording and writes the script; false with the reason when it cannot be written, true
// when it was written or nothing was being recorded. A program that ends through `exit` while it
// records writes its recording then.
bool KvFinishRecording(std::string* pWhy);

// Writes `cText` to `cFile` whole or not at all (a temporary file beside it, then renamed); false
// with the reason when it cannot.
bool KvWriteFileAtomically(const std::string& cFile, const std::string& cText, std::string* pWhy);
// Whether `KvWriteFileAtomically` could write `cFile` now (a temporary file is made beside it and
// removed); false with the reason.
bool KvCanWriteFile(const std::string& cFile, std::string* pWhy);

} // namespace korvel
