// Registration of the text controls: the edit field (edit.cpp), the list (list_box.cpp) and the
// combo box (combo_box.cpp).
#include "platform/text_controls.h"

#include "platform/controls/controls_internal.h"
#include "platform/edit.h"

namespace korvel::platform {

void register_text_controls() {
    register_edit_class();
    detail::register_list_box_class();
    detail::register_combo_box_class();
}

} // namespace korvel::platform
