#include "winapi/record.h"

#include "platform/gfx/utf8.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace korvel {

namespace {

constexpr int kShift = 0x10, kControl = 0x11, kAlt = 0x12;
// Moves closer together than this are one motion: only where it ends is written. A longer rest
// keeps the place where the pointer rested.
constexpr std::uint64_t kRestMs = 100;
// Characters typed closer together than this are one `type` line; a longer pause between two
// starts a new line after a `wait`, so that what depends on pauses (a list's type-ahead) replays
// alike.
constexpr std::uint64_t kTypingPauseMs = 500;
// The longest pause one `wait` line may hold.
constexpr std::uint64_t kMaxWaitMs = 3'600'000;

// The generic code of a modifier key (left and right variants included); nothing for other keys.
std::optional<int> modifier_of(int vk) {
    switch (vk) {
    case kShift:
    case 0xA0:
    case 0xA1:
        return kShift;
    case kControl:
    case 0xA2:
    case 0xA3:
        return kControl;
    case kAlt:
    case 0xA4:
    case 0xA5:
        return kAlt;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> base_name(int vk) {
    struct Named {
        int vk;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {0x1B, "Escape"},    {0x0D, "Return"}, {0x09, "Tab"},      {0x20, "Space"},
        {0x08, "BackSpace"}, {0x2E, "Delete"}, {0x2D, "Insert"},   {0x24, "Home"},
        {0x23, "End"},       {0x21, "PageUp"}, {0x22, "PageDown"}, {0x25, "Left"},
        {0x26, "Up"},        {0x27, "Right"},  {0x28, "Down"},     {kShift, "Shift"},
        {kControl, "Ctrl"},  {kAlt, "Alt"},
    };
    for (const Named& n : kNames)
        if (n.vk == vk) return std::string(n.name);
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
    return std::nullopt;
}

// Text a script can type: characters only, no control characters.
bool printable(std::string_view text) {
    if (text.empty() || !platform::gfx::is_valid_utf8(text)) return false;
    for (std::size_t at = 0; at < text.size();) {
        const platform::gfx::DecodedChar d = platform::gfx::decode_utf8(text, at);
        if (d.code < 0x20 || (d.code >= 0x7F && d.code < 0xA0)) return false;
        at += d.length;
    }
    return true;
}

std::string at(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
}

} // namespace

std::optional<std::string> KvKeyName(int nVk, const std::vector<int>& aModifiers) {
    std::optional<std::string> name = base_name(modifier_of(nVk).value_or(nVk));
    if (!name) return std::nullopt;
    std::string prefix;
    for (int mod : {kControl, kAlt, kShift})
        if (std::find(aModifiers.begin(), aModifiers.end(), mod) != aModifiers.end() &&
            modifier_of(nVk) != mod)
            prefix += *base_name(mod) + "+";
    return prefix + *name;
}

void KvRecorder::Write(std::uint64_t nTime, const std::string& cLine) {
    if (nLastTime && nTime > *nLastTime) {
        for (std::uint64_t left = nTime - *nLastTime; left > 0;) {
            const std::uint64_t ms = std::min(left, kMaxWaitMs);
            aLines.push_back("wait " + std::to_string(ms));
            left -= ms;
        }
    }
    if (!nLastTime || nTime > *nLastTime) nLastTime = nTime;
    aLines.push_back(cLine);
}

void KvRecorder::FlushMove() {
    if (!oMove) return;
    const PendingMove m = *oMove;
    oMove.reset();
    Write(m.nTime, at("move", m.nX, m.nY));
}

void KvRecorder::FlushText() {
    if (!oText) return;
    const PendingText t = std::move(*oText);
    oText.reset();
    // A script's line loses the spaces it ends with: those are typed as keys.
    std::string_view head = t.cText;
    std::size_t spaces = 0;
    while (!head.empty() && head.back() == ' ') {
        head.remove_suffix(1);
        ++spaces;
    }
    if (!head.empty()) Write(t.nTime, "type " + std::string(head));
    for (std::size_t i = 0; i < spaces; ++i)
        Write(t.nTime, "key Space");
}

void KvRecorder::FlushPending() {
    // At most one of the two waits: each flushes the other when it starts.
    FlushMove();
    FlushText();
}

void KvRecorder::Move(std::uint64_t nTime, int nX, int nY) {
    FlushText();
    if (oMove && nTime < oMove->nTime + kRestMs) {
        *oMove = {std::max(nTime, oMove->nTime), nX, nY};
        return;
    }
    FlushMove();
    oMove = PendingMove{nTime, nX, nY};
}

void KvRecorder::PointerLeft(std::uint64_t nTime) {
    // A place on no window of the program: the replay's pointer leaves them as well.
    Move(nTime, -1, -1);
}

void KvRecorder::Button(std::uint64_t nTime, KvButton eButton, bool lDown, int nX, int nY) {
    FlushPending();
    switch (eButton) {
    case KvButton::Left:
        Write(nTime, at(lDown ? "ldown" : "lup", nX, nY));
        break;
    case KvButton::Right:
        Write(nTime, at(lDown ? "rdown" : "rup", nX, nY));
        break;
    case KvButton::Middle:
        Write(nTime, at(lDown ? "# middle button down at" : "# middle button up at", nX, nY) +
                         " (scripts have no middle button)");
        break;
    }
}

void KvRecorder::Wheel(std::uint64_t nTime, int nDelta, int nX, int nY) {
    FlushPending();
    Write(nTime,
          "# wheel " + std::to_string(nDelta) + at(" at", nX, nY) + " (scripts have no wheel)");
}

void KvRecorder::Key(std::uint64_t nTime, int nVk, bool lDown, std::string_view cText) {
    if (const std::optional<int> mod = modifier_of(nVk)) {
        const bool held = std::find(aHeld.begin(), aHeld.end(), *mod) != aHeld.end();
        if (lDown) {
            if (!held) {
                aHeld.push_back(*mod);
                nLoneMod = *mod;
            }
            return;
        }
        // A modifier pressed and released alone is a key of its own (Alt alone opens the menu
        // bar).
        if (nLoneMod == *mod) {
            FlushPending();
            Write(nTime, "key " + *KvKeyName(*mod, aHeld));
        }
        nLoneMod.reset();
        aHeld.erase(std::remove(aHeld.begin(), aHeld.end(), *mod), aHeld.end());
        return;
    }
    if (!lDown) return; // a script's key is pressed and released at once
    nLoneMod.reset();
    // What a key typed is written as text: the same keys may type other characters under
    // another keyboard layout, and keys of accented letters have no name in scripts. With Ctrl,
    // or Alt and plain ASCII (Alt+F opens a menu), the key itself counts.
    const auto held = [&](int mod) {
        return std::find(aHeld.begin(), aHeld.end(), mod) != aHeld.end();
    };
    const bool ascii = std::all_of(cText.begin(), cText.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (printable(cText) && !held(kControl) && !(held(kAlt) && ascii)) {
        FlushMove();
        if (oText && nTime >= oText->nLast + kTypingPauseMs) FlushText();
        if (!oText) oText = PendingText{nTime, nTime, {}};
        oText->nLast = std::max(oText->nLast, nTime);
        oText->cText += cText;
        return;
    }
    FlushPending();
    if (const std::optional<std::string> name = KvKeyName(nVk, aHeld)) {
        Write(nTime, "key " + *name);
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "# key 0x%02X (scripts have no name for it)",
                      nVk & 0xFFFF);
        Write(nTime, line);
    }
}

void KvRecorder::Close(std::uint64_t nTime) {
    FlushPending();
    Write(nTime, "close");
}

std::string KvRecorder::Script() const {
    KvRecorder copy = *this;
    copy.FlushPending();
    std::string out;
    for (const std::string& line : copy.aLines)
        out += line + "\n";
    return out;
}

// ---- recording the running display ---------------------------------------------------------

namespace {
std::optional<KvRecorder>& recording() {
    static std::optional<KvRecorder> r;
    return r;
}
std::string& recording_file() {
    static std::string file;
    return file;
}
std::string& recording_heading() {
    static std::string heading;
    return heading;
}

// The program ended through exit() (the error dialog's Quit) while it recorded.
void finish_at_exit() {
    std::string why;
    if (!KvFinishRecording(&why)) std::fprintf(stderr, "%s\n", why.c_str());
}
} // namespace

void KvStartRecording(const std::string& cFile, const std::string& cHeading) {
    recording().emplace();
    recording_file() = cFile;
    recording_heading() = cHeading;
    platform::set_input_observer([](const platform::InputEvent& e) {
        std::optional<KvRecorder>& r = recording();
        // Before the main window and after it (the pointer leaving the window that closed) the
        // input belongs to no session.
        const Handle main = GETWNDAPP();
        if (!r || !main || !platform::is_window(main)) return;
        using K = platform::InputEvent::Kind;
        switch (e.kind) {
        case K::PointerMove:
            r->Move(e.time, e.screen.x, e.screen.y);
            break;
        case K::PointerButton:
            r->Button(e.time,
                      e.button == platform::MouseButton::Left    ? KvButton::Left
                      : e.button == platform::MouseButton::Right ? KvButton::Right
                                                                 : KvButton::Middle,
                      e.button_action == platform::ButtonAction::Press, e.screen.x, e.screen.y);
            break;
        case K::Wheel:
            r->Wheel(e.time, e.wheel_delta, e.screen.x, e.screen.y);
            break;
        case K::Key:
            r->Key(e.time, e.vk, e.key_action == platform::KeyAction::Press, e.text);
            break;
        case K::PointerLeft:
            r->PointerLeft(e.time);
            break;
        case K::CloseRequest:
            if (e.window == main) r->Close(e.time);
            break;
        }
    });
    // Registered after the recording's own statics and the windowing system exist (setting the
    // observer starts it), so that at exit it runs before either goes.
    static const bool at_exit = std::atexit(finish_at_exit) == 0;
    (void)at_exit;
}

bool KvFinishRecording(std::string* pWhy) {
    if (!recording()) return true;
    // A windowing system already shut down has no observer left to clear (and must not be
    // started again for it).
    if (platform::initialized()) platform::set_input_observer({});
    const std::string script = "# " + recording_heading() + "\n" + recording()->Script();
    recording().reset();
    return KvWriteFileAtomically(recording_file(), script, pWhy);
}

namespace {
std::string temp_name(const std::string& file) {
    return file + "." + std::to_string(::getpid()) + ".tmp";
}
} // namespace

bool KvCanWriteFile(const std::string& cFile, std::string* pWhy) {
    const std::string temp = temp_name(cFile);
    errno = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        if (pWhy) *pWhy = "cannot write '" + cFile + "': " + std::strerror(errno ? errno : EIO);
        return false;
    }
    std::fclose(f);
    std::remove(temp.c_str());
    return true;
}

bool KvWriteFileAtomically(const std::string& cFile, const std::string& cText, std::string* pWhy) {
    const std::string temp = temp_name(cFile);
    auto fail = [&](int err) {
        if (pWhy) *pWhy = "cannot write '" + cFile + "': " + std::strerror(err);
        std::remove(temp.c_str());
        return false;
    };
    errno = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail(errno ? errno : EIO);
    const bool written = std::fwrite(cText.data(), 1, cText.size(), f) == cText.size() &&
                         std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    int err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && written)
        err = errno ? errno : EIO;
    else if (written)
        err = 0;
    if (err != 0) return fail(err);
    if (std::rename(temp.c_str(), cFile.c_str()) != 0) return fail(errno ? errno : EIO);
    return true;
}

} // namespace korvel
