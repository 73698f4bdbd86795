// TTimer: a repeating timer on a window whose expiry runs a callback. The native timer lives on
// the owner window, so its messages arrive in that window's queue; the window's Timer handler
// hands the identifier to TIMEREVENT, which finds the timer in the program's list of timers.
#pragma once

#include "base/object.h"
#include "base/types.h"
#include "base/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

class TWindow;

class TTimer : public TObject {
public:
    std::string ClassName() const override { return "TTIMER"; }
    bool IsKindOf(const std::string& cName) const override {
        return cName == "TTIMER" || TObject::IsKindOf(cName);
    }

    Callback<> bAction;    // run at every expiry while active
    bool lActive = false;  // true between a successful Activate and DeActivate
    std::uint64_t nId = 0; // from the program's counter (1, 2, ...), then the platform's answer
    std::uint32_t nInterval = 18;
    Handle hWndOwner = 0; // the window that receives the timer messages
    Value Cargo;

    // A stopped timer in the list of timers, with the next identifier. Its owner is oWnd's
    // window, else the active window.
    static std::shared_ptr<TTimer> New(std::uint32_t nInterval = 18, Callback<> bAction = {},
                                       std::shared_ptr<TWindow> oWnd = nullptr);
    // Starts the native timer on the owner window. A timer without an owner window, or one the
    // platform refuses, stays stopped with its identifier: the answer is false.
    bool Activate();
    // Stops the native timer; late timer messages for it then run nothing. Answers whether the
    // platform had a timer to remove.
    bool DeActivate();
    // Stops the timer and takes it out of the list of timers.
    void End();
};

// The program's list of timers, in creation order, holding every timer between New and End.
const std::vector<std::shared_ptr<TTimer>>& KvTimers();

// Runs the action of the first active timer in the list with this identifier, whichever window
// the timer message came to. Answers 0 in every case.
int TIMEREVENT(std::uint64_t nId);

} // namespace korvel
