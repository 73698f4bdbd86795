// A picture viewer: a window filled by a scrollable, zoomable picture control. The picture (a
// 320 x 240 test card) is drawn by the program as a BMP image in memory. Keys on the picture:
// I zooms in, O zooms out, 1 shows the actual size; the arrows and Page Up / Page Down scroll,
// as do the control's scroll bars. Headless it zooms in twice, scrolls down a page and right a
// little, saves a picture of the screen (picview.png, or the file named after --snapshot) and
// ends. --replay FILE plays a script instead.
#include "classes/bitmap.h"
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/gdiobj.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

using namespace korvel;

namespace {

constexpr int kCardWidth = 320;
constexpr int kCardHeight = 240;
constexpr int kMaxZoom = 8;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyRight = 0x27;

void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The test card's colour (0x00RRGGBB) at (x, y): a gradient, a grid every 20 pixels, a ring
// round the centre and a frame.
std::uint32_t card_pixel(int x, int y) {
    if (x < 2 || y < 2 || x >= kCardWidth - 2 || y >= kCardHeight - 2) return 0x00202020;
    const double dx = x - kCardWidth / 2.0, dy = y - kCardHeight / 2.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r > 70 && r < 78) return 0x00E03020;
    if (x % 20 == 0 || y % 20 == 0) return 0x00FFFFFF;
    const auto red = static_cast<std::uint32_t>(x * 255 / kCardWidth);
    const auto blue = static_cast<std::uint32_t>(y * 255 / kCardHeight);
    return (red << 16) | (0x60u << 8) | blue;
}

// The test card as the bytes of a 24-bit BMP file.
std::string test_card() {
    const int stride = (kCardWidth * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * kCardHeight);
    std::string s = "BM";
    put32(s, 14 + 40 + pixels);
    put32(s, 0);
    put32(s, 14 + 40);
    put32(s, 40);
    put32(s, kCardWidth);
    put32(s, kCardHeight);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, pixels);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int y = kCardHeight - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < kCardWidth; ++x) {
            const std::uint32_t c = card_pixel(x, y);
            row.push_back(static_cast<char>(c & 0xFF));
            row.push_back(static_cast<char>((c >> 8) & 0xFF));
            row.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        row.resize(static_cast<std::size_t>(stride), '\0');
        s += row;
    }
    return s;
}

std::string Session(const std::string& snapshot) {
    return "key I\nkey I\nkey PageDown\nkey Right\nkey Right\nkey Right\nwait 50\nsnapshot " +
           snapshot + "\n";
}

} // namespace

static void MAIN(const KvRunOptions&) {
    KvScope scope("MAIN");

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(60, 60, 359, 459, "Korvel - Pictures", std::nullopt, nullptr, nullptr, nullptr,
              nullptr, std::nullopt, std::nullopt, std::nullopt, NRGB(128, 128, 128), nullptr,
              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    const TRect client = oWnd->GetCliRect();
    auto oBmp = std::make_shared<TBitmap>();
    oBmp->New(0, 0, client.nWidth(), client.nHeight(), std::nullopt, std::nullopt, true, oWnd, {},
              {}, true, false, nullptr, false, {}, true);
    if (!oBmp->LoadFromString(test_card())) KvRunFail(1, "the test card cannot be read");
    // The picture fills the client area, also when the window is resized.
    oWnd->oClient = oBmp;

    // The control lives as long as its window; its callbacks reach it by plain pointer.
    TBitmap* bmp = oBmp.get();
    oBmp->bKeyDown = [bmp](int nKey, std::int64_t) -> Value {
        switch (nKey) {
        case 'I':
            bmp->Zoom(std::min(kMaxZoom, bmp->Zoom() + 1));
            return 0;
        case 'O':
            bmp->Zoom(std::max(1, bmp->Zoom() - 1));
            return 0;
        case '1':
            bmp->Zoom(1);
            return 0;
        case kKeyLeft:
            bmp->ScrollRight();
            return 0;
        case kKeyRight:
            bmp->ScrollLeft();
            return 0;
        default:
            return {};
        }
    };
    oBmp->nHStep = 8;
    oBmp->nVStep = 8;
    oBmp->ScrollAdjust();
    oWnd->bInit = [bmp](TWindow&) { bmp->SetFocus(); };
    oWnd->Activate(std::nullopt, {}, {}, {}, {}, {}, {}, oWnd->bInit);
}

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "picview";
    plan.cSnapshot = "picview.png";
    plan.eSession = KvRunPlan::Session::Script;
    plan.bScript = Session;
    return KvRunProgram(argc, argv, plan, MAIN);
}
