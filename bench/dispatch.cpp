// Cost of one message: sent through the shared window procedure to a handler method, and posted
// then dispatched by the message loop, each against a direct virtual call measured in the same
// run.
#include "classes/window.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include "bench_util.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// Counts heap allocations, to show that sending a message allocates nothing. (GCC cannot see
// that the replaced new and delete below belong together.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace korvel;
namespace pf = korvel::platform;

using korvel_bench::ns_per_call;

namespace {

class Counter : public TWindow {
public:
    long moves = 0;
    HResult Moved(int nRow, int nCol) override {
        moves += nRow + nCol;
        return LResult{0};
    }
};

std::shared_ptr<Counter> make_window() {
    auto w = std::make_shared<Counter>();
    w->nStyle = WS_POPUP;
    w->nBottom = 99;
    w->nRight = 99;
    w->Register();
    w->Create();
    return w;
}

std::shared_ptr<Counter>& window() {
    static std::shared_ptr<Counter> w;
    if (!w) {
        pf::SessionOptions o;
        o.backend = pf::BackendKind::Headless;
        pf::initialize(o);
        w = make_window();
    }
    return w;
}

void BM_DirectVirtualCall(benchmark::State& state) {
    TWindow* w = window().get();
    for (auto _ : state) {
        HResult r = w->Moved(1, 2);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DirectVirtualCall);

void BM_SendThroughSharedProcedure(benchmark::State& state) {
    const Handle h = window()->hWnd;
    for (auto _ : state) {
        LResult r = pf::send_message(h, WM_MOVE, 0, MAKELONG(2, 1));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SendThroughSharedProcedure);

// Posts a batch of messages and lets the message loop take and dispatch them; the last one
// ends the loop.
class Quitter : public Counter {
public:
    long left = 0;
    HResult Moved(int nRow, int nCol) override {
        if (--left == 0) POSTQUITMESSAGE(0);
        return Counter::Moved(nRow, nCol);
    }
};

void BM_PostAndDispatchThroughLoop(benchmark::State& state) {
    window();
    auto q = std::make_shared<Quitter>();
    q->nStyle = WS_POPUP;
    q->nBottom = 9;
    q->nRight = 9;
    q->Register();
    q->Create();
    constexpr int batch = 1000;
    for (auto _ : state) {
        q->left = batch;
        for (int i = 0; i < batch; ++i)
            pf::post_message(q->hWnd, WM_MOVE, 0, MAKELONG(2, 1));
        WINRUN(0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    pf::destroy_window(q->hWnd);
}
BENCHMARK(BM_PostAndDispatchThroughLoop);

// Times `fn` per call over enough calls to be stable.
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    TWindow* w = window().get();
    const Handle h = window()->hWnd;
    volatile LResult sink = 0;
    const double direct = ns_per_call([&] { sink = w->Moved(1, 2).value_or(0); }, 2000000);
    const double send =
        ns_per_call([&] { sink = pf::send_message(h, WM_MOVE, 0, MAKELONG(2, 1)); }, 2000000);
    auto q = std::make_shared<Quitter>();
    q->nStyle = WS_POPUP;
    q->nBottom = 9;
    q->nRight = 9;
    q->Register();
    q->Create();
    constexpr int batch = 10000;
    const double loop = ns_per_call(
                            [&] {
                                q->left = batch;
                                for (int i = 0; i < batch; ++i)
                                    pf::post_message(q->hWnd, WM_MOVE, 0, MAKELONG(2, 1));
                                WINRUN(0);
                            },
                            20) /
                        batch;
    std::printf("direct virtual call: %.2f ns, send: %.2f ns, post+dispatch: %.2f ns\n", direct,
                send, loop);
    const long before = g_allocations.load();
    for (int i = 0; i < 10000; ++i)
        sink = pf::send_message(h, WM_MOVE, 0, MAKELONG(2, 1));
    const long allocations = g_allocations.load() - before;
    std::printf("allocations per sent message: %.4f\n", allocations / 10000.0);
    std::printf("RATIO send_vs_virtual_call %.1f\n", send / direct);
    std::printf("RATIO post_dispatch_vs_virtual_call %.1f\n", loop / direct);
    benchmark::Shutdown();
    return 0;
}
