// The workbench's form on a private Xvfb, filled in by a user's hands: real key and pointer
// events through XTest, which reach the program through the X server and the X11 backend's own
// translation (not injected inside the program as a replayed script's input is). Once by the
// keyboard alone, once by the mouse; each time the workbench is closed as a user closes it,
// started again, and every value is read back from its settings file and its window tree.
#ifdef KORVEL_NO_X11
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

TEST(X11Form, NeedsABuildWithX11AndTheWorkbench) {
    KORVEL_WITHOUT_X_SERVER("this build has no X11 backend or no workbench");
}
#else
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "support/child_program.h"
#include "x11/openbox_wm.h"
#include "x11/spare_keys.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace gfx = korvel::platform::gfx;

namespace {

constexpr const char* kTitle = "Korvel - Workbench";

// ---- one Xvfb for the program, with the keys a European keyboard has ------------------------

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server.start(); }
    void TearDown() override { server.stop(); }
    korvel_test::XvfbServer server;
};

XvfbEnvironment* const g_xvfb =
    static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// ---- the workbench's window tree, as its replay's dump writes it -----------------------------

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int cx() const { return (left + right) / 2; }
    int cy() const { return (top + bottom) / 2; }
    int height() const { return bottom - top; }
};

struct Control {
    std::string cls, text;
    Box rect;
};

// The lines of the dump that describe a window (a text of several lines continues on lines of
// its own, which are left out).
std::vector<Control> parse_dump(const std::string& dump) {
    static const std::regex line(
        R"(^ *(\S+) id=-?\d+ visible=1 rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) text="(.*)\".*$)");
    std::vector<Control> out;
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        out.push_back(
            {m[1], m[6], {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])}});
    }
    return out;
}

// Where each field of the Notes page is on the screen.
struct FormPlaces {
    Box window, notes, name, country, tags, subscribed, low, medium, high;
};

std::optional<FormPlaces> form_places(const std::vector<Control>& tree) {
    const auto with_text = [&](const std::string& text) -> const Control* {
        for (const Control& c : tree)
            if (c.text == text) return &c;
        return nullptr;
    };
    // A field is the window created after its label.
    const auto after = [&](const std::string& label) -> const Control* {
        for (std::size_t i = 0; i + 1 < tree.size(); ++i)
            if (tree[i].text == label) return &tree[i + 1];
        return nullptr;
    };
    const Control* window = with_text(kTitle);
    const Control* notes = with_text("Nothing pasted yet.");
    const Control* name = after("&Your name:");
    const Control* country = after("&Country:");
    const Control* tags = after("Ta&gs:");
    const Control* subscribed = with_text("Su&bscribed");
    const Control* low = with_text("Lo&w");
    const Control* medium = with_text("&Medium");
    const Control* high = with_text("H&igh");
    for (const Control* c : {window, notes, name, country, tags, subscribed, low, medium, high})
        if (!c) return std::nullopt;
    if (name->cls != "EDIT" || country->cls != "COMBOBOX" || tags->cls != "LISTBOX")
        return std::nullopt;
    return FormPlaces{window->rect,     notes->rect, name->rect,   country->rect, tags->rect,
                      subscribed->rect, low->rect,   medium->rect, high->rect};
}

// The settings file's entry, "" when it is missing.
std::string setting(const std::string& ini, const std::string& section, const std::string& key) {
    std::istringstream in(ini);
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty() && l.front() == '[') {
            inside = l == "[" + section + "]";
        } else if (inside && l.rfind(key + "=", 0) == 0) {
            return l.substr(key.size() + 1);
        }
    }
    return {};
}

// ---- a user's hands on the X display ----------------------------------------------------------

class Hands {
public:
    explicit Hands(Display* x) : x_(x) {}

    // Each event reaches the server before the next; a pause as short as a fast typist's lets
    // the program follow without relying on it (events keep their order).
    void key(KeySym sym, bool down) {
        const ::KeyCode code = XKeysymToKeycode(x_, sym);
        if (code == 0) ADD_FAILURE() << "no key on the keyboard for keysym " << sym;
        XTestFakeKeyEvent(x_, code, down ? True : False, CurrentTime);
        settle(8);
    }
    // A key with modifiers held around it: tap(XK_Down, {XK_Alt_L}).
    void tap(KeySym sym, std::initializer_list<KeySym> held = {}) {
        for (KeySym m : held)
            key(m, true);
        key(sym, true);
        key(sym, false);
        for (auto it = std::rbegin(held); it != std::rend(held); ++it)
            key(*it, false);
    }
    // Text of letters, digits, spaces and a few signs, with Shift for capitals; other characters
    // are typed by their own keys (tap) by the caller.
    void type(const std::string& text) {
        for (char c : text) {
            if (c >= 'A' && c <= 'Z')
                tap(XK_a + static_cast<KeySym>(c - 'A'), {XK_Shift_L});
            else if (c == ' ')
                tap(XK_space);
            else if (c == '!')
                tap(XK_1, {XK_Shift_L});
            else
                tap(static_cast<KeySym>(static_cast<unsigned char>(c)));
        }
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
        settle(20);
    }
    void click(int x, int y, std::initializer_list<KeySym> held = {}, int clicks = 1) {
        move(x, y);
        for (KeySym m : held)
            key(m, true);
        for (int i = 0; i < clicks; ++i) {
            XTestFakeButtonEvent(x_, Button1, True, CurrentTime);
            settle(20);
            XTestFakeButtonEvent(x_, Button1, False, CurrentTime);
            settle(20);
        }
        for (auto it = std::rbegin(held); it != std::rend(held); ++it)
            key(*it, false);
        // Apart from the next click: two clicks on different places never make a double click,
        // but a pause keeps it so whatever the program's distance for one is.
        settle(60);
    }
    void settle(int ms) {
        XSync(x_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    Display* x_;
};

// ---- the X server's windows ------------------------------------------------------------------

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

struct XTop {
    ::Window id = 0;
    Box rect;
    bool override_redirect = false;
    std::string name;
};

// A viewable window's place on the screen and name.
std::optional<XTop> top_of(Display* x, ::Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return std::nullopt;
    XTop t;
    t.id = w;
    int left = 0, top = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child))
        return std::nullopt;
    t.rect = {left, top, left + a.width, top + a.height};
    t.override_redirect = a.override_redirect;
    char* name = nullptr;
    if (XFetchName(x, w, &name) && name) {
        t.name = name;
        XFree(name);
    }
    return t;
}

std::vector<::Window> children_of(Display* x, ::Window w) {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    std::vector<::Window> out;
    if (XQueryTree(x, w, &root, &parent, &kids, &count) && kids) {
        out.assign(kids, kids + count);
        XFree(kids);
    }
    return out;
}

// The named viewable windows inside `w`, down to `depth` levels of unnamed ones (a window
// manager's frame and the windows it keeps the program's window in).
void add_named(Display* x, ::Window w, int depth, std::vector<XTop>& out) {
    for (::Window inner : children_of(x, w)) {
        const std::optional<XTop> t = top_of(x, inner);
        if (!t) continue;
        if (!t->name.empty())
            out.push_back(*t);
        else if (depth > 0)
            add_named(x, inner, depth - 1, out);
    }
}

// The viewable windows of the programs: the root's children that are popups or have a name,
// and the named windows a window manager holds in its frames.
std::vector<XTop> viewable_tops(Display* x) {
    std::vector<XTop> out;
    for (::Window w : children_of(x, DefaultRootWindow(x))) {
        const std::optional<XTop> t = top_of(x, w);
        if (!t) continue;
        if (!t->name.empty() || t->override_redirect)
            out.push_back(*t);
        else
            add_named(x, w, 2, out);
    }
    return out;
}

// How long a program may take to start, and to answer a step, before the test gives up on it:
// generous for slow machines and sanitizers; a run that works waits for none of it.
constexpr int kStartMs = 20000, kStepMs = 10000;

// Waits until `found` answers a window; std::nullopt after the time given.
template <typename Pred>
std::optional<XTop> wait_for_top(Display* x, Pred found, int timeout_ms = kStepMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        for (const XTop& t : viewable_tops(x))
            if (found(t)) return t;
        if (std::chrono::steady_clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

template <typename Pred> bool wait_until_gone(Display* x, Pred found, int timeout_ms = kStepMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        bool any = false;
        for (const XTop& t : viewable_tops(x))
            any = any || found(t);
        if (!any) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// What the screen shows in `r`, as the X server has it.
gfx::Surface capture(Display* x, const Box& r) {
    XImage* image =
        XGetImage(x, DefaultRootWindow(x), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                  static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!image) return {};
    gfx::Surface out = gfx::Surface::create(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < out.height(); ++y)
        for (int x0 = 0; x0 < out.width(); ++x0) {
            // A 24-bit TrueColor screen: red, green and blue in the low three bytes.
            out.row(y)[x0] =
                0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, x0, y) & 0xFFFFFFu);
        }
    XDestroyImage(image);
    return out;
}

// ---- the workbench as a process ------------------------------------------------------------

// Run without a window manager and under openbox: the focus, the popups and the close message
// come from the backend alone, or through the window manager.
class X11Form : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!g_xvfb->server.running())
            KORVEL_WITHOUT_X_SERVER("the form on X11 is not tested: Xvfb could not start ("
                                    << g_xvfb->server.error() << ")");
        x_ = XOpenDisplay(g_xvfb->server.display().c_str());
        ASSERT_NE(x_, nullptr);
        XSetErrorHandler(ignore_x_errors);
        int ev = 0, err = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &ev, &err, &major, &minor));
        map_spare_keys({XK_eacute, XK_dead_diaeresis});
        if (GetParam() && !wm_.start(g_xvfb->server.display()))
            KORVEL_WITHOUT_X_SERVER(
                "the form under a window manager is not tested: " << wm_.error());
        // openbox goes on starting for a while after it has managed its first window: a
        // program's window mapped meanwhile may stay unmanaged or without the focus.
        if (GetParam()) std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(KORVEL_BINARY_DIR) / "tests" / "x11_form" / info->name(); // NAME/PARAM
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        wm_.stop();
        if (x_) XCloseDisplay(x_);
    }

    void map_spare_keys(const std::vector<KeySym>& syms) {
        korvel_test::map_spare_keys(x_, syms);
    }

    std::vector<std::string> args(const std::string& script) const {
        return {"--settings", (dir_ / "workbench.ini").string(),
                "--layout",   (dir_ / "layout.kvo").string(),
                "--replay",   script};
    }

    // Starts the workbench for a user: its script dumps the window tree once the window is up
    // and then only waits, while the input comes from the X server (recorded into `record`
    // when one is named). Answers where the form is.
    std::optional<FormPlaces> start_for_user(const std::string& record = {}) {
        write_file(dir_ / "user.txt", "dump start.txt\nwait 3600000\n");
        std::vector<std::string> a = args("user.txt");
        if (!record.empty()) a.insert(a.end(), {"--record", record});
        pid_ = korvel_test::start_program(KORVEL_WORKBENCH, dir_, a, g_xvfb->server.display(),
                                          korvel_test::ProgramOutput::ToFile);
        const std::optional<XTop> top = wait_for_top(
            x_, [](const XTop& t) { return t.name == kTitle; }, kStartMs);
        if (!top) {
            why_ = "the workbench's window did not appear";
            return std::nullopt;
        }
        main_ = *top;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
        while (!fs::exists(dir_ / "start.txt") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::optional<FormPlaces> places = form_places(parse_dump(read_file(dir_ / "start.txt")));
        if (!places) {
            why_ = "the window tree lacks a field of the form";
            return places;
        }
        // The X window covers the window system's window where the tree says it is.
        if (top->rect.left < places->window.left || top->rect.top < places->window.top ||
            top->rect.right > places->window.right || top->rect.bottom > places->window.bottom) {
            why_ = "the X window is not where the tree has the window";
            return std::nullopt;
        }
        // The pointer in the window, as a user's hand on the mouse; the keyboard's focus on it
        // (given by the window manager, or taken by the program when there is none).
        Hands(x_).move(places->window.cx(), places->window.bottom - 8);
        const auto focus_until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
        for (;;) {
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(x_, &focus, &revert);
            if (focus == main_.id) break;
            if (std::chrono::steady_clock::now() > focus_until) {
                why_ = "the workbench's window did not get the keyboard's focus (it is on " +
                       std::to_string(focus) + ", the window is " + std::to_string(main_.id) + ")";
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Hands(x_).settle(100);
        return places;
    }

    // Waits for the workbench to end: its exit code, -1 when it had to be killed.
    int wait_for_end(int timeout_ms = kStartMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The question about the changes: a window of its own once it is up.
    std::optional<XTop> question() {
        return wait_for_top(
            x_, [&](const XTop& t) { return !t.override_redirect && t.id != main_.id; });
    }

    // Where the question's Yes button is: the question asked headless, from the window tree.
    // It is placed over the main window, which both runs have in the same place.
    std::optional<std::pair<Box, Box>> question_and_yes() {
        const fs::path where = dir_ / "headless";
        fs::create_directories(where);
        write_file(where / "ask.txt", "type x\nclose\ndump question.txt\nkey N\n");
        const int code = korvel_test::run_program(
            KORVEL_WORKBENCH, where,
            {"--settings", (where / "workbench.ini").string(), "--replay", "ask.txt"}, "",
            korvel_test::ProgramOutput::ToFile);
        if (code != 0) return std::nullopt;
        std::optional<Box> box, yes;
        for (const Control& c : parse_dump(read_file(where / "question.txt"))) {
            if (c.cls == "#32770" && c.text == kTitle) box = c.rect;
            if (c.cls == "BUTTON" && c.text == "&Yes") yes = c.rect;
        }
        if (!box || !yes) return std::nullopt;
        return std::pair{*box, *yes};
    }

    // The dropped list of the country's combo box: an override-redirect window under the field.
    static bool is_dropped_list(const XTop& t, const Box& combo) {
        return t.override_redirect && t.rect.left == combo.left && t.rect.top == combo.bottom;
    }
    std::optional<XTop> dropped_list(const Box& combo) {
        return wait_for_top(x_, [&](const XTop& t) { return is_dropped_list(t, combo); });
    }
    bool list_closed(const Box& combo) {
        return wait_until_gone(x_, [&](const XTop& t) { return is_dropped_list(t, combo); });
    }

    // A picture of the workbench's X window as the server shows it, kept beside the test's
    // files.
    gfx::Surface picture(const std::string& name) {
        Hands(x_).settle(300); // the last paints
        gfx::Surface shot = capture(x_, main_.rect);
        EXPECT_TRUE(gfx::write_png(shot, (dir_ / name).string()));
        return shot;
    }

    // Starts the workbench again with a script that dumps the tree, pictures the screen and
    // closes; answers the tree. The run must end by itself having changed nothing.
    std::string restart() {
        write_file(dir_ / "restart.txt", "dump restarted.txt\nsnapshot restarted.png\nclose\n");
        pid_ = korvel_test::start_program(KORVEL_WORKBENCH, dir_, args("restart.txt"),
                                          g_xvfb->server.display(),
                                          korvel_test::ProgramOutput::ToFile);
        EXPECT_EQ(wait_for_end(), 0) << read_file(dir_ / "stderr.txt");
        EXPECT_NE(read_file(dir_ / "stdout.txt").find("changed 0"), std::string::npos)
            << read_file(dir_ / "stdout.txt");
        return read_file(dir_ / "restarted.txt");
    }

    std::string ini() const { return read_file(dir_ / "workbench.ini"); }

    Display* x_ = nullptr;
    fs::path dir_;
    pid_t pid_ = -1;
    XTop main_;       // the workbench's X window
    std::string why_; // why the workbench is not ready for the user
    korvel_test::OpenboxWm wm_;
};

// Fails unless the tree holds every piece.
void expect_tree(const std::string& tree, std::initializer_list<std::string> pieces) {
    for (const std::string& p : pieces)
        EXPECT_NE(tree.find(p), std::string::npos) << "the tree lacks " << p << ":\n" << tree;
}

// The rows of a list box are the font's line height + 2 pixels high, from one pixel inside its
// client area; the combo box's field is that line height + 8. Both use the page's font.
int row_height(const FormPlaces& f) {
    return f.country.height() - 8 + 2;
}

// The centre of row `n` of a list whose client area starts at `client_top`.
int row_y(const FormPlaces& f, int client_top, int n) {
    return client_top + 1 + n * row_height(f) + row_height(f) / 2;
}

// The keyboard alone: hot keys of the labels, Tab and Shift+Tab, typed text with an accented
// letter of its own key and one composed from a dead key, the combo box dropped with Alt+Down
// and closed with Enter, the list's Shift and Ctrl selection, Space on the check box, arrows in
// the radio group; Alt+F4 closes and Y keeps the changes.
TEST_P(X11Form, FilledInByTheKeyboardAloneAndKeptOverARestart) {
    const std::optional<FormPlaces> f = start_for_user("session.txt");
    ASSERT_TRUE(f) << why_ << ":\n" << read_file(dir_ / "stderr.txt");
    Hands hands(x_);

    // The notes have the focus at the start: a second line at their end.
    hands.tap(XK_End, {XK_Control_L});
    hands.tap(XK_Return);
    hands.type("Second line caf");
    hands.tap(XK_eacute);
    // The name, by its label's hot key: "Zoë Lee", the ë from a dead key and the e.
    hands.tap(XK_y, {XK_Alt_L});
    hands.type("Zo");
    hands.tap(XK_dead_diaeresis);
    hands.type("e Lee");
    // Tab, Tab, Shift+Tab: on the country's combo box.
    hands.tap(XK_Tab);
    hands.tap(XK_Tab);
    hands.tap(XK_Tab, {XK_Shift_L});
    hands.tap(XK_Down, {XK_Alt_L});
    ASSERT_TRUE(dropped_list(f->country)) << "Alt+Down did not drop the list";
    hands.tap(XK_Down); // France
    hands.tap(XK_Down); // Germany
    hands.tap(XK_Down); // Italy
    hands.tap(XK_Up);   // Germany
    hands.tap(XK_Return);
    ASSERT_TRUE(list_closed(f->country)) << "Enter did not close the list";
    // The tags, by their label's hot key: Work, Shift+Down adds Family, Ctrl+Down twice moves
    // the caret alone to Music, Ctrl+Space adds it.
    hands.tap(XK_g, {XK_Alt_L});
    hands.tap(XK_Down);
    hands.tap(XK_Down, {XK_Shift_L});
    hands.tap(XK_Down, {XK_Control_L});
    hands.tap(XK_Down, {XK_Control_L});
    hands.tap(XK_space, {XK_Control_L});
    // Tab to the check box, Space ticks it; Tab into the radio group, arrows choose Medium.
    hands.tap(XK_Tab);
    hands.tap(XK_space);
    hands.tap(XK_Tab);
    hands.tap(XK_Down);
    hands.tap(XK_Down);
    hands.tap(XK_Up);
    const gfx::Surface shot = picture("keyboard.png");

    // Selected rows of the tags are drawn in the highlight colour: Work, Family and Music, not
    // Travel and Sport (sampled right of the texts, inside the rows).
    const int sample_x = f->tags.right - 30 - main_.rect.left;
    const auto row_colour = [&](int n) {
        return shot.pixel(sample_x, row_y(*f, f->tags.top + 1, n) - main_.rect.top) & 0xFFFFFFu;
    };
    EXPECT_EQ(row_colour(0), row_colour(1));
    EXPECT_EQ(row_colour(0), row_colour(3));
    EXPECT_EQ(row_colour(2), row_colour(4));
    EXPECT_NE(row_colour(0), row_colour(2));
    EXPECT_EQ(row_colour(2), 0xFFFFFFu) << "an unselected row is not on the window colour";

    hands.tap(XK_F4, {XK_Alt_L});
    ASSERT_TRUE(question()) << "Alt+F4 brought no question about the changes";
    hands.settle(100);
    hands.tap(XK_y);
    ASSERT_EQ(wait_for_end(), 0) << read_file(dir_ / "stderr.txt");
    EXPECT_NE(read_file(dir_ / "stdout.txt").find("changed 1"), std::string::npos);

    const std::string settings = ini();
    EXPECT_EQ(setting(settings, "Document", "Notes"),
              "Nothing pasted yet.\\nSecond line caf\xC3\xA9");
    EXPECT_EQ(setting(settings, "Form", "Name"), "Zo\xC3\xAB Lee");
    EXPECT_EQ(setting(settings, "Form", "Country"), "2");
    EXPECT_EQ(setting(settings, "Form", "Tags"), "1,2,4");
    EXPECT_EQ(setting(settings, "Form", "Subscribed"), "1");
    EXPECT_EQ(setting(settings, "Form", "Priority"), "2");

    // The session as it was recorded replays headless to the same values: the text typed, the
    // accented letter of its own key and the one composed from a dead key included.
    const std::string recorded = read_file(dir_ / "session.txt");
    EXPECT_NE(recorded.find("\ntype Zo\xC3\xAB Lee\n"), std::string::npos) << recorded;
    const fs::path replayed = dir_ / "replayed";
    fs::create_directories(replayed);
    EXPECT_EQ(korvel_test::run_program(KORVEL_WORKBENCH, replayed,
                                       {"--settings", (replayed / "workbench.ini").string(),
                                        "--layout", (replayed / "layout.kvo").string(), "--replay",
                                        (dir_ / "session.txt").string()},
                                       "", korvel_test::ProgramOutput::ToFile),
              0)
        << read_file(replayed / "stderr.txt") << recorded;
    const std::string settings_replayed = read_file(replayed / "workbench.ini");
    for (const auto& [section, key] : {std::pair{"Document", "Notes"},
                                       {"Form", "Name"},
                                       {"Form", "Country"},
                                       {"Form", "Tags"},
                                       {"Form", "Subscribed"},
                                       {"Form", "Priority"}})
        EXPECT_EQ(setting(settings_replayed, section, key), setting(settings, section, key))
            << section << "/" << key << " replayed from\n"
            << recorded;

    const std::string tree = restart();
    expect_tree(tree, {"Second line caf\xC3\xA9\"", "text=\"Zo\xC3\xAB Lee\"",
                       "text=\"Germany\" selected=1", "selected=0,1,3\n",
                       "text=\"Su&bscribed\" checked=1", "text=\"Lo&w\" checked=0",
                       "text=\"&Medium\" checked=1", "text=\"H&igh\" checked=0"});
}

// The mouse: a triple click selects the name's text and typing replaces it, a click at the end
// of the notes puts the caret there; the combo box's arrow drops its list and a click on a row
// chooses it; a click chooses a tag alone and Ctrl+click adds another; clicks tick the check
// box and choose radio buttons. The window manager's close message (as its close box sends)
// closes the window, and a click on Yes keeps the changes.
TEST_P(X11Form, FilledInByTheMouseAndKeptOverARestart) {
    const std::optional<std::pair<Box, Box>> places = question_and_yes();
    ASSERT_TRUE(places) << "the question asked headless shows no Yes button";
    // A name to replace, from an earlier run's settings.
    write_file(dir_ / "workbench.ini", "[Form]\nName=Zo\xC3\xAB Lee\n");
    const std::optional<FormPlaces> f = start_for_user();
    ASSERT_TRUE(f) << why_ << ":\n" << read_file(dir_ / "stderr.txt");
    Hands hands(x_);

    hands.click(f->name.cx(), f->name.cy(), {}, 3);
    hands.type("Max Weber");
    // Below the one line of the notes, left of their scroll bar: the caret at the line's end.
    hands.click(f->notes.cx(), f->notes.bottom - 8);
    hands.type("!");

    // The arrow: the right-hand square of the field, inside its two-pixel edge.
    hands.click(f->country.right - 2 - row_height(*f) / 2, f->country.cy());
    const std::optional<XTop> list = dropped_list(f->country);
    ASSERT_TRUE(list) << "a click on the arrow did not drop the list";
    hands.settle(100);
    // The dropped list has a one-pixel border around its client area.
    hands.click(list->rect.cx(), row_y(*f, list->rect.top + 1, 3)); // Japan
    ASSERT_TRUE(list_closed(f->country)) << "a click on a row did not close the list";

    const int tags_client = f->tags.top + 1;
    hands.click(f->tags.cx(), row_y(*f, tags_client, 0));                 // Work
    hands.click(f->tags.cx(), row_y(*f, tags_client, 1));                 // Family alone
    hands.click(f->tags.cx(), row_y(*f, tags_client, 4), {XK_Control_L}); // and Sport
    hands.click(f->subscribed.left + 6, f->subscribed.cy());
    hands.click(f->medium.left + 6, f->medium.cy());
    hands.click(f->high.left + 6, f->high.cy());
    picture("mouse.png");

    // As a window manager's close box does.
    const ::Window top = main_.id;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = top;
    close.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, top, False, NoEventMask, &close);
    XSync(x_, False);
    const std::optional<XTop> asked = question();
    ASSERT_TRUE(asked) << "the close message brought no question about the changes";
    // The X window shows the question inside its frame, where the tree of the headless run has
    // it; a click on Yes keeps the changes.
    EXPECT_GE(asked->rect.left, places->first.left);
    EXPECT_GE(asked->rect.top, places->first.top);
    EXPECT_LE(asked->rect.right, places->first.right);
    EXPECT_LE(asked->rect.bottom, places->first.bottom);
    hands.settle(100);
    hands.click(places->second.cx(), places->second.cy());
    ASSERT_EQ(wait_for_end(), 0) << read_file(dir_ / "stderr.txt");

    const std::string settings = ini();
    EXPECT_EQ(setting(settings, "Document", "Notes"), "Nothing pasted yet.!");
    EXPECT_EQ(setting(settings, "Form", "Name"), "Max Weber");
    EXPECT_EQ(setting(settings, "Form", "Country"), "4");
    EXPECT_EQ(setting(settings, "Form", "Tags"), "2,5");
    EXPECT_EQ(setting(settings, "Form", "Subscribed"), "1");
    EXPECT_EQ(setting(settings, "Form", "Priority"), "3");

    const std::string tree = restart();
    expect_tree(tree,
                {"text=\"Nothing pasted yet.!\"", "text=\"Max Weber\"", "text=\"Japan\" selected=3",
                 "selected=1,4\n", "text=\"Su&bscribed\" checked=1", "text=\"&Medium\" checked=0",
                 "text=\"H&igh\" checked=1"});
}

std::string window_manager_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "UnderOpenbox" : "WithoutWindowManager";
}

// (Xlib defines Bool: the values are spelled out.)
INSTANTIATE_TEST_SUITE_P(Xvfb, X11Form, ::testing::Values(false, true), window_manager_name);

} // namespace
#endif
