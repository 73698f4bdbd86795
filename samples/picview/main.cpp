// A picture viewer: a window filled by a scrollable, zoomable picture control above a message
// bar. The picture (a 320 x 240 test card) is drawn by the program as a BMP image in memory.
// Keys on the picture: I zooms in, O zooms out, 1 shows the actual size; the arrows and Page Up /
// Page Down scroll, as do the control's scroll bars. The bar shows the zoom, a magnifier item
// (its tooltip says what a click does: the actual size), the key states, the date and the clock.
// Headless it zooms in twice, scrolls down a page and right a little, saves a picture of the
// screen (picview.png, or the file named after --snapshot) and ends. --replay FILE plays a
// script instead.
#include "korvel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// A 24-bit BMP file of width x height pixels whose colours (0x00RRGGBB) come from pixel(x, y).
std::string bmp_file(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
    std::string s = "BM";
    put32(s, 14 + 40 + pixels);
    put32(s, 0);
    put32(s, 14 + 40);
    put32(s, 40);
    put32(s, static_cast<std::uint32_t>(width));
    put32(s, static_cast<std::uint32_t>(height));
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, pixels);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int y = height - 1; y >= 0; --y) { // bottom row first
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(x, y);
            row.push_back(static_cast<char>(c & 0xFF));
            row.push_back(static_cast<char>((c >> 8) & 0xFF));
            row.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        row.resize(static_cast<std::size_t>(stride), '\0');
        s += row;
    }
    return s;
}

std::string test_card() {
    return bmp_file(kCardWidth, kCardHeight, card_pixel);
}

// A 16 x 16 magnifier: a dark ring with a pale glass and a handle; magenta is the transparent key.
std::uint32_t magnifier_pixel(int x, int y) {
    const double dx = x - 6.0, dy = y - 6.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r <= 3.6) return 0x00D8ECFF;
    if (r <= 5.6) return 0x00203040;
    if (x >= 9 && y >= 9 && x <= 14 && y <= 14 && std::abs(x - y) <= 1) return 0x00604020;
    return 0x00FF00FF;
}

// The magnifier as a file the bar's item can load; empty when it cannot be written.
std::string write_magnifier() {
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path(ec) / "korvel_picview_magnifier.bmp";
    const std::string bytes = bmp_file(16, 16, magnifier_pixel);
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f) return {};
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? file.string() : std::string();
}

std::string zoom_text(int nZoom) {
    return "Zoom " + std::to_string(nZoom) + "x";
}

std::string Session(const std::string& snapshot) {
    return "key I\nkey I\nkey PageDown\nkey Right\nkey Right\nkey Right\nwait 50\nsnapshot " +
           snapshot + "\n";
}

} // namespace

static void MAIN(const KvRunOptions&) {
    KvScope scope("MAIN");

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New({.nTop = 60,
               .nLeft = 60,
               .nBottom = 359,
               .nRight = 459,
               .cTitle = "Korvel - Pictures",
               .nClrBack = NRGB(128, 128, 128),
               .lPixel = true});
    const TRect client = oWnd->GetCliRect();
    auto oBmp = std::make_shared<TBitmap>();
    oBmp->New({.nRow = 0,
               .nCol = 0,
               .nWidth = client.nWidth(),
               .nHeight = client.nHeight(),
               .lNoBorder = true,
               .oWnd = oWnd,
               .lScroll = true,
               .lPixel = true});
    if (!oBmp->LoadFromString(test_card())) KvRunFail(1, "the test card cannot be read");

    // The bar along the bottom: the zoom as its message, a magnifier item that shows the actual
    // size, the key states, the date and the clock.
    auto oBar = std::make_shared<TMsgBar>();
    oBar->New(oWnd, zoom_text(1), false, true, true, true);
    oWnd->oMsgBar = oBar;

    // The control lives as long as its window; its callbacks reach it by plain pointer.
    TBitmap* bmp = oBmp.get();
    TWindow* wnd = oWnd.get();
    const auto zoom = [bmp, wnd](int nZoom) {
        bmp->Zoom(nZoom);
        wnd->SetMsg(zoom_text(bmp->Zoom()));
    };
    const std::string magnifier = write_magnifier();
    auto oActual = TMsgItem::New(
        oBar, "", std::nullopt, nullptr, {}, std::nullopt, false, [zoom](int, int) { zoom(1); },
        magnifier, "", "Click for the actual size");
    oBar->InsItem(oActual, 1);
    if (!magnifier.empty()) {
        std::error_code ec;
        std::filesystem::remove(magnifier, ec);
    }

    // The picture fills the client area above the bar, also when the window is resized.
    oWnd->oClient = oBmp;
    oBmp->AdjClient();

    oBmp->bKeyDown = [bmp, zoom](int nKey, std::int64_t) -> Value {
        switch (nKey) {
        case 'I':
            zoom(std::min(kMaxZoom, bmp->Zoom() + 1));
            return 0;
        case 'O':
            zoom(std::max(1, bmp->Zoom() - 1));
            return 0;
        case '1':
            zoom(1);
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
