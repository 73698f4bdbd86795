// Dialogs: the dialog manager (dialog.cpp: the dialog class, creation from templates, modal
// loops; dialog_keys.cpp: the keyboard rules), templates in memory (dialog_template.cpp), the
// message box and about box (message_box.cpp) with their system icons (system_icons.cpp), and
// the file, font and colour dialogs (file_dialog.cpp, fontdialog.cpp). Their public calls are in
// dialog.h, message_box.h and file_dialog.h at the top of source/platform; this header holds what
// the other rooms call in them. Nothing outside source/platform includes it.
#pragma once

#include "platform/types.h"

#include <vector>

namespace korvel::platform::detail {

// system_class::dialog, "Static" and "Button", and the dialog-message test (at start-up).
void register_dialog_classes();
// The controls of the group (style::group starts one) `control` belongs to, in creation order.
std::vector<Handle> dialog_group_of(Handle control);

} // namespace korvel::platform::detail
