// Bitmap drawing and image effects against references doing the same amount of work in the
// same process: pixman compositing the same pixels, a solid fill of the same area, memcpy of
// the same bytes, reading the same file's bytes, and the blur at its smallest radius.
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/session.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/imgfx.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pf = korvel::platform;
using korvel::Handle;

namespace {

// Each benchmark that creates handles calls this first, as does Target's constructor. The pf::
// bitmap and DC calls below rely on the headless session it starts.
void start() {
    korvel_bench::start_headless_once();
}

// A bitmap of varied colours, premultiplied alpha in the fourth byte.
Handle picture(int w, int h) {
    // The multiplication is done in size_t, so w * h never overflows int before the vector is
    // sized.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha ramps along the diagonal, and c mixes the coordinates. Each colour channel is
            // scaled by a / 255 so it never exceeds alpha. For example, x = 3, y = 2 gives a = 5
            // and c = 21 ^ 26 = 15, so the pixel is red 0, green 4, low byte 2.
            const std::uint32_t a = static_cast<std::uint32_t>((x + y) & 0xFF);
            const std::uint32_t c = static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xFF;
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x)] =
                a << 24 | (c * a / 255) << 16 | ((255 - c) * a / 255) << 8 | (a / 2);
        }
    // This is an empty 32-bit, one-plane bitmap, and its pixels are then replaced by px.
    const Handle b = pf::create_bitmap(w, h, 1, 32, nullptr);
    pf::set_bitmap_pixels(b, px);
    return b;
}

// A memory DC over a w x h bitmap, kept for the whole run.
struct Target {
    Handle dc = 0;
    Handle bitmap = 0;
    // Targets are function-local statics built on a benchmark's first run. Starting here
    // guarantees the session exists before the bitmap and DC are created.
    Target(int w, int h) {
        start();
        bitmap = pf::create_bitmap(w, h, 1, 32, nullptr);
        dc = pf::create_compatible_dc(0);
        // With the bitmap selected, drawing on dc lands in bitmap. Neither handle is released;
        // both live until the process exits.
        pf::select_object(dc, bitmap);
    }
};

// ---- ABPAINT against pixman OVER -------------------------------------------------------------

void abpaint(benchmark::State& state) {
    // Both objects are statics, built once outside the timed loop and reused by every repetition.
    static Target target(1024, 768);
    static const Handle src = picture(1024, 768);
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::ABPAINT(target.dc, 0, 0, src, 255));
}

void pixman_over(benchmark::State& state) {
    start();
    static const Handle src = picture(1024, 768);
    // s receives the same pixels that abpaint draws, and d is an opaque grey destination.
    std::vector<std::uint32_t> s(1024 * 768), d(1024 * 768, 0xFF808080);
    pf::get_bitmap_pixels(src, s);
    // The stride is 4096 bytes, which is 1024 pixels of 4 bytes each.
    pixman_image_t* si = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, s.data(), 4096);
    pixman_image_t* di = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, d.data(), 4096);
    for (auto _ : state) {
        // This composites with no mask, matching abpaint's full-opacity alpha of 255.
        pixman_image_composite32(PIXMAN_OP_OVER, si, nullptr, di, 0, 0, 0, 0, 0, 0, 1024, 768);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(si);
    pixman_image_unref(di);
}

// ---- GRADIENTFILL against a solid fill ---------------------------------------------------------

void gradient_fill(benchmark::State& state) {
    static Target target(1920, 1080);
    // The second band starts with the end colour of the first, so the gradient has no jump between
    // them.
    const korvel::GradientDesc bands = {{0.5, 0x00C8C8C8, 0x00F0F0F0},
                                        {0.5, 0x00F0F0F0, 0x00FFFFFF}};
    for (auto _ : state)
        korvel::GRADIENTFILL(target.dc, 0, 0, 1079, 1920, bands, true);
}

void solid_fill(benchmark::State& state) {
    static Target target(1920, 1080);
    // The brush is created outside the loop and deleted after it, so only fill_rect is timed.
    const Handle brush = pf::create_solid_brush(0x00C8C8C8);
    for (auto _ : state)
        pf::fill_rect(target.dc, pf::Rect{0, 0, 1920, 1080}, brush);
    pf::delete_object(brush);
}

// ---- BRIGHTIMG, RESIZEIMG against memcpy ------------------------------------------------------

Handle big_picture() {
    // The picture is a static, so brightimg and resizeimg share one 1024 x 1024 source, and it is
    // built only on the first call.
    start();
    static const Handle b = picture(1024, 1024);
    return b;
}

void brightimg(benchmark::State& state) {
    const Handle src = big_picture();
    for (auto _ : state) {
        // Each iteration deletes its result, so the time includes creating and freeing the output
        // bitmap, and memory does not grow across iterations.
        const Handle out = korvel::BRIGHTIMG(0, src, 40, true);
        benchmark::DoNotOptimize(out);
        korvel::DELETEOBJECT(out);
    }
}

void resizeimg(benchmark::State& state) {
    const Handle src = big_picture();
    for (auto _ : state) {
        // The image is resized to its own size, so the output has the same 4 MiB as the copy_4mib
        // reference.
        const Handle out = korvel::RESIZEIMG(src, 1024, 1024);
        benchmark::DoNotOptimize(out);
        korvel::DELETEOBJECT(out);
    }
}

void copy_4mib(benchmark::State& state) {
    // 1024 * 1024 four-byte words make 4 MiB, the size of one 32-bit 1024 x 1024 picture.
    std::vector<std::uint32_t> from(1024 * 1024, 0x12345678), to(1024 * 1024);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// ---- BLUR across radii -------------------------------------------------------------------------

void blur(benchmark::State& state) {
    start();
    static const Handle src = picture(512, 512);
    for (auto _ : state) {
        // The radius comes from the registered arguments 1, 10 and 100. These become the names
        // "blur/1", "blur/10" and "blur/100" used in main.
        const Handle out = korvel::BLUR(src, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out);
        korvel::DELETEOBJECT(out);
    }
}

// ---- READBITMAP against reading the file -------------------------------------------------------

const std::string& bmp_file() {
    // The lambda runs once per process. readbitmap and read_file then read the very same file from
    // the temporary directory.
    static const std::string path = [] {
        pf::gfx::Surface s = pf::gfx::Surface::create(1024, 1024);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                s.row(y)[x] = static_cast<std::uint32_t>((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFF;
        // Each pixel is masked to 24 bits, and the file is written at 24 bits per pixel.
        pf::gfx::DibInfo layout;
        layout.bpp = 24;
        auto bytes = pf::gfx::write_bmp(s, layout);
        const std::string p =
            (std::filesystem::temp_directory_path() / "korvel-bench-1024x1024x24.bmp").string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
        return p;
    }();
    return path;
}

void readbitmap(benchmark::State& state) {
    start();
    const std::string& path = bmp_file();
    for (auto _ : state) {
        const Handle b = korvel::READBITMAP(0, path);
        benchmark::DoNotOptimize(b);
        korvel::DELETEOBJECT(b);
    }
}

void read_file(benchmark::State& state) {
    const std::string& path = bmp_file();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        // Querying the size, allocating the buffer and opening the stream all happen inside the
        // timed loop, as loading does in READBITMAP.
        const auto size = std::filesystem::file_size(path);
        std::vector<char> bytes(size);
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(abpaint);
BENCHMARK(pixman_over);
BENCHMARK(gradient_fill);
BENCHMARK(solid_fill);
BENCHMARK(brightimg);
BENCHMARK(resizeimg);
BENCHMARK(copy_4mib);
BENCHMARK(blur)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(readbitmap);
BENCHMARK(read_file);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvel_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The second and third names must match the registered benchmark names exactly, including the
    // "/argument" suffix for blur.
    reporter.print_ratio("abpaint_1024x768_vs_pixman_over", "abpaint", "pixman_over");
    reporter.print_ratio("gradientfill_1920x1080_vs_solid_fill", "gradient_fill", "solid_fill");
    reporter.print_ratio("brightimg_1024x1024_vs_memcpy", "brightimg", "copy_4mib");
    reporter.print_ratio("resizeimg_1024x1024_vs_memcpy", "resizeimg", "copy_4mib");
    reporter.print_ratio("blur_radius10_vs_radius1", "blur/10", "blur/1");
    reporter.print_ratio("blur_radius100_vs_radius1", "blur/100", "blur/1");
    reporter.print_ratio("readbitmap_1024x1024x24_vs_reading_the_file", "readbitmap", "read_file");
    benchmark::Shutdown();
    return 0;
}
