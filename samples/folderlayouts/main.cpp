// Four six-tab folders in one window, one for each layout: tabs on top, on the left, at the
// bottom and on the right. Each tab carries the close bitmap (a click on it hides the tab).
// On a display it stays until the user closes it; headless it saves a picture of the screen
// (folderlayouts.png, or the file named after --snapshot) and closes itself. --replay FILE
// plays a script instead.
#include "korvel.h"

#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace {

void MAIN() {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 0,
               .nLeft = 0,
               .nBottom = 620,
               .nRight = 900,
               .cTitle = "Folder layouts",
               .nClrBack = NRGB(236, 233, 216),
               .lPixel = true});

    const std::string cBmp = "..\\bitmaps\\alphabmp\\exit.bmp";
    const std::string cBmpOver = "..\\bitmaps\\alphabmp\\exit2.bmp";
    const ValueList aPrompts{"Opction 1", "Option 2", "Option 3",
                             "Option 4",  "Option 5", "Option 6"};
    const char* aLayouts[] = {"TOP", "LEFT", "BOTTOM", "RIGHT"};
    std::vector<std::shared_ptr<TFolderEx>> folders;
    for (int i = 0; i < 4; ++i) {
        auto oFolder = std::make_shared<TFolderEx>();
        oFolder->New({.nRow = 10 + (i / 2) * 290,
                      .nCol = 10 + (i % 2) * 440,
                      .nWidth = 430,
                      .nHeight = 280,
                      .oWnd = oWnd,
                      .aBitmaps = Value(ValueList{Value(ValueList(6, Value(cBmp)))}),
                      .lPixel = true,
                      .aPrompts = Value(aPrompts),
                      .aAlign = Value(ValueList(6, Value(1))),
                      .cLayout = aLayouts[i],
                      .bBmpAction = [](TFolderEx& o, int nTab, int) { o.HideTab(nTab); }});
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
