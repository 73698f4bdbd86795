#include "winapi/native.h"

#include "classes/window.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {

namespace pf = platform;

static_assert(std::is_same_v<Handle, pf::Handle>);
static_assert(std::is_same_v<WParam, pf::WParam>);
static_assert(std::is_same_v<LParam, pf::LParam>);
static_assert(WM_PAINT == pf::msg::paint && WM_QUIT == pf::msg::quit &&
              WM_MOUSEMOVE == pf::msg::mouse_move && WM_COMMAND == pf::msg::command);

namespace {

struct Registry {
    std::vector<std::shared_ptr<TWindow>> slots; // slot n is slots[n - 1]; null when free
};

Registry& registry() {
    static Registry r;
    return r;
}

Handle& accel_table() {
    static Handle h = 0;
    return h;
}

// The tables taken out by the SYSREFRESH calls now running (the innermost last), and a count of
// every table installed or cleared by anyone else, so that a call can tell whether its table was
// replaced meanwhile.
std::vector<Handle>& taken_out_tables() {
    static std::vector<Handle> v;
    return v;
}
std::uint64_t& accel_changes() {
    static std::uint64_t n = 0;
    return n;
}

// The modeless dialogs the message loop asks first.
struct DialogRegistry {
    static constexpr int size = 1500;
    std::vector<Handle> slots = std::vector<Handle>(size, 0);
    int highest = -1;
    Handle last = 0;
};

DialogRegistry& dialogs() {
    static DialogRegistry d;
    return d;
}

bool offer_to_dialogs(const pf::Message& m) {
    DialogRegistry& d = dialogs();
    if (d.last && pf::is_dialog_message(d.last, m)) return true;
    for (int i = 0; i <= d.highest; ++i) {
        Handle h = d.slots[static_cast<std::size_t>(i)];
        if (!h || h == d.last) continue;
        if (pf::is_dialog_message(h, m)) {
            d.last = h;
            return true;
        }
    }
    return false;
}

} // namespace

// ---- classes and windows -------------------------------------------------------------------

bool REGISTERCLASS(const std::string& cClassName, std::uint32_t nStyle, int nClsExtra,
                   int nWndExtra, Handle hInstance, Handle hCursor, Handle hBrush,
                   const std::string& cMenuName, Handle nWndProc, Handle hIcon) {
    pf::WindowClassInfo info;
    info.name = cClassName;
    info.style = nStyle;
    info.class_extra = nClsExtra;
    info.window_extra = nWndExtra;
    info.instance = hInstance ? hInstance : GETINSTANCE();
    info.cursor = hCursor;
    info.background = hBrush ? hBrush : 6; // the window colour (system colour 5) + 1
    info.menu_name = cMenuName;
    info.proc = nWndProc ? nWndProc : pf::default_window_proc();
    info.icon = hIcon;
    return pf::register_class(info) != 0;
}

std::optional<ValueList> GETCLASSINFO(Handle hInstance, const std::string& cClassName) {
    std::optional<pf::WindowClassInfo> info = pf::class_info(cClassName);
    if (!info) return std::nullopt;
    const Handle inst = hInstance ? hInstance : GETINSTANCE();
    if (info->instance != inst && !(info->style & CS_GLOBALCLASS)) return std::nullopt;
    return ValueList{Value(info->style),        Value(info->proc),       Value(info->class_extra),
                     Value(info->window_extra), Value(info->instance),   Value(info->icon),
                     Value(info->cursor),       Value(info->background), Value(info->menu_name),
                     Value(info->name)};
}

Handle GETINSTANCE() {
    return pf::program_instance();
}

Handle CREATEWINDOW(const std::string& cClassName, const std::string& cTitle, std::uint32_t nStyle,
                    int nLeft, int nTop, int nWidth, int nHeight, Handle hWndParent,
                    std::uint64_t nId, std::optional<LParam> cParam) {
    pf::CreateWindowArgs a;
    a.class_name = cClassName;
    a.title = cTitle;
    a.style = nStyle;
    a.x = nLeft;
    a.y = nTop;
    a.width = nWidth;
    a.height = nHeight;
    a.parent = hWndParent;
    a.menu_or_id = nId;
    a.instance = GETINSTANCE();
    a.param = cParam.value_or(0);
    return pf::create_window(a);
}

std::string GETERRMSG() {
    return pf::error_text(pf::last_error());
}

// ---- the shared window procedure -----------------------------------------------------------

Handle KvSharedProc() {
    static Handle proc = 0;
    if (proc == 0) proc = pf::register_window_proc(&KvWndProc);
    return proc;
}

Handle XCHANGEPROC(Handle hWnd, std::int64_t nSlot) {
    pf::set_window_long(hWnd, GWL_USERDATA, nSlot);
    return static_cast<Handle>(pf::set_window_long(hWnd, GWL_WNDPROC, KvSharedProc()));
}

Handle RESTPROC(Handle hWnd, Handle nOldProc) {
    return static_cast<Handle>(pf::set_window_long(hWnd, GWL_WNDPROC, nOldProc));
}

void XFREEPROC() {}

namespace {

// Hands the error a handler raised to the current error callback and says whether the message
// is to be handled again (the callback answered true: retry). Kept apart from the dispatcher,
// whose every call would otherwise make room for an error record.
[[gnu::noinline, gnu::cold]] bool handle_again(const std::exception_ptr& error, int tries) {
    ErrorRecord failure = [&] {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return ErrorFromException(e);
        } catch (...) {
            return ErrorFromUnknownException();
        }
    }();
    failure.tries = tries;
    const Value answer = EvalErrorBlock(failure);
    return answer.IsLogical() && answer.AsLogical();
}

bool slot_exists(std::int64_t nSlot) {
    return nSlot > 0 && static_cast<std::size_t>(nSlot) <= registry().slots.size();
}

// The window object in an existing slot (null when the slot is free).
std::shared_ptr<TWindow> window_in_slot(std::int64_t nSlot) {
    return registry().slots[static_cast<std::size_t>(nSlot - 1)];
}

// The handler's answer to one message, under the window procedure's frame on the call chain:
// whatever a handler creates is recorded as reached through the message, and an error shows it
// on its call stack. An error in a handler or callback never crosses into the windowing
// system: it goes to the error handler, which may have the message handled again (retry);
// otherwise the message gets its default processing.
HResult handle_event(TWindow& w, Msg nMsg, WParam nWParam, LParam nLParam) {
    KvScope scope("_KVH");
    for (int tries = 0;; ++tries) {
        std::exception_ptr failure;
        try {
            return w.HandleEvent(scope.At(nMsg), nWParam, nLParam);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!handle_again(failure, tries)) return std::nullopt;
    }
}

} // namespace

std::optional<DispatchPair> _KVH(Msg nMsg, WParam nWParam, LParam nLParam, std::int64_t nSlot) {
    if (!slot_exists(nSlot)) return std::nullopt;
    // The object stays alive until its handler has returned, even when the handler destroys it.
    const std::shared_ptr<TWindow> w = window_in_slot(nSlot);
    if (!w) return DispatchPair{};
    const HResult result = handle_event(*w, nMsg, nWParam, nLParam);
    return DispatchPair{result, w->nOldProc}; // read after the handler: an unlinked window has none
}

// _KVH's road, without building its pair: the answer goes straight back.
LResult KvWndProc(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam) {
    const std::int64_t slot = pf::get_window_long(hWnd, GWL_USERDATA);
    Handle old_proc = 0;
    if (slot_exists(slot)) {
        const std::shared_ptr<TWindow> w = window_in_slot(slot);
        if (w) {
            const HResult result = handle_event(*w, nMsg, nWParam, nLParam);
            // A window procedure answers a 32-bit number (handles and results travel as 32-bit
            // values): a wider answer keeps its low 32 bits, sign-extended, so -1 stays -1 and
            // a handle stays itself.
            if (result) return static_cast<std::int32_t>(*result);
            old_proc = w->nOldProc; // read after the handler: an unlinked window has none
        }
    }
    if (old_proc) return pf::call_window_proc(old_proc, hWnd, nMsg, nWParam, nLParam);
    return pf::def_window_proc(hWnd, nMsg, nWParam, nLParam);
}

// ---- the message loop ----------------------------------------------------------------------

void WINRUN(Handle hWnd, KvCallLine nCalledFrom) {
    KvScope scope("WINRUN", nCalledFrom);
    const Handle old_app = GETWNDAPP();
    KvSetLoopRunning(true);
    if (hWnd) KvSetAppWindow(hWnd);
    pf::Message m;
    while (pf::get_message(&m)) {
        if (offer_to_dialogs(m)) continue;
        const Handle accel = KvAccelTable();
        if (accel && pf::translate_accelerator(GETWNDAPP(), accel, m)) continue;
        pf::translate_message(m);
        pf::dispatch_message(scope.At(m));
    }
    KvSetLoopRunning(false);
    KvSetAppWindow(old_app);
}

bool SYSREFRESH() {
    // The table is out while this runs; a handler that installs or clears a table meanwhile
    // replaces it.
    const Handle accel = std::exchange(accel_table(), 0);
    const std::uint64_t changes = accel_changes();
    struct TakenOut {
        explicit TakenOut(Handle h) { taken_out_tables().push_back(h); }
        ~TakenOut() { taken_out_tables().pop_back(); }
        TakenOut(const TakenOut&) = delete;
        TakenOut& operator=(const TakenOut&) = delete;
    };
    std::optional<TakenOut> held(std::in_place, accel);
    bool quit = false;
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == WM_QUIT) {
            quit = true;
            break;
        }
        if (offer_to_dialogs(m)) continue;
        const Handle app = GETWNDAPP();
        if (accel && app && pf::translate_accelerator(app, accel, m)) continue;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
    held.reset();
    if (quit && LWRUNNING()) pf::post_quit_message(0);
    // The table goes back when nothing else was installed or cleared meanwhile and it still
    // exists. A table that does not go back is nobody's any more: it is destroyed, or it would
    // stay behind unreachable.
    if (accel) {
        const bool replaced = accel_changes() != changes;
        if (!replaced && accel_table() == 0 && !pf::accelerator_entries(accel).empty())
            accel_table() = accel;
        else if (accel != accel_table())
            pf::destroy_accelerator_table(accel);
    }
    return !quit;
}

void WAITMESSAGE() {
    pf::wait_message();
}

LResult DEFWINDOWPROC(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam) {
    return pf::def_window_proc(hWnd, nMsg, nWParam, nLParam);
}

LResult CALLWINDOWPROC(Handle nProc, Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam) {
    return pf::call_window_proc(nProc, hWnd, nMsg, nWParam, nLParam);
}

void POSTQUITMESSAGE(int nExitCode) {
    pf::post_quit_message(nExitCode);
}

// ---- paint bracket -------------------------------------------------------------------------

namespace {

void put32(std::string& s, std::size_t at, std::int32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}
std::int32_t get32(const std::string& s, std::size_t at) {
    std::int32_t v = 0;
    if (s.size() >= at + 4) std::memcpy(&v, s.data() + at, 4);
    return v;
}

} // namespace

// The 64-byte paint structure: device context, erase flag, the rectangle to paint (left, top,
// right, bottom), then reserved bytes.
Handle BEGINPAINT(Handle hWnd, std::string& cPS) {
    pf::PaintInfo info;
    Handle dc = pf::begin_paint(hWnd, &info);
    cPS.assign(64, '\0');
    put32(cPS, 0, static_cast<std::int32_t>(dc));
    put32(cPS, 4, info.erase ? 1 : 0);
    put32(cPS, 8, info.paint.left);
    put32(cPS, 12, info.paint.top);
    put32(cPS, 16, info.paint.right);
    put32(cPS, 20, info.paint.bottom);
    return dc;
}

void ENDPAINT(Handle hWnd, const std::string& cPS) {
    pf::PaintInfo info;
    info.dc = static_cast<Handle>(get32(cPS, 0));
    info.erase = get32(cPS, 4) != 0;
    info.paint = {get32(cPS, 8), get32(cPS, 12), get32(cPS, 16), get32(cPS, 20)};
    pf::end_paint(hWnd, info);
}

// ---- registry ------------------------------------------------------------------------------

const std::vector<std::shared_ptr<TWindow>>& GETALLWIN() {
    return registry().slots;
}

std::shared_ptr<TWindow> OWNDFROMHWND(Handle hWnd) {
    for (const auto& w : registry().slots)
        if (w && w->hWnd == hWnd) return w;
    return nullptr;
}

std::int64_t KvRegistrySlotOf(const TWindow* oWnd) {
    const auto& s = registry().slots;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == oWnd) return static_cast<std::int64_t>(i + 1);
    return 0;
}

std::int64_t KvRegistryFreeSlot() {
    const auto& s = registry().slots;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!s[i]) return static_cast<std::int64_t>(i + 1);
    return static_cast<std::int64_t>(s.size() + 1);
}

std::int64_t KvRegistryStore(std::shared_ptr<TWindow> oWnd) {
    auto& s = registry().slots;
    const std::int64_t slot = KvRegistryFreeSlot();
    if (static_cast<std::size_t>(slot) > s.size())
        s.push_back(std::move(oWnd));
    else
        s[static_cast<std::size_t>(slot - 1)] = std::move(oWnd);
    return slot;
}

void KvRegistryClear(std::int64_t nSlot) {
    auto& s = registry().slots;
    if (nSlot >= 1 && static_cast<std::size_t>(nSlot) <= s.size())
        s[static_cast<std::size_t>(nSlot - 1)].reset();
}

Handle KvAccelTable() {
    return accel_table();
}
void KvSetAccelTable(Handle hAccel) {
    accel_table() = hAccel;
    ++accel_changes();
}
bool KvAccelTableInUse(Handle hAccel) {
    if (hAccel == 0) return false;
    if (accel_table() == hAccel) return true;
    const std::vector<Handle>& out = taken_out_tables();
    return std::find(out.begin(), out.end(), hAccel) != out.end();
}

// ---- modeless dialog registry --------------------------------------------------------------

bool REGDIALOG(Handle hWnd) {
    DialogRegistry& d = dialogs();
    for (int i = 0; i < DialogRegistry::size; ++i) {
        Handle& slot = d.slots[static_cast<std::size_t>(i)];
        if (slot == 0) {
            slot = hWnd;
            d.highest = std::max(d.highest, i);
            return true;
        }
    }
    return false;
}

bool CANREGDIALOG() {
    const DialogRegistry& d = dialogs();
    return std::find(d.slots.begin(), d.slots.end(), Handle{0}) != d.slots.end();
}

bool DEREGDIALOG(Handle hWnd) {
    DialogRegistry& d = dialogs();
    if (hWnd == 0) return false;
    for (int i = 0; i <= d.highest; ++i) {
        Handle& slot = d.slots[static_cast<std::size_t>(i)];
        if (slot != hWnd) continue;
        slot = 0;
        if (d.last == hWnd) d.last = 0;
        if (i == d.highest) {
            while (d.highest >= 0 && d.slots[static_cast<std::size_t>(d.highest)] == 0)
                --d.highest;
        }
        return true;
    }
    return false;
}

} // namespace korvel
