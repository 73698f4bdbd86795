// folderdemo: a main window holding a six-tab folder. Each tab carries a close bitmap (hidden by
// a click on it, hover variant under the pointer); a right click on a tab opens a menu listing all
// tabs, checked when visible, that shows or hides the chosen one.
//
// Command line:
//   folderdemo                  on the X display when there is one, otherwise headless: then it
//                               draws its first frame, writes folderdemo.png and ends
//   --headless                  the headless screen (1024 x 768) even when there is a display
//   --snapshot FILE             the picture's file (with --replay: written when the script ends)
//   --replay FILE               input from a script (see winapi/replay.h); ends with the script
// The bitmaps are read from ..\bitmaps\alphabmp relative to the working directory; a file that
// cannot be read is named in one line on stderr and the tabs go without that bitmap.
// Exit codes: 0 after a normal end, 1 when a picture or dump cannot be written or the display
// cannot be opened, 2 for a bad command line or script.
#include "korvel.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace korvel;

namespace {

// ---- the program ----------------------------------------------------------------------------

// The action of one menu item: shows or hides tab n of the folder, whatever item calls it.
MenuAction BUILDACTION(TFolderEx& oFolder, int n) {
    std::weak_ptr<TWindow> folder = oFolder.Self();
    return [folder, n](TMenuItem&) {
        auto f = std::dynamic_pointer_cast<TFolderEx>(folder.lock());
        if (!f || n < 1 || n > static_cast<int>(f->aVisible.size())) return;
        if (f->aVisible[static_cast<std::size_t>(n - 1)])
            f->HideTab(n);
        else
            f->ShowTab(n);
    };
}

// The popup of a right click: every tab, checked when visible.
std::shared_ptr<TMenu> MENUTABS(TFolderEx& oFolder) {
    std::shared_ptr<TMenu> oMenu = MENUBEGIN(true, false, nullptr, true);
    for (int i = 1; i <= static_cast<int>(oFolder.aPrompts.size()); ++i)
        MENUADDITEM(oFolder.aPrompts[static_cast<std::size_t>(i - 1)], std::nullopt,
                    static_cast<bool>(oFolder.aVisible[static_cast<std::size_t>(i - 1)]),
                    std::nullopt, BUILDACTION(oFolder, i));
    MENUEND();
    return oMenu;
}

// A bitmap file that could not be read leaves the tabs without it: the user is told which.
void SAYUNREAD(const std::string& cFile) {
    std::fprintf(stderr, "folderdemo: cannot read the bitmap '%s'; the tabs go without it\n",
                 cFile.c_str());
}

void MAIN() {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains
    const std::string cBmp = "..\\bitmaps\\alphabmp\\exit.bmp";
    const std::string cBmpOver = "..\\bitmaps\\alphabmp\\exit2.bmp";
    ValueList aBitmaps(6, Value(cBmp));
    ValueList aPrompts{"Opction 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"};
    ValueList aAlign(8, Value(1));

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "TFolderex - Testing -");

    auto oFolder = std::make_shared<TFolderEx>();
    oFolder->New({.nRow = 3,
                  .nCol = 3,
                  .aBitmaps = Value(ValueList{Value(aBitmaps)}),
                  .lPixel = true,
                  .aPrompts = Value(aPrompts),
                  .aAlign = Value(aAlign),
                  .lAdjust = true,
                  .bPopup = [](TFolderEx& o, int) { return MENUTABS(o); },
                  .cLayout = "TOP",
                  .bBmpAction = [](TFolderEx& o, int nTab, int) { o.HideTab(nTab); }});
    for (int i = 1; i <= static_cast<int>(aPrompts.size()); ++i)
        oFolder->SetBrightBmp(Value(cBmpOver), i);
    if (!oFolder->aBitmaps.empty() && oFolder->aBitmaps[0].hBitmap == 0) SAYUNREAD(cBmp);
    if (!oFolder->aBrightBmp.empty() && oFolder->aBrightBmp[0] == 0) SAYUNREAD(cBmpOver);

    oWnd->Activate(std::nullopt, oWnd->bLClicked, oWnd->bRClicked, oWnd->bMoved, oWnd->bResized,
                   oWnd->bPainted, oWnd->bKeyDown, oWnd->bInit, {}, {}, {}, {}, {}, {}, {}, {}, {},
                   {}, oWnd->bLButtonUp);
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "folderdemo";
    plan.cSnapshot = "folderdemo.png";
    return KvRunProgram(argc, argv, plan, [](const KvRunOptions&) { MAIN(); });
}
