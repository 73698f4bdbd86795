// TTimer: identifiers from the program's counter, the list of timers, Activate / DeActivate /
// End, and TIMEREVENT finding a timer by its identifier when its window's timer message comes,
// on the headless virtual clock.
#include "classes/timer.h"
#include "classes/window.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "support/timer_fixture.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// The first timers of the program, made before any test runs (whatever order the tests run
// in): their identifiers start the counter.
std::vector<std::uint64_t> first_ids;

class FirstTimers : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(korvel_test::start_headless_session());
        auto a = TTimer::New(100);
        auto b = TTimer::New(100);
        first_ids = {a->nId, b->nId};
        a->End();
        b->End();
        pf::shutdown();
    }
};
[[maybe_unused]] ::testing::Environment* const first_timers =
    ::testing::AddGlobalTestEnvironment(new FirstTimers);

class Timers : public korvel_test::TimerWindowTest {
protected:
    static std::shared_ptr<TWindow> make_window() {
        auto w = std::make_shared<TWindow>();
        w->New(10, 10, 209, 309, "Timers", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr,
               nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    // Moves the virtual clock on by `ms` in steps of `step`, handling the messages each time.
    static void run_for(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            pf::advance_clock(static_cast<std::uint64_t>(step));
            pump();
        }
    }
};

TEST_F(Timers, TheFirstTwoTimersOfTheProgramGetOneAndTwo) {
    EXPECT_EQ(first_ids, (std::vector<std::uint64_t>{1, 2}));
    // And every later one the next number, whatever happened to the earlier ones.
    auto a = TTimer::New(50);
    auto b = TTimer::New(50);
    EXPECT_EQ(b->nId, a->nId + 1);
    EXPECT_FALSE(a->lActive);
}

TEST_F(Timers, AnActiveTimerRunsItsActionAtEveryExpiryOnItsWindow) {
    auto w = make_window();
    int runs = 0;
    auto t = TTimer::New(
        100, [&] { ++runs; }, w);
    EXPECT_EQ(t->hWndOwner, w->hWnd);
    ASSERT_TRUE(t->Activate());
    EXPECT_TRUE(t->lActive);
    run_for(90);
    EXPECT_EQ(runs, 0);
    run_for(310);
    EXPECT_EQ(runs, 4);
    // Stopped, it stays in the list and runs nothing; activated again, it runs again.
    EXPECT_TRUE(t->DeActivate());
    run_for(300);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(std::count(KvTimers().begin(), KvTimers().end(), t), 1);
    ASSERT_TRUE(t->Activate());
    run_for(100);
    EXPECT_EQ(runs, 5);
}

TEST_F(Timers, ALateTimerMessageAfterDeActivateRunsNothing) {
    auto w = make_window();
    int runs = 0;
    auto t = TTimer::New(
        100, [&] { ++runs; }, w);
    ASSERT_TRUE(t->Activate());
    pf::advance_clock(100);
    // The expiry is taken from the queue, then the timer is stopped before it is handled.
    pf::Message late;
    ASSERT_TRUE(pf::peek_message(&late, 0, WM_TIMER, WM_TIMER, pf::PeekMode::Remove));
    EXPECT_EQ(late.wparam, t->nId);
    t->DeActivate();
    pf::dispatch_message(late);
    EXPECT_EQ(runs, 0);
    // A copy posted by anyone after the stop: still nothing.
    pf::post_message(w->hWnd, WM_TIMER, t->nId, 0);
    pump();
    EXPECT_EQ(runs, 0);
}

TEST_F(Timers, TimerEventLooksOnlyAtTheIdentifier) {
    auto w = make_window();
    auto other = make_window();
    int runs = 0;
    auto t = TTimer::New(
        1000, [&] { ++runs; }, w);
    ASSERT_TRUE(t->Activate());
    // A timer message with its identifier arriving at another window runs it too.
    pf::post_message(other->hWnd, WM_TIMER, t->nId, 0);
    pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(TIMEREVENT(t->nId + 1000), 0); // nobody carries it: nothing, 0
    EXPECT_EQ(TIMEREVENT(t->nId), 0);
    EXPECT_EQ(runs, 2);
}

TEST_F(Timers, EndTakesTheTimerOutAndTheOthersKeepTheirPlaces) {
    auto w = make_window();
    std::vector<int> ran;
    auto a = TTimer::New(
        100, [&] { ran.push_back(1); }, w);
    auto b = TTimer::New(
        100, [&] { ran.push_back(2); }, w);
    auto c = TTimer::New(
        100, [&] { ran.push_back(3); }, w);
    for (const auto& t : {a, b, c})
        ASSERT_TRUE(t->Activate());
    b->End();
    EXPECT_EQ(KvTimers(), (std::vector<std::shared_ptr<TTimer>>{a, c}));
    EXPECT_FALSE(b->lActive);
    TIMEREVENT(b->nId);
    EXPECT_TRUE(ran.empty());
    TIMEREVENT(c->nId);
    EXPECT_EQ(ran, std::vector<int>{3});
    // An action may end its own timer.
    a->bAction = [&] { a->End(); };
    TIMEREVENT(a->nId);
    EXPECT_EQ(KvTimers(), (std::vector<std::shared_ptr<TTimer>>{c}));
}

TEST_F(Timers, ATimerWithoutAWindowOrRefusedStaysStopped) {
    int runs = 0;
    // No window given and none active: no owner.
    ASSERT_EQ(pf::get_active_window(), 0u);
    auto orphan = TTimer::New(100, [&] { ++runs; });
    const std::uint64_t id = orphan->nId;
    EXPECT_FALSE(orphan->Activate());
    EXPECT_FALSE(orphan->lActive);
    EXPECT_EQ(orphan->nId, id); // keeps its identifier for a later try
    // An owner whose window is gone: the platform refuses.
    auto w = make_window();
    auto stale = TTimer::New(
        100, [&] { ++runs; }, w);
    pf::destroy_window(w->hWnd);
    EXPECT_FALSE(stale->Activate());
    EXPECT_FALSE(stale->lActive);
    TIMEREVENT(stale->nId);
    run_for(200);
    EXPECT_EQ(runs, 0);
}

TEST_F(Timers, ActivateOnAWindowThatIsGoneStopsARunningTimer) {
    int runs = 0;
    auto w = make_window();
    auto t = TTimer::New(
        100, [&] { ++runs; }, w);
    ASSERT_TRUE(t->Activate());
    ASSERT_TRUE(t->lActive);
    pf::destroy_window(w->hWnd);
    EXPECT_FALSE(t->Activate());
    EXPECT_FALSE(t->lActive); // not left marked running
    TIMEREVENT(t->nId);       // a late message for it runs nothing
    EXPECT_EQ(runs, 0);
}

std::vector<std::uint64_t> g_proc_ids;

TEST_F(Timers, SetTimerCallsItsTimerProcedureInsteadOfTheWindow) {
    auto w = make_window();
    int window_runs = 0;
    auto t = TTimer::New(
        100, [&] { ++window_runs; }, w);
    g_proc_ids.clear();
    // A procedure for the identifier the timer object carries: the procedure gets the expiries,
    // the window's Timer handler none.
    ASSERT_EQ(
        SETTIMER(w->hWnd, t->nId, 100,
                 [](Handle, Msg, std::uint64_t id, std::uint64_t) { g_proc_ids.push_back(id); }),
        t->nId);
    t->lActive = true;
    run_for(250);
    EXPECT_EQ(g_proc_ids, (std::vector<std::uint64_t>{t->nId, t->nId}));
    EXPECT_EQ(window_runs, 0);
    EXPECT_TRUE(KILLTIMER(w->hWnd, t->nId));
    t->lActive = false;
}

} // namespace
