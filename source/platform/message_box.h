// Ready-made talk with the user: the message box (a modal dialog with an icon, a text and a row
// of buttons chosen by its style), the about box, the system icons they show, and the bell.
//
// The message box is an ordinary modal dialog of this system (dialog.h): it works on every
// backend, takes injected keys and clicks, and looks the same headless and on X11. Keys: Tab and
// the arrows move between the buttons, Enter presses the focused button, Space the focused one as
// well, Alt+letter or the letter alone the button with that mnemonic, Esc (and the close box)
// answers Cancel when the box has a Cancel button, OK when OK is its only button, and does
// nothing otherwise (a Yes/No question must be answered).
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel::platform {

namespace message_box_style {
// Buttons.
constexpr std::uint32_t ok = 0x0;
constexpr std::uint32_t ok_cancel = 0x1;
constexpr std::uint32_t abort_retry_ignore = 0x2;
constexpr std::uint32_t yes_no_cancel = 0x3;
constexpr std::uint32_t yes_no = 0x4;
constexpr std::uint32_t retry_cancel = 0x5;
constexpr std::uint32_t type_mask = 0xF;
// Icons.
constexpr std::uint32_t icon_error = 0x10; // a red disc with a white cross
constexpr std::uint32_t icon_question = 0x20;
constexpr std::uint32_t icon_warning = 0x30; // a yellow triangle with "!"
constexpr std::uint32_t icon_information = 0x40;
constexpr std::uint32_t icon_mask = 0xF0;
// The button that has the focus first (the first one without these).
constexpr std::uint32_t default_button2 = 0x100;
constexpr std::uint32_t default_button3 = 0x200;
constexpr std::uint32_t default_mask = 0xF00;
} // namespace message_box_style

// Shows a message box and waits for the answer: the id of the button pressed (dialog_id::ok,
// cancel, abort, retry, ignore, yes, no). std::nullopt when it could not be shown (a bad owner).
// `owner` (0: none) is disabled while the box runs. The text may hold several lines ("\n" or
// "\r\n"); long lines are wrapped at blanks. Showing a box with an icon sounds the bell with
// the icon's beep type.
std::optional<int> message_box(Handle owner, std::string_view text, std::string_view title,
                               std::uint32_t style);

// The about box: a modal dialog titled "About " + the application text (up to a "#"; what
// follows it becomes the first line instead), with the application icon, the first line, the
// other text and an OK button. False when it could not be shown.
bool about_box(Handle owner, std::string_view application, std::string_view other);

// The button captions of a message box style, left to right, with their ids; the layout and
// tests use them.
struct MessageBoxButton {
    std::string_view caption;
    int id = 0;
};
std::vector<MessageBoxButton> message_box_buttons(std::uint32_t style);

// ---- system icons ----------------------------------------------------------------------------
namespace system_icon {
constexpr int application = 32512;
constexpr int hand = 32513; // error
constexpr int question = 32514;
constexpr int exclamation = 32515; // warning
constexpr int asterisk = 32516;    // information
constexpr int win_logo = 32517;
} // namespace system_icon
constexpr int system_icon_size = 32;

// True for the ids above.
bool is_system_icon(int id);
// Draws a system icon with its top-left corner at (x, y) of a device context; false for an
// unknown id. Only the icon's own pixels are touched.
bool draw_system_icon(Handle dc, int x, int y, int id);
// A new 32 x 32 bitmap holding the icon drawn over `background` (the caller deletes it); 0 for
// an unknown id.
Handle system_icon_bitmap(int id, ColorRef background);

// ---- the bell --------------------------------------------------------------------------------
// Sounds the bell for a beep type (0 or 0xFFFFFFFF the simple beep, or the icon bits of a
// message box style). On X11 the display's bell rings; every backend records the beep.
void message_beep(std::uint32_t type);
// The beeps sounded since the program started (or since the last clear), oldest first.
std::vector<std::uint32_t> beeps();
void clear_beeps();

} // namespace korvel::platform
