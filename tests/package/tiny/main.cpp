// A program built outside the Korvel tree against the installed package, through its one
// header: a window with a line of text and a static text. Headless it saves a picture of its first
// frame (tiny.png) and ends.
#include "korvel.h"

#include <memory>
#include <string>

using namespace korvel;

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "tiny";
    plan.cSnapshot = "tiny.png";
    return KvRunProgram(argc, argv, plan, [](const KvRunOptions&) {
        auto oWnd = std::make_shared<TWindow>();
        oWnd->New(2, 2, 10, 40, "Tiny");
        oWnd->SetColor(NRGB(0, 0, 0), NRGB(255, 255, 255));
        // Arguments by name, the rest at their defaults.
        auto oSay = std::make_shared<TSay>();
        oSay->New({.nRow = 3,
                   .nCol = 2,
                   .bText = [] { return std::string("One header."); },
                   .oWnd = oWnd,
                   .nWidth = 200});
        oWnd->bPainted = [](Handle, const std::string&, TWindow& self) {
            self.Say(1, 2, "Built against the installed Korvel.", std::nullopt, std::nullopt,
                     nullptr, false, true);
        };
        oWnd->Activate(std::nullopt, {}, {}, {}, {}, oWnd->bPainted);
    });
}
