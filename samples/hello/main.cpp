// A titled main window. On a display it stays until the user closes it; headless, it closes
// itself with Alt+F4 as soon as it has nothing left to do.
#include "classes/window.h"
#include "winapi/app.h"
#include "winapi/automation.h"

#include <memory>

using namespace korvel;

static void MAIN(const std::vector<std::string>&) {
    KvOpenDisplay(KvDisplay::Auto);
    auto oWnd = std::make_shared<TWindow>();
    oWnd->nTop = 32;
    oWnd->nLeft = 16;
    oWnd->nBottom = 320;
    oWnd->nRight = 560;
    oWnd->cCaption = "Korvel - Hello";
    oWnd->nStyle = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    oWnd->Register();
    oWnd->Create();
    if (KvIsHeadless()) {
        KvSetIdleHandler([closed = false]() mutable {
            if (closed) return false;
            closed = true;
            KvKey(VK_MENU, true);
            KvKey(VK_F4, true);
            KvKey(VK_F4, false);
            KvKey(VK_MENU, false);
            return true;
        });
    }
    oWnd->Activate();
}

int main(int argc, char** argv) {
    return KorvelStart(argc, argv, MAIN);
}
