// A titled main window with a coloured client area and some text. On a display it stays until
// the user closes it; headless it saves a picture of the screen (hello.png, or the file named
// after --snapshot) and closes itself. --replay FILE plays a script instead.
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <memory>

using namespace korvel;

static void MAIN() {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Korvel - Hello");
    oWnd->SetColor(NRGB(0, 0, 128), NRGB(255, 255, 224));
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
    return KvRunProgram(argc, argv, plan, [](const KvRunOptions&) { MAIN(); });
}
