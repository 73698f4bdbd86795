// Native-side geometry and painting helpers of windows, and the thin wrappers over the
// windowing system's window and device-context calls. Everything here works on native handles
// and plain values; nothing keeps state between calls.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// A rectangle list {top, left, bottom, right}; right and bottom are the exclusive edges.
using RectList = std::array<int, 4>;

// ---- geometry ------------------------------------------------------------------------------
RectList GETCLIENTRECT(Handle hWnd);
RectList GETWNDRECT(Handle hWnd);
RectList GETCOORS(Handle hWnd);
// With one argument the value; with two, moves/resizes and answers absent.
Opt<int> WNDTOP(Handle hWnd, Opt<int> nTop = std::nullopt);
Opt<int> WNDLEFT(Handle hWnd, Opt<int> nLeft = std::nullopt);
Opt<int> WNDWIDTH(Handle hWnd, Opt<int> nWidth = std::nullopt);
Opt<int> WNDHEIGHT(Handle hWnd, Opt<int> nHeight = std::nullopt);
bool WNDSETSIZE(Handle hWnd, int nWidth, int nHeight, Opt<bool> lRepaint = std::nullopt);
bool MOVEWINDOW(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight,
                Opt<bool> lRepaint = std::nullopt);
bool SETWINDOWPOS(Handle hWnd, Handle hWndAfter, int nTop, int nLeft, int nWidth, int nHeight,
                  std::uint32_t nFlags);
void WNDCENTER(Handle hWnd, Handle hWndRef = 0);
bool ISOVERWND(Handle hWnd, int nRow, int nCol);
bool WNDHASSCROLLS(Handle hWnd);

// ---- docking of child windows --------------------------------------------------------------
void WNDADJTOP(Handle hWnd);
void WNDADJBOTTOM(Handle hWnd);
void WNDADJLEFT(Handle hWnd, Handle hWndTop = 0, Handle hWndBottom = 0);
void WNDADJRIGHT(Handle hWnd, Handle hWndTop = 0, Handle hWndBottom = 0);
void WNDADJCLIENT(Handle hWnd, Handle hWndTop = 0, Handle hWndBottom = 0, Handle hWndLeft = 0,
                  Handle hWndRight = 0, bool lMdiClient = false, int nBevel = 0);

// ---- double buffering ----------------------------------------------------------------------
// {hWnd, hDC, hMemDC, hBitmap, hOldBitmap}
struct DispInfo {
    Handle hWnd = 0;
    Handle hDC = 0;
    Handle hMemDC = 0;
    Handle hBitmap = 0;
    Handle hOldBitmap = 0;
};
DispInfo KVDISPBEGIN(Handle hWnd, Handle hDC);
Handle KVDISPEND(const DispInfo& aInfo);

// ---- frames and boxes ----------------------------------------------------------------------
void WNDBOX(Handle hDC, int nTop, int nLeft, int nBottom, int nRight);
void WNDBOXIN(Handle hDC, int nTop, int nLeft, int nBottom, int nRight);
void WNDBOX2007(Handle hDC, int nTop, int nLeft, int nBottom, int nRight, Color nColor);
void WNDBOXRAISED(Handle hDC, int nTop, int nLeft, int nBottom, int nRight);
void BARPAINT(Handle hWnd, Handle hDC = 0);
void DRAWFOCUSRECT(Handle hDC, int nTop, int nLeft, int nBottom, int nRight);
void DRAWFOCUSELLIPSE(Handle hWnd, Handle hDC, int nInset, int nDots);
void FILLRECT(Handle hDC, const RectList& aRect, Handle hBrush);
// The whole client area, or the given rectangle list; the erase flag is true unless said.
void INVALIDATERECT(Handle hWnd, Opt<RectList> aRect = std::nullopt, bool lErase = true);

// ---- text ----------------------------------------------------------------------------------
void WSAY(Handle hWnd, Handle hDC, int nRow, int nCol, const std::string& cText,
          Opt<Color> nClrFore = std::nullopt, Opt<Color> nClrBack = std::nullopt, Handle hFont = 0,
          bool lPixel = false, bool lTransparent = false, std::uint32_t nAlign = 0);
void WSAYRECT(Handle hWnd, Handle hDC, int nRow, int nCol, const std::string& cText,
              Opt<Color> nClrFore, Opt<Color> nClrBack, int nWidth);
int NWNDCHRHEIGHT(Handle hWnd, Handle hFont = 0);
// The width of a text drawn with a font (on the active window's device context when hDC is 0).
int GETTEXTWIDTH(Handle hDC, const std::string& cText, Handle hFont = 0);
// The character height of the font selected in the active window's device context.
int GETTEXTHEIGHT();

// ---- capturing images ----------------------------------------------------------------------
Handle WNDBITMAP(Handle hWnd);
void WNDPRINT(Handle hWnd, Handle hDC, int nX, int nY, int nScale = 1);

// ---- the colour dialog ---------------------------------------------------------------------
// The colour the user chooses in the colour dialog, starting from nColor, or nothing when the
// user cancels. Headless, where nobody can answer a dialog, it answers the reply a program (a
// test) set with KvSetChooseColorReply, else nothing; a set reply is answered on a display too.
std::optional<Color> CHOOSECOLOR(Color nColor, Handle hOwner = 0);
// Test hook: the reply CHOOSECOLOR answers instead of asking the user (absent: none set).
void KvSetChooseColorReply(std::optional<Color> nColor);
// Test hook: the starting colour of the last call answered from a set reply.
std::optional<Color> KvLastChooseColorRequest();

// ---- thin wrappers -------------------------------------------------------------------------
Handle GETDC(Handle hWnd);
bool RELEASEDC(Handle hWnd, Handle hDC);
Handle CREATEDC(const std::string& cDriver, const std::string& cDevice = "",
                const std::string& cOutput = "", const std::string& cDevMode = "");
bool DELETEDC(Handle hDC);
Handle CREATECOMPATIBLEDC(Handle hDC);
int SAVEDC(Handle hDC);
bool RESTOREDC(Handle hDC, int nLevel = -1);
bool BITBLT(Handle hDCDest, int nX, int nY, int nWidth, int nHeight, Handle hDCSrc, int nXSrc,
            int nYSrc, std::uint32_t nRop);
std::array<int, 2> SETWINDOWEXT(Handle hDC, int nX, int nY);
std::array<int, 2> SETVIEWPORTEXT(Handle hDC, int nX, int nY);
std::array<int, 2> SETVIEWORG(Handle hDC, int nX, int nY);
bool SHOWWINDOW(Handle hWnd, int nCmd = 1);
bool UPDATEWINDOW(Handle hWnd);
bool DESTROYWINDOW(Handle hWnd);
bool BRINGWINDOWTOTOP(Handle hWnd);
bool CLOSEWINDOW(Handle hWnd);
bool ISICONIC(Handle hWnd);
bool ISZOOMED(Handle hWnd);
bool ISWINDOWVISIBLE(Handle hWnd);
bool ISWINDOWENABLED(Handle hWnd);
bool ISWINDOW(Handle hWnd);
bool ISCHILD(Handle hWndParent, Handle hWnd);
bool ENABLEWINDOW(Handle hWnd, bool lEnable);
Handle GETPARENT(Handle hWnd);
Handle SETPARENT(Handle hWnd, Handle hWndNewParent);
LParam GETWINDOWLONG(Handle hWnd, int nIndex);
LParam SETWINDOWLONG(Handle hWnd, int nIndex, LParam nValue);
LParam GETCLASSLONG(Handle hWnd, int nIndex);
LParam SETCLASSLONG(Handle hWnd, int nIndex, LParam nValue);
std::string GETCLASSNAME(Handle hWnd);
std::string GETWINDOWTEXT(Handle hWnd);
bool SETWINDOWTEXT(Handle hWnd, const std::string& cText);
void SETFOCUS(Handle hWnd);
Handle GETFOCUS();
Handle GETACTIVEWINDOW();
Handle WINDOWFROMPOINT(int nX, int nY);
Handle SETCAPTURE(Handle hWnd);
Handle GETCAPTURE();
bool RELEASECAPTURE();
bool TRACKMOUSEEVENT(Handle hWnd, std::uint32_t nFlags);
bool POSTMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
// A text parameter travels as the address of a copy owned by the queued message, freed once the
// message has been handled.
bool POSTMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, const std::string& cText);
LResult SENDMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam = 0, LParam nLParam = 0);
LResult SENDMESSAGE(Handle hWnd, Msg nMsg, WParam nWParam, const std::string& cText);
// A timer procedure: called with the window, the timer message, the timer's identifier and the
// tick count instead of the window receiving the timer message.
using TimerProc = void (*)(Handle hWnd, Msg nMsg, std::uint64_t nId, std::uint64_t nTime);
// Starts or replaces a timer; answers its identifier, 0 on failure.
std::uint64_t SETTIMER(Handle hWnd, std::uint64_t nId, std::uint32_t nElapse,
                       TimerProc nTimerProc = nullptr);
bool KILLTIMER(Handle hWnd, std::uint64_t nId);
// Milliseconds on the system's clock (the headless clock moves only when told).
std::uint64_t GETTICKCOUNT();
std::int16_t GETKEYSTATE(int nKey);
// Whether a toggle key (Num Lock 144, Caps Lock 20, Insert 45...) is on.
bool GETKEYTOGGLE(int nKey);
// Flips a toggle key; Caps Lock and Num Lock on the keyboard itself where the display has one.
void KEYTOGGLE(int nKey);
Color GETSYSCOLORVALUE(int nIndex);
// The next (or previous) tab-stop child after hWndCtl in hWndParent.
Handle NEXTDLGTAB(Handle hWndParent, Handle hWndCtl = 0, bool lPrevious = false);

// ---- size limits, dropped files ------------------------------------------------------------
// Writes each present element of aMinMaxInfo into the size-limit structure at pInfo; answers 0.
int SETMINMAX(LParam pInfo, const std::vector<Opt<int>>& aMinMaxInfo);
void DRAGACCEPTFILES(Handle hWnd, bool lAccept);
// {x, y} of the drop in client coordinates.
std::array<int, 2> DRAGQUERYPOINT(Handle hDrop);
std::vector<std::string> DRAGQUERYFILES(Handle hDrop);
void DRAGFINISH(Handle hDrop);

} // namespace korvel
