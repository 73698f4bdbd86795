// The file-open dialog: the current directory's subdirectories and the files that match a
// pattern, in a "LISTBOX", a field for the file's name, OK and Cancel.
//
// The list holds "[..]" (the parent directory) first, then the subdirectories as "[name]", then
// the matching files, each group sorted without regard to case; it has the focus when the
// dialog opens, with the first file selected and its name in the field (the first row when there
// is no file). Choosing a row puts a
// file's name in the field (and empties it for a directory); a double click or OK on a
// directory row opens that directory, on a file row chooses it. OK with a name in the field
// opens it when it names a directory, takes it as the new pattern when it holds "*" or "?",
// chooses it when it names an existing file, and otherwise beeps and stays. Names are taken as
// the bytes the directory holds; a directory that cannot be read shows only "..".
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

struct FileDialogRequest {
    std::string title = "Open";
    // Pairs of a description and its patterns, "|" between all of them ("Bitmaps|*.bmp|All|*");
    // the first pair's patterns are used. A text without "|" is the patterns themselves.
    std::string filter;
    std::string directory; // where the dialog starts; empty: the current directory
};

// The path of the chosen file (the directory shown joined with the name), or std::nullopt when
// the user cancels or the dialog cannot be made.
std::optional<std::string> choose_file(Handle owner, const FileDialogRequest& request);

// The patterns of a filter as the dialog uses them ("*" when it names none).
std::string file_filter_patterns(std::string_view filter);
// Whether a name matches one of the patterns (separated by ";"): "*" any run of bytes, "?" one
// byte, letters compared without regard to case.
bool file_name_matches(std::string_view name, std::string_view patterns);

} // namespace korvel::platform
