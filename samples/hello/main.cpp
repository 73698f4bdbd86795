// A titled main window with a coloured client area and some text. On a display it stays until
// the user closes it; headless it saves a picture of the screen (hello.png, or the file named
// after --snapshot) and closes itself with Alt+F4.
//
// The window comes back where it was: its position and size go to the section Window of
// hello.ini beside the program when it closes (--settings FILE names another file), and are
// read from there at the next start. --move TOP LEFT WIDTH HEIGHT places the window at the
// start, as a user's move would, for scripted runs.
#include "classes/ini.h"
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

using namespace korvel;

// The settings file beside the program.
static std::string default_settings() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("hello.ini") : (exe.parent_path() / "hello.ini").string();
}

static void MAIN(const std::vector<std::string>& args) {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains
    std::string snapshot = "hello.png";
    std::string settings = default_settings();
    std::optional<std::vector<int>> move;
    bool headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--headless") headless = true;
        if (args[i] == "--snapshot" && i + 1 < args.size()) snapshot = args[++i];
        if (args[i] == "--settings" && i + 1 < args.size()) settings = args[++i];
        if (args[i] == "--move" && i + 4 < args.size()) {
            move.emplace();
            for (int k = 0; k < 4; ++k)
                move->push_back(std::atoi(args[++i].c_str()));
        }
    }
    KvOpenDisplay(headless ? KvDisplay::Headless : KvDisplay::Auto);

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
    if (KvIsHeadless()) {
        KvSetIdleHandler([snapshot, done = false]() mutable {
            if (done) return false;
            done = true;
            if (!KvSnapshotScreen(snapshot))
                std::fprintf(stderr, "cannot write %s\n", snapshot.c_str());
            KvKey(VK_MENU, true);
            KvKey(VK_F4, true);
            KvKey(VK_F4, false);
            KvKey(VK_MENU, false);
            return true;
        });
    }
    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted);
}

int main(int argc, char** argv) {
    return KorvelStart(argc, argv, MAIN);
}
