// The standard controls: "Button" (button.cpp), "Static" (static.cpp), "EDIT" (text_controls.cpp),
// "LISTBOX" (list_box.cpp), "COMBOBOX" (combo_box.cpp), "ScrollBar" and the scroll bars of windows
// (scroll_bar.cpp), and the tooltips (tooltip.cpp). Their public calls are in the headers at the
// top of source/platform (dialog.h, text_controls.h, scroll_bar.h, tooltip.h); this header holds
// what the other rooms call in them: the classes' registration, and the window manager's and
// input's hooks. Nothing outside source/platform includes it.
#pragma once

#include "platform/types.h"

namespace korvel::platform::detail {

// Registered with the dialog class (dialogs/dialog.cpp) and at start-up (core/session.cpp).
void register_static_class();
void register_button_class();
void register_tooltip_class();
// Registered by register_text_controls (text_controls.cpp).
void register_list_box_class();
void register_combo_box_class();

// The non-client scroll bars of a window with the scroll styles, drawn on its window DC, and the
// pointer pressed on one of them (hit::vscroll or hit::hscroll) at a screen point.
void paint_window_scroll_bars(Handle window, Handle dc);
void track_window_scroll_bar(Handle window, int hit_code, Point screen);
// The wheel on a window with a vertical bar: line requests to the window. False without one.
bool wheel_window_scroll_bar(Handle window, int delta);

// Tooltips follow the pointer: the deepest window under it, and button presses.
void tooltips_pointer_moved(Handle under);
void tooltips_button_pressed();

} // namespace korvel::platform::detail
