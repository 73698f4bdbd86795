// The demonstration's folder for the benchmark programs: its close bitmaps (a 16 x 16
// premultiplied-alpha disc written as a 32-bit BMP file in the temporary directory), its window
// with the six-tab folder, and a message pump that counts paints.
#pragma once

#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/window_system.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace korvel_bench {

// Writes the disc in colour `rgb` as the file `name` in the temporary directory; its path.
inline std::string write_disc(const std::string& name, std::uint32_t rgb) {
    namespace gfx = korvel::platform::gfx;
    gfx::Surface s = gfx::Surface::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 49)
                s.row(y)[x] = 0xFF000000u | rgb;
    gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = gfx::write_bmp(s, request);
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path.string();
}

// Handles everything waiting and presents; answers how many paints reached `counted`.
inline int pump_counting(korvel::Handle counted = 0) {
    namespace pf = korvel::platform;
    int paints = 0;
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == korvel::WM_QUIT) break;
        if (m.message == korvel::WM_PAINT && counted && m.window == counted) ++paints;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
    pf::flush_display();
    return paints;
}

struct DemoFolder {
    std::shared_ptr<korvel::TWindow> window;
    std::shared_ptr<korvel::TFolderEx> folder;
};

// The demonstration's main window and six-tab folder with the close bitmap `bitmap` and its
// hover picture `hover`; with a size, a borderless window of that size instead.
inline DemoFolder make_demo_folder(const std::string& bitmap, const std::string& hover,
                                   int width = 0, int height = 0) {
    using namespace korvel;
    namespace pf = korvel::platform;
    DemoFolder d;
    d.window = std::make_shared<TWindow>();
    if (width > 0)
        d.window->New(0, 0, height - 1, width - 1, "bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                      nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF,
                      nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      true);
    else
        d.window->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      "TFolderex - Testing -");
    if (!pf::is_visible(d.window->hWnd)) pf::show_window(d.window->hWnd, SW_SHOWNORMAL);
    d.folder = std::make_shared<TFolderEx>();
    ValueList prompts{"Opction 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"};
    d.folder->New(3, 3, std::nullopt, std::nullopt, d.window,
                  Value(ValueList{Value(ValueList(6, Value(bitmap)))}), true, false, Value(prompts),
                  std::nullopt, {}, std::nullopt, {}, {}, {}, Value(ValueList(8, Value(1))), true,
                  std::nullopt, std::nullopt, {}, false, "TOP",
                  [](TFolderEx& f, int n, int) { f.HideTab(n); });
    for (int i = 1; i <= 6; ++i)
        d.folder->SetBrightBmp(Value(hover), i);
    // The folder fills the client area once the window lays out its docked children.
    d.window->ReSize();
    pump_counting();
    return d;
}

} // namespace korvel_bench
