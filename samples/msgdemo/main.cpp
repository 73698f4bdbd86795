// msgdemo: the framework talking to the user. A main window with one button for each message box
// (information, alert, stop, a Yes/No question, the about box), one for an alert dialog with four
// buttons, one whose action fails on purpose (the error dialog appears and "Error.log" is
// written; Retry runs the action again, and the second attempt succeeds) and one that beeps.
//
// Command line:
//   msgdemo                  on the X display when there is one; otherwise headless, where it
//                            plays a tour of every box with the keyboard, writes msgdemo.png
//                            (the screen while the four-button alert is open) and ends
//   --headless               the headless screen (1024 x 768) even when there is a display
//   --tour                   plays the tour on a display as well
//   --snapshot FILE          the tour's picture (with --replay: written when the script ends)
//   --replay FILE            input from a script (see winapi/replay.h); ends with the script
// Exit codes: 0 after a normal end (after the tour: when every answer was the expected one),
// 1 when the display cannot be opened, a picture cannot be written, a tour answer was wrong, or
// the user quit from the error dialog; 2 for a bad command line or script.
// At the end it prints what the boxes answered, for scripts to check.
#include "korvel.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvel;

namespace {

// ---- what happened --------------------------------------------------------------------------

struct Answers {
    int boxes = 0;      // message boxes closed
    int yes_no = -1;    // 1 Yes, 0 No
    int alert = -1;     // the alert's answer
    int fail_calls = 0; // runs of the failing action
    int fail_done = 0;  // runs that got through
    std::string status = "Press a button.";
};
Answers g;

void report() {
    std::printf("boxes %d yesno %d alert %d fail-calls %d fail-done %d beeps %zu\n", g.boxes,
                g.yes_no, g.alert, g.fail_calls, g.fail_done, KvBeeps().size());
    std::fflush(stdout);
}

// ---- the program ----------------------------------------------------------------------------

// The action that fails: the first run throws; a retry from the error dialog runs it again and
// the second run goes through.
void FAILINGACTION() {
    KvScope scope("FAILINGACTION");
    ++g.fail_calls;
    if (g.fail_calls == 1)
        throw std::runtime_error("The disk in drive Q: is not ready (a failure on purpose)");
    ++g.fail_done;
    g.status = "The failing action went through on attempt " + std::to_string(g.fail_calls) + ".";
}

void MAIN() {
    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 0,
               .nLeft = 0,
               .nBottom = 250,
               .nRight = 420,
               .cTitle = "Korvel - Messages",
               .nClrBack = NRGB(236, 233, 216),
               .lPixel = true});
    auto oStatus = std::make_shared<TSay>();
    oStatus->New({.nRow = 184,
                  .nCol = 20,
                  .bText = [] { return g.status; },
                  .oWnd = oWnd,
                  .lPixels = true,
                  .nWidth = 380,
                  .nHeight = 20,
                  .lUpdate = true});
    auto show = [oStatus](const std::string& text) {
        g.status = text;
        oStatus->SetText(text);
    };

    struct Entry {
        const char* caption;
        std::function<void()> action;
    };
    const std::vector<Entry> entries = {
        {"&Information",
         [show] {
             MSGINFO("Korvel can talk to you.\nThis is an information box.");
             ++g.boxes;
             show("The information box was closed.");
         }},
        {"&Alert",
         [show] {
             MSGALERT("The disk is nearly full.", "Alert");
             ++g.boxes;
             show("The alert box was closed.");
         }},
        {"&Stop",
         [show] {
             MSGSTOP("The operation cannot go on.");
             ++g.boxes;
             show("The stop box was closed.");
         }},
        {"&Question",
         [show] {
             g.yes_no = MSGYESNO("Do you like message boxes?") ? 1 : 0;
             ++g.boxes;
             show(g.yes_no ? "The answer was Yes." : "The answer was No.");
         }},
        {"A&bout",
         [show] {
             MSGABOUT("msgdemo#Korvel message demonstration", "Message boxes, alerts, errors.");
             ++g.boxes;
             show("The about box was closed.");
         }},
        {"Four b&uttons",
         [show] {
             g.alert = ALERT("The document has changed.\nWhat should happen to the changes?",
                             {"&Save", "&Discard", "&Review", "&Cancel"}, "Four buttons", 1);
             show("The alert answered " + std::to_string(g.alert) + ".");
         }},
        {"&Fail",
         [show] {
             FAILINGACTION();
             show(g.status);
         }},
        {"Bee&p",
         [show] {
             MSGBEEP();
             show("Beep.");
         }},
    };
    std::shared_ptr<TButton> first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto oBtn = std::make_shared<TButton>();
        const int row = 20 + static_cast<int>(i % 4) * 40, col = 20 + static_cast<int>(i / 4) * 200;
        auto action = entries[i].action;
        oBtn->New(
            row, col, entries[i].caption, oWnd, [action](TButton&) { action(); }, 180, 30,
            std::nullopt, nullptr, false, true);
        if (!first) first = oBtn;
    }
    first->SetFocus();
    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted);
}

// ---- command line ---------------------------------------------------------------------------

bool g_tour = false;

// Every box in turn, answered with the keyboard; the picture shows the four-button alert.
std::string tour_script(const std::string& snapshot) {
    return "key Return\n"          // Information...
           "key Return\n"          // OK
           "key Tab\nkey Return\n" // Alert...
           "key Return\n"
           "key Tab\nkey Return\n" // Stop...
           "key Escape\n"          // Esc answers a box that only informs
           "key Tab\nkey Return\n" // Question...
           "key Y\n"               // "&Yes"
           "key Tab\nkey Return\n" // About...
           "key Return\n"
           "key Tab\nkey Return\n" // Four buttons...
           "snapshot " +
           snapshot +
           "\n"
           "key D\n"                // "&Discard"
           "key Tab\nkey Return\n"  // Fail: the error dialog
           "key R\n"                // "&Retry": the action runs again and goes through
           "key Tab\nkey Return\n"; // Beep
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "msgdemo";
    plan.cSnapshot = "msgdemo.png";
    plan.aFlags = {"--tour"};
    plan.cSessionFlag = "--tour";
    plan.eSession = KvRunPlan::Session::Script;
    plan.bScript = tour_script;
    const int code = KvRunProgram(argc, argv, plan, [](const KvRunOptions& o) {
        g_tour = o.lSession;
        MAIN();
    });
    report();
    if (code != 0) return code;
    if (g_tour &&
        !(g.boxes == 5 && g.yes_no == 1 && g.alert == 2 && g.fail_calls == 2 && g.fail_done == 1)) {
        std::fprintf(stderr, "msgdemo: the tour did not get the expected answers\n");
        return 1;
    }
    return 0;
}
