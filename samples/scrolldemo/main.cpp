// A window with its own vertical scroll bar over sixty lines of text, and a horizontal
// scroll-bar control that moves the text sideways. Arrows, page areas, the thumb, the keys of
// the focused control and the wheel all scroll. Headless it turns the wheel once, saves a
// picture of the screen (scrolldemo.png, or the file named after --snapshot) and closes itself.
// --replay FILE plays a script instead.
#include "korvel.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace korvel;

namespace {
constexpr int kLines = 60;
constexpr int kLineHeight = 16;
} // namespace

static void MAIN(const KvRunOptions& o) {
    KvScope scope("MAIN");

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 40,
               .nLeft = 40,
               .nBottom = 339,
               .nRight = 439,
               .cTitle = "Korvel - Scroll bars",
               .lVScroll = true,
               .lHScroll = false,
               .lPixel = true});
    auto oVBar = std::dynamic_pointer_cast<TScrollBar>(oWnd->oVScroll);
    const int visible = oWnd->GetCliRect().nHeight() / kLineHeight - 2;
    oVBar->SetRange(0, kLines - visible);
    oVBar->SetPos(0);
    oVBar->SetPage(visible);

    auto oHBar = std::make_shared<TScrollBar>();
    oHBar->New(oWnd->GetCliRect().nHeight() - 17, 0, 0, 100, 10, false, oWnd,
               oWnd->GetCliRect().nWidth(), 17, {}, {}, {}, {}, {}, true);

    std::weak_ptr<TWindow> weak = oWnd;
    const auto refresh = [weak] {
        if (auto w = weak.lock()) w->Refresh();
    };
    // A bar's own callbacks reach it by plain pointer: the bar lives as long as its window.
    TScrollBar* v = oVBar.get();
    TScrollBar* h = oHBar.get();
    oVBar->bPos = [v, refresh](int n) {
        v->SetPos(n);
        refresh();
    };
    oVBar->bTrack = [v, refresh](int n) {
        v->SetPos(n);
        refresh();
    };
    oHBar->bGoUp = oHBar->bGoDown = oHBar->bPageUp = oHBar->bPageDown = refresh;
    oHBar->bPos = [h, refresh](int n) {
        h->SetPos(n);
        refresh();
    };
    oHBar->bGoTop = oHBar->bGoBottom = refresh;

    oWnd->bPainted = [v, h](Handle, const std::string&, TWindow& self) {
        const int first = v->GetPos();
        const int indent = 4 + h->GetPos();
        for (int i = first; i < kLines; ++i) {
            const int y = 4 + (i - first) * kLineHeight;
            if (y > self.GetCliRect().nHeight() - 17 - kLineHeight) break;
            self.Say(y, indent, "Line " + std::to_string(i + 1) + " of the scrolling text",
                     std::nullopt, std::nullopt, nullptr, true, true);
        }
    };
    if (o.lSession) {
        KvSetIdleHandler([snapshot = o.cSnapshot, hWnd = oWnd->hWnd, step = 0]() mutable {
            const RectList r = GETWNDRECT(hWnd);
            switch (step++) {
            case 0:
                KvWheel(-120, r[1] + 50, r[0] + 50);
                return true;
            case 1:
                if (!KvSnapshotScreen(snapshot))
                    std::fprintf(stderr, "cannot write %s\n", snapshot.c_str());
                KvKey(VK_MENU, true);
                KvKey(VK_F4, true);
                KvKey(VK_F4, false);
                KvKey(VK_MENU, false);
                return true;
            default:
                return false;
            }
        });
    }
    // The arrows and page areas of the window's bar move it by themselves; the text follows.
    oWnd->Activate(std::nullopt, {}, {}, {}, {}, oWnd->bPainted, {}, {}, refresh, refresh, refresh,
                   refresh);
}

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "scrolldemo";
    plan.cSnapshot = "scrolldemo.png";
    plan.eSession = KvRunPlan::Session::Program;
    return KvRunProgram(argc, argv, plan, MAIN);
}
