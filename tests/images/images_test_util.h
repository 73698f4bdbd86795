// Helpers of the image tests: BMP files built byte by byte, a canvas (a memory DC over a 32-bit
// bitmap) to draw on and read back, and the windowing system started headless around each test.
#pragma once

#include "function/resources.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace images_test {

namespace pf = korvel::platform;
using Bytes = std::vector<std::uint8_t>;

inline void u8(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void u16(Bytes& b, unsigned v) {
    u8(b, v);
    u8(b, v >> 8);
}
inline void u32(Bytes& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

struct Header {
    std::uint32_t size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    unsigned planes = 1;
    unsigned bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t size_image = 0;
    std::uint32_t colors_used = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // inside headers longer than 40 bytes
};

inline Bytes header_bytes(const Header& h) {
    Bytes b;
    u32(b, h.size);
    if (h.size == 12) {
        u16(b, static_cast<unsigned>(h.width));
        u16(b, static_cast<unsigned>(h.height));
        u16(b, h.planes);
        u16(b, h.bpp);
        return b;
    }
    u32(b, static_cast<std::uint32_t>(h.width));
    u32(b, static_cast<std::uint32_t>(h.height));
    u16(b, h.planes);
    u16(b, h.bpp);
    u32(b, h.compression);
    u32(b, h.size_image);
    u32(b, 2835);
    u32(b, 2835);
    u32(b, h.colors_used);
    u32(b, 0);
    if (h.size > 40) {
        for (std::uint32_t m : h.masks)
            u32(b, m);
        b.resize(h.size, 0);
    }
    return b;
}

// Colour table entries from 0x00RRGGBB values: 4 bytes each, 3 after a core header.
inline Bytes table_bytes(const std::vector<std::uint32_t>& colors, int entry = 4) {
    Bytes b;
    for (std::uint32_t c : colors) {
        u8(b, c);
        u8(b, c >> 8);
        u8(b, c >> 16);
        if (entry == 4) u8(b, 0);
    }
    return b;
}

// A BMP file: file header, `dib` (header, masks, table), `gap` filler bytes, `pixels`.
inline Bytes bmp_file(const Bytes& dib, const Bytes& pixels, std::size_t gap = 0) {
    Bytes b;
    const auto offset = static_cast<std::uint32_t>(14 + dib.size() + gap);
    u8(b, 'B');
    u8(b, 'M');
    u32(b, static_cast<std::uint32_t>(offset + pixels.size()));
    u32(b, 0);
    u32(b, offset);
    b.insert(b.end(), dib.begin(), dib.end());
    b.insert(b.end(), gap, 0x5A);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Where the tests leave files and pictures.
inline std::filesystem::path work_dir() {
    const std::filesystem::path dir = std::filesystem::path(KORVEL_BINARY_DIR) / "images-test";
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string write_file(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = work_dir() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

inline std::string picture_path(const std::string& name) {
    const std::filesystem::path dir = work_dir() / "pictures";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// The colour (0x00BBGGRR) and the fourth byte of a bitmap's pixel.
inline pf::ColorRef color_of(pf::Handle bitmap, int x, int y) {
    const pf::gfx::Surface* s = pf::bitmap_pixels(bitmap);
    return s ? pf::gfx::color_from_pixel(s->pixel(x, y) & 0x00FFFFFFu) : 0xFFFFFFFFu;
}
inline int alpha_of(pf::Handle bitmap, int x, int y) {
    const pf::gfx::Surface* s = pf::bitmap_pixels(bitmap);
    return s ? static_cast<int>(s->pixel(x, y) >> 24) : -1;
}

// A bitmap of the given pixels (0xAARRGGBB, top row first).
inline pf::Handle bitmap_of(int w, int h, const std::vector<std::uint32_t>& pixels) {
    const pf::Handle b = pf::create_bitmap(w, h, 1, 32, nullptr);
    pf::set_bitmap_pixels(b, pixels);
    return b;
}
inline pf::Handle solid_bitmap(int w, int h, std::uint32_t pixel) {
    return bitmap_of(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), pixel));
}

// A memory DC over a w x h colour bitmap filled with `background`.
class Canvas {
public:
    Canvas(int w, int h, pf::ColorRef background = 0x00FFFFFF) : w_(w), h_(h) {
        bitmap_ = solid_bitmap(w, h, pf::gfx::pixel_from_color(background));
        dc_ = pf::create_compatible_dc(0);
        old_ = pf::select_object(dc_, bitmap_);
    }
    ~Canvas() {
        pf::select_object(dc_, old_);
        pf::delete_dc(dc_);
        pf::delete_object(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    pf::Handle dc() const { return dc_; }
    pf::Handle bitmap() const { return bitmap_; }
    pf::ColorRef at(int x, int y) const { return color_of(bitmap_, x, y); }
    int alpha(int x, int y) const { return alpha_of(bitmap_, x, y); }
    const pf::gfx::Surface& surface() const { return *pf::bitmap_pixels(bitmap_); }
    void save(const std::string& name) const { pf::gfx::write_png(surface(), picture_path(name)); }

private:
    int w_, h_;
    pf::Handle bitmap_ = 0, dc_ = 0, old_ = 0;
};

// Starts the windowing system headless for each test and checks that no graphics object, DC or
// memory block is left behind.
class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::SessionOptions o;
        o.backend = pf::BackendKind::Headless;
        ASSERT_TRUE(pf::initialize(o));
        objects_before_ = pf::live_gdi_objects();
        blocks_before_ = pf::live_memory_blocks();
    }
    void TearDown() override {
        EXPECT_EQ(pf::live_gdi_objects(), objects_before_) << "graphics objects left over";
        EXPECT_EQ(pf::live_memory_blocks(), blocks_before_) << "memory blocks left over";
        pf::set_screen_bits_per_pixel(32);
        pf::shutdown();
    }

private:
    std::size_t objects_before_ = 0;
    std::size_t blocks_before_ = 0;
};

} // namespace images_test
