// Four six-tab folders in one window, one for each layout: tabs on top, on the left, at the
// bottom and on the right. Each tab carries the close bitmap (a click on it hides the tab).
// On a display it stays until the user closes it; headless it saves a picture of the screen
// (folderlayouts.png, or the file named after --snapshot) and closes itself. --replay FILE
// plays a script instead.
#include "classes/folderex.h"
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace {

void MAIN() {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(0, 0, 620, 900, "Folder layouts", std::nullopt, nullptr, nullptr, nullptr, nullptr,
              std::nullopt, std::nullopt, std::nullopt, NRGB(236, 233, 216), nullptr, std::nullopt,
              std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);

    const std::string cBmp = "..\\bitmaps\\alphabmp\\exit.bmp";
    const std::string cBmpOver = "..\\bitmaps\\alphabmp\\exit2.bmp";
    const ValueList aPrompts{"Opction 1", "Option 2", "Option 3",
                             "Option 4",  "Option 5", "Option 6"};
    const char* aLayouts[] = {"TOP", "LEFT", "BOTTOM", "RIGHT"};
    std::vector<std::shared_ptr<TFolderEx>> folders;
    for (int i = 0; i < 4; ++i) {
        auto oFolder = std::make_shared<TFolderEx>();
        oFolder->New(10 + (i / 2) * 290, 10 + (i % 2) * 440, 430, 280, oWnd,
                     Value(ValueList{Value(ValueList(6, Value(cBmp)))}), true, false,
                     Value(aPrompts), std::nullopt, {}, std::nullopt, {}, {}, {},
                     Value(ValueList(6, Value(1))), false, std::nullopt, std::nullopt, {}, false,
                     aLayouts[i], [](TFolderEx& o, int nTab, int) { o.HideTab(nTab); });
        for (int n = 1; n <= 6; ++n)
            oFolder->SetBrightBmp(Value(cBmpOver), n);
        folders.push_back(oFolder);
    }

    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted);
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "folderlayouts";
    plan.cSnapshot = "folderlayouts.png";
    return KvRunProgram(argc, argv, plan, [](const KvRunOptions&) { MAIN(); });
}
