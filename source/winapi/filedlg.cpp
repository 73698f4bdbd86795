/*
 * Builds a platform file-dialog request from the title, filter and directory and hands it, with
 * the owner window, to the platform's chooser, whose answer is returned unchanged.
 */
#include "winapi/filedlg.h"

#include "platform/file_dialog.h"

namespace korvel {

std::optional<std::string> CGETFILE(const std::string& cFilter, const std::string& cTitle,
                                    Handle hOwner, const std::string& cDirectory) {
    platform::FileDialogRequest request;
    request.title = cTitle;
    request.filter = cFilter;
    request.directory = cDirectory;
    return platform::choose_file(hOwner, request);
}

} // namespace korvel
