// A main window with two buttons: one runs a modal dialog that asks for a colour and reports the
// answer, the other opens a modeless dialog that stays beside the main window until closed.
// Everything works with the keyboard (Tab, Return, Space, Escape, Alt+letter): the buttons and
// the status line sit on a dialog that fills the main window's client area, so the dialog
// manager gives them its keyboard interface, their hot keys included.
//
// On a display it stays until the user closes it. Headless (or with --script on a display) it
// plays a short keyboard session: the modal dialog is opened with Return, Tab moves to "Green",
// Return chooses it; Tab and Space open the modeless dialog, Escape closes it; then Alt+M opens
// the modal dialog by its hot key and Alt+R answers red; Alt+O opens the modeless dialog and
// Alt+C closes it. It then checks the answers, saves a picture taken while the modal dialog was
// open (dialogdemo.png, or the file named after --snapshot) and ends: exit code 0 when every
// answer arrived, 1 otherwise. --replay FILE plays a script instead of the session.
#include "korvel.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace {

// The modal dialog's answers: Red, Green, and 13 for Cancel; every answer in order.
constexpr int kRed = 11, kGreen = 12;
std::vector<int> g_modal_results;
int g_modeless_opened = 0;
int g_modeless_closed = 0;
std::string g_status = "No dialog has run yet.";

// The modal question: three buttons, each ending the dialog with its own result.
int AskColour(const std::shared_ptr<TWindow>& oOwner) {
    auto oDlg = std::make_shared<TDialog>();
    oDlg->New({.cCaption = "Choose a colour",
               .oWnd = oOwner,
               .lPixels = true,
               .nWidth = 300,
               .nHeight = 130});
    auto oSay = std::make_shared<TSay>();
    oSay->New({.nRow = 16,
               .nCol = 16,
               .bText = [] { return std::string("Which colour should the window take?"); },
               .oWnd = oDlg,
               .lPixels = true});
    const char* aNames[] = {"&Red", "&Green", "Cancel"};
    for (int i = 0; i < 3; ++i) {
        auto oBtn = std::make_shared<TButton>();
        oBtn->New({.nRow = 60,
                   .nCol = 16 + i * 92,
                   .cCaption = aNames[i],
                   .oWnd = oDlg,
                   .bAction =
                       [i](TButton& b) {
                           std::static_pointer_cast<TDialog>(b.oWnd.lock())->End(kRed + i);
                       },
                   .nWidth = 80,
                   .nHeight = 26,
                   .lDefault = i == 0,
                   .lPixel = true,
                   .lCancel = i == 2});
    }
    oDlg->Activate(nullptr, nullptr, nullptr, true);
    return oDlg->nResult.IsNumber() ? static_cast<int>(oDlg->nResult.AsInt()) : 0;
}

// A modeless note that stays until it is closed (its button, Escape, or the close box).
void OpenNote(const std::shared_ptr<TWindow>& oOwner) {
    auto oDlg = std::make_shared<TDialog>();
    oDlg->New({.nTop = 40,
               .nLeft = 620,
               .cCaption = "A modeless note",
               .oWnd = oOwner,
               .lPixels = true,
               .nWidth = 260,
               .nHeight = 110});
    auto oSay = std::make_shared<TSay>();
    oSay->New({.nRow = 16,
               .nCol = 16,
               .bText = [] { return std::string("The main window still works."); },
               .oWnd = oDlg,
               .lPixels = true});
    auto oBtn = std::make_shared<TButton>();
    oBtn->New(
        50, 90, "&Close", oDlg,
        [](TButton& b) { std::static_pointer_cast<TDialog>(b.oWnd.lock())->End(1); }, 80, 26,
        std::nullopt, nullptr, true, true);
    ++g_modeless_opened;
    oDlg->Activate(
        nullptr, nullptr, nullptr, false,
        [](TWindow&) {
            ++g_modeless_closed;
            return true;
        },
        false);
}

// The session: Modal... has the focus: Return opens the dialog, Tab goes from Red to Green,
// Return chooses it; Tab goes on to Modeless..., Space opens the note, Escape closes it. Then by
// hot keys: Alt+M opens the modal dialog, Alt+R answers red; Alt+O opens the note, Alt+C closes
// it.
std::string Session(const std::string& snapshot) {
    return "key Return\nkey Tab\nsnapshot " + snapshot +
           "\nkey Return\nkey Tab\nkey Space\nkey Escape\n"
           "key Alt+M\nkey Alt+R\nkey Alt+O\nkey Alt+C\n";
}

void MAIN() {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 0,
               .nLeft = 0,
               .nBottom = 220,
               .nRight = 520,
               .cTitle = "Korvel - Dialogs",
               .nClrBack = NRGB(236, 233, 216),
               .lPixel = true});
    // The form: a caption-less child dialog over the whole client area, holding the controls,
    // which paint over its background.
    const RectList client = GETCLIENTRECT(oWnd->hWnd);
    auto oForm = std::make_shared<TDialog>();
    oForm->New({.nTop = 0,
                .nLeft = 0,
                .nBottom = client[2] - 1,
                .nRight = client[3] - 1,
                .nStyle = WS_CHILD | WS_VISIBLE,
                .nClrBack = NRGB(236, 233, 216),
                .oWnd = oWnd,
                .lPixels = true,
                .lTransparent = true});
    auto oStatus = std::make_shared<TSay>();
    oStatus->New({.nRow = 90,
                  .nCol = 20,
                  .bText = [] { return g_status; },
                  .oWnd = oForm,
                  .lPixels = true,
                  .nWidth = 460,
                  .nHeight = 20,
                  .lUpdate = true});
    auto oModal = std::make_shared<TButton>();
    oModal->New(
        20, 20, "&Modal...", oForm,
        [oWnd, oForm, oStatus](TButton&) {
            const int answer = AskColour(oWnd);
            g_modal_results.push_back(answer);
            if (answer == kRed || answer == kGreen) {
                const bool red = answer == kRed;
                g_status = std::string("The modal dialog answered ") + (red ? "red." : "green.");
                oForm->SetColor(0, red ? NRGB(255, 210, 210) : NRGB(210, 255, 210));
                oForm->Refresh();
            } else {
                g_status = "The modal dialog was cancelled.";
            }
            oStatus->SetText(g_status);
        },
        120, 28, std::nullopt, nullptr, true, true);
    auto oModeless = std::make_shared<TButton>();
    oModeless->New(
        20, 160, "M&odeless...", oForm, [oWnd](TButton&) { OpenNote(oWnd); }, 120, 28, std::nullopt,
        nullptr, false, true);
    oForm->Activate(nullptr, nullptr, nullptr, false, {}, false);
    // The form follows the window's size, and the window hands the focus it gets to the form,
    // which gives it back to the control that had it.
    oWnd->bResized = [oForm](Opt<int>, Opt<int> nWidth, Opt<int> nHeight) {
        if (oForm->hWnd && nWidth && nHeight) oForm->SetSize(*nWidth, *nHeight);
    };
    oWnd->bGotFocus = [oForm](TWindow&) {
        if (oForm->hWnd) oForm->SetFocus();
    };

    oModal->SetFocus();
    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted);
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "dialogdemo";
    plan.cSnapshot = "dialogdemo.png";
    plan.aFlags = {"--script"};
    plan.cSessionFlag = "--script";
    plan.eSession = KvRunPlan::Session::Script;
    plan.bScript = Session;
    bool scripted = false;
    const int code = KvRunProgram(argc, argv, plan, [&scripted](const KvRunOptions& o) {
        scripted = o.lSession;
        MAIN();
    });
    if (code != 0 || !scripted) return code;
    std::printf("modal results");
    for (int r : g_modal_results)
        std::printf(" %d", r);
    std::printf(", modeless opened %d closed %d\n", g_modeless_opened, g_modeless_closed);
    const bool all = g_modal_results == std::vector<int>{kGreen, kRed} && g_modeless_opened == 2 &&
                     g_modeless_closed == 2;
    return all ? 0 : 1;
}
