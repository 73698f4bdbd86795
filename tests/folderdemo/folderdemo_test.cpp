// The demonstration program end to end: folderdemo runs as its own process, driven by input
// scripts, and what it shows is checked on its screen pictures and window-tree dumps.
//
// Tabs are found on the pictures by their close bitmaps (reddish discs) and by the selection's
// gold band; menu rows by their check boxes. The first frame and the first menu are also
// compared with checked-in reference pictures (set KORVEL_UPDATE_REFERENCE=1 to rewrite them).
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "support/child_program.h"
#include "support/pixel_compare.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#ifndef KORVEL_NO_X11
// After gtest: Xlib's macros would break it.
#include "x11/openbox_wm.h"
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KORVEL_NO_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace fs = std::filesystem;
namespace gfx = korvel::platform::gfx;
using Rect = korvel::platform::Rect;

namespace {

// ---- running the program ---------------------------------------------------------------------

struct Outcome {
    int exit_code = -1; // -1: killed or did not end in time
    std::string stderr_text;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs folderdemo in `cwd` with the arguments; `display` empty means headless.
Outcome run_demo(const fs::path& cwd, const std::vector<std::string>& args,
                 const std::string& display = {}) {
    Outcome o;
    o.exit_code = korvel_test::run_program(KORVEL_FOLDERDEMO, cwd, args, display,
                                           korvel_test::ProgramOutput::Shared);
    o.stderr_text = read_file(cwd / "stderr.txt");
    return o;
}

// ---- reading pictures -----------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};
Rgb rgb_at(const gfx::Surface& s, int x, int y) {
    const std::uint32_t p = s.pixel(x, y);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

bool is_close_red(Rgb c) {
    return c.r > c.g + 60 && c.r > c.b + 60;
}
bool is_gold(Rgb c) {
    return c.r > 0xC0 && c.g > 0xA0 && c.g < 0xD8 && c.b < 0x30;
}
bool is_hover_blue(Rgb c) {
    return c.r == 0x64 && c.g == 0x95 && c.b == 0xED;
}
bool is_check_box(Rgb c) {
    return c.r == 0xFF && c.g == 0xE3 && c.b == 0x95;
}

// A close bitmap found on the screen: its centre and whether it is the bright hover variant.
struct Button {
    int x = 0, y = 0;
    bool bright = false;
};

// Close bitmaps inside `area`: groups of reddish pixels, each at least 8 pixels across.
std::vector<Button> find_buttons(const gfx::Surface& s, Rect area) {
    area = area.intersected(s.bounds());
    std::vector<std::vector<int>> label(
        static_cast<std::size_t>(area.height()),
        std::vector<int>(static_cast<std::size_t>(area.width()), 0));
    struct Blob {
        int min_x = 1 << 30, max_x = -1, min_y = 1 << 30, max_y = -1;
        long long red = 0, count = 0;
    };
    std::vector<Blob> blobs;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (label[y][x] || !is_close_red(rgb_at(s, area.left + x, area.top + y))) continue;
            blobs.emplace_back();
            const int id = static_cast<int>(blobs.size());
            std::vector<std::pair<int, int>> todo{{x, y}};
            label[y][x] = id;
            while (!todo.empty()) {
                auto [cx, cy] = todo.back();
                todo.pop_back();
                Blob& b = blobs.back();
                const Rgb c = rgb_at(s, area.left + cx, area.top + cy);
                b.min_x = std::min(b.min_x, cx);
                b.max_x = std::max(b.max_x, cx);
                b.min_y = std::min(b.min_y, cy);
                b.max_y = std::max(b.max_y, cy);
                b.red += c.r;
                ++b.count;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= area.width() || ny >= area.height() ||
                        label[ny][nx])
                        continue;
                    if (!is_close_red(rgb_at(s, area.left + nx, area.top + ny))) continue;
                    label[ny][nx] = id;
                    todo.push_back({nx, ny});
                }
            }
        }
    }
    std::vector<Button> out;
    for (const Blob& b : blobs) {
        if (b.max_x - b.min_x < 8 || b.max_y - b.min_y < 8) continue;
        out.push_back({area.left + (b.min_x + b.max_x) / 2, area.top + (b.min_y + b.max_y) / 2,
                       b.red / b.count > 0xD8});
    }
    std::sort(out.begin(), out.end(), [](const Button& a, const Button& b) {
        return std::abs(a.y - b.y) > 4 ? a.y < b.y : a.x < b.x;
    });
    return out;
}

// The horizontal extent of gold (the selected tab's band) in a strip of rows.
std::optional<std::pair<int, int>> gold_span(const gfx::Surface& s, int top, int bottom) {
    int lo = 1 << 30, hi = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < s.width(); ++x)
            if (is_gold(rgb_at(s, x, y))) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    if (hi < 0) return std::nullopt;
    return std::pair{lo, hi};
}

long long count_where(const gfx::Surface& s, Rect area, bool (*pred)(Rgb)) {
    area = area.intersected(s.bounds());
    long long n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += pred(rgb_at(s, x, y)) ? 1 : 0;
    return n;
}

gfx::Surface crop(const gfx::Surface& s, Rect r) {
    r = r.intersected(s.bounds());
    gfx::Surface out = gfx::Surface::create(r.width(), r.height());
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            out.row(y)[x] = s.pixel(r.left + x, r.top + y);
    return out;
}

// ---- reading dumps --------------------------------------------------------------------------

struct DumpLine {
    int depth = 0;
    std::string cls;
    bool visible = false;
    Rect rect{};
};

std::vector<DumpLine> parse_dump(const std::string& text) {
    static const std::regex line(
        R"(^( *)(\S+) id=-?\d+ visible=(\d) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) text=.*$)");
    std::vector<DumpLine> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        DumpLine d;
        d.depth = static_cast<int>(m[1].length()) / 2;
        d.cls = m[2];
        d.visible = m[3] == "1";
        d.rect = {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
        out.push_back(d);
    }
    return out;
}

std::optional<DumpLine> find_class(const std::vector<DumpLine>& dump, const std::string& cls) {
    for (const DumpLine& d : dump)
        if (d.cls == cls) return d;
    return std::nullopt;
}

// 1-based numbers of the visible pages (the folder's dialogs, in tab order).
std::vector<int> visible_pages(const std::vector<DumpLine>& dump) {
    std::vector<int> out;
    int n = 0;
    for (const DumpLine& d : dump)
        if (d.cls == "#32770" && d.depth == 2) {
            ++n;
            if (d.visible) out.push_back(n);
        }
    return out;
}

// 1-based rows of the open menu that carry a check mark.
std::vector<int> checked_rows(const gfx::Surface& s, const DumpLine& menu, int rows) {
    std::vector<int> out;
    const int h = menu.rect.height();
    for (int i = 0; i < rows; ++i) {
        const Rect band{menu.rect.left, menu.rect.top + i * h / rows, menu.rect.left + 30,
                        menu.rect.top + (i + 1) * h / rows};
        if (count_where(s, band, is_check_box) > 40) out.push_back(i + 1);
    }
    return out;
}

// ---- the fixture ----------------------------------------------------------------------------

class FolderDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("korvel_folderdemo_" + std::to_string(getpid()));
        fs::remove_all(root_);
        // with/run sees ../bitmaps/alphabmp; without/run sees nothing there.
        fs::create_directories(root_ / "with" / "bitmaps" / "alphabmp");
        fs::create_directories(root_ / "with" / "run");
        fs::create_directories(root_ / "without" / "run");
        for (const char* f : {"exit.bmp", "exit2.bmp"})
            fs::copy_file(fs::path(KORVEL_DEMO_BITMAPS) / f,
                          root_ / "with" / "bitmaps" / "alphabmp" / f);
    }
    static void TearDownTestSuite() {
        if (!::testing::Test::HasFailure()) fs::remove_all(root_);
    }

    static fs::path cwd(bool with_bitmaps) {
        return root_ / (with_bitmaps ? "with" : "without") / "run";
    }

    // Runs a script headless; files it names are relative to the run directory.
    Outcome play(const std::string& script, bool with_bitmaps = true,
                 const std::string& display = {}) {
        write_file(cwd(with_bitmaps) / "script.txt", script);
        std::vector<std::string> args{"--replay", "script.txt"};
        if (display.empty()) args.insert(args.begin(), "--headless");
        return run_demo(cwd(with_bitmaps), args, display);
    }
    static gfx::Surface picture(const std::string& name, bool with_bitmaps = true) {
        return gfx::read_png((cwd(with_bitmaps) / name).string());
    }
    static std::vector<DumpLine> dump(const std::string& name, bool with_bitmaps = true) {
        return parse_dump(read_file(cwd(with_bitmaps) / name));
    }

    // Plays the script and answers the picture and dump taken at its end.
    struct State {
        gfx::Surface screen;
        std::vector<DumpLine> tree;
        std::vector<Button> buttons; // close bitmaps in the folder's tab strip
        Rect folder{};
    };
    State state_after(const std::string& script, bool with_bitmaps = true) {
        const Outcome o = play(script + "\nsnapshot end.png\ndump end.txt\n", with_bitmaps);
        EXPECT_EQ(o.exit_code, 0) << o.stderr_text;
        State st;
        st.screen = picture("end.png", with_bitmaps);
        st.tree = dump("end.txt", with_bitmaps);
        if (auto f = find_class(st.tree, "TFOLDEREX")) {
            st.folder = f->rect;
            st.buttons = find_buttons(st.screen,
                                      {f->rect.left, f->rect.top, f->rect.right, f->rect.top + 60});
        }
        return st;
    }

    static std::string at(const char* cmd, int x, int y) {
        return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    // A point on a tab's text, left of its close bitmap.
    static std::string on_text(const char* cmd, const Button& b) { return at(cmd, b.x - 40, b.y); }
    static std::string on_bitmap(const char* cmd, const Button& b) { return at(cmd, b.x, b.y); }
    // Far from the folder: the pointer leaves it.
    static std::string away() { return "move 900 700\n"; }

    static void expect_reference(const gfx::Surface& got, const std::string& name) {
        const std::string ref = std::string(KORVEL_TEST_DATA) + "/folderdemo/" + name;
        if (std::getenv("KORVEL_UPDATE_REFERENCE")) {
            fs::create_directories(fs::path(ref).parent_path());
            gfx::write_png(got, ref);
        }
        const gfx::Surface want = gfx::read_png(ref);
        ASSERT_FALSE(want.empty()) << "missing " << ref;
        const gfx::SurfaceDifference d = gfx::compare_surfaces(got, want, 0);
        EXPECT_TRUE(d.matches()) << name << ": " << d.differing_pixels
                                 << " pixels differ, first at " << d.first.x << "," << d.first.y;
    }

    static fs::path root_;
};

fs::path FolderDemo::root_;

// The six tabs of the first frame: two rows, tabs 5 and 6 above, 1 to 4 next to the pages.
struct FirstFrame {
    std::vector<Button> top_row, page_row;
};
FirstFrame rows_of(const std::vector<Button>& buttons) {
    FirstFrame f;
    for (const Button& b : buttons)
        (b.y < buttons.back().y - 4 ? f.top_row : f.page_row).push_back(b);
    return f;
}

TEST_F(FolderDemo, WithoutAScriptItDrawsTheFirstFrameWritesThePictureAndEnds) {
    const Outcome o = run_demo(cwd(true), {"--headless", "--snapshot", "first.png"});
    ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
    const gfx::Surface s = picture("first.png");
    ASSERT_EQ(s.width(), 1024);
    ASSERT_EQ(s.height(), 768);

    const State st = state_after("");
    // The same picture as the scripted run's, and the main window holds the folder and its pages.
    EXPECT_TRUE(gfx::compare_surfaces(s, st.screen).matches());
    const auto main = find_class(st.tree, "TWINDOW");
    ASSERT_TRUE(main);
    EXPECT_EQ(visible_pages(st.tree), std::vector<int>{1});
    // Caption text: white letters on the blue caption band.
    EXPECT_GT(gfx::count_pixels(s,
                                {main->rect.left + 4, main->rect.top + 4, main->rect.left + 200,
                                 main->rect.top + 20},
                                0x00FFFFFF),
              60);
    // Six tabs with their bitmaps, none bright; the gold band over tab 1, the first of the row
    // next to the pages.
    ASSERT_EQ(st.buttons.size(), 6u);
    const FirstFrame f = rows_of(st.buttons);
    ASSERT_EQ(f.top_row.size(), 2u);
    ASSERT_EQ(f.page_row.size(), 4u);
    for (const Button& b : st.buttons)
        EXPECT_FALSE(b.bright);
    const auto gold = gold_span(s, f.page_row[0].y - 12, f.page_row[0].y - 5);
    ASSERT_TRUE(gold);
    EXPECT_LT(gold->first, f.page_row[0].x - 40);
    EXPECT_GT(gold->second, f.page_row[0].x);
    EXPECT_LT(gold->second, f.page_row[1].x - 40);
    expect_reference(crop(s, main->rect), "first_frame.png");
}

TEST_F(FolderDemo, HoverHighlightsTheTabAndShowsTheHoverBitmapOverIt) {
    const FirstFrame f = rows_of(state_after("").buttons);
    const Button tab3 = f.page_row[2];
    const Rect band{tab3.x - 60, tab3.y - 12, tab3.x, tab3.y - 6};

    State st = state_after(on_text("move", tab3));
    EXPECT_GT(count_where(st.screen, band, is_hover_blue), 100) << "tab 3 is not highlighted";
    for (const Button& b : st.buttons)
        EXPECT_FALSE(b.bright);

    st = state_after(on_bitmap("move", tab3));
    EXPECT_GT(count_where(st.screen, band, is_hover_blue), 100);
    ASSERT_EQ(st.buttons.size(), 6u);
    for (const Button& b : st.buttons)
        EXPECT_EQ(b.bright, b.x == tab3.x && b.y == tab3.y) << "bitmap at " << b.x << "," << b.y;

    // Leaving the folder takes both away again.
    st = state_after(on_bitmap("move", tab3) + away());
    EXPECT_EQ(count_where(st.screen, band, is_hover_blue), 0);
    for (const Button& b : st.buttons)
        EXPECT_FALSE(b.bright);
}

TEST_F(FolderDemo, ClickOnABitmapHidesItsTabAndTheOthersCloseUp) {
    const FirstFrame f = rows_of(state_after("").buttons);
    const State st = state_after(on_bitmap("click", f.page_row[2]) + away());
    // Five tabs now fit one row, in order, without a gap where tab 3 was.
    ASSERT_EQ(st.buttons.size(), 5u);
    for (const Button& b : st.buttons)
        EXPECT_EQ(b.y, st.buttons[0].y);
    EXPECT_LT(st.buttons[0].y, f.page_row[0].y);
    EXPECT_EQ(visible_pages(st.tree), std::vector<int>{1});
    // Which tab went is told by the menu: every row checked but the third.
    const State menu =
        state_after(on_bitmap("click", f.page_row[2]) + away() + on_text("rclick", st.buttons[0]));
    const auto popup = find_class(menu.tree, "#32768");
    ASSERT_TRUE(popup);
    EXPECT_EQ(checked_rows(menu.screen, *popup, 6), (std::vector<int>{1, 2, 4, 5, 6}));
}

TEST_F(FolderDemo, HidingTabsOneByOneStopsAtTheLastVisibleTab) {
    std::string script;
    State st = state_after(script);
    // Always the first tab's bitmap; a wait between clicks keeps them from making a double click.
    for (int visible = 6; visible > 1; --visible) {
        ASSERT_EQ(static_cast<int>(st.buttons.size()), visible);
        const std::vector<Button> b = st.buttons;
        const Button first = b.size() > 4 ? rows_of(b).page_row[0] : b[0];
        script += on_bitmap("click", first) + "wait 600\n";
        st = state_after(script);
    }
    ASSERT_EQ(st.buttons.size(), 1u);
    // The last one keeps its bitmap, but a click on it hides nothing.
    st = state_after(script + on_bitmap("click", st.buttons[0]) + "wait 600\n" + away());
    ASSERT_EQ(st.buttons.size(), 1u);
    EXPECT_EQ(visible_pages(st.tree), std::vector<int>{6});
}

TEST_F(FolderDemo, ClickOnATabsTextSelectsItAndShowsItsPage) {
    const FirstFrame f = rows_of(state_after("").buttons);
    const State st = state_after(on_text("click", f.page_row[1]) + away());
    EXPECT_EQ(visible_pages(st.tree), std::vector<int>{2});
    const auto gold = gold_span(st.screen, f.page_row[1].y - 12, f.page_row[1].y - 5);
    ASSERT_TRUE(gold);
    EXPECT_GT(gold->first, f.page_row[0].x);
    EXPECT_GT(gold->second, f.page_row[1].x);
    EXPECT_EQ(st.buttons.size(), 6u);
}

TEST_F(FolderDemo, RightClickOpensTheMenuOfAllTabsBuiltAnewEachTime) {
    const State first = state_after("");
    const FirstFrame f = rows_of(first.buttons);
    const std::string open = on_text("rclick", f.page_row[0]);

    // The 2007-look menu at the click point, every tab checked.
    State st = state_after(open);
    auto popup = find_class(st.tree, "#32768");
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->visible);
    EXPECT_EQ(popup->rect.left, f.page_row[0].x - 40);
    EXPECT_EQ(popup->rect.top, f.page_row[0].y);
    EXPECT_EQ(checked_rows(st.screen, *popup, 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    expect_reference(crop(st.screen, popup->rect), "menu.png");

    // Choosing a checked entry hides that tab; the next menu shows it unchecked.
    const std::string hide2 = open + "key Down\nkey Down\nkey Return\n" + away();
    st = state_after(hide2);
    EXPECT_FALSE(find_class(st.tree, "#32768"));
    ASSERT_EQ(st.buttons.size(), 5u);
    const std::string reopen = on_text("rclick", st.buttons[0]);
    st = state_after(hide2 + reopen);
    popup = find_class(st.tree, "#32768");
    ASSERT_TRUE(popup);
    EXPECT_EQ(checked_rows(st.screen, *popup, 6), (std::vector<int>{1, 3, 4, 5, 6}));

    // Choosing the unchecked one brings the tab back in its former place: the first frame again.
    st = state_after(hide2 + reopen + "key Down\nkey Down\nkey Return\n" + away());
    EXPECT_TRUE(gfx::compare_surfaces(st.screen, first.screen).matches());

    // Escape closes the menu without a choice.
    st = state_after(open + "key Escape\n" + away());
    EXPECT_FALSE(find_class(st.tree, "#32768"));
    EXPECT_TRUE(gfx::compare_surfaces(st.screen, first.screen).matches());
}

TEST_F(FolderDemo, RightClickOutsideTheTabsShowsNoMenu) {
    const State first = state_after("");
    const State st = state_after(at("rclick", first.folder.left + 200, first.folder.top + 150) +
                                 at("rclick", first.folder.right + 100, first.folder.top + 150));
    EXPECT_FALSE(find_class(st.tree, "#32768"));
}

TEST_F(FolderDemo, WithoutTheBitmapFilesTheMenuStillHidesAndShows) {
    const State first = state_after("", false);
    EXPECT_TRUE(first.buttons.empty());
    // Tab 1 is where the gold band is.
    const auto gold = gold_span(first.screen, first.folder.top, first.folder.top + 60);
    ASSERT_TRUE(gold);
    int gold_y = 0;
    for (int y = first.folder.top; y < first.folder.top + 60 && !gold_y; ++y)
        if (is_gold(rgb_at(first.screen, (gold->first + gold->second) / 2, y))) gold_y = y;
    const std::string open = at("rclick", (gold->first + gold->second) / 2, gold_y + 10);

    // The wait keeps the second right click at the same place from making a double click.
    const std::string hide2 = open + "key Down\nkey Down\nkey Return\n" + away() + "wait 600\n";
    State st = state_after(hide2 + open, false);
    auto popup = find_class(st.tree, "#32768");
    ASSERT_TRUE(popup);
    EXPECT_EQ(checked_rows(st.screen, *popup, 6), (std::vector<int>{1, 3, 4, 5, 6}));
    st = state_after(hide2 + open + "key Down\nkey Down\nkey Return\n" + away(), false);
    EXPECT_TRUE(gfx::compare_surfaces(st.screen, first.screen).matches());
}

// Tabs that move under a still pointer take the hover with them: a tab hidden by its bitmap lets
// the next one slide under the pointer, whose bitmap is then the bright one; a tab hidden through
// the menu leaves the pointer over another tab, which is lit, while the selected tab keeps its
// gold band. The same on X11, where a real server reports the pointer.
struct HoverCase {
    const char* name;
    std::string script;
    int x = 0, y = 0; // where the pointer stays
    bool on_bitmap = false;
};

std::vector<HoverCase> hover_cases(const FirstFrame& f, const std::vector<Button>& one_row) {
    // Tab 3 hidden by its bitmap: five tabs in one row; then tab 2 by its bitmap, and tab 4
    // (of the same width) slides under the pointer.
    const Button second = one_row[1];
    const Button third = f.page_row[2];
    // Tab 5 hidden through the menu opened on the middle of tab 6: one row, in which tab 6 lies
    // under the pointer.
    const Button six = f.top_row[1];
    return {
        {"bitmap",
         "click " + std::to_string(third.x) + " " + std::to_string(third.y) + "\nwait 600\nclick " +
             std::to_string(second.x) + " " + std::to_string(second.y) + "\n",
         second.x, second.y, true},
        {"menu",
         "rclick " + std::to_string(six.x - 130) + " " + std::to_string(six.y) +
             "\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Return\n",
         six.x - 130, six.y, false},
    };
}

void expect_hover_under(const gfx::Surface& screen, const HoverCase& c,
                        const std::vector<Button>& buttons) {
    SCOPED_TRACE(c.name);
    // The tab under the pointer shows the hover band along its top.
    const Rect band{c.x - 20, c.y - 11, c.x + 20, c.y - 7};
    EXPECT_GT(count_where(screen, band, is_hover_blue), 60) << "the tab under the pointer is plain";
    // The selected tab 1, elsewhere, keeps its gold band.
    EXPECT_TRUE(gold_span(screen, c.y - 11, c.y - 7)) << "the selected tab lost its gold band";
    for (const Button& b : buttons) {
        const bool under = std::abs(b.x - c.x) <= 3 && std::abs(b.y - c.y) <= 3;
        EXPECT_EQ(b.bright, under && c.on_bitmap) << "bitmap at " << b.x << "," << b.y;
    }
}

TEST_F(FolderDemo, TabsMovingUnderAStillPointerTakeTheHoverWithThem) {
    const FirstFrame f = rows_of(state_after("").buttons);
    const State one_row = state_after(on_bitmap("click", f.page_row[2]) + away());
    ASSERT_EQ(one_row.buttons.size(), 5u);
    for (const HoverCase& c : hover_cases(f, one_row.buttons)) {
        const State st = state_after(c.script + "wait 300\n");
        expect_hover_under(st.screen, c, st.buttons);
    }
}

TEST_F(FolderDemo, OnX11TabsMovingUnderAStillPointerTakeTheHoverWithThem) {
#ifdef KORVEL_NO_X11
    GTEST_SKIP() << "this build has no X11 backend";
#endif
    korvel_test::XvfbServer xvfb;
    if (!xvfb.start("1024x768x24")) GTEST_SKIP() << xvfb.error();
    const FirstFrame f = rows_of(state_after("").buttons);
    const State one_row = state_after(on_bitmap("click", f.page_row[2]) + away());
    ASSERT_EQ(one_row.buttons.size(), 5u);
    for (const HoverCase& c : hover_cases(f, one_row.buttons)) {
        const Outcome o = play(c.script + "wait 300\nsnapshot end.png\n", true, xvfb.display());
        ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
        const gfx::Surface screen = picture("end.png");
        const auto folder = find_class(state_after("").tree, "TFOLDEREX");
        ASSERT_TRUE(folder);
        const Rect strip{folder->rect.left, folder->rect.top, folder->rect.right,
                         folder->rect.top + 60};
        expect_hover_under(screen, c, find_buttons(screen, strip));
    }
}

// Under a window manager the window is mapped by somebody else, a moment later: the first frame
// still reaches the screen before the script's first command, run after run.
TEST_F(FolderDemo, UnderAWindowManagerTheFirstFrameIsOnTheScreenBeforeTheScript) {
#ifdef KORVEL_NO_X11
    KORVEL_WITHOUT_X_SERVER("this build has no X11 backend");
#else
    korvel_test::XvfbServer xvfb;
    if (!xvfb.start("1024x768x24")) KORVEL_WITHOUT_X_SERVER(xvfb.error());
    korvel_test::OpenboxWm wm;
    if (!wm.start(xvfb.display())) {
        if (korvel_test::in_ci()) FAIL() << "openbox: " << wm.error() << " (CI is set)";
        GTEST_SKIP() << "openbox: " << wm.error();
    }
    const State headless = state_after("");
    const auto folder = find_class(headless.tree, "TFOLDEREX");
    ASSERT_TRUE(folder);
    // The client part of the folder (see TheSameScriptOnX11EndsInTheSameTreeAndClientPixels).
    const Rect client{folder->rect.left + 1, folder->rect.top + 1, folder->rect.right - 1,
                      folder->rect.bottom - 2};
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const Outcome o = play("snapshot first.png\n", true, xvfb.display());
        ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
        const gfx::SurfaceDifference d = gfx::compare_surfaces(crop(picture("first.png"), client),
                                                               crop(headless.screen, client));
        EXPECT_TRUE(d.matches()) << d.differing_pixels << " pixels differ, first at " << d.first.x
                                 << "," << d.first.y;
    }
#endif
}

// A bitmap file that cannot be read is named on stderr, once; the program carries on.
TEST_F(FolderDemo, AnUnreadableBitmapFileIsNamedOnStderr) {
    const std::string tab = "cannot read the bitmap '..\\bitmaps\\alphabmp\\exit.bmp'";
    const std::string hover = "cannot read the bitmap '..\\bitmaps\\alphabmp\\exit2.bmp'";
    const auto lines = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1))
            ++n;
        return n;
    };
    Outcome o = play("", false);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(lines(o.stderr_text, tab), 1) << o.stderr_text;
    EXPECT_EQ(lines(o.stderr_text, hover), 1) << o.stderr_text;
    EXPECT_EQ(std::count(o.stderr_text.begin(), o.stderr_text.end(), '\n'), 2) << o.stderr_text;

    o = play("", true);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.stderr_text, "");

    // Only the hover bitmap is missing: only it is named.
    const fs::path half = root_ / "half";
    fs::create_directories(half / "bitmaps" / "alphabmp");
    fs::create_directories(half / "run");
    fs::copy_file(fs::path(KORVEL_DEMO_BITMAPS) / "exit.bmp",
                  half / "bitmaps" / "alphabmp" / "exit.bmp", fs::copy_options::skip_existing);
    o = run_demo(half / "run", {"--headless", "--snapshot", "half.png"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(lines(o.stderr_text, tab), 0) << o.stderr_text;
    EXPECT_EQ(lines(o.stderr_text, hover), 1) << o.stderr_text;
}

TEST_F(FolderDemo, ClosingTheMainWindowEndsTheProgram) {
    fs::remove(cwd(true) / "late.txt");
    const Outcome o = play("close\ndump late.txt\n");
    EXPECT_EQ(o.exit_code, 0) << o.stderr_text;
    EXPECT_FALSE(fs::exists(cwd(true) / "late.txt"))
        << "the script went on after the window closed";
    // Alt+F4 is a close as well.
    EXPECT_EQ(play("key Alt+F4\n").exit_code, 0);
}

TEST_F(FolderDemo, BadScriptsAndArgumentsStopWithExitCodeTwo) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"jump 1 2\n", "line 1: unknown command 'jump'"},
        {"move 10 10\nmove 10\n", "line 2: 'move' takes X and Y"},
        {"# comment\n\nclick 1 x\n", "line 3: 'click' takes X and Y as whole numbers"},
        {"key Hyper\n", "line 1: unknown key 'Hyper'"},
        {"key Alt+\n", "line 1: unknown key 'Alt+'"},
        {"key Alt++A\n", "line 1: unknown key 'Alt++A'"},
        {"wait -5\n", "line 1: 'wait' takes milliseconds"},
        {"snapshot\n", "line 1: 'snapshot' takes one file name"},
        {"close now\n", "line 1: 'close' takes nothing"},
    };
    for (const Case& c : cases) {
        const Outcome o = play(c.script);
        EXPECT_EQ(o.exit_code, 2) << c.script;
        EXPECT_NE(o.stderr_text.find(c.message), std::string::npos)
            << c.script << " -> " << o.stderr_text;
    }
    const Outcome missing = run_demo(cwd(true), {"--headless", "--replay", "no-such-script.txt"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.stderr_text.find("no-such-script.txt"), std::string::npos);
    EXPECT_EQ(run_demo(cwd(true), {"--frobnicate"}).exit_code, 2);
    // A picture that cannot be written is an error of the run, not of the script.
    EXPECT_EQ(play("snapshot /no/such/dir/x.png\n").exit_code, 1);
}

// The same session on X11 (a private Xvfb without a window manager) ends in the same window tree
// and the same pixels inside the main window's client area.
TEST_F(FolderDemo, TheSameScriptOnX11EndsInTheSameTreeAndClientPixels) {
#ifdef KORVEL_NO_X11
    KORVEL_WITHOUT_X_SERVER("this build has no X11 backend");
#endif
    korvel_test::XvfbServer xvfb;
    if (!xvfb.start("1024x768x24")) KORVEL_WITHOUT_X_SERVER(xvfb.error());
    const FirstFrame f = rows_of(state_after("").buttons);
    const std::string script =
        on_bitmap("click", f.page_row[2]) + "wait 600\n" + on_text("rclick", f.top_row[0]) +
        "key Down\nkey Down\nkey Down\nkey Return\n" + away() + "snapshot end.png\ndump end.txt\n";
    Outcome o = play(script);
    ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
    const gfx::Surface headless = picture("end.png");
    const std::string headless_tree = read_file(cwd(true) / "end.txt");

    o = play(script, true, xvfb.display());
    ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
    const std::string x11_tree = read_file(cwd(true) / "end.txt");
    EXPECT_EQ(x11_tree, headless_tree);
    const auto folder = find_class(parse_dump(headless_tree), "TFOLDEREX");
    ASSERT_TRUE(folder);
    // The folder fills the client area and reaches a pixel past it into the window's frame (two
    // at the bottom); on X11 that frame is the window manager's, so only the client part counts.
    const Rect client{folder->rect.left + 1, folder->rect.top + 1, folder->rect.right - 1,
                      folder->rect.bottom - 2};
    const gfx::SurfaceDifference d =
        gfx::compare_surfaces(crop(picture("end.png"), client), crop(headless, client));
    EXPECT_TRUE(d.matches()) << d.differing_pixels << " pixels differ, first at " << d.first.x
                             << "," << d.first.y;
}

#ifndef KORVEL_NO_X11
// A user's hands on an X display: the pointer and the keys through XTest, each followed by a
// pause.
class XHands {
public:
    explicit XHands(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (x_ && !XTestQueryExtension(x_, &event_base, &error_base, &major, &minor)) {
            XCloseDisplay(x_);
            x_ = nullptr;
        }
    }
    ~XHands() {
        if (x_) XCloseDisplay(x_);
    }
    XHands(const XHands&) = delete;
    XHands& operator=(const XHands&) = delete;
    bool ready() const { return x_ != nullptr; }

    // Waits until a top-level window with this title is on the screen.
    bool wait_for_window(const std::string& title, int timeout_ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            ::Window root = 0, parent = 0, *kids = nullptr;
            unsigned count = 0;
            bool found = false;
            if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &kids, &count)) {
                for (unsigned i = 0; i < count && !found; ++i) {
                    XWindowAttributes a{};
                    char* name = nullptr;
                    if (XGetWindowAttributes(x_, kids[i], &a) && a.map_state == IsViewable &&
                        XFetchName(x_, kids[i], &name) && name) {
                        found = title == name;
                        XFree(name);
                    }
                }
                if (kids) XFree(kids);
            }
            if (found) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void move(int x, int y, int pause_ms) {
        XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
        settle(pause_ms);
    }
    void button(unsigned b, bool down, int pause_ms) {
        XTestFakeButtonEvent(x_, b, down ? True : False, CurrentTime);
        settle(pause_ms);
    }
    void click(unsigned b, int pause_ms) {
        button(b, true, 60);
        button(b, false, pause_ms);
    }
    void key(KeySym sym, bool down, int pause_ms) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, sym), down ? True : False, CurrentTime);
        settle(pause_ms);
    }
    void tap(KeySym sym, int pause_ms) {
        key(sym, true, 30);
        key(sym, false, pause_ms);
    }

private:
    void settle(int pause_ms) {
        XSync(x_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    Display* x_ = nullptr;
};
#endif

// A session recorded on X11 (a private Xvfb driven through XTest: tabs clicked, hovered, a
// bitmap that hides its tab, the tab menu worked with keys, a key with a modifier, runs of moves)
// replays headless to the same window tree and client pixels as the recorded run ended with.
TEST_F(FolderDemo, ASessionRecordedOnX11ReplaysHeadlessToTheSameTreeAndPixels) {
#ifdef KORVEL_NO_X11
    KORVEL_WITHOUT_X_SERVER("this build has no X11 backend");
#else
    korvel_test::XvfbServer xvfb;
    if (!xvfb.start("1024x768x24")) KORVEL_WITHOUT_X_SERVER(xvfb.error());
    XHands hands(xvfb.display());
    ASSERT_TRUE(hands.ready()) << "no XTest on " << xvfb.display();
    const State first = state_after("");
    const FirstFrame f = rows_of(first.buttons);
    ASSERT_EQ(f.page_row.size(), 4u);
    ASSERT_EQ(f.top_row.size(), 2u);
    const std::string first_tree = read_file(cwd(true) / "end.txt");

    // The recorded run: the user's input comes while the script waits; then its final state.
    const fs::path dir = cwd(true);
    fs::remove(dir / "session.txt");
    write_file(dir / "hold.txt", "wait 8000\nsnapshot rec.png\ndump rec.txt\n");
    const pid_t pid = korvel_test::start_program(
        KORVEL_FOLDERDEMO, dir, {"--replay", "hold.txt", "--record", "session.txt"}, xvfb.display(),
        korvel_test::ProgramOutput::Shared);
    ASSERT_TRUE(hands.wait_for_window("TFolderex - Testing -", 5000));
    const auto started = std::chrono::steady_clock::now();
    hands.move(5, 5, 200);
    // A run of moves over the strip, ending on tab 2's text, which is clicked.
    for (int x = f.page_row[3].x; x >= f.page_row[1].x - 40; x -= 16)
        hands.move(x, f.page_row[1].y, 4);
    hands.move(f.page_row[1].x - 40, f.page_row[1].y, 150);
    hands.click(Button1, 600);
    // Tab 3's bitmap lights up under the pointer, then hides its tab.
    hands.move(f.page_row[2].x, f.page_row[2].y, 300);
    hands.click(Button1, 600);
    // The tab menu: tab 3 shown again with the keys.
    hands.move(f.top_row[0].x - 40, f.top_row[0].y, 150);
    hands.click(Button3, 400);
    for (int i = 0; i < 3; ++i)
        hands.tap(XK_Down, 100);
    hands.tap(XK_Return, 400);
    hands.key(XK_Shift_L, true, 30);
    hands.tap(XK_Tab, 30);
    hands.key(XK_Shift_L, false, 200);
    // Hover over the first tab's bitmap at the end.
    hands.move(f.page_row[0].x + 30, f.page_row[0].y, 4);
    hands.move(f.page_row[0].x, f.page_row[0].y, 300);
    const auto input_took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(korvel_test::finish_program(pid), 0) << read_file(dir / "stderr.txt");
    ASSERT_LT(input_took, std::chrono::milliseconds(6500))
        << "the input came too late for the recorded run's final state";

    const std::string recorded = read_file(dir / "session.txt");
    for (const char* line : {"\nldown ", "\nlup ", "\nrdown ", "\nkey Down\n", "\nkey Return\n",
                             "\nkey Shift+Tab\n", "\nwait "})
        EXPECT_NE(recorded.find(line), std::string::npos) << line << " missing in\n" << recorded;
    // The runs of moves are one move each.
    std::istringstream lines(recorded);
    int moves = 0;
    for (std::string l; std::getline(lines, l);)
        moves += l.rfind("move ", 0) == 0 ? 1 : 0;
    EXPECT_LE(moves, 8) << recorded;
    const std::string x11_tree = read_file(dir / "rec.txt");
    EXPECT_NE(x11_tree, first_tree) << "the session changed nothing";
    const gfx::Surface x11_screen = picture("rec.png");

    // The replay, headless.
    const Outcome o = play(recorded + "snapshot rep.png\ndump rep.txt\n");
    ASSERT_EQ(o.exit_code, 0) << o.stderr_text;
    EXPECT_EQ(read_file(dir / "rep.txt"), x11_tree) << recorded;
    const auto folder = find_class(parse_dump(x11_tree), "TFOLDEREX");
    ASSERT_TRUE(folder);
    // The client area (the frame is the window manager's on X11).
    const Rect client{folder->rect.left + 1, folder->rect.top + 1, folder->rect.right - 1,
                      folder->rect.bottom - 2};
    const gfx::SurfaceDifference d =
        gfx::compare_surfaces(crop(picture("rep.png"), client), crop(x11_screen, client));
    EXPECT_TRUE(d.matches()) << d.differing_pixels << " pixels differ, first at " << d.first.x
                             << "," << d.first.y << "\n"
                             << recorded;
#endif
}

// A recording that cannot be written stops the program before it starts, naming the file.
TEST_F(FolderDemo, ARecordingThatCannotBeWrittenIsAnErrorAtTheStart) {
    const Outcome o = run_demo(cwd(true), {"--headless", "--record", "/no/such/dir/session.txt"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(o.stderr_text.find("cannot write '/no/such/dir/session.txt'"), std::string::npos)
        << o.stderr_text;
    EXPECT_FALSE(fs::exists(cwd(true) / "folderdemo.png")) << "the program ran";
}

} // namespace
