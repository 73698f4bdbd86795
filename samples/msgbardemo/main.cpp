// A window with a message bar: the message on the left, and on the right an envelope picture
// with a tooltip whose click counts in the message, the Num, Caps and Ins key states, the date
// and the clock, all refreshed by the bar's timer. Headless it clicks the envelope, rests the
// pointer on it, turns Caps Lock on, saves a picture of the screen (msgbardemo.png, or the file
// named after --snapshot) and closes itself. --replay FILE plays a script instead.
#include "korvel.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace {

constexpr int kVkCapital = 0x14;

// A 16 x 16 envelope as a 24-bit BMP file; magenta is the transparent key.
std::vector<std::uint8_t> envelope_bmp() {
    const auto put = [](std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    constexpr int n = 16;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put(b, 54 + n * n * 3, 4);
    put(b, 0, 4);
    put(b, 54, 4);
    for (std::uint32_t v : {40u, 16u, 16u})
        put(b, v, 4);
    put(b, 1, 2);
    put(b, 24, 2);
    for (int i = 0; i < 6; ++i)
        put(b, 0, 4);
    for (int row = n - 1; row >= 0; --row) // bottom row first
        for (int x = 0; x < n; ++x) {
            std::uint32_t rgb = 0xFF00FF;
            const bool inside = row >= 3 && row <= 12 && x >= 1 && x <= 14;
            if (inside) {
                const bool edge = row == 3 || row == 12 || x == 1 || x == 14;
                const bool flap = row - 3 == (x <= 7 ? x - 1 : 14 - x);
                rgb = edge || flap ? 0x1F4E9A : 0xFFF4C0;
            }
            put(b, rgb & 0xFF, 1); // blue, green, red
            put(b, (rgb >> 8) & 0xFF, 1);
            put(b, rgb >> 16, 1);
        }
    return b;
}

std::string write_envelope() {
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path(ec) / "korvel_msgbardemo_envelope.bmp";
    const std::vector<std::uint8_t> bytes = envelope_bmp();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? file.string() : std::string();
}

} // namespace

static void MAIN(const KvRunOptions& o) {
    KvScope scope("MAIN");

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 60,
               .nLeft = 60,
               .nBottom = 359,
               .nRight = 579,
               .cTitle = "Korvel - Message bar",
               .lVScroll = false,
               .lHScroll = false,
               .lPixel = true});

    auto oBar = std::make_shared<TMsgBar>();
    oBar->New(oWnd, "Ready", false, true, true, true);
    oWnd->oMsgBar = oBar;

    const std::string picture = write_envelope();
    std::weak_ptr<TWindow> weak = oWnd;
    auto clicks = std::make_shared<int>(0);
    auto oMail = TMsgItem::New(
        oBar, "", std::nullopt, nullptr, {}, std::nullopt, false,
        [weak, clicks](int, int) {
            const int n = ++*clicks;
            if (auto w = weak.lock())
                w->SetMsg("The envelope was clicked " + std::to_string(n) +
                          (n == 1 ? " time" : " times"));
        },
        picture, "", "Messages are waiting");
    oBar->InsItem(oMail, 1);
    if (!picture.empty()) std::filesystem::remove(picture);

    oWnd->bPainted = [](Handle, const std::string&, TWindow& self) {
        int y = 16;
        for (const char* line : {"The bar below shows the message on its left,",
                                 "and the envelope, the key states, the date and the clock.",
                                 "Click the envelope; rest the pointer on it for its tooltip;",
                                 "click Num, Caps or Ins to toggle that key;",
                                 "double-click the bar for the resource figures in the title."}) {
            self.Say(y, 16, line, std::nullopt, std::nullopt, nullptr, true, true);
            y += 20;
        }
    };

    if (o.lSession) {
        KvSetIdleHandler([snapshot = o.cSnapshot, hWnd = oWnd->hWnd, oMail, step = 0]() mutable {
            const RectList bar = GETWNDRECT(oMail->oMsgBar.lock()->hWnd);
            const int x = bar[1] + 1 + oMail->nLeft() + 8;
            const int y = bar[0] + 12;
            switch (step++) {
            case 0:
                KvPointerButton(KvButton::Left, true, x, y);
                KvPointerButton(KvButton::Left, false, x, y);
                return true;
            case 1:
                KvPointerMove(x, y);
                KvKey(kVkCapital, true);
                KvKey(kVkCapital, false);
                return true;
            case 2:
                KvAdvanceClock(1000); // the tooltip's delay and a tick of the bar's timer
                return true;
            case 3:
                if (!KvSnapshotScreen(snapshot))
                    std::fprintf(stderr, "cannot write %s\n", snapshot.c_str());
                KvCloseRequest(hWnd);
                return true;
            default:
                return false;
            }
        });
    }
    oWnd->Activate(std::nullopt, {}, {}, {}, {}, oWnd->bPainted);
}

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "msgbardemo";
    plan.cSnapshot = "msgbardemo.png";
    plan.eSession = KvRunPlan::Session::Program;
    return KvRunProgram(argc, argv, plan, MAIN);
}
