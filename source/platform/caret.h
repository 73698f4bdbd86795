// The caret: the blinking bar that marks where typed text goes. There is one in the system; a
// window creates it when it gets the focus and destroys it when it loses the focus.
//
// The caret is a rectangle of the window's client area, inverted when drawn. It starts hidden:
// every hide_caret must be matched by a show_caret before it shows. While shown it blinks by a
// timer (caret_blink_time on, as long off), and it shows only while its window has the focus.
// The platform draws it after the window paints, in whatever the paint left, so a window paints
// as if there were no caret; moving, hiding or a blink repaints only the caret's rectangle.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace korvel::platform {

// Makes `window`'s caret, width x height pixels (at least 1 x 1), at (0, 0) and hidden; the one
// there was is destroyed. False for a window that does not exist.
bool create_caret(Handle window, int width, int height);
// False when there is no caret or `window` (0: any) is not its owner.
bool destroy_caret(Handle window = 0);
// Counted: the caret shows once every hide has been matched. False when `window` (0: the
// caret's) is not the caret's owner.
bool hide_caret(Handle window = 0);
bool show_caret(Handle window = 0);
// Client coordinates of the caret's top-left corner. False without a caret.
bool set_caret_pos(Point client);
std::optional<Point> caret_pos();
Handle caret_window(); // 0 without a caret
// Milliseconds of each phase of the blink (at least 10).
void set_caret_blink_time(std::uint32_t ms);
std::uint32_t caret_blink_time();
// Whether the caret is drawn at present: it exists, is shown, its window has the focus and the
// blink is in its on phase.
bool caret_drawn();

} // namespace korvel::platform
