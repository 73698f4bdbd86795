/*
 * Connects a program to the platform layer so it can be driven from outside: choosing the display,
 * injecting pointer, key and text input, taking screen pictures, and dumping the window tree as
 * text. It also reads the command line shared by the sample programs. KvRunProgram resets the
 * file-scope run state and calls StartRun under KorvelStart, then calls the program's main only if
 * StartRun succeeds. StartRun parses the options, reads a replay script, checks that the output
 * files can be written, opens the display, and starts a replay, a session or a recording. Every
 * failure goes through KvRunFail, which keeps the highest exit code seen. After main returns, the
 * run is checked for unfinished replays, a picture that was never taken, and the recording.
 */
#include "winapi/automation.h"

#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/utf8.h"
#include "platform/list_box.h"
#include "platform/read_file.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/record.h"
#include "winapi/replay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace korvel {

namespace pf = platform;

bool KvOpenDisplay(KvDisplay display, std::string* why_not) {
    pf::SessionOptions o;
    // Auto is passed on as Auto, so X11 is forced only when it is asked for explicitly.
    o.backend = display == KvDisplay::Headless ? pf::BackendKind::Headless
                : display == KvDisplay::X11    ? pf::BackendKind::X11
                                               : pf::BackendKind::Auto;
    return pf::initialize(o, why_not);
}

std::string KvDisplayName() {
    return std::string(pf::backend_name());
}
bool KvIsHeadless() {
    return pf::backend_kind() == pf::BackendKind::Headless;
}

void KvSetIdleHandler(std::function<bool()> handler) {
    pf::set_idle_handler(std::move(handler));
}

void KvPointerMove(int x, int y) {
    pf::inject_pointer_move({x, y});
}

void KvPointerButton(KvButton button, bool down, int x, int y) {
    pf::inject_button(button == KvButton::Left    ? pf::MouseButton::Left
                      : button == KvButton::Right ? pf::MouseButton::Right
                                                  : pf::MouseButton::Middle,
                      down ? pf::ButtonAction::Press : pf::ButtonAction::Release, {x, y});
}

void KvWheel(int delta, int x, int y) {
    pf::inject_wheel(delta, {x, y});
}

void KvKey(int vk, bool down) {
    pf::inject_key(vk, down ? pf::KeyAction::Press : pf::KeyAction::Release);
}

void KvTypeText(std::string_view cText) {
    // The key of a character that has none of its own (a packet of text).
    constexpr int kPacket = 0xE7;
    for (std::size_t at = 0; at < cText.size();) {
        const pf::gfx::DecodedChar d = pf::gfx::decode_utf8(cText, at);
        at += d.length;
        std::string typed;
        pf::gfx::append_utf8(typed, d.code);
        int vk = kPacket;
        // Lowercase letters map to their uppercase key codes, so 'q' (0x71) presses key 0x51.
        // Capital letters, digits, space and tab use their own code point. Every other character
        // goes on kPacket and is carried only by its text.
        if (d.code >= U'a' && d.code <= U'z')
            vk = static_cast<int>(d.code - U'a' + U'A');
        else if ((d.code >= U'A' && d.code <= U'Z') || (d.code >= U'0' && d.code <= U'9') ||
                 d.code == U' ' || d.code == U'\t')
            vk = static_cast<int>(d.code);
        // Only the press carries the typed UTF-8 text; the release that follows carries none.
        pf::inject_key(vk, pf::KeyAction::Press, typed);
        pf::inject_key(vk, pf::KeyAction::Release);
    }
}

void KvCloseRequest(Handle hWnd) {
    pf::inject_close_request(hWnd);
}

void KvAdvanceClock(std::uint64_t ms) {
    pf::advance_clock(ms);
}

bool KvProcessPending() {
    return SYSREFRESH();
}

bool KvSnapshotScreen(const std::string& cFile) {
    pf::flush_display();
    return pf::gfx::write_png(pf::snapshot_screen(), cFile);
}

namespace {
// {0, 3} gives "0,3", and an empty list gives an empty string.
std::string join_rows(const std::vector<int>& aRows) {
    std::string out;
    for (int n : aRows)
        out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// The value a control holds besides its text: " checked=N" for a check box or radio button,
// " selected=ROWS" (0-based, comma-separated, empty when none) for a list or a combo box.
std::string control_value(Handle h) {
    // Uppercased, so class names match whatever their case.
    std::string cls = pf::class_name_of(h);
    std::transform(cls.begin(), cls.end(), cls.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (cls == "BUTTON") {
        // Only the type bits of the style are compared. Push buttons, default push buttons, group
        // boxes and owner-drawn buttons report no value; every other button type reports its check
        // state.
        const auto type = static_cast<std::uint32_t>(pf::get_window_long(h, GWL_STYLE)) &
                          pf::button_style::type_mask;
        if (type == pf::button_style::push_button || type == pf::button_style::def_push_button ||
            type == pf::button_style::group_box || type == pf::button_style::owner_draw)
            return {};
        return " checked=" + std::to_string(pf::send_message(h, pf::button_msg::get_check, 0, 0));
    }
    if (cls == "LISTBOX") return " selected=" + join_rows(pf::list_box_selections(h));
    if (cls == "COMBOBOX") {
        const auto n = pf::send_message(h, pf::combo_box_msg::get_cur_sel, 0, 0);
        // A negative current selection means none, which gives " selected=" with nothing after it.
        return " selected=" + (n < 0 ? std::string() : std::to_string(n));
    }
    return {};
}

void dump(Handle h, int depth, std::string& out) {
    const pf::Rect r = pf::window_rect(h);
    char line[160];
    // The fixed buffer truncates only this part of the line; the window text and the control value
    // are appended afterwards without a length limit.
    std::snprintf(line, sizeof line, "%s id=%lld visible=%d rect=%d,%d,%d,%d",
                  pf::class_name_of(h).c_str(),
                  static_cast<long long>(pf::get_window_long(h, GWL_ID)), pf::is_visible(h) ? 1 : 0,
                  r.left, r.top, r.right, r.bottom);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += line;
    out += " text=\"" + pf::window_text(h) + "\"";
    out += control_value(h);
    out += '\n';
    // Children in creation order.
    std::vector<Handle> kids = pf::child_windows(h);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        dump(*it, depth + 1, out);
}
} // namespace

std::string KvDumpWindows() {
    std::string out;
    std::vector<Handle> tops = pf::top_level_windows();
    // Uses the same reversed walk as the children in dump, starting each top-level window at depth
    // 0.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        dump(*it, 0, out);
    return out;
}

// ---- the command line of a program driven from outside ----------------------------------------

namespace {

// Used by KvRunFail even before KvRunProgram names the program.
std::string g_run_program = "korvel";
// The highest failure code reported so far; KvRunFail only ever raises it.
int g_run_code = 0;
// The picture promised for the end of the run, until it has been taken (or has failed).
std::string g_picture_due;

bool takes_numbers(const KvRunPlan& plan, const std::string& option) {
    return std::any_of(plan.aNumberOptions.begin(), plan.aNumberOptions.end(),
                       [&](const std::pair<std::string, int>& o) { return o.first == option; });
}

// Accepts an optional leading '-' but no '+' or spaces. "-3" gives -3. " 3", "12x", "" and values
// beyond int range all give nothing.
std::optional<int> whole_number(const std::string& text) {
    int n = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
    return n;
}

// With program "demo", flag --tour and number option {--move, 4}, this gives "usage: demo
// [--headless] [--tour] [--move N N N N] [--snapshot FILE] [--replay FILE] [--record FILE]".
std::string Usage(const KvRunPlan& plan) {
    std::string usage = "usage: " + plan.cProgram + " [--headless]";
    for (const std::string& flag : plan.aFlags)
        usage += " [" + flag + "]";
    for (const auto& [option, count] : plan.aValueOptions) {
        usage += " [" + option;
        for (int k = 0; k < count; ++k)
            usage += " VALUE";
        usage += "]";
    }
    for (const auto& [option, count] : plan.aNumberOptions) {
        usage += " [" + option;
        for (int k = 0; k < count; ++k)
            usage += " N";
        usage += "]";
    }
    return usage + " [--snapshot FILE] [--replay FILE] [--record FILE]";
}

std::optional<KvRunOptions> ParseRunOptions(const std::vector<std::string>& args,
                                            const KvRunPlan& plan) {
    KvRunOptions o;
    o.cSnapshot = plan.cSnapshot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool own = std::find(plan.aFlags.begin(), plan.aFlags.end(), a) != plan.aFlags.end();
        const std::pair<std::string, int>* with_values = nullptr;
        // Both tables are searched and the last match wins, so a name that appears in both takes
        // the count from the number table.
        for (const auto* table : {&plan.aValueOptions, &plan.aNumberOptions})
            for (const std::pair<std::string, int>& option : *table)
                if (option.first == a) with_values = &option;
        // The program's own options are tried before the shared ones. When too few arguments
        // remain, the argument falls through to the final error: "--move 1 2" with a count of 4
        // fails because 0 + 4 is not less than 3.
        if (with_values && i + static_cast<std::size_t>(with_values->second) < args.size()) {
            // The values replace any earlier ones, so the last occurrence of a repeated option
            // counts.
            std::vector<std::string>& values = o.aValues[a];
            values.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          args.begin() + static_cast<std::ptrdiff_t>(i + 1 + with_values->second));
            i += static_cast<std::size_t>(with_values->second);
            if (takes_numbers(plan, a)) {
                std::vector<int>& numbers = o.aNumbers[a];
                numbers.clear();
                for (const std::string& v : values) {
                    const std::optional<int> n = whole_number(v);
                    if (!n) {
                        KvRunFail(2, "'" + a + "' takes " + std::to_string(values.size()) +
                                         " whole numbers, not '" + v + "'\n" + Usage(plan));
                        return std::nullopt;
                    }
                    numbers.push_back(*n);
                }
            }
        } else if (a == "--headless") {
            o.lHeadless = true;
        } else if (own) {
            o.aFlags.push_back(a);
        } else if ((a == "--snapshot" || a == "--replay") && i + 1 < args.size()) {
            (a == "--snapshot" ? o.cSnapshot : o.cReplay) = args[++i];
            if (a == "--snapshot") o.lSnapshotGiven = true;
        } else if (a == "--record" && i + 1 < args.size() && !args[i + 1].empty()) {
            o.cRecord = args[++i];
        } else {
            // Parsing stops at the first bad argument with code 2.
            KvRunFail(2, "unknown or incomplete argument '" + a + "'\n" + Usage(plan));
            return std::nullopt;
        }
    }
    return o;
}

std::optional<std::vector<KvReplayStep>> ReadScript(const std::string& cFile) {
    // A script is a few hundred lines; anything near this size is not one.
    constexpr std::size_t kMaxScript = 16u << 20;
    const std::optional<std::string> read = pf::read_file_bounded(cFile, kMaxScript);
    if (!read) {
        KvRunFail(2, "cannot read the script '" + cFile + "' (missing, unreadable or over " +
                         std::to_string(kMaxScript >> 20) + " MiB)");
        return std::nullopt;
    }
    const std::string& text = *read;
    KvReplayError error;
    std::optional<std::vector<KvReplayStep>> steps = KvParseReplay(text, &error);
    // A parse failure is reported with code 2, and the empty result is passed on.
    if (!steps) KvRunFail(2, cFile + ": " + error.cMessage);
    return steps;
}

// Reads the command line, opens the display and starts what drives the program; nothing when
// the program must not run.
std::optional<KvRunOptions> StartRun(const std::vector<std::string>& args, const KvRunPlan& plan) {
    std::optional<KvRunOptions> o = ParseRunOptions(args, plan);
    if (!o) return std::nullopt;

    std::vector<KvReplayStep> steps;
    // The script is read first, so script errors (code 2) appear before any file or display check
    // (code 1).
    if (!o->cReplay.empty()) {
        std::optional<std::vector<KvReplayStep>> read = ReadScript(o->cReplay);
        if (!read) return std::nullopt;
        steps = std::move(*read);
    }

    if (!o->cRecord.empty()) {
        // Found out now rather than after the whole session: the recording can be written.
        std::string why;
        if (!KvCanWriteFile(o->cRecord, &why)) {
            KvRunFail(1, "cannot record: " + why);
            return std::nullopt;
        }
    }
    // Likewise the picture asked for.
    auto can_write_picture = [](const std::string& cFile) {
        std::string why;
        if (KvCanWriteFile(cFile, &why)) return true;
        KvRunFail(1, "cannot take the picture: " + why);
        return false;
    };
    // At this point the picture file is checked only when --snapshot was given; the default file
    // is checked below, once the session is known.
    if (o->lSnapshotGiven && !can_write_picture(o->cSnapshot)) return std::nullopt;

    std::string why;
    if (!KvOpenDisplay(o->lHeadless ? KvDisplay::Headless : KvDisplay::Auto, &why)) {
        KvRunFail(1, "cannot open the display: " + why);
        return std::nullopt;
    }
    // A session runs only without --replay, and only when the display is headless or the plan's
    // session flag was given. On a display with no flag there is none.
    o->lSession = o->cReplay.empty() &&
                  (KvIsHeadless() || (!plan.cSessionFlag.empty() && o->Has(plan.cSessionFlag)));
    // Snapshot and Script sessions both receive the picture's file name, so its default file is
    // checked too; a Program session is not.
    if (o->lSession && !o->lSnapshotGiven && plan.eSession != KvRunPlan::Session::Program &&
        !can_write_picture(o->cSnapshot))
        return std::nullopt;

    const std::string snapshot = o->cSnapshot;
    // Clears the due picture before writing, so a failed write is reported here once rather than
    // again after the run. errno is zeroed first so a stale value is not reported, and EIO stands
    // in when nothing set it.
    auto write_snapshot = [snapshot] {
        g_picture_due.clear();
        errno = 0;
        if (!KvSnapshotScreen(snapshot))
            KvRunFail(1, "cannot write '" + snapshot + "': " + std::strerror(errno ? errno : EIO));
    };
    KvReplayHooks hooks;
    hooks.bOnError = [](const std::string& cWhy) { KvRunFail(1, cWhy); };
    if (!o->cReplay.empty()) {
        // During a replay, a picture is taken only when --snapshot was given. Marking it due lets
        // KvRunProgram notice if the program ends before the script does.
        if (o->lSnapshotGiven) {
            hooks.bOnEnd = write_snapshot;
            g_picture_due = snapshot;
        }
        KvStartReplay(std::move(steps), std::move(hooks), o->cReplay);
    } else if (o->lSession && plan.eSession == KvRunPlan::Session::Snapshot) {
        // The first frame as a picture, then a close request as a user would give it.
        hooks.bOnEnd = write_snapshot;
        g_picture_due = snapshot;
        KvStartReplay({}, std::move(hooks));
    } else if (o->lSession && plan.eSession == KvRunPlan::Session::Script && plan.bScript) {
        KvReplayError error;
        std::optional<std::vector<KvReplayStep>> session =
            KvParseReplay(plan.bScript(snapshot), &error);
        if (!session) {
            KvRunFail(2, "the program's own session: " + error.cMessage);
            return std::nullopt;
        }
        KvStartReplay(std::move(*session), std::move(hooks));
    }
    // Recording starts after any replay has been set up, under a header naming the program and the
    // display.
    if (!o->cRecord.empty())
        KvStartRecording(o->cRecord, plan.cProgram + ": input recorded on " + KvDisplayName());
    return o;
}

} // namespace

bool KvRunOptions::Has(std::string_view cFlag) const {
    return std::find(aFlags.begin(), aFlags.end(), cFlag) != aFlags.end();
}

const std::vector<std::string>* KvRunOptions::Values(std::string_view cOption) const {
    // The transparent comparator looks up a string_view key without building a std::string.
    // Answers nullptr when the option was not given.
    const auto it = aValues.find(cOption);
    return it == aValues.end() ? nullptr : &it->second;
}

const std::vector<int>* KvRunOptions::Numbers(std::string_view cOption) const {
    const auto it = aNumbers.find(cOption);
    return it == aNumbers.end() ? nullptr : &it->second;
}

void KvRunFail(int nCode, const std::string& cWhy) {
    std::fprintf(stderr, "%s: %s\n", g_run_program.c_str(), cWhy.c_str());
    // The code only rises: a failure with 2 followed by one with 1 leaves 2.
    g_run_code = std::max(g_run_code, nCode);
}

int KvRunProgram(int argc, char** argv, const KvRunPlan& plan,
                 const std::function<void(const KvRunOptions&)>& main) {
    // Resets the run state, so a second call in the same process does not inherit the first call's
    // failures or due picture.
    g_run_program = plan.cProgram;
    g_run_code = 0;
    g_picture_due.clear();
    pf::set_program_name(plan.cProgram);
    const int code = KorvelStart(argc, argv, [&](const std::vector<std::string>& args) {
        if (std::optional<KvRunOptions> o = StartRun(args, plan)) main(*o);
    });
    // A run that ended before its driver was done says so instead of passing for complete.
    if (const std::string undone = KvReplayLeftUndone(); !undone.empty())
        KvRunFail(1, undone);
    else if (!g_picture_due.empty() && g_run_code == 0)
        KvRunFail(1, "the program ended before the picture '" + g_picture_due + "' was taken");
    // Cleared after the checks so it is not carried into a later run.
    g_picture_due.clear();
    // The recording is finished even when the run has already failed.
    if (std::string why; !KvFinishRecording(&why)) KvRunFail(1, "cannot record: " + why);
    // A non-zero code from KorvelStart takes precedence over the failures collected here.
    return code != 0 ? code : g_run_code;
}

} // namespace korvel
