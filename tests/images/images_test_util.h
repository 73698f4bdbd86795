// Helpers of the image tests: BMP files built byte by byte (support/bmp_file.h), a canvas (a memory
// DC over a 32-bit bitmap) to draw on and read back, and the windowing system started headless
// around each test.
#pragma once

#include "function/resources.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/bmp_file.h"
#include "support/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace images_test {

namespace pf = korvel::platform;
using korvel_test::bmp_file;
using korvel_test::Bytes;
using korvel_test::cat;
using korvel_test::Header;
using korvel_test::header_bytes;
using korvel_test::table_bytes;
using korvel_test::u16;
using korvel_test::u32;
using korvel_test::u8;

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
class ImagesTest : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        objects_before_ = pf::live_gdi_objects();
        blocks_before_ = pf::live_memory_blocks();
    }
    void TearDown() override {
        EXPECT_EQ(pf::live_gdi_objects(), objects_before_) << "graphics objects left over";
        EXPECT_EQ(pf::live_memory_blocks(), blocks_before_) << "memory blocks left over";
        pf::set_screen_bits_per_pixel(32);
        HeadlessTest::TearDown();
    }

private:
    std::size_t objects_before_ = 0;
    std::size_t blocks_before_ = 0;
};

} // namespace images_test
