// Plain controls of the windowing system:
//
// "EDIT", the edit field, is described in edit.h; "LISTBOX" and "COMBOBOX" in list_box.h. This
// header includes both.
//
// They draw their scroll bars in the scroll-bar areas the window styles style::vscroll and
// style::hscroll reserve: arrow boxes at the ends and a thumb when there is more to see than
// fits; a click on an arrow scrolls a line, on the track a page.
#pragma once

#include "platform/edit.h"
#include "platform/list_box.h"
#include "platform/scroll_bar.h"
#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// Registers "EDIT", "LISTBOX" and "COMBOBOX" (once per system start; later calls do nothing).
void register_text_controls();

} // namespace korvel::platform
