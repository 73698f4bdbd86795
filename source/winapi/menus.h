// The native menu calls seen from the framework: thin wrappers that take and return plain
// numbers and texts. A handle 0 or a stale handle makes a call fail (false, 0 or an empty text).
// A position argument is 0-based when the by-position flag (MF_BYPOSITION) is given, else it is
// a command id (a submenu opener's command id is its submenu's handle).
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <cstdint>
#include <string>

namespace korvel {

// Menu flags.
constexpr std::uint32_t MF_STRING = 0x0000;
constexpr std::uint32_t MF_ENABLED = 0x0000;
constexpr std::uint32_t MF_UNCHECKED = 0x0000;
constexpr std::uint32_t MF_BYCOMMAND = 0x0000;
constexpr std::uint32_t MF_GRAYED = 0x0001;
constexpr std::uint32_t MF_DISABLED = 0x0002;
constexpr std::uint32_t MF_BITMAP = 0x0004;
constexpr std::uint32_t MF_CHECKED = 0x0008;
constexpr std::uint32_t MF_POPUP = 0x0010;
constexpr std::uint32_t MF_MENUBARBREAK = 0x0020;
constexpr std::uint32_t MF_MENUBREAK = 0x0040;
constexpr std::uint32_t MF_HILITE = 0x0080;
constexpr std::uint32_t MF_OWNERDRAW = 0x0100;
constexpr std::uint32_t MF_BYPOSITION = 0x0400;
constexpr std::uint32_t MF_SEPARATOR = 0x0800;
constexpr std::uint32_t MF_SYSMENU = 0x2000;
constexpr std::uint32_t MF_HELP = 0x4000;
constexpr std::uint32_t MF_MOUSESELECT = 0x8000;

// Popup tracking flags.
constexpr std::uint32_t TPM_LEFTALIGN = 0x0000;
constexpr std::uint32_t TPM_RIGHTBUTTON = 0x0002;
constexpr std::uint32_t TPM_CENTERALIGN = 0x0004;
constexpr std::uint32_t TPM_RIGHTALIGN = 0x0008;
constexpr std::uint32_t TPM_NONOTIFY = 0x0080;
constexpr std::uint32_t TPM_RETURNCMD = 0x0100;

// Answers to the menu-char message (high word).
constexpr int MNC_IGNORE = 0;
constexpr int MNC_CLOSE = 1;
constexpr int MNC_EXECUTE = 2;
constexpr int MNC_SELECT = 3;

// Accelerator modifier flags.
constexpr int FVIRTKEY = 0x01;
constexpr int FSHIFT = 0x04;
constexpr int FCONTROL = 0x08;
constexpr int FALT = 0x10;

Handle CREATEMENU();
Handle CREATEPOPUPMENU();
// Destroys the menu and its submenus.
bool DESTROYMENU(Handle hMenu);
// The last argument is the entry's text when it is a text, else a bitmap handle.
bool APPENDMENU(Handle hMenu, std::uint32_t nFlags, std::uint64_t nIdOrSubMenu,
                const Value& cPromptOrBitmap = Value{});
bool INSERTMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags, std::uint64_t nIdNew,
                const Value& cPromptOrBitmap = Value{});
bool MODIFYMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags, std::uint64_t nIdNew,
                const Value& cPromptOrBitmap = Value{});
bool REMOVEMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags);
// Each answers whether the entry's previous state had the bits set; false when it is missing.
bool ENABLEMENUITEM(Handle hMenu, std::uint32_t nId, std::uint32_t nFlags);
bool CHECKMENUITEM(Handle hMenu, std::uint32_t nId, std::uint32_t nFlags);
bool HILITEMENUITEM(Handle hWnd, Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
// The entry's flags (for a submenu opener the high byte holds its entry count); -1 when the
// entry does not exist.
int GETMENUSTATE(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
// The entry's text, at most 199 characters.
std::string GETMENUSTRING(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
int GETMITEMCOUNT(Handle hMenu);
// The command id at a 0-based position; -1 for a submenu opener or a bad position.
int GETMITEMID(Handle hMenu, int nPos);
Handle GETSUBMENU(Handle hMenu, int nPos);
Handle GETSYSTEMMENU(Handle hWnd, bool lRevert);
bool ISMENU(Handle h);
// A menu resource of the module (0: the program's own), by name or integer id, built into a new
// menu; 0 when there is none (see platform/menu_resource.h for the format).
Handle LOADMENU(Handle hInstance, const Value& cNameOrId);
bool SETMENU(Handle hWnd, Handle hMenu);
void DRAWMENUBAR(Handle hWnd);
// Shows the popup at x = nCol, y = nRow on the screen and tracks it until the user chooses an
// entry (its command is posted to hWnd) or dismisses it. False when it cannot run.
bool TRACKPOPUP(Handle hMenu, std::uint32_t nFlags, int nRow, int nCol, int nReserved, Handle hWnd);

} // namespace korvel
