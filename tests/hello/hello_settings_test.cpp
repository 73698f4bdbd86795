// The hello sample keeps its window's place in an INI file: a second run opens the window where
// the first one left it.
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/profile.h"
#include "support/child_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using korvel::platform::profile_value;

namespace {

constexpr std::uint32_t kClient = 0xFFFFE0; // the window's background, 0x00RRGGBB

std::uint32_t rgb_at(const korvel::platform::gfx::Surface& s, int x, int y) {
    return s.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

TEST(HelloSettings, TheWindowComesBackWhereItWas) {
    const fs::path dir = fs::temp_directory_path() / ("korvel_hello_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string ini = (dir / "hello.ini").string();

    // First run: the window is moved, and closing it saves where it is.
    ASSERT_EQ(korvel_test::run_program(KORVEL_HELLO, dir,
                                       {"--settings", ini, "--move", "100", "200", "300", "250",
                                        "--snapshot", "one.png"},
                                       "", korvel_test::ProgramOutput::ToFile),
              0);
    EXPECT_EQ(profile_value(ini, "Window", "Top"), "100");
    EXPECT_EQ(profile_value(ini, "Window", "Left"), "200");
    EXPECT_EQ(profile_value(ini, "Window", "Width"), "300");
    EXPECT_EQ(profile_value(ini, "Window", "Height"), "250");

    // Second run, nothing said: the window opens there again.
    ASSERT_EQ(korvel_test::run_program(KORVEL_HELLO, dir,
                                       {"--settings", ini, "--snapshot", "two.png"}, "",
                                       korvel_test::ProgramOutput::ToFile),
              0);
    const auto one = korvel::platform::gfx::read_png((dir / "one.png").string());
    const auto two = korvel::platform::gfx::read_png((dir / "two.png").string());
    ASSERT_GT(two.width(), 500);
    ASSERT_GT(two.height(), 350);
    // Inside the moved window's client area, and inside the default place but outside the moved
    // window (the default window spans 16..560 across and 32..320 down).
    EXPECT_EQ(rgb_at(two, 350, 250), kClient);
    EXPECT_EQ(rgb_at(two, 480, 330), kClient);
    EXPECT_NE(rgb_at(two, 60, 300), kClient);
    EXPECT_NE(rgb_at(two, 350, 360), kClient);
    // The same picture both times, and the settings as they were.
    ASSERT_EQ(one.width(), two.width());
    ASSERT_EQ(one.height(), two.height());
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            differing += one.pixel(x, y) != two.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(profile_value(ini, "Window", "Top"), "100");
    EXPECT_EQ(profile_value(ini, "Window", "Height"), "250");
    fs::remove_all(dir);
}
