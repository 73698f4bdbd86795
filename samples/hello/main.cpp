// A titled main window with a coloured client area and some text. On a display it stays until
// the user closes it; headless it saves a picture of the screen (hello.png, or the file named
// after --snapshot) and closes itself. --replay FILE plays a script instead.
//
// The window comes back where it was: its position and size go to the section Window of
// hello.ini beside the program when it closes (--settings FILE names another file), and are
// read from there at the next start. --move TOP LEFT WIDTH HEIGHT places the window at the
// start, as a user's move would, for scripted runs.
#include "korvel.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace korvel;

// The settings file beside the program.
static std::string default_settings() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("hello.ini") : (exe.parent_path() / "hello.ini").string();
}

static void MAIN(const KvRunOptions& o) {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains
    const std::vector<std::string>* settings_option = o.Values("--settings");
    const std::string settings = settings_option ? settings_option->front() : default_settings();
    const std::vector<int>* move = o.Numbers("--move");

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Korvel - Hello");
    oWnd->SetColor(NRGB(0, 0, 128), NRGB(255, 255, 224));

    // Back where it was, when it was anywhere before.
    auto oIni = TIni::New(settings);
    oIni->lAutoSet = false; // only a closing window writes, with where it really is
    const TRect here = oWnd->GetRect();
    const int nTop = oIni->Get("Window", "Top", here.nTop).AsInt();
    const int nLeft = oIni->Get("Window", "Left", here.nLeft).AsInt();
    const int nWidth = oIni->Get("Window", "Width", oWnd->nWidth()).AsInt();
    const int nHeight = oIni->Get("Window", "Height", oWnd->nHeight()).AsInt();
    if (move)
        oWnd->Move((*move)[0], (*move)[1], (*move)[2], (*move)[3]);
    else if (nWidth > 0 && nHeight > 0)
        oWnd->Move(nTop, nLeft, nWidth, nHeight);
    oWnd->bValid = [oIni](TWindow& self) {
        const TRect r = self.GetRect();
        oIni->Set("Window", "Top", r.nTop);
        oIni->Set("Window", "Left", r.nLeft);
        oIni->Set("Window", "Width", self.nWidth());
        oIni->Set("Window", "Height", self.nHeight());
        return true;
    };
    oWnd->bPainted = [](Handle hDC, const std::string&, TWindow& self) {
        self.Say(2, 4, "Hello from Korvel.", std::nullopt, std::nullopt, nullptr, false, true);
        self.Say(4, 4, "Close the window to end the program.", NRGB(128, 0, 0), std::nullopt,
                 nullptr, false, true);
    };
    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted);
}

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "hello";
    plan.cSnapshot = "hello.png";
    plan.aValueOptions = {{"--settings", 1}};
    plan.aNumberOptions = {{"--move", 4}};
    return KvRunProgram(argc, argv, plan, MAIN);
}
