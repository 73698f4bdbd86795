#include "classes/timer.h"

#include "classes/window.h"
#include "winapi/wndfunc.h"

#include <algorithm>

namespace korvel {

namespace {

struct TimerState {
    std::vector<std::shared_ptr<TTimer>> timers;
    std::uint64_t next_id = 1;
};

TimerState& state() {
    static TimerState s;
    return s;
}

} // namespace

const std::vector<std::shared_ptr<TTimer>>& KvTimers() {
    return state().timers;
}

std::shared_ptr<TTimer> TTimer::New(std::uint32_t nInterval, Callback<> bAction,
                                    std::shared_ptr<TWindow> oWnd) {
    TimerState& s = state();
    // Windows hand their timer messages to the list from the first timer on.
    KvSetTimerEventHandler([](std::uint64_t nId) { TIMEREVENT(nId); });
    auto t = std::make_shared<TTimer>();
    t->nInterval = nInterval;
    t->bAction = std::move(bAction);
    t->nId = s.next_id++;
    t->lActive = false;
    t->hWndOwner = oWnd ? oWnd->hWnd : GETACTIVEWINDOW();
    s.timers.push_back(t);
    return t;
}

bool TTimer::Activate() {
    // A timer without a window would get an identifier of the platform's choosing, which no
    // window's timer message would ever carry back to this timer.
    // Either way the timer is stopped: an earlier activation does not leave it marked running.
    if (hWndOwner == 0 || !ISWINDOW(hWndOwner)) {
        lActive = false;
        return false;
    }
    const std::uint64_t id = SETTIMER(hWndOwner, nId, nInterval, nullptr);
    if (id == 0) {
        lActive = false;
        return false;
    }
    nId = id;
    lActive = true;
    return true;
}

bool TTimer::DeActivate() {
    lActive = false;
    return KILLTIMER(hWndOwner, nId);
}

void TTimer::End() {
    DeActivate();
    auto& list = state().timers;
    auto it =
        std::find_if(list.begin(), list.end(), [this](const auto& t) { return t.get() == this; });
    if (it != list.end()) list.erase(it);
}

int TIMEREVENT(std::uint64_t nId) {
    for (const auto& t : state().timers) {
        if (t->nId != nId || !t->lActive) continue;
        const std::shared_ptr<TTimer> keep = t; // the action may End its own timer
        if (keep->bAction) keep->bAction();
        break;
    }
    return 0;
}

} // namespace korvel
