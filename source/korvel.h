// Korvel for programs: one include gives the whole public framework, the classes (TWindow and
// its controls, dialogs, menus, brushes, fonts, timers, INI files, the clipboard), the free
// functions (ALERT, the error handler, the resource registry), the native calls programs make
// (geometry and painting helpers, graphics objects, message boxes, menus, bitmaps, scroll bars)
// and KvRunProgram, which starts the display and reads the command line every program shares.
//
// The framework's own helpers (the design-mode state of controls, the dialog-template byte
// writer, the number-as-text formatter) are left out: nothing a program calls lives there. The
// windowing system below (source/platform) is not part of this face either; the framework's
// calls wrap what a program needs of it.
#pragma once

#include "base/object.h"
#include "base/rect.h"
#include "base/types.h"
#include "base/value.h"

#include "winapi/app.h"
#include "winapi/automation.h"
#include "winapi/bitmaps.h"
#include "winapi/clipboard.h"
#include "winapi/filedlg.h"
#include "winapi/folder_layout.h"
#include "winapi/gdiobj.h"
#include "winapi/imgfx.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"
#include "winapi/msgbar.h"
#include "winapi/msgbox.h"
#include "winapi/native.h"
#include "winapi/profile.h"
#include "winapi/record.h"
#include "winapi/replay.h"
#include "winapi/scroll.h"
#include "winapi/wndfunc.h"

#include "classes/bitmap.h"
#include "classes/brush.h"
#include "classes/button.h"
#include "classes/checkbox.h"
#include "classes/clipboard.h"
#include "classes/combobox.h"
#include "classes/control.h"
#include "classes/device.h"
#include "classes/dialog.h"
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/get.h"
#include "classes/group.h"
#include "classes/icon.h"
#include "classes/iconctrl.h"
#include "classes/ini.h"
#include "classes/listbox.h"
#include "classes/menu.h"
#include "classes/mget.h"
#include "classes/msgbar.h"
#include "classes/persist.h"
#include "classes/radio.h"
#include "classes/record.h"
#include "classes/say.h"
#include "classes/scrollbar.h"
#include "classes/timer.h"
#include "classes/window.h"

#include "function/alert.h"
#include "function/errlog.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "function/version.h"
