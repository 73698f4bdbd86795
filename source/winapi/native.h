// The native window layer: class registration, window creation, the window registry, the shared
// window procedure and its dispatcher, and the message loop.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

class TWindow;

// Registers a native window class. hInstance 0 means the program instance, hBrush 0 the window
// colour (system colour 5 + 1), nWndProc 0 the system default procedure.
bool REGISTERCLASS(const std::string& cClassName, std::uint32_t nStyle, int nClsExtra,
                   int nWndExtra, Handle hInstance, Handle hCursor, Handle hBrush,
                   const std::string& cMenuName, Handle nWndProc, Handle hIcon);
// {style, procedure, class extra, window extra, instance, icon, cursor, brush, menu name, name},
// or absent when the instance has no class of that name.
std::optional<ValueList> GETCLASSINFO(Handle hInstance, const std::string& cClassName);
Handle GETINSTANCE();
// Creates a native window; nId is the child identifier or the menu handle. 0 on failure.
Handle CREATEWINDOW(const std::string& cClassName, const std::string& cTitle, std::uint32_t nStyle,
                    int nLeft, int nTop, int nWidth, int nHeight, Handle hWndParent,
                    std::uint64_t nId, std::optional<LParam> cParam = std::nullopt);
// The system's text for the last error.
std::string GETERRMSG();

// Puts the registry slot into the window's user-data word and the shared procedure in place;
// returns the procedure it replaced.
Handle XCHANGEPROC(Handle hWnd, std::int64_t nSlot);
Handle RESTPROC(Handle hWnd, Handle nOldProc);
void XFREEPROC();

// The dispatcher's answer: the handler's result and the window's previous procedure.
struct DispatchPair {
    HResult result;
    Handle nOldProc = 0;
};
std::optional<DispatchPair> _KVH(Msg nMsg, WParam nWParam, LParam nLParam, std::int64_t nSlot);
// The shared window procedure of every linked window.
LResult KvWndProc(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam);
Handle KvSharedProc();

// The message loop: runs until the quit message.
void WINRUN(Handle hWnd, KvCallLine nCalledFrom = {});
// Handles the pending messages without waiting; false when it took the quit message.
bool SYSREFRESH();
void WAITMESSAGE();
LResult DEFWINDOWPROC(Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam);
LResult CALLWINDOWPROC(Handle nProc, Handle hWnd, Msg nMsg, WParam nWParam, LParam nLParam);
void POSTQUITMESSAGE(int nExitCode = 0);

// The paint bracket; cPS holds the 64-byte paint structure between the two calls.
Handle BEGINPAINT(Handle hWnd, std::string& cPS);
void ENDPAINT(Handle hWnd, const std::string& cPS);

// The window registry.
const std::vector<std::shared_ptr<TWindow>>& GETALLWIN();
std::shared_ptr<TWindow> OWNDFROMHWND(Handle hWnd);
// Registry maintenance used by Link and UnLink: the slot of an object (0 when not linked), the
// first free slot number, storing and clearing a slot.
std::int64_t KvRegistrySlotOf(const TWindow* oWnd);
std::int64_t KvRegistryFreeSlot();
std::int64_t KvRegistryStore(std::shared_ptr<TWindow> oWnd);
void KvRegistryClear(std::int64_t nSlot);

// The accelerator table the message loop translates with (0 when none, and while SYSREFRESH
// has taken it out).
Handle KvAccelTable();
void KvSetAccelTable(Handle hAccel);
// True when hAccel is the installed table or one that a running SYSREFRESH has taken out and
// will put back.
bool KvAccelTableInUse(Handle hAccel);

// The modeless dialog registry the message loop offers every message to.
bool REGDIALOG(Handle hWnd);
bool CANREGDIALOG();
bool DEREGDIALOG(Handle hWnd);

} // namespace korvel
