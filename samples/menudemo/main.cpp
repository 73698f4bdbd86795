// A main window with a menu bar (File, Edit, Help; shortcuts and a submenu) and a popup menu in
// the 2007 look on the right mouse button. On a display it stays until the user closes it;
// headless (or on a display with --script) it plays a short session (a shortcut, the keyboard on
// the menu bar, the popup with the pointer), checks that every choice arrived, saves a picture of
// the open popup (menudemo.png, or the file named after --snapshot) and closes itself.
// --replay FILE plays a script instead of the session.
#include "korvel.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvel;

namespace {

std::vector<std::string> g_chosen;
bool g_scripted = false;
std::string g_colour = "Green";

MenuAction say(const std::string& what) {
    return [what](TMenuItem&) {
        g_chosen.push_back(what);
        std::printf("menu: %s\n", what.c_str());
    };
}

std::shared_ptr<TMenu> BuildMenuBar() {
    std::shared_ptr<TMenu> bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    MENUADDITEM("&New\tCtrl+N", "Start a new document", {}, {}, say("New"), {}, {}, {}, {},
                FCONTROL, 'N');
    MENUADDITEM("&Open...\tCtrl+O", "Open a document", {}, {}, say("Open"), {}, {}, {}, {},
                FCONTROL, 'O');
    MENUADDITEM("&Recent", "Documents opened lately");
    MENUBEGIN();
    MENUADDITEM("&1 notes.txt", {}, {}, {}, say("Recent notes.txt"));
    MENUADDITEM("&2 todo.txt", {}, {}, {}, say("Recent todo.txt"));
    MENUEND();
    MENUADDITEM();
    MENUADDITEM("E&xit", "End the program", {}, {}, [](TMenuItem&) {
        if (std::shared_ptr<TWindow> w = WNDMAIN()) w->End();
    });
    MENUEND();
    MENUADDITEM("&Edit");
    MENUBEGIN();
    MENUADDITEM("Cu&t\tCtrl+X", {}, {}, {}, say("Cut"), {}, {}, {}, {}, FCONTROL, 'X');
    MENUADDITEM("&Copy\tCtrl+C", {}, {}, {}, say("Copy"), {}, {}, {}, {}, FCONTROL, 'C');
    MENUADDITEM("&Paste\tCtrl+V", {}, {}, {}, say("Paste"), {}, {}, {}, {}, FCONTROL, 'V');
    MENUEND();
    MENUADDITEM("&Help");
    MENUBEGIN();
    MENUADDITEM("&About Korvel menus", {}, {}, {}, say("About"));
    MENUEND();
    return MENUEND();
}

// The popup of the right button: pick a colour, the current one checked.
std::shared_ptr<TMenu> BuildColourPopup() {
    MENUBEGIN(true, false, nullptr, true);
    for (const char* name : {"Red", "Green", "Blue"})
        MENUADDITEM(std::string("&") + name, {}, g_colour == name, {}, [name](TMenuItem&) {
            g_colour = name;
            g_chosen.push_back(std::string("Colour ") + name);
            std::printf("menu: colour %s\n", name);
        });
    MENUADDITEM();
    MENUADDITEM("&Close window", {}, {}, {}, [](TMenuItem&) {
        if (std::shared_ptr<TWindow> w = WNDMAIN()) w->End();
    });
    return MENUEND();
}

void Press(int vk) {
    KvKey(vk, true);
    KvKey(vk, false);
}

void Chord(int modifier, int vk) {
    KvKey(modifier, true);
    KvKey(vk, true);
    KvKey(vk, false);
    KvKey(modifier, false);
}

// The headless session: one step each time the program waits for input.
std::deque<std::function<void()>> Session(Handle hWnd, const std::string& snapshot) {
    const RectList r = GETWNDRECT(hWnd);
    const int x = (r[1] + r[3]) / 2, y = (r[0] + r[2]) / 2;
    // Rows of the popup start 3 pixels below the click and are 19 pixels tall.
    auto row = [x, y](int n) { return std::pair{x + 30, y + 3 + 19 * n + 9}; };
    std::deque<std::function<void()>> steps;
    steps.push_back([] { Chord(VK_CONTROL, 'N'); });
    steps.push_back([] { Chord(VK_MENU, 'F'); }); // File, "New" selected
    steps.push_back([] { Press(0x28); });         // Down: Open
    steps.push_back([] { Press(0x28); });         // Down: Recent
    steps.push_back([] { Press(0x27); });         // Right: its submenu
    steps.push_back([] { Press(0x0D); });         // Enter: notes.txt
    steps.push_back([] { Chord(VK_MENU, 'E'); });
    steps.push_back([] { Press('C'); }); // Copy by its letter
    steps.push_back([x, y] {
        KvPointerMove(x, y);
        KvPointerButton(KvButton::Right, true, x, y);
        KvPointerButton(KvButton::Right, false, x, y);
    });
    for (int n = 0; n < 3; ++n)
        steps.push_back([row, n] { KvPointerMove(row(n).first, row(n).second); });
    steps.push_back([row, snapshot] {
        if (!KvSnapshotScreen(snapshot))
            std::fprintf(stderr, "cannot write %s\n", snapshot.c_str());
        KvPointerButton(KvButton::Left, true, row(2).first, row(2).second);
        KvPointerButton(KvButton::Left, false, row(2).first, row(2).second);
    });
    steps.push_back([] { Chord(VK_MENU, VK_F4); });
    return steps;
}

void MAIN(const KvRunOptions& o) {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(2, 2, 22, 70, "Korvel - Menus", std::nullopt, BuildMenuBar());
    oWnd->SetColor(NRGB(0, 0, 0), NRGB(255, 255, 255));
    oWnd->bPainted = [](Handle, const std::string&, TWindow& self) {
        self.Say(1, 2, "Use the menu bar, its shortcuts, or the right mouse button.", std::nullopt,
                 std::nullopt, nullptr, false, true);
        self.Say(3, 2, "Colour: " + g_colour, std::nullopt, std::nullopt, nullptr, false, true);
    };
    g_scripted = o.lSession;
    if (g_scripted) {
        KvSetIdleHandler([steps = Session(oWnd->hWnd, o.cSnapshot)]() mutable {
            if (steps.empty()) return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return true;
        });
    }
    Callback<int, int, int, TWindow&> popup = [](int nRow, int nCol, int, TWindow& self) {
        BuildColourPopup()->Activate(nRow, nCol, self.Self());
        self.Refresh();
    };
    oWnd->Activate(std::nullopt, {}, popup, {}, {}, oWnd->bPainted);
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "menudemo";
    plan.cSnapshot = "menudemo.png";
    plan.aFlags = {"--script"};
    plan.cSessionFlag = "--script";
    plan.eSession = KvRunPlan::Session::Program;
    const int code = KvRunProgram(argc, argv, plan, MAIN);
    if (code != 0 || !g_scripted) return code;
    const std::vector<std::string> expected = {"New", "Recent notes.txt", "Copy", "Colour Blue"};
    if (g_chosen != expected) {
        std::fprintf(stderr, "menudemo: the session's choices did not all arrive\n");
        return 1;
    }
    return 0;
}
