// Dialogs of the Korvel windowing system: in-memory dialog templates, the dialog window class
// (system_class::dialog), modal and modeless dialogs, the keyboard interface of dialogs, and the
// two control classes the system draws and runs itself, "Static" and "Button".
//
// Templates. A dialog template is a byte string, little-endian, every string zero-terminated
// UTF-16 (turned into UTF-8 text; a lone surrogate becomes U+FFFD):
//
//   header   u32 style, u32 extended style, u16 item count, i16 x, i16 y, i16 cx, i16 cy,
//            menu (see "name fields"), window class (name field), caption (string),
//            and only when the style has dialog_style::set_font: u16 point size, face name
//   items    each starts on the next multiple of 4 bytes from the start of the template:
//            u32 style, u32 extended style, i16 x, i16 y, i16 cx, i16 cy, u16 id,
//            window class (name field), text (name field), u16 n = bytes of creation data
//            that follow, then those n bytes
//
// A name field is u16 0 (none), or u16 0xFFFF followed by a u16 number (an atom or ordinal), or
// a zero-terminated UTF-16 string. Item class atoms: 0x80 "Button", 0x81 "Edit", 0x82 "Static",
// 0x83 "ListBox", 0x84 "ScrollBar", 0x85 "ComboBox". Bytes after the last item are ignored. A
// template that ends early anywhere (a field, a string without its terminator, an item, its
// creation data) is malformed and rejected as a whole; nothing is read past its end.
//
// Units. Coordinates in a template are dialog units. With the base units b of
// dialog_base_units() (fixed: 8 pixels across, 16 down, the metrics of the system font), a
// horizontal unit is b.x / 4 pixels and a vertical one b.y / 8 pixels: x_px = x * 8 / 4,
// y_px = y * 16 / 8. The units do not depend on the template's font: a font given in the
// template only changes how the dialog and its items draw text, so that a template built from
// pixels with dialog_base_units() comes back at the same pixels.
// - The header's x, y place the dialog: a child dialog (style::child) relative to its parent's
//   client area; a top-level dialog relative to the top-left corner of its owner's window
//   rectangle (the screen without an owner, or with dialog_style::abs_align);
//   dialog_style::center centres it over its owner (over the screen without one).
// - The header's cx, cy are the size of the dialog's client area; the frame comes on top.
// - An item's x, y, cx, cy are its window rectangle in the dialog's client area.
//
// Creation, in this order: the dialog window (hidden, of the template's class or
// system_class::dialog), the set-font message to the dialog when the template gives a font (the
// dialog owns that font and deletes it when it dies), every item in template order (always a
// child, its creation-message parameter the address of its u16 creation-data size when it has
// creation data) followed by the set-font message when the template gives a font, then the
// init-dialog message (first parameter: the first tab stop, last parameter: the caller's
// parameter). A non-zero answer to it puts the focus on the first tab stop when the dialog
// becomes active (at once for a child dialog). A template whose style has style::visible is shown
// afterwards; a modal dialog is always shown. An item that cannot be created (an unknown class,
// a refusing window procedure) fails the whole dialog unless dialog_style::no_fail_create.
//
// Dialog procedures. A dialog procedure has the signature of a window procedure and sees every
// message of its dialog from the set-font message of the creation on, before the default dialog
// processing. It answers non-zero when it handled the message; the window procedure then answers
// the value the dialog procedure left in the window word dialog_long::msg_result (cleared before
// each call). For the init-dialog, query-drag-icon and the control-colour messages (0x0132 ..
// 0x0138) its answer is the message's result itself (for the colour messages, 0 asks for the
// default colours). The procedure is kept as a procedure handle (register_window_proc) in the
// window word dialog_long::dialog_proc; a stale handle there means no procedure.
//
// Default dialog processing: the erase message fills the client area with the brush the dialog
// answers to the dialog control-colour message (default: the button face, system colour 15);
// every control-colour message (0x0132 .. 0x0138) answers the button face brush with the button
// text colour on a button face background (edit and list colours: the window colours); close
// sends the command message for dialog_id::cancel (with the item of that id, or 0; nothing when
// that item is disabled); dialog_msg::get_def_id / set_def_id read and move the default push
// button; the activation messages keep the focus inside the dialog (the control that had it when
// the dialog lost activation gets it back, else the first tab stop); the set-font / get-font
// messages keep the dialog's font; the next-dialog-control message moves the focus like Tab
// (first parameter 0 next, else previous; with a non-zero last parameter the first parameter is
// the control to focus).
//
// Modal dialogs run a nested message loop: the owner's top-level window is disabled while it
// runs (and enabled again when it ends, before the dialog is destroyed), paints and timers of
// other windows keep flowing, and the loop ends after end_dialog. A quit message ends the loop
// too (the result is then dialog_id::cancel) and is posted again for the caller's loop. The
// owner receives the enter-idle message whenever the loop is about to wait, unless the template
// style has dialog_style::no_idle_msg.
//
// The dialog-message test (dialog_message, installed as the system's dialog-message handler when
// the system starts) takes every message meant for the dialog or one of its descendants and
// handles it itself: it asks the control with the focus what it wants (the get-dialog-code
// message, first parameter the key, last parameter the address of the message) and, unless the
// control wants the key, Tab / Shift+Tab move between tab stops (style::tab_stop, visible,
// enabled; a radio button's group is entered at its checked button when it has one), arrow keys
// move within a group (style::group starts one; a radio button reached so is clicked), Enter
// sends the command of the focused push button, else of the default push button (nothing when
// it is disabled), else dialog_id::ok, Esc sends the command of dialog_id::cancel; characters
// typed with Alt, and plain characters when the focused control does not want characters, go to
// the control whose text has that "&" mnemonic (a static text or group box passes it on: the
// next tab stop after it is focused, a radio group at its checked button; a push button is
// clicked, a check box or radio button focused and clicked, anything else focused). A control
// answering dialog_code::want_message gets every key. Every other message it takes is
// translated (key-downs into characters) and dispatched.
//
// Keyboard cues. A top-level dialog starts with its focus rectangles hidden
// (ui_state::hide_focus, messages.h); Tab, the arrows and mnemonics show them for the rest of
// its life (change_ui_state to the dialog, which tells its tree with update_ui_state). The mouse
// alone never shows them. Other windows show them from the start.
// Keys and characters typed ahead go to the control that has the focus when they are taken, not to
// the one that had it when they were typed.
//
// Commands from the dialog manager carry the id in the low word of the first parameter, the
// notification (button_notify::clicked for keys) in its high word, and the control's window, or
// 0, in the last parameter.
#pragma once

#include "platform/gdi.h"
#include "platform/window_system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// ---- constants -----------------------------------------------------------------------------

namespace dialog_style {
constexpr std::uint32_t abs_align = 0x0001; // x, y are screen coordinates
constexpr std::uint32_t sys_modal = 0x0002;
constexpr std::uint32_t no_fail_create = 0x0010; // items that cannot be created are left out
constexpr std::uint32_t set_font = 0x0040;       // the header carries a point size and face name
constexpr std::uint32_t modal_frame = 0x0080;
constexpr std::uint32_t no_idle_msg = 0x0100;
constexpr std::uint32_t control = 0x0400;
constexpr std::uint32_t center = 0x0800;
} // namespace dialog_style

// Well-known command ids.
namespace dialog_id {
constexpr int ok = 1;
constexpr int cancel = 2;
constexpr int abort = 3;
constexpr int retry = 4;
constexpr int ignore = 5;
constexpr int yes = 6;
constexpr int no = 7;
} // namespace dialog_id

// Messages of the dialog class.
namespace dialog_msg {
// Answers make_long(id, has_def_id) of the default push button, or 0 when there is none.
constexpr Msg get_def_id = 0x0400;
// First parameter: the id of the new default push button (0: none). Answers 1.
constexpr Msg set_def_id = 0x0401;
} // namespace dialog_msg
constexpr std::uint16_t has_def_id = 0x534B;

// Answers to the get-dialog-code message (a control's wishes).
namespace dialog_code {
constexpr LResult want_arrows = 0x0001;
constexpr LResult want_tab = 0x0002;
constexpr LResult want_all_keys = 0x0004;
constexpr LResult want_message = 0x0004;
constexpr LResult has_set_sel = 0x0008;
constexpr LResult def_push_button = 0x0010;
constexpr LResult undef_push_button = 0x0020;
constexpr LResult radio_button = 0x0040;
constexpr LResult want_chars = 0x0080;
constexpr LResult static_ = 0x0100;
constexpr LResult button = 0x2000;
} // namespace dialog_code

// Byte offsets of the dialog window words (get_window_long / set_window_long).
namespace dialog_long {
constexpr int msg_result = 0;  // the result of the message the dialog procedure handled
constexpr int dialog_proc = 8; // handle of the dialog procedure
constexpr int user = 16;       // free for the program
} // namespace dialog_long
// Window extra bytes a dialog class needs (a program's own dialog class: at least this many,
// and a window procedure that passes what it does not handle to default_dialog_proc).
constexpr int dialog_extra_bytes = 24;

// Atoms of the predefined control classes in templates.
namespace class_atom {
constexpr std::uint16_t button = 0x80;
constexpr std::uint16_t edit = 0x81;
constexpr std::uint16_t static_ = 0x82;
constexpr std::uint16_t list_box = 0x83;
constexpr std::uint16_t scroll_bar = 0x84;
constexpr std::uint16_t combo_box = 0x85;
} // namespace class_atom

// ---- the Static class ----------------------------------------------------------------------
// Static texts ask their parent for colours with the static control-colour message (first
// parameter the device context, last the static): the answered brush fills the background; the
// text colour set on the device context is used for text. Without an answer: the button face
// and the window text colour. A disabled static draws its text in the grey text colour. Statics
// are transparent to the mouse (their parent gets the clicks) unless they have
// static_style::notify; then a click sends the command message with static_notify::clicked.
namespace static_style {
constexpr std::uint32_t left = 0x00;        // text, left-aligned, words wrapped
constexpr std::uint32_t center = 0x01;      // text, centred, words wrapped
constexpr std::uint32_t right = 0x02;       // text, right-aligned, words wrapped
constexpr std::uint32_t icon = 0x03;        // the image set with static_msg::set_icon
constexpr std::uint32_t black_rect = 0x04;  // filled with the window frame colour (6)
constexpr std::uint32_t gray_rect = 0x05;   // filled with the button shadow colour (16)
constexpr std::uint32_t white_rect = 0x06;  // filled with the window colour (5)
constexpr std::uint32_t black_frame = 0x07; // a one-pixel frame in those colours
constexpr std::uint32_t gray_frame = 0x08;
constexpr std::uint32_t white_frame = 0x09;
constexpr std::uint32_t simple = 0x0B;            // one line, left-aligned, no wrapping
constexpr std::uint32_t left_no_word_wrap = 0x0C; // left-aligned lines, no wrapping
constexpr std::uint32_t bitmap = 0x0E;            // the bitmap set with static_msg::set_image
constexpr std::uint32_t etched_horz = 0x10;       // an etched line along the top
constexpr std::uint32_t etched_vert = 0x11;       // an etched line along the left side
constexpr std::uint32_t etched_frame = 0x12;      // an etched frame
constexpr std::uint32_t type_mask = 0x1F;
constexpr std::uint32_t no_prefix = 0x0080;    // "&" is shown, nothing underlined
constexpr std::uint32_t notify = 0x0100;       // takes clicks and reports them
constexpr std::uint32_t center_image = 0x0200; // text: one line, centred vertically
constexpr std::uint32_t sunken = 0x1000;       // a sunken edge inside the window
constexpr std::uint32_t end_ellipsis = 0x4000;
} // namespace static_style

namespace static_msg {
constexpr Msg set_icon = 0x0170; // first parameter: image handle; answers the previous one
constexpr Msg get_icon = 0x0171;
constexpr Msg set_image = 0x0172; // first parameter: kind (0 bitmap, 1 icon), last: the handle
constexpr Msg get_image = 0x0173;
} // namespace static_msg

namespace static_notify {
constexpr std::uint32_t clicked = 0;
constexpr std::uint32_t dbl_clk = 1;
} // namespace static_notify

// ---- the Button class ----------------------------------------------------------------------
// Push buttons draw a raised 3-D face in the button colours; the default push button has a black
// outer frame; a pressed one a black frame and a shadow frame with its text moved down and right
// by one pixel; a disabled one grey text with a white shadow; the one with the focus a dotted
// rectangle inside its face. A press of the left button captures the mouse and presses the
// button; leaving it raises it, coming back presses it again; the release over the button clicks
// it: the command message with button_notify::clicked, the button's id and window goes to the
// parent. Space clicks the same way (press on key down, click on key up). Check boxes and radio
// buttons (the automatic kinds change their check on a click; an automatic radio button unchecks
// the other automatic radio buttons of its group) and group boxes ask their parent for colours
// with the static control-colour message, push buttons with the button control-colour message
// (the face keeps the button face colour).
namespace button_style {
constexpr std::uint32_t push_button = 0x00;
constexpr std::uint32_t def_push_button = 0x01;
constexpr std::uint32_t check_box = 0x02;
constexpr std::uint32_t auto_check_box = 0x03;
constexpr std::uint32_t radio_button = 0x04;
constexpr std::uint32_t three_state = 0x05;
constexpr std::uint32_t auto_three_state = 0x06;
constexpr std::uint32_t group_box = 0x07;
constexpr std::uint32_t auto_radio_button = 0x09;
constexpr std::uint32_t owner_draw = 0x0B; // drawn by the parent (the draw-item message)
constexpr std::uint32_t type_mask = 0x0F;
constexpr std::uint32_t left_text = 0x20; // check box / radio button: the box on the right
constexpr std::uint32_t left = 0x100;
constexpr std::uint32_t right = 0x200;
constexpr std::uint32_t center = 0x300;
constexpr std::uint32_t top = 0x400;
constexpr std::uint32_t bottom = 0x800;
constexpr std::uint32_t vcenter = 0xC00;
constexpr std::uint32_t multi_line = 0x2000;
} // namespace button_style

namespace button_msg {
constexpr Msg get_check = 0x00F0; // answers a button_check value
constexpr Msg set_check = 0x00F1; // first parameter: a button_check value
constexpr Msg get_state = 0x00F2; // answers the check | button_state bits
constexpr Msg set_state = 0x00F3; // first parameter: non-zero shows the button pressed
// First parameter: the new button type (the button_style::type_mask bits; the other style bits
// stay); last parameter: non-zero redraws.
constexpr Msg set_style = 0x00F4;
constexpr Msg click = 0x00F5; // clicks the button as the user would
} // namespace button_msg

namespace button_notify {
constexpr std::uint32_t clicked = 0;
} // namespace button_notify

namespace button_check {
constexpr int unchecked = 0;
constexpr int checked = 1;
constexpr int indeterminate = 2;
} // namespace button_check

namespace button_state {
constexpr int pushed = 0x0004;
constexpr int focus = 0x0008;
} // namespace button_state

// Owner-drawn buttons get the draw-item message (DrawItemInfo of menu.h) with this control type.
constexpr std::uint32_t owner_draw_button = 4;

// ---- templates -----------------------------------------------------------------------------

// A class, menu or text field of a template: a name, a number (0xFFFF form) or nothing.
struct TemplateName {
    std::string text;                    // when given as a string
    std::optional<std::uint16_t> number; // when given as 0xFFFF + number
    bool empty() const { return text.empty() && !number; }
    friend bool operator==(const TemplateName&, const TemplateName&) = default;
};

struct DialogItemTemplate {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::uint16_t id = 0;
    TemplateName class_name; // number: a class atom (class_atom)
    TemplateName text;       // number: an ordinal (an image resource), shown as no text
    std::vector<std::uint8_t> creation_data;
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    TemplateName menu;                // kept; menus by name or ordinal are not loaded
    TemplateName class_name;          // empty: system_class::dialog
    std::string caption;
    // Present when the style has dialog_style::set_font.
    int point_size = 0;
    std::string face_name;
    std::vector<DialogItemTemplate> items;
};

// Reads a template; std::nullopt when it is malformed (see the top of this header).
std::optional<DialogTemplate> parse_dialog_template(std::span<const std::uint8_t> bytes);
// Writes a template in the same layout (the header's item count is the number of items; the
// font fields are written when the style has dialog_style::set_font). Texts are UTF-8.
// Coordinates outside -32768..32767 are clamped. An item count above 65535 gives an empty
// result.
std::vector<std::uint8_t> build_dialog_template(const DialogTemplate& dialog);
// An item of a dialog template: a visible child of class `cls` with that text, id and style
// (child and visible added), at `units` (dialog units).
DialogItemTemplate dialog_item(std::string_view cls, std::string text, int item_id,
                               std::uint32_t item_style, Rect units);
// The class name of a predefined control atom ("Button" for 0x80...), or "" for other numbers.
std::string_view class_name_of_atom(std::uint16_t atom);

// ---- units ---------------------------------------------------------------------------------

// The base units: low word 8 (horizontal), high word 16 (vertical).
std::uint32_t dialog_base_units();
// Dialog units to pixels (see the top of this header). Also available for any window.
Rect dialog_units_to_pixels(const Rect& units);

// ---- dialogs -------------------------------------------------------------------------------

using DialogProcFn = LResult (*)(Handle dialog, Msg message, WParam wparam, LParam lparam);

// Creates a modeless dialog; returns its window, or 0 when the template is malformed or the
// dialog cannot be created. `owner` is the parent of a child dialog (required then) and the
// owner of a top-level one (0: none). `proc` may be null (default processing only).
Handle create_dialog_indirect(Handle instance, std::span<const std::uint8_t> dialog_template,
                              Handle owner, DialogProcFn proc, LParam init_param);
// Creates a dialog and runs it modally until end_dialog; returns the value end_dialog was given,
// or std::nullopt when the dialog could not be created (nothing ran then).
std::optional<LResult> dialog_box_indirect(Handle instance,
                                           std::span<const std::uint8_t> dialog_template,
                                           Handle owner, DialogProcFn proc, LParam init_param);
// Ends a dialog with a result: a modal dialog is hidden at once, its owner enabled, and its loop
// returns the result (the window is destroyed then); a modeless dialog is only hidden (destroy it
// with destroy_window). False for a window that is not a dialog.
bool end_dialog(Handle dialog, LResult result);
// True for a window created as a dialog (by the calls above or of a class that uses
// default_dialog_proc).
bool is_dialog(Handle window);
// True between the creation of a modal dialog and the return of its loop.
bool is_modal_dialog(Handle dialog);
// The window procedure of system_class::dialog: calls the dialog procedure and then does the
// default processing. A program's own dialog class passes what it does not handle here.
LResult default_dialog_proc(Handle dialog, Msg message, WParam wparam, LParam lparam);
// The default dialog processing alone (what happens when the dialog procedure declines).
LResult def_dialog_proc(Handle dialog, Msg message, WParam wparam, LParam lparam);

// The dialog-message test (see the top of this header). Installed when the system starts.
bool dialog_message(Handle dialog, const Message& m);

// Items.
Handle dialog_item(Handle dialog, int id); // the direct child with that id, or 0
int dialog_control_id(Handle control);     // 0 for a window that is not a child
LResult send_dialog_item_message(Handle dialog, int id, Msg message, WParam wparam, LParam lparam);
// The next (previous) tab stop after `control` among the dialog's children, wrapping; `control`
// 0 starts at the beginning. 0 when there is none.
Handle next_dialog_tab_item(Handle dialog, Handle control, bool previous);
// The next (previous) visible, enabled control of the group `control` belongs to, wrapping
// within the group; `control` itself when it is alone. 0 for a window that is not a child of the
// dialog.
Handle next_dialog_group_item(Handle dialog, Handle control, bool previous);
// Moves the focus to a control of a dialog, as keyboard navigation does.
bool focus_dialog_item(Handle dialog, Handle control);
// The check state of the button with that id (button_check), 0 when there is none.
int is_dialog_button_checked(Handle dialog, int id);

// ---- the font dialog -----------------------------------------------------------------------

namespace choose_font_flags {
// Offers underline, strike-out and a colour (the colour is answered only with this flag).
constexpr std::uint32_t effects = 0x0100;
} // namespace choose_font_flags

struct ChosenFont {
    LogFont font;
    ColorRef color = 0;
};

// A modal dialog: the faces fontconfig knows, sizes in points (the font height is -pixels at 96
// pixels per inch), bold and italic, with choose_font_flags::effects underline, strike-out and a
// colour, a sample, OK and Cancel. Answers the choice, or std::nullopt when the user cancelled
// or the dialog could not be made. `owner` may be 0.
std::optional<ChosenFont> choose_font(Handle owner, const LogFont& initial, ColorRef initial_color,
                                      std::uint32_t flags);

// ---- the colour dialog ---------------------------------------------------------------------

// A modal dialog "Color": the sixteen standard colours in a list (and the starting colour as
// "Custom" when it is none of them), OK and Cancel. Answers the colour chosen, or std::nullopt
// when the user cancelled or the dialog could not be made. `owner` may be 0.
std::optional<ColorRef> choose_color(Handle owner, ColorRef initial);

} // namespace korvel::platform
