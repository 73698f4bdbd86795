// The file-open dialog on the framework's side.
#pragma once

#include "base/types.h"

#include <optional>
#include <string>

namespace korvel {

// Asks the user for an existing file in the system's file-open dialog titled cTitle, listing the
// files that match the filter ("description|patterns|...", or the patterns alone, "*.bmp;*.dib")
// in cDirectory (empty: the current directory). The chosen path, or nothing when the user
// cancels. The dialog is modal; headless it takes injected or scripted input like any dialog.
std::optional<std::string> CGETFILE(const std::string& cFilter, const std::string& cTitle,
                                    Handle hOwner = 0, const std::string& cDirectory = "");

} // namespace korvel
