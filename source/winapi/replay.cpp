#include "winapi/replay.h"

#include "platform/gfx/utf8.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/automation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace korvel {

namespace {

constexpr int kShift = 0x10, kControl = 0x11, kAlt = 0x12;
// Longest pause a script may ask for: an hour.
constexpr std::uint64_t kMaxWaitMs = 3'600'000;

struct NamedKey {
    const char* name;
    int vk;
};
constexpr NamedKey kKeys[] = {
    {"Escape", 0x1B},   {"Esc", 0x1B},         {"Return", 0x0D},    {"Enter", 0x0D},
    {"Tab", 0x09},      {"Space", 0x20},       {"BackSpace", 0x08}, {"Delete", 0x2E},
    {"Insert", 0x2D},   {"Home", 0x24},        {"End", 0x23},       {"PageUp", 0x21},
    {"Prior", 0x21},    {"PageDown", 0x22},    {"Next", 0x22},      {"Left", 0x25},
    {"Up", 0x26},       {"Right", 0x27},       {"Down", 0x28},      {"Shift", kShift},
    {"Ctrl", kControl}, {"Control", kControl}, {"Alt", kAlt},
};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> key_code(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::toupper(c);
        if (std::isdigit(c)) return c;
        return std::nullopt;
    }
    for (const NamedKey& k : kKeys)
        if (same_name(name, k.name)) return k.vk;
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 24)
            return 0x70 + n - 1;
    }
    return std::nullopt;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<long long> number(std::string_view word) {
    long long n = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return n;
}

// The text of a `type` line: everything after "type" and the one space that follows it; nothing
// when the line is another command. "type" alone answers an empty text.
std::optional<std::string_view> typed_text(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    constexpr std::string_view kType = "type";
    if (line.substr(0, kType.size()) != kType) return std::nullopt;
    line.remove_prefix(kType.size());
    if (line.empty()) return line;
    if (line.front() != ' ' && line.front() != '\t') return std::nullopt;
    line.remove_prefix(1);
    return line;
}

// Where the first byte that does not start a well-formed UTF-8 character is.
std::size_t first_bad_byte(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const platform::gfx::DecodedChar d = platform::gfx::decode_utf8(text, at);
        if (d.code == platform::gfx::kReplacementCharacter &&
            !platform::gfx::is_valid_utf8(text.substr(at, d.length)))
            return at;
        at += d.length;
    }
    return at;
}

struct CommandName {
    const char* name;
    KvReplayStep::Kind kind;
};
constexpr CommandName kCommands[] = {
    {"move", KvReplayStep::Kind::Move},     {"ldown", KvReplayStep::Kind::LDown},
    {"lup", KvReplayStep::Kind::LUp},       {"click", KvReplayStep::Kind::Click},
    {"rdown", KvReplayStep::Kind::RDown},   {"rup", KvReplayStep::Kind::RUp},
    {"rclick", KvReplayStep::Kind::RClick}, {"key", KvReplayStep::Kind::Key},
    {"wait", KvReplayStep::Kind::Wait},     {"snapshot", KvReplayStep::Kind::Snapshot},
    {"dump", KvReplayStep::Kind::Dump},     {"close", KvReplayStep::Kind::Close},
    {"type", KvReplayStep::Kind::Type},
};

bool is_pointer(KvReplayStep::Kind k) {
    using K = KvReplayStep::Kind;
    return k == K::Move || k == K::LDown || k == K::LUp || k == K::Click || k == K::RDown ||
           k == K::RUp || k == K::RClick;
}

// What the player does while the program waits.
struct Player {
    std::vector<KvReplayStep> steps;
    KvReplayHooks hooks;
    std::string script; // the script's name in messages
    std::size_t next = 0;
    // What a `type` step has still to type: a few characters go out each round, so that the
    // characters of one key press wait for it no longer than the loop takes to get there.
    std::string_view typing;
    bool ended = false;
    bool failed = false;
    bool close_sent = false;
    bool gave_up = false;
    int escapes_left = 8;
    // On a display a `wait` lets the program run on: input, timers and paints are handled
    // until this moment.
    std::optional<std::chrono::steady_clock::time_point> wait_until;
    // On the headless clock a `wait` ends at this tick; the timers falling due before it are
    // run one expiry at a time.
    std::optional<std::uint64_t> virtual_until;

    bool idle();
    void type_some();
    bool run(const KvReplayStep& step, std::string* error);
    bool wait_virtually();
    void end_of_script();
    void fail(const std::string& why);
    // "steps.txt: " (or nothing when the script has no name).
    std::string prefix() const { return script.empty() ? "" : script + ": "; }
};

// The player of the last replay started; asked what was left undone once the program ended.
std::shared_ptr<Player>& last_player() {
    static std::shared_ptr<Player> player;
    return player;
}

std::string write_error(const KvReplayStep& step, int err) {
    return "line " + std::to_string(step.nLine) + ": cannot write '" + step.cFile +
           "': " + std::strerror(err ? err : EIO);
}

void press_keys(const std::vector<int>& keys) {
    for (int vk : keys)
        KvKey(vk, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        KvKey(*it, false);
}

Handle main_window() {
    const Handle h = GETWNDAPP();
    return h && platform::is_window(h) ? h : 0;
}

bool Player::run(const KvReplayStep& step, std::string* error) {
    using K = KvReplayStep::Kind;
    // A pointer command's modifiers are held down around it.
    const bool held = is_pointer(step.kind) && !step.aKeys.empty();
    if (held)
        for (int vk : step.aKeys)
            KvKey(vk, true);
    struct Release {
        const std::vector<int>* keys;
        ~Release() {
            if (keys)
                for (auto it = keys->rbegin(); it != keys->rend(); ++it)
                    KvKey(*it, false);
        }
    } release{held ? &step.aKeys : nullptr};
    switch (step.kind) {
    case K::Move:
        KvPointerMove(step.nX, step.nY);
        break;
    case K::LDown:
        KvPointerButton(KvButton::Left, true, step.nX, step.nY);
        break;
    case K::LUp:
        KvPointerButton(KvButton::Left, false, step.nX, step.nY);
        break;
    case K::Click:
        KvPointerButton(KvButton::Left, true, step.nX, step.nY);
        KvPointerButton(KvButton::Left, false, step.nX, step.nY);
        break;
    case K::RDown:
        KvPointerButton(KvButton::Right, true, step.nX, step.nY);
        break;
    case K::RUp:
        KvPointerButton(KvButton::Right, false, step.nX, step.nY);
        break;
    case K::RClick:
        KvPointerButton(KvButton::Right, true, step.nX, step.nY);
        KvPointerButton(KvButton::Right, false, step.nX, step.nY);
        break;
    case K::Key:
        press_keys(step.aKeys);
        break;
    case K::Type:
        typing = step.cTyped;
        type_some();
        break;
    case K::Wait:
        if (KvIsHeadless())
            virtual_until = platform::tick_count() + step.nMs;
        else
            wait_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.nMs);
        break;
    case K::Snapshot:
        errno = 0;
        if (!KvSnapshotScreen(step.cFile)) {
            *error = write_error(step, errno);
            return false;
        }
        break;
    case K::Dump: {
        const std::string text = KvDumpWindows();
        errno = 0;
        std::FILE* out = std::fopen(step.cFile.c_str(), "wb");
        if (!out) {
            *error = write_error(step, errno);
            return false;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        int err = errno;
        if (std::fclose(out) != 0 && written) err = errno;
        if (!written || err != 0) {
            *error = write_error(step, err);
            return false;
        }
        break;
    }
    case K::Close:
        // The script's last word: what it leaves on screen is pictured before the window goes.
        if (next == steps.size()) {
            end_of_script();
            close_sent = true;
        }
        if (Handle h = main_window()) KvCloseRequest(h);
        break;
    }
    return true;
}

void Player::type_some() {
    constexpr std::size_t kCharsARound = 32;
    std::size_t end = 0;
    for (std::size_t n = 0; n < kCharsARound && end < typing.size(); ++n)
        end = platform::gfx::next_char_start(typing, end);
    KvTypeText(typing.substr(0, end));
    typing.remove_prefix(end);
}

void Player::end_of_script() {
    if (ended) return;
    ended = true;
    if (hooks.bOnEnd) hooks.bOnEnd();
}

void Player::fail(const std::string& why) {
    failed = true;
    ended = true;
    next = steps.size();
    typing = {};
    virtual_until.reset();
    wait_until.reset();
    if (hooks.bOnError) hooks.bOnError(prefix() + why);
}

// One expiry at a time: the clock jumps to the next timer due inside the wait, the loop handles
// it (and whatever it sets off), and only then does the clock move on. False once the wait is
// over.
bool Player::wait_virtually() {
    const std::uint64_t now = platform::tick_count();
    // A timer already due that this loop does not take (a modal loop's filter) holds nothing up.
    const std::optional<std::uint64_t> due = platform::next_timer_due(now);
    if (due && *due <= *virtual_until) {
        KvAdvanceClock(*due - now);
        return true;
    }
    if (*virtual_until > now) KvAdvanceClock(*virtual_until - now);
    virtual_until.reset();
    return false;
}

bool Player::idle() {
    if (virtual_until && wait_virtually()) return true;
    if (wait_until) {
        const auto now = std::chrono::steady_clock::now();
        if (now < *wait_until) {
            // A short nap, then the loop looks for input again and comes back.
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                *wait_until - now, std::chrono::milliseconds(10)));
            return true;
        }
        wait_until.reset();
    }
    if (!typing.empty() && !ended) {
        type_some();
        return true;
    }
    if (!ended && next < steps.size()) {
        const KvReplayStep& step = steps[next++];
        std::string error;
        if (!run(step, &error)) fail(error);
        // Time and pictures feed no input; the loop comes back here at once.
        return true;
    }
    end_of_script();
    const Handle h = main_window();
    if (!h || gave_up) return false;
    if (!close_sent) {
        close_sent = true;
        KvCloseRequest(h);
        return true;
    }
    // Still waiting with the main window open: a menu or a dialog holds the loop.
    if (escapes_left-- > 0) {
        press_keys({0x1B});
        return true;
    }
    // The window refuses to close and nothing more will come: end the run as a failure rather
    // than leave the program waiting (headless, its timers alone would keep it going forever).
    gave_up = true;
    if (!failed) {
        failed = true;
        if (hooks.bOnError)
            hooks.bOnError(prefix() + (steps.empty() ? "the session" : "the script") +
                           " ended with the window open: it did not close when asked");
    }
    platform::post_quit_message(1);
    return true;
}

} // namespace

std::optional<std::vector<int>> KvKeyCodes(std::string_view cName) {
    std::vector<int> keys;
    while (!cName.empty()) {
        std::size_t plus = cName.find('+');
        std::string_view part = cName.substr(0, plus);
        std::optional<int> vk = key_code(part);
        if (!vk) return std::nullopt;
        keys.push_back(*vk);
        if (plus == std::string_view::npos) break;
        cName.remove_prefix(plus + 1);
        if (cName.empty()) return std::nullopt; // "Alt+" names no key
    }
    if (keys.empty()) return std::nullopt;
    // Every part but the last must be a modifier.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        if (keys[i] != kShift && keys[i] != kControl && keys[i] != kAlt) return std::nullopt;
    return keys;
}

std::optional<std::vector<KvReplayStep>> KvParseReplay(std::string_view cText,
                                                       KvReplayError* pError) {
    std::vector<KvReplayStep> steps;
    int line_no = 0;
    auto fail = [&](const std::string& what) -> std::optional<std::vector<KvReplayStep>> {
        if (pError) {
            pError->nLine = line_no;
            pError->cMessage = "line " + std::to_string(line_no) + ": " + what;
        }
        return std::nullopt;
    };
    while (!cText.empty() || line_no == 0) {
        ++line_no;
        std::size_t eol = cText.find('\n');
        std::string_view line = cText.substr(0, eol);
        cText.remove_prefix(eol == std::string_view::npos ? cText.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return fail("a NUL byte in the line");
        // `type` takes the rest of its line as it is, "#" included.
        const std::string_view whole = line;
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string_view> w = words_of(line);
        if (std::optional<std::string_view> typed = typed_text(whole)) {
            w = {"type"};
            line = whole;
            if (typed->empty()) return fail("'type' takes text to type");
            if (!platform::gfx::is_valid_utf8(*typed))
                return fail("'type' takes UTF-8 text; byte " +
                            std::to_string(first_bad_byte(*typed) + 1) +
                            " of the text is not UTF-8");
        }
        if (w.empty()) {
            if (cText.empty()) break;
            continue;
        }
        KvReplayStep step;
        step.nLine = line_no;
        {
            std::string_view text = line;
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
                text.remove_prefix(1);
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.remove_suffix(1);
            step.cText = std::string(text);
        }
        bool known = false;
        for (const CommandName& c : kCommands)
            if (w[0] == c.name) {
                step.kind = c.kind;
                known = true;
            }
        if (!known) return fail("unknown command '" + std::string(w[0]) + "'");
        const std::string cmd(w[0]);
        using K = KvReplayStep::Kind;
        if (is_pointer(step.kind)) {
            if (w.size() != 3 && w.size() != 4)
                return fail("'" + cmd + "' takes X and Y");
            if (w.size() == 4) {
                // The modifiers held down meanwhile: "click X Y Ctrl", "Ctrl+Shift".
                std::optional<std::vector<int>> keys = KvKeyCodes(w[3]);
                if (!keys || std::any_of(keys->begin(), keys->end(), [](int k) {
                        return k != kShift && k != kControl && k != kAlt;
                    }))
                    return fail("'" + cmd + "' takes only modifiers after X and Y");
                step.aKeys = std::move(*keys);
            }
            std::optional<long long> x = number(w[1]), y = number(w[2]);
            if (!x || !y || *x < -100000 || *x > 100000 || *y < -100000 || *y > 100000)
                return fail("'" + cmd + "' takes X and Y as whole numbers");
            step.nX = static_cast<int>(*x);
            step.nY = static_cast<int>(*y);
        } else if (step.kind == K::Key) {
            if (w.size() != 2) return fail("'key' takes one key name");
            std::optional<std::vector<int>> keys = KvKeyCodes(w[1]);
            if (!keys) return fail("unknown key '" + std::string(w[1]) + "'");
            step.aKeys = std::move(*keys);
        } else if (step.kind == K::Type) {
            step.cTyped = std::string(*typed_text(whole));
        } else if (step.kind == K::Wait) {
            std::optional<long long> ms = w.size() == 2 ? number(w[1]) : std::nullopt;
            if (!ms || *ms < 0 || static_cast<std::uint64_t>(*ms) > kMaxWaitMs)
                return fail("'wait' takes milliseconds from 0 to 3600000");
            step.nMs = static_cast<std::uint64_t>(*ms);
        } else if (step.kind == K::Snapshot || step.kind == K::Dump) {
            if (w.size() != 2) return fail("'" + cmd + "' takes one file name");
            step.cFile = std::string(w[1]);
        } else if (w.size() != 1) {
            return fail("'" + cmd + "' takes nothing");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

void KvStartReplay(std::vector<KvReplayStep> aSteps, KvReplayHooks hooks, std::string cScript) {
    auto player = std::make_shared<Player>();
    player->steps = std::move(aSteps);
    player->hooks = std::move(hooks);
    player->script = std::move(cScript);
    last_player() = player;
    KvSetIdleHandler([player] { return player->idle(); });
}

std::string KvReplayLeftUndone() {
    const std::shared_ptr<Player>& p = last_player();
    if (!p || p->failed || p->next >= p->steps.size()) return {};
    // The script's own `close` ended the program: what follows it was never meant to run on.
    if (p->next > 0 && p->steps[p->next - 1].kind == KvReplayStep::Kind::Close) return {};
    const KvReplayStep& step = p->steps[p->next];
    return p->prefix() + "the program ended before line " + std::to_string(step.nLine) +
           " ran: " + step.cText;
}

} // namespace korvel
