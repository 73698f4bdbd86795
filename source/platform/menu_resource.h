// Menus kept as resources of a resource module (see dib.h for modules and their names).
//
// A menu resource is a small text, one statement per line (the format is described in
// docs/PERSISTENCE.md):
//
//     # a comment
//     item "&Open...\tCtrl+O" 101 checked
//     separator
//     popup "&Recent"
//         item "One" 110 grayed break
//     end
//
// `item "text" ID [flags]` appends a command entry (ID 0 to 65535), `separator [ID]` a
// separator, `popup "text" [flags]` ... `end` a submenu. Flags: checked, grayed, disabled,
// break (a new column), barbreak (a new column with a line), help. In texts, \t is a tab, \"
// a double quote and \\ a backslash. Anything else makes the whole resource unreadable.
//
// A module's menus are found in its embedded table (add_menu_resource), then in its directory
// as the file "NAME.menu" (the name compared without regard to case; "#N" is the file
// "N.menu").
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// The most a menu resource may nest popups, and its largest size in bytes.
inline constexpr int kMenuResourceMaxDepth = 16;
inline constexpr std::size_t kMenuResourceMaxSize = std::size_t{1} << 20;

// Adds a menu resource to the module's table under a name; false for a dead module, an empty
// name or a text that is not a valid menu resource.
bool add_menu_resource(Handle module, std::string_view name, std::string_view text);
// Builds a new menu (a menu bar) from the text; 0 when the text is not a valid menu resource
// (nothing is left behind then).
Handle menu_from_resource_text(std::string_view text);
// Builds a new menu from the module's menu resource of that name; 0 when there is none or it
// is not valid.
Handle load_menu(Handle module, std::string_view name);

} // namespace korvel::platform
