// Start-up values, the window registry, the shared window procedure, message routing and the
// message loop.
#include "classes/window.h"
#include "function/errsys.h"
#include "platform/handles.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// A window that writes down every handler call with its decoded arguments.
class Probe : public TWindow {
public:
    // Each recorded handler call as text, for example "Moved(50,100)".
    std::vector<std::string> calls;
    // Returned by every handler that notes its call. In the tests, a number answers the message,
    // while an empty value (std::nullopt) passes it on to the default procedure.
    HResult answer; // what every recorded handler answers
    // When set, Command throws instead of recording, to test how the window procedure handles
    // exceptions.
    bool throw_on_command = false;

    std::string ClassName() const override { return "TPROBE"; }

    // The fold writes each argument as a long long after a separator that starts empty and becomes
    // a comma after the first one. note("Moved", 50, 100) gives "Moved(50,100)", and a bool
    // argument prints as 0 or 1.
    template <class... A> HResult note(const char* name, A... args) {
        std::ostringstream s;
        s << name << "(";
        [[maybe_unused]] const char* sep = "";
        ((s << sep << static_cast<long long>(args), sep = ","), ...);
        s << ")";
        calls.push_back(s.str());
        return answer;
    }

    // The base Moved is called so a test's bMoved callback still runs. Its result is returned only
    // when answer tests false.
    HResult Moved(int r, int c) override {
        note("Moved", r, c);
        HResult base = TWindow::Moved(r, c); // runs bMoved
        return answer ? answer : base;
    }
    // The base resize runs first, and arguments that are absent are recorded as -1.
    HResult ReSize(Opt<int> t, Opt<int> w, Opt<int> h) override {
        TWindow::ReSize(t, w, h);
        return note("ReSize", t.value_or(-1), w.value_or(-1), h.value_or(-1));
    }
    // Only whether the other window's handle is non-zero is recorded, since its value is not known
    // in advance.
    HResult GotFocus(Handle h) override { return note("GotFocus", h != 0); }
    HResult LostFocus(Handle h) override { return note("LostFocus", h != 0); }
    HResult Close(WParam w) override { return note("Close", w); }
    HResult QueryEndSession() override { return note("QueryEndSession"); }
    HResult EraseBkGnd(Handle h) override { return note("EraseBkGnd", h); }
    HResult GetMinMaxInfo(LParam) override { return note("GetMinMaxInfo"); }
    HResult DrawItem(WParam a, LParam b) override { return note("DrawItem", a, b); }
    HResult MeasureItem(WParam a, LParam b) override { return note("MeasureItem", a, b); }
    HResult QueryDragIcon() override { return note("QueryDragIcon"); }
    HResult CommNotify(WParam a, LParam b) override { return note("CommNotify", a, b); }
    HResult Notify(WParam a, LParam b) override { return note("Notify", a, b); }
    HResult Help(WParam a, LParam b) override { return note("Help", a, b); }
    HResult NcActivate(bool l) override { return note("NcActivate", l); }
    HResult GetDlgCode(WParam k) override { return note("GetDlgCode", k); }
    HResult NcMouseMove(WParam h, int r, int c) override { return note("NcMouseMove", h, r, c); }
    HResult KeyDown(int k, std::int64_t f) override { return note("KeyDown", k, f); }
    HResult KeyChar(int k, std::int64_t f) override { return note("KeyChar", k, f); }
    HResult Command(WParam a, LParam b) override {
        if (throw_on_command) throw std::runtime_error("handler failed");
        return note("Command", a, b);
    }
    HResult SysCommand(WParam a, LParam b) override { return note("SysCommand", a, b); }
    HResult Timer(WParam a, LParam b) override { return note("Timer", a, b); }
    HResult HScroll(WParam a, LParam b) override { return note("HScroll", a, b); }
    HResult VScroll(WParam a, LParam b) override { return note("VScroll", a, b); }
    HResult InitMenuPopup(Handle h, int p, bool s) override {
        return note("InitMenuPopup", h, p, s);
    }
    HResult MenuSelect(int i, int f, Handle h) override { return note("MenuSelect", i, f, h); }
    HResult MenuChar(int c, int f, Handle h) override { return note("MenuChar", c, f, h); }
    HResult CtlColor(Handle c, Handle d) override { return note("CtlColor", c, d); }
    HResult MouseMove(int r, int c, int k) override { return note("MouseMove", r, c, k); }
    HResult LButtonDown(int r, int c, int k) override { return note("LButtonDown", r, c, k); }
    HResult LButtonUp(int r, int c, int k) override { return note("LButtonUp", r, c, k); }
    HResult LDblClick(int r, int c, int k) override { return note("LDblClick", r, c, k); }
    HResult RButtonDown(int r, int c, int k) override { return note("RButtonDown", r, c, k); }
    HResult RButtonUp(int r, int c, int k) override { return note("RButtonUp", r, c, k); }
    HResult MButtonDown(int r, int c, int k) override { return note("MButtonDown", r, c, k); }
    HResult MButtonUp(int r, int c, int k) override { return note("MButtonUp", r, c, k); }
    HResult MouseWheel(int k, int d, int x, int y) override {
        return note("MouseWheel", k, d, x, y);
    }
    HResult DropFiles(Handle h) override { return note("DropFiles", h); }
    HResult QueryNewPalette() override { return note("QueryNewPalette"); }
    HResult PaletteChanged(Handle h) override { return note("PaletteChanged", h); }
    HResult DdeInitiate(Handle h, int a, int t) override { return note("DdeInitiate", h, a, t); }
    HResult DdeTerminate(Handle h) override { return note("DdeTerminate", h); }
    HResult DdeAck(WParam a, LParam b) override { return note("DdeAck", a, b); }
    HResult DdeExecute(WParam a, LParam b) override { return note("DdeExecute", a, b); }
    HResult HelpF1() override { return note("HelpF1"); }
    HResult DropOver(int r, int c, LParam l) override { return note("DropOver", r, c, l); }
    HResult AsyncSelect(WParam a, LParam b) override { return note("AsyncSelect", a, b); }
    HResult TaskBar(WParam a, LParam b) override { return note("TaskBar", a, b); }
    HResult BeginPaint() override {
        calls.push_back("BeginPaint");
        return TWindow::BeginPaint();
    }
    // Returns 77 on purpose; the paint test checks that WM_PAINT is still answered with 0, so this
    // value does not reach the caller.
    HResult Paint() override {
        calls.push_back("Paint");
        return LResult{77};
    }
    HResult EndPaint() override {
        calls.push_back("EndPaint");
        return TWindow::EndPaint();
    }
};

// Fixture with a headless session and error recording; the window-making helper and the pump are
// shared by the tests below.
class Core : public korvel_test::ErrorRecordingTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        // Clears any accelerator table a test installed, so it cannot carry over into the next
        // test.
        KvSetAccelTable(0);
        restore_error_handler();
    }

    // Every probe gets the same rectangle. Register runs before Create, and the probe's calls
    // start empty only if creation reaches none of its handlers.
    std::shared_ptr<Probe> make(std::uint32_t style = WS_POPUP | WS_VISIBLE,
                                std::shared_ptr<TWindow> parent = nullptr) {
        auto w = std::make_shared<Probe>();
        w->nTop = 10;
        w->nLeft = 20;
        w->nBottom = 109;
        w->nRight = 219;
        w->nStyle = style;
        w->oWnd = std::move(parent);
        w->Register();
        w->Create();
        return w;
    }

    // Unlike the form fixture's pump, this one does no dialog handling, so key messages reach the
    // window directly.
    void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }
};

// One routing case: the message, its two parameters and the record the probe's handler must leave.
struct Route {
    Msg msg;
    WParam w;
    LParam l;
    const char* call;
};

TEST_F(Core, EveryMessageOfTheTableReachesItsHandlerWithDecodedArguments) {
    auto w = make(WS_POPUP);
    ASSERT_NE(w->hWnd, 0u);
    w->answer = 0; // keep the window through the close request
    // Row comes from the high word and column from the low word: MAKELONG(100,50) gives
    // Moved(50,100). Mouse coordinates are taken as unsigned, so a low word of -1 arrives as
    // 65535. The wheel delta is signed, so -120 in the high word arrives as -120. CtlColor
    // receives lParam first. UM_DROPOVER passes its lParam whole: 34*65536+12 = 2228236.
    const Route routes[] = {
        {WM_MOVE, 0, MAKELONG(100, 50), "Moved(50,100)"},
        {WM_SIZE, 2, MAKELONG(300, 200), "ReSize(2,300,200)"},
        {WM_CLOSE, 5, 0, "Close(5)"},
        {WM_QUERYENDSESSION, 0, 0, "QueryEndSession()"},
        {WM_ERASEBKGND, 1234, 0, "EraseBkGnd(1234)"},
        {WM_GETMINMAXINFO, 0, 0, "GetMinMaxInfo()"},
        {WM_DRAWITEM, 3, 99, "DrawItem(3,99)"},
        {WM_MEASUREITEM, 4, 98, "MeasureItem(4,98)"},
        {WM_QUERYDRAGICON, 0, 0, "QueryDragIcon()"},
        {WM_COMMNOTIFY, 1, 2, "CommNotify(1,2)"},
        {WM_NOTIFY, 3, 4, "Notify(3,4)"},
        {WM_HELP, 5, 6, "Help(5,6)"},
        {WM_NCACTIVATE, 7, 0, "NcActivate(1)"},
        {WM_NCACTIVATE, 0, 0, "NcActivate(0)"},
        {WM_GETDLGCODE, 9, 0, "GetDlgCode(9)"},
        {WM_NCMOUSEMOVE, 2, MAKELONG(15, 25), "NcMouseMove(2,25,15)"},
        {WM_KEYDOWN, 65, 0x1E0001, "KeyDown(65,1966081)"},
        {WM_CHAR, 97, 1, "KeyChar(97,1)"},
        {WM_COMMAND, 0x10005, 77, "Command(65541,77)"},
        {WM_SYSCOMMAND, 0xF060, 0, "SysCommand(61536,0)"},
        {WM_TIMER, 3, 0, "Timer(3,0)"},
        {WM_HSCROLL, 1, 0, "HScroll(1,0)"},
        {WM_VSCROLL, 2, 0, "VScroll(2,0)"},
        {WM_INITMENUPOPUP, 0x20000, MAKELONG(3, 1), "InitMenuPopup(131072,3,1)"},
        {WM_MENUSELECT, (0x80u << 16) | 20001, 0x30000, "MenuSelect(20001,128,196608)"},
        {WM_MENUCHAR, (0x10u << 16) | 'o', 0x30000, "MenuChar(111,16,196608)"},
        {WM_CTLCOLOREDIT, 11, 12, "CtlColor(12,11)"},
        {WM_CTLCOLORLISTBOX, 11, 12, "CtlColor(12,11)"},
        {WM_CTLCOLORSTATIC, 11, 12, "CtlColor(12,11)"},
        {WM_MOUSEMOVE, 1, MAKELONG(10, 20), "MouseMove(20,10,1)"},
        {WM_MOUSEMOVE, 0, MAKELONG(-1, 20), "MouseMove(20,65535,0)"},
        {WM_LBUTTONDOWN, 1, MAKELONG(3, 4), "LButtonDown(4,3,1)"},
        {WM_LBUTTONUP, 0, MAKELONG(3, 4), "LButtonUp(4,3,0)"},
        {WM_LBUTTONDBLCLK, 1, MAKELONG(3, 4), "LDblClick(4,3,1)"},
        {WM_RBUTTONDOWN, 2, MAKELONG(5, 6), "RButtonDown(6,5,2)"},
        {WM_RBUTTONUP, 0, MAKELONG(5, 6), "RButtonUp(6,5,0)"},
        {WM_MBUTTONDOWN, 16, MAKELONG(7, 8), "MButtonDown(8,7,16)"},
        {WM_MBUTTONUP, 0, MAKELONG(7, 8), "MButtonUp(8,7,0)"},
        {WM_MOUSEWHEEL, (static_cast<WParam>(static_cast<std::uint16_t>(-120)) << 16) | 8,
         MAKELONG(-5, 700), "MouseWheel(8,-120,-5,700)"},
        {WM_DROPFILES, 4321, 0, "DropFiles(4321)"},
        {WM_QUERYNEWPALETTE, 0, 0, "QueryNewPalette()"},
        {WM_PALETTECHANGED, 55, 0, "PaletteChanged(55)"},
        {WM_DDE_INITIATE, 9, MAKELONG(1, 2), "DdeInitiate(9,1,2)"},
        {WM_DDE_TERMINATE, 9, 0, "DdeTerminate(9)"},
        {WM_DDE_ACK, 9, 10, "DdeAck(9,10)"},
        {WM_DDE_EXECUTE, 9, 11, "DdeExecute(9,11)"},
        {UM_DRAWITEM, 6, 7, "DrawItem(6,7)"},
        {UM_HELPF1, 0, 0, "HelpF1()"},
        {UM_DROPOVER, 0, MAKELONG(12, 34), "DropOver(12,34,2228236)"},
        {UM_ASYNCSELECT, 1, 2, "AsyncSelect(1,2)"},
        {UM_TASKBAR, 3, 4, "TaskBar(3,4)"},
    };
    // calls is cleared before each message, so the last record can belong only to that message.
    for (const Route& r : routes) {
        w->calls.clear();
        pf::send_message(w->hWnd, r.msg, r.w, r.l);
        // Asserted rather than expected, so back() is never taken on an empty list.
        ASSERT_FALSE(w->calls.empty()) << "message " << r.msg;
        EXPECT_EQ(w->calls.back(), r.call) << "message " << r.msg;
    }
    // Focus messages.
    w->calls.clear();
    // A zero wParam records GotFocus(0) and a non-zero one records LostFocus(1), because only the
    // handle's presence is noted.
    pf::send_message(w->hWnd, WM_SETFOCUS, 0, 0);
    pf::send_message(w->hWnd, WM_KILLFOCUS, 1, 0);
    EXPECT_EQ(w->calls, (std::vector<std::string>{"GotFocus(0)", "LostFocus(1)"}));
    // Messages outside the table reach no handler.
    w->calls.clear();
    // Neither a plain WM_USER message nor UM_CLICK is routed to any recorded handler.
    pf::send_message(w->hWnd, WM_USER + 5, 0, 0);
    pf::send_message(w->hWnd, UM_CLICK, 0, 0);
    EXPECT_TRUE(w->calls.empty());
}

TEST_F(Core, PaintCallsTheThreeHandlersInOrderAndAnswersZero) {
    auto w = make(WS_POPUP);
    w->calls.clear();
    // The probe's Paint returns 77, yet the message is answered with 0.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_PAINT, 0, 0), 0);
    // Beginning to paint erases the background first (the window answers that itself).
    EXPECT_EQ(w->calls, (std::vector<std::string>{"BeginPaint", w->calls[1], "Paint", "EndPaint"}));
    EXPECT_EQ(w->calls[1].rfind("EraseBkGnd(", 0), 0u);
    // EndPaint leaves neither the paint structure nor the device context behind.
    EXPECT_FALSE(w->cPS.has_value());
    EXPECT_FALSE(w->hDC.has_value());
}

TEST_F(Core, AnswersDecideWhatTheWindowProcedureReturns) {
    auto w = make(WS_POPUP);
    // A number answers the message.
    w->answer = 42;
    // Answer 42 is returned as the procedure's result.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_COMMAND, 1, 0), 42);
    // Absent goes to the default procedure: its answer to the text-length query is the text's.
    w->answer = std::nullopt;
    pf::set_window_text(w->hWnd, "abc");
    // The default procedure answers the length of "abc", which is 3.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_GETTEXTLENGTH, 0, 0), 3);
    // A logical answer becomes 0.
    auto b = std::make_shared<TWindow>();
    b->nStyle = WS_POPUP;
    b->nBottom = 10;
    b->nRight = 10;
    b->Register();
    b->Create();
    // A plain TWindow's callback answer is converted: true becomes 0, and an integer such as 9 is
    // returned unchanged.
    b->bLClicked = [](int, int, int, TWindow&) { return true; };
    EXPECT_EQ(pf::send_message(b->hWnd, WM_LBUTTONDOWN, 0, 0), 0);
    b->bLClicked = [](int, int, int, TWindow&) { return 9; };
    EXPECT_EQ(pf::send_message(b->hWnd, WM_LBUTTONDOWN, 0, 0), 9);
}

TEST_F(Core, CloseAnsweredAbsentDestroysAndAnsweredZeroKeeps) {
    auto keep = make(WS_POPUP);
    // Answer 0 to WM_CLOSE keeps the window: the handle stays set and still names a live window.
    keep->answer = 0;
    pf::send_message(keep->hWnd, WM_CLOSE, 0, 0);
    EXPECT_NE(keep->hWnd, 0u);
    EXPECT_TRUE(pf::is_window(keep->hWnd));

    auto go = make(WS_POPUP);
    const Handle h = go->hWnd;
    // An empty answer sends the close request to the default processing, which destroys the
    // window. Destroy clears the object's handle, and the registry no longer finds an object for
    // the old handle.
    go->answer = std::nullopt;
    pf::send_message(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(pf::is_window(h));
    EXPECT_EQ(go->hWnd, 0u); // Destroy ran and cleared the handle
    EXPECT_EQ(OWNDFROMHWND(h), nullptr);
}

TEST_F(Core, RegistrySlotsAreReusedAndLookupsForgetDestroyedWindows) {
    auto a = make();
    auto b = make();
    // Registry slots are positive, and 0 means the object has none.
    const std::int64_t slot_a = KvRegistrySlotOf(a.get());
    ASSERT_GT(slot_a, 0);
    EXPECT_EQ(OWNDFROMHWND(a->hWnd), a);
    const Handle old = a->hWnd;
    // Destroying the native window removes the object from the registry. The next window made
    // takes the freed slot, and b's entry is untouched.
    pf::destroy_window(old);
    EXPECT_EQ(OWNDFROMHWND(old), nullptr);
    EXPECT_EQ(KvRegistrySlotOf(a.get()), 0);
    auto c = make();
    EXPECT_EQ(KvRegistrySlotOf(c.get()), slot_a);
    EXPECT_EQ(OWNDFROMHWND(c->hWnd), c);
    EXPECT_EQ(OWNDFROMHWND(b->hWnd), b);
}

TEST_F(Core, LinkingTwiceKeepsTheFirstPreviousProcedure) {
    auto w = make();
    const Handle first_old = w->nOldProc;
    ASSERT_NE(first_old, 0u);
    // A second Link must not replace the saved previous procedure with the framework's own. If it
    // did, unhandled messages would call back into the same procedure and never reach the default
    // one, and the text round trip below would not complete.
    w->Link();
    EXPECT_EQ(w->nOldProc, first_old);
    // Unhandled messages still end in the default procedure instead of recursing.
    pf::set_window_text(w->hWnd, "text");
    EXPECT_EQ(pf::window_text(w->hWnd), "text");
}

TEST_F(Core, TheSlotIsStoredWhole) {
    auto w = make();
    // 65537 is stored as the full value. Its low 16 bits equal 1, so a truncated store would route
    // messages to slot 1's object. Slot 65537 is empty, so the command gets default processing and
    // the probe records nothing.
    XCHANGEPROC(w->hWnd, 65537);
    EXPECT_EQ(pf::get_window_long(w->hWnd, GWL_USERDATA), 65537);
    // Slot 65537 holds nothing: the message gets default processing, not slot 1's object.
    w->calls.clear();
    pf::send_message(w->hWnd, WM_COMMAND, 1, 0);
    EXPECT_TRUE(w->calls.empty());
}

TEST_F(Core, MessagesBeforeLinkDoNotReachTheObject) {
    auto w = std::make_shared<Probe>();
    w->nStyle = WS_POPUP;
    w->nBottom = 10;
    w->nRight = 10;
    w->Register();
    // Size and move messages sent during creation arrive before the window is linked to its
    // object, so the probe records none of them.
    w->Create();
    // Creation sent size and move messages; the object saw none of them.
    EXPECT_TRUE(w->calls.empty());
}

TEST_F(Core, CreationFailureRaisesTheWindowCreationError) {
    auto w = std::make_shared<TWindow>();
    w->cCaption = "Hello";
    // Creating with an unknown class fails. One error is raised with sub-code 6, and its operation
    // text starts with the class and caption lines and then has more text after "System Error: ".
    w->Create("NOSUCHCLASS");
    EXPECT_EQ(w->hWnd, 0u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].description, "Cannot create window or control");
    EXPECT_EQ(errors[0].subCode, 6);
    EXPECT_EQ(
        errors[0].operation.rfind("\r\nClass: NOSUCHCLASS\r\nCaption: Hello\r\nSystem Error: ", 0),
        0u);
    EXPECT_GT(errors[0].operation.size(),
              std::string("\r\nClass: NOSUCHCLASS\r\nCaption: Hello\r\nSystem Error: ").size());
    // Activating it returns at once instead of running a loop on handle 0.
    w->Activate();
    EXPECT_EQ(GETWNDAPP(), 0u);
}

TEST_F(Core, ApplicationWindowIsSetOnceAndTheLoopRestoresIt) {
    // Only the first setting takes effect; the second call leaves 0x10001 in place.
    SETWNDAPP(0x10001);
    SETWNDAPP(0x10002);
    EXPECT_EQ(GETWNDAPP(), 0x10001u);
    auto w = make();
    Handle inside = 0;
    w->bMoved = [&](int, int) {
        inside = GETWNDAPP();
        POSTQUITMESSAGE(0);
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    // While the loop runs, the running window is the application window. After the quit, the
    // previous one, 0x10001, is restored and the running flag is cleared.
    WINRUN(w->hWnd);
    EXPECT_EQ(inside, w->hWnd);
    EXPECT_FALSE(LWRUNNING());
    EXPECT_EQ(GETWNDAPP(), 0x10001u);
}

TEST_F(Core, TheLoopRunsHandlersAsTheApplicationWindowAndEndsOnQuit) {
    auto w = make();
    bool seen_running = false;
    Handle seen_app = 0;
    w->bMoved = [&](int, int) {
        seen_running = LWRUNNING();
        seen_app = GETWNDAPP();
        POSTQUITMESSAGE(0);
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    // No application window was set beforehand, so after the loop it is 0 again. Inside the
    // handler the running flag is set and the application window is the running window.
    WINRUN(w->hWnd);
    EXPECT_TRUE(seen_running);
    EXPECT_EQ(seen_app, w->hWnd);
    EXPECT_FALSE(LWRUNNING());
    EXPECT_EQ(GETWNDAPP(), 0u);
}

TEST_F(Core, DestroyingTheApplicationWindowEndsTheLoop) {
    auto w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // End destroys the window from inside its own handler. No quit is posted, so destroying the
    // application window alone ends WINRUN; afterwards the object's handle is 0 and WNDMAIN finds
    // no main window.
    w->bMoved = [&](int, int) { w->End(); };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    WINRUN(w->hWnd);
    EXPECT_EQ(w->hWnd, 0u);
    EXPECT_EQ(WNDMAIN(), nullptr);
}

TEST_F(Core, SysRefreshHandlesPendingMessagesWithoutWaiting) {
    auto w = make();
    int moves = 0;
    w->bMoved = [&](int, int) { ++moves; };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    // Both queued moves are handled in one call, which then returns true.
    EXPECT_TRUE(SYSREFRESH());
    EXPECT_EQ(moves, 2);
    // Nothing pending: returns at once.
    EXPECT_TRUE(SYSREFRESH());
    // A quit taken outside the loop is dropped.
    POSTQUITMESSAGE(0);
    EXPECT_FALSE(SYSREFRESH());
    EXPECT_TRUE(SYSREFRESH());
}

TEST_F(Core, SysRefreshInsideTheLoopPostsTheQuitAgain) {
    auto w = make();
    bool refresh_answer = true;
    int moves = 0;
    w->bMoved = [&](int, int) {
        if (++moves == 1) {
            POSTQUITMESSAGE(0);
            // Inside the loop, SYSREFRESH takes the quit, answers false, and posts it again.
            // WINRUN then ends on that reposted quit; there is no second move to handle.
            refresh_answer = SYSREFRESH();
        }
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    WINRUN(w->hWnd); // ends only because the quit was posted again
    EXPECT_FALSE(refresh_answer);
    EXPECT_EQ(moves, 1);
}

TEST_F(Core, SysRefreshPutsTheAcceleratorTableBackOnlyWhenItStillExists) {
    const std::size_t tables_before = pf::live_handle_count(pf::ObjectKind::AccelTable);
    // A one-entry table is made and installed; its count of live tables is compared with the
    // starting count at the end of the test.
    Handle table = pf::create_accelerator_table({{1, 'X', 5}});
    KvSetAccelTable(table);
    auto w = make();
    // Taken out while the call runs, back afterwards; a nested call changes nothing.
    Handle seen = 1;
    w->bMoved = [&](int, int) {
        // During the refresh the installed table is taken out, so the handler sees 0. The nested
        // SYSREFRESH leaves it out too, and the outer call puts it back when it finishes.
        seen = KvAccelTable();
        SYSREFRESH();
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    SYSREFRESH();
    EXPECT_EQ(seen, 0u);
    EXPECT_TRUE(KvAccelTableInUse(table));
    EXPECT_EQ(KvAccelTable(), table);
    // A handler that installs another table during the call keeps it, and the table taken out
    // is destroyed rather than left behind.
    Handle other = pf::create_accelerator_table({{1, 'Y', 6}});
    w->bMoved = [&](int, int) {
        EXPECT_TRUE(KvAccelTableInUse(table));
        KvSetAccelTable(other);
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    SYSREFRESH();
    EXPECT_EQ(KvAccelTable(), other);
    EXPECT_TRUE(pf::accelerator_entries(table).empty()) << "the replaced table leaked";
    // A handler that clears the table clears it for good.
    w->bMoved = [&](int, int) { KvSetAccelTable(0); };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    SYSREFRESH();
    EXPECT_EQ(KvAccelTable(), 0u);
    EXPECT_TRUE(pf::accelerator_entries(other).empty());
    // A table destroyed during the call is not put back.
    Handle third = pf::create_accelerator_table({{1, 'Z', 7}});
    KvSetAccelTable(third);
    // A table destroyed during the call is not put back. The live count returning to its starting
    // value shows that none of the four tables remains.
    w->bMoved = [&](int, int) { pf::destroy_accelerator_table(third); };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    SYSREFRESH();
    EXPECT_EQ(KvAccelTable(), 0u);
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::AccelTable), tables_before);
}

// A dialog hook that claims every key-down and lets everything else through.
bool take_everything(Handle, const pf::Message& m) {
    return m.message == WM_KEYDOWN;
}

// With the dialog registered, the key-down is claimed before accelerator translation, so no
// accelerator command for id 9 appears. Its wParam would be 65545, that is 1<<16 | 9.
TEST_F(Core, ModelessDialogsGetKeyMessagesBeforeTheAcceleratorTable) {
    auto w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    auto dlg = make(WS_POPUP | WS_VISIBLE);
    pf::set_dialog_message_handler(&take_everything);
    ASSERT_TRUE(REGDIALOG(dlg->hWnd));
    Handle table = pf::create_accelerator_table({{1, 'Q', 9}});
    KvSetAccelTable(table);
    w->calls.clear();
    pf::post_message(w->hWnd, WM_KEYDOWN, 'Q', 0);
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    w->bMoved = [&](int, int) { POSTQUITMESSAGE(0); };
    // The move is not a key: it goes through to the window, whose callback ends the loop.
    WINRUN(w->hWnd);
    for (const auto& c : w->calls)
        EXPECT_NE(c, "Command(65545,0)");
    EXPECT_TRUE(DEREGDIALOG(dlg->hWnd));
    // A second deregistration of the same handle fails.
    EXPECT_FALSE(DEREGDIALOG(dlg->hWnd));
    // Without the dialog the accelerator turns the key into a command.
    w->calls.clear();
    pf::post_message(w->hWnd, WM_KEYDOWN, 'Q', 0);
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    WINRUN(w->hWnd);
    bool command = false;
    for (const auto& c : w->calls)
        command = command || c == "Command(65545,0)";
    EXPECT_TRUE(command);
    pf::set_dialog_message_handler(nullptr);
    pf::destroy_accelerator_table(table);
}

TEST_F(Core, ModelessRegistryHasFifteenHundredSlots) {
    std::vector<Handle> fake;
    // Exactly 1500 registrations succeed, and the next one is refused until a slot is freed;
    // freeing slot 700 lets 0x30000 in.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(REGDIALOG(0x20000 + i));
    EXPECT_FALSE(CANREGDIALOG());
    EXPECT_FALSE(REGDIALOG(0x30000));
    EXPECT_TRUE(DEREGDIALOG(0x20000 + 700));
    EXPECT_TRUE(CANREGDIALOG());
    EXPECT_TRUE(REGDIALOG(0x30000));
    // Every fake handle is deregistered so later tests start with an empty registry.
    for (int i = 0; i < 1500; ++i)
        DEREGDIALOG(0x20000 + i);
    DEREGDIALOG(0x30000);
    EXPECT_TRUE(CANREGDIALOG());
}

TEST_F(Core, HandlerExceptionsReachTheErrorCallbackAndTheLoopGoesOn) {
    auto w = make();
    w->throw_on_command = true;
    int moves = 0;
    w->bMoved = [&](int, int) {
        ++moves;
        POSTQUITMESSAGE(0);
    };
    // The command's handler throws. The exception reaches the error callback with its message, and
    // the loop still handles the move that follows.
    pf::post_message(w->hWnd, WM_COMMAND, 1, 0);
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    WINRUN(w->hWnd);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].description, "handler failed");
    EXPECT_EQ(moves, 1);
}

TEST_F(Core, AHandlerMayDestroyItsOwnWindow) {
    auto w = std::make_shared<TWindow>();
    w->nStyle = WS_POPUP;
    w->nBottom = 10;
    w->nRight = 10;
    w->Register();
    w->Create();
    std::weak_ptr<TWindow> weak = w;
    const Handle h = w->hWnd;
    // The handler destroys its own window, and during destruction the registry drops the object,
    // which held the last reference. The object still lives until the handler returns: its handle
    // is already 0, so the handler answers 5, and only afterwards does the weak pointer expire.
    w->bLClicked = [h](int, int, int, TWindow& self) {
        pf::destroy_window(h);
        // The object is still alive here.
        return self.hWnd == 0 ? 5 : 6;
    };
    // From here on, only the registry keeps the window object alive.
    w.reset(); // only the registry holds it now
    EXPECT_EQ(pf::send_message(h, WM_LBUTTONDOWN, 0, 0), 5);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Core, ErrorNumbersOutsideTheTableGiveNoRecord) {
    // Error numbers 0 and 7 fall outside the table, so no record is made. Number 4 yields "Memory
    // Low" with the operation text attached and can take the default action; number 6 cannot.
    EXPECT_FALSE(_KVGENERROR(0));
    EXPECT_FALSE(_KVGENERROR(7));
    auto e4 = _KVGENERROR(4, "op");
    ASSERT_TRUE(e4);
    EXPECT_EQ(e4->description, "Memory Low");
    EXPECT_TRUE(e4->canDefault);
    EXPECT_EQ(e4->operation, "op");
    EXPECT_FALSE(_KVGENERROR(6)->canDefault);
}

TEST_F(Core, SwitchesChangeOnlyWhenGivenAValue) {
    // Called without an argument, each switch returns its current value. Called with a value, it
    // sets the switch and returns the value from before the call. The balloon switch is set back
    // to false afterwards so later tests start as this one did.
    EXPECT_FALSE(SETBALLOON());
    EXPECT_FALSE(SETBALLOON(true));
    EXPECT_TRUE(SETBALLOON());
    SETBALLOON(false);
    EXPECT_TRUE(SETALPHA());
    EXPECT_TRUE(SETALPHA(false));
    EXPECT_FALSE(SETALPHA(true));
    EXPECT_FALSE(SETSKINS());
}

// KvQuit ends the process with the given exit code, so it runs in a death test.
TEST(CoreDeath, ProgramEndWithExitCodeOne) {
    EXPECT_EXIT(KvQuit(1), ::testing::ExitedWithCode(1), "");
}

} // namespace
