// A program built outside the Korvel tree against the installed package: a window with a line
// of text. Headless it saves a picture of its first frame (tiny.png) and ends.
#include "classes/window.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <memory>

using namespace korvel;

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "tiny";
    plan.cSnapshot = "tiny.png";
    return KvRunProgram(argc, argv, plan, [](const KvRunOptions&) {
        auto oWnd = std::make_shared<TWindow>();
        oWnd->New(2, 2, 10, 40, "Tiny");
        oWnd->SetColor(NRGB(0, 0, 0), NRGB(255, 255, 255));
        oWnd->bPainted = [](Handle, const std::string&, TWindow& self) {
            self.Say(1, 2, "Built against the installed Korvel.", std::nullopt, std::nullopt,
                     nullptr, false, true);
        };
        oWnd->Activate(std::nullopt, {}, {}, {}, {}, oWnd->bPainted);
    });
}
