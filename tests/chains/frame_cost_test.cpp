// What a frame of the call chain costs: opening and closing one, and sending a message through
// the shared window procedure (whose frame is "_KVH"), allocate nothing, however long the names
// of the routine and of its file; the texts are made only when the chain is read.
#include "classes/window.h"
#include "function/resources.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Counts the allocations of this test program. Every replaceable form without an alignment is
// replaced, so that whatever allocates with one of them frees with its partner.
namespace {
std::atomic<long> g_allocations{0};
void* counted(std::size_t n) noexcept {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
} // namespace
void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counted(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace korvel;

namespace {

// A routine whose frame and whose caller's file have names too long to be kept inside a string
// object, called from "somewhere else": its chain has two frames of its own.
void LONG_NAMED_ROUTINE(KvCallLine nCalledFrom = {}) {
    KvScope scope("TLongClassName:LongMethodName", nCalledFrom);
    scope.At(0);
}

long allocations_of(void (*fn)()) {
    const long before = g_allocations.load();
    fn();
    return g_allocations.load() - before;
}

class Moves : public TWindow {
public:
    long moves = 0;
    HResult Moved(int nRow, int nCol) override {
        moves += nRow + nCol;
        return LResult{0};
    }
};

} // namespace

TEST(FrameCost, OpeningAndClosingFramesAllocatesNothing) {
    static const auto frames = [] {
        KvScope outer("TAnotherLongClassName:Outermost");
        LONG_NAMED_ROUTINE();
        LONG_NAMED_ROUTINE(KvCallLine("/a/folder/with/a/long_named_program_file.cpp", 7));
    };
    frames(); // the chain's room is made once, for the deepest chain
    EXPECT_EQ(allocations_of(frames), 0);
}

class FrameCostOfMessages : public korvel_test::HeadlessTest {};

TEST_F(FrameCostOfMessages, SendingAMessageAllocatesNothing) {
    auto w = std::make_shared<Moves>();
    w->nStyle = WS_POPUP;
    w->nBottom = 9;
    w->nRight = 9;
    w->Register();
    w->Create();
    ASSERT_NE(w->hWnd, 0u);
    platform::send_message(w->hWnd, WM_MOVE, 0, MAKELONG(2, 1));
    const long before = g_allocations.load();
    for (int i = 0; i < 100; ++i)
        platform::send_message(w->hWnd, WM_MOVE, 0, MAKELONG(2, 1));
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(w->moves, 101 * 3);
    platform::destroy_window(w->hWnd);
}
