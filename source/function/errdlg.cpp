// The error handler: the settled cases, "Error.log", the error dialog and what follows it.
#include "classes/button.h"
#include "classes/dialog.h"
#include "classes/font.h"
#include "classes/listbox.h"
#include "classes/say.h"
#include "function/errlog.h"
#include "function/errsys.h"
#include "platform/session.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace korvel {

namespace pf = platform;

namespace {

struct HandlerState {
    // The handler is at work on an error: from the moment it starts writing the log until its
    // dialog has closed and its answer is given. Any error handed to the handler in that time,
    // raised by the handler itself or by any window whose messages the dialog's modal loop
    // dispatches (another window's handler, a timer, a paint), is appended to the log and ends
    // the program.
    bool running = false;
    std::string log_path; // where the error being handled was logged
    KvQuitFn quit;
    KvViewerFn viewer;
};

HandlerState& hs() {
    static HandlerState s;
    return s;
}

void default_quit(int code) {
    POSTQUITMESSAGE(code);
    KvQuit(code);
}

// Ends the program as the handler does: resource libraries go, exit code 1.
void quit_program() {
    FREERESOURCES();
    if (hs().quit)
        hs().quit(1);
    else
        default_quit(1);
}

void default_viewer(const std::string& path) {
    if (!pf::interactive()) {
        std::fprintf(stderr, "%s: the error log is %s\n", pf::program_name().c_str(), path.c_str());
        return;
    }
    // The desktop's viewer, in a grandchild so that nothing is left to wait for.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

// Writes the log; false when it could not be written whole.
bool write_log(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && wrote;
}

// Adds a second report to the log; false when it could not be written whole.
bool append_log(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    const std::string block = "\r\n" + text;
    const bool wrote = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    return std::fclose(f) == 0 && wrote;
}

// The log's full path in the current directory.
std::string log_path() {
    std::error_code ec;
    std::string path = (std::filesystem::current_path(ec) / kErrorLogName).string();
    return ec ? std::string(kErrorLogName) : path;
}

// Dialog positions are in dialog units of two pixels.
int px(double units) {
    return static_cast<int>(units * 2);
}

// Shows the dialog; answers the choice: true Retry, false Default, none Quit or closed.
std::optional<bool> error_dialog(const ErrorRecord& err, const std::string& log_path,
                                 bool written) {
    constexpr double width = 450, height = 350;
    // The system's dialog font at 8 points, which the dialog's small buttons are made for.
    std::shared_ptr<TFont> font = TFont::New(GETSYSFONT(), 0, -11);
    // The dialog is no parent for the program's later controls.
    const std::shared_ptr<TWindow> default_parent = GETWNDDEFAULT();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Korvel for C++", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, font, std::nullopt,
             static_cast<int>(width), static_cast<int>(height));
    std::optional<bool> choice;

    std::string description = "   Error description: " + ERRORMESSAGE(err);
    if (!written) description += "\r\n(" + std::string(kErrorLogName) + " could not be written)";
    auto label = std::make_shared<TSay>();
    label->New(
        px(3), px(52), [description] { return description; }, dlg, std::nullopt, nullptr, true,
        false, false, true, std::nullopt, std::nullopt, px(168 - 52), px(25 - 3));
    label->nStyle = label->nStyle.value_or(0) | 0x80; // "&" shown as it is
    auto stack_label = std::make_shared<TSay>();
    stack_label->New(
        px(24), px(6), [] { return std::string("&Stack List"); }, dlg, std::nullopt, nullptr, false,
        false, false, true);

    const int button_top = static_cast<int>(height / 2) - 13;
    std::vector<std::string> rows;
    for (const std::string& line : KvStackLines(err))
        rows.push_back("   " + line);
    auto list = std::make_shared<TListBox>();
    list->New(px(33), px(3), rows, dlg, px(220), px(button_top - 35));
    list->Select(1);

    const int k = 1 + (err.canRetry ? 1 : 0) + (err.canDefault ? 1 : 0);
    // With a default but no retry the default button takes the place a retry button would have.
    const double retry_left = k == 2 ? (1.5 * width - 2 * 30) / 4 : width / 12 - 15;
    std::weak_ptr<TDialog> weak = dlg;
    auto end_with = [weak, &choice](std::optional<bool> c) {
        return [weak, &choice, c](TButton&) {
            choice = c;
            if (auto d = weak.lock()) d->End();
        };
    };
    if (err.canRetry) {
        auto b = std::make_shared<TButton>();
        b->New(px(button_top), px(retry_left), "&Retry", dlg, end_with(true), px(30), px(11),
               std::nullopt, nullptr, false, true);
    }
    {
        const bool centred = k != 2;
        auto b = std::make_shared<TButton>();
        b->New(px(button_top), px(centred ? width / 4 - 15 : width / 8 - 15), "&Quit", dlg,
               end_with(std::nullopt), px(30), px(11), std::nullopt, nullptr, centred, true);
    }
    if (err.canDefault) {
        const double left = err.canRetry ? width / 3 + retry_left : retry_left;
        auto b = std::make_shared<TButton>();
        b->New(px(button_top), px(left), "&Default", dlg, end_with(false), px(30), px(11),
               std::nullopt, nullptr, false, true);
    }
    // The log button keeps its right edge and grows to the left when its caption needs more
    // room in the installed font.
    const std::string see_caption = "See " + std::string(kErrorLogName) + " file";
    const int see_width = std::max(px(46), dlg->GetWidth(see_caption, font) + 16);
    auto see = std::make_shared<TButton>();
    see->New(
        px(21), px(175 + 46) - see_width, see_caption, dlg,
        [log_path](TButton&) {
            if (hs().viewer)
                hs().viewer(log_path);
            else
                default_viewer(log_path);
        },
        see_width, px(10), std::nullopt, nullptr, false, true);
    if (!written) see->bWhen = [] { return false; };

    const Handle logo = KVBITMAP(0);
    dlg->Activate(
        {}, {},
        [logo](Handle hDC, const std::string&, TWindow&) {
            if (logo) DRAWBITMAP(hDC, logo, 6, 6);
        },
        true);
    SETWNDDEFAULT(default_parent);
    if (logo) DELETEOBJECT(logo);
    font->End();
    return choice;
}

} // namespace

KvQuitFn KvSetErrorQuit(KvQuitFn fn) {
    return std::exchange(hs().quit, std::move(fn));
}

KvViewerFn KvSetErrorViewer(KvViewerFn fn) {
    return std::exchange(hs().viewer, std::move(fn));
}

std::string ERRORMESSAGE(const ErrorRecord& e) {
    std::string s;
    if (e.osCode != 0)
        s = "(DOS Error " + std::to_string(e.osCode) + ") ";
    else
        s = e.severity > 1 ? "Error " : "Warning ";
    s += e.subSystem ? *e.subSystem : "???";
    s += e.subCode ? "/" + std::to_string(*e.subCode) : "/???";
    s += "  " + e.description;
    if (!e.filename.empty())
        s += ": " + e.filename;
    else if (!e.operation.empty())
        s += ": " + e.operation;
    return s;
}

Value ERRORDIALOG(const ErrorRecord& err) {
    // Expected errors are settled without a word.
    if (err.genCode == 5) return Value(0); // division by zero yields 0
    if (err.genCode == 21 && (err.osCode == 32 || err.osCode == 5) && err.canDefault) {
        NETERR(true);
        return Value(false);
    }
    if (err.genCode == 40 && err.canDefault) {
        NETERR(true);
        return Value(false);
    }
    // An error while the handler is at work on another: there is no safe way on. It is logged
    // after the first one before the program ends.
    if (hs().running) {
        const std::string path = hs().log_path.empty() ? log_path() : hs().log_path;
        const bool written = append_log(path, KvErrorLogText(err, KvGatherErrorFacts()));
        std::fprintf(stderr, "korvel: %s%s (while the error dialog was open: the program ends)\n",
                     ERRORMESSAGE(err).c_str(), written ? "" : " (Error.log could not be written)");
        quit_program();
        return Value(false);
    }
    struct Guard {
        Guard() { hs().running = true; }
        ~Guard() {
            hs().running = false;
            hs().log_path.clear();
        }
    } guard;

    const std::string text = KvErrorLogText(err, KvGatherErrorFacts());
    const std::string path = log_path();
    hs().log_path = path;
    const bool written = write_log(path, text);
    std::fprintf(stderr, "%s: %s%s\n", pf::program_name().c_str(), ERRORMESSAGE(err).c_str(),
                 written ? "" : " (Error.log could not be written)");

    const std::optional<bool> choice = error_dialog(err, path, written);
    if (!choice) {
        quit_program();
        return Value(false);
    }
    if (*choice && !LWRUNNING()) {
        // Retrying set-up code that failed before the loop runs could only fail again.
        quit_program();
        return Value(false);
    }
    return Value(*choice);
}

} // namespace korvel
