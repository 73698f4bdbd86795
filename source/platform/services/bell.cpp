// The bell: rung on the display where there is one, recorded everywhere.
#include "platform/message_box.h"

#include "platform/core/core_internal.h"

namespace korvel::platform {

namespace {

std::vector<std::uint32_t>& beep_log() {
    static std::vector<std::uint32_t> log;
    return log;
}

} // namespace

void message_beep(std::uint32_t type) {
    beep_log().push_back(type);
    // Errors ring loudest, information softest; the simple beep at the display's own volume.
    int percent = 0;
    switch (type & message_box_style::icon_mask) {
    case message_box_style::icon_error:
        percent = 100;
        break;
    case message_box_style::icon_warning:
        percent = 75;
        break;
    case message_box_style::icon_question:
    case message_box_style::icon_information:
        percent = 50;
        break;
    default:
        break;
    }
    if (detail::System* s = detail::sys_if_running(); s && s->backend)
        s->backend->ring_bell(percent);
}

std::vector<std::uint32_t> beeps() {
    return beep_log();
}

void clear_beeps() {
    beep_log().clear();
}

} // namespace korvel::platform
