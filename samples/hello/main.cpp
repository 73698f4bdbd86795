// A titled main window with a coloured client area and some text. On a display it stays until
// the user closes it; headless it saves a picture of the screen (hello.png, or the file named
// after --snapshot) and closes itself with Alt+F4.
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <cstdio>
#include <memory>

using namespace korvel;

static void MAIN(const std::vector<std::string>& args) {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains
    std::string snapshot = "hello.png";
    bool headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--headless") headless = true;
        if (args[i] == "--snapshot" && i + 1 < args.size()) snapshot = args[++i];
    }
    KvOpenDisplay(headless ? KvDisplay::Headless : KvDisplay::Auto);

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Korvel - Hello");
    oWnd->SetColor(NRGB(0, 0, 128), NRGB(255, 255, 224));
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
