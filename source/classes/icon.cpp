/*
 * Holds a native icon handle in a shared object that destroys the handle when the object goes. New
 * reads the icon from a regular file when one exists at the name's native path, and from the
 * resources otherwise. KvIconHandle gets the handle back from any object.
 */
#include "classes/icon.h"

#include "platform/icon.h"
#include "winapi/bitmaps.h"

#include <filesystem>

namespace korvel {

namespace pf = platform;

TIcon::~TIcon() {
    End();
}

std::shared_ptr<TIcon> TIcon::New(const std::string& cName) {
    auto o = std::make_shared<TIcon>();
    const std::string path = KvNativePath(cName);
    std::error_code ec;
    if (!cName.empty() && std::filesystem::is_regular_file(path, ec)) {
        o->cIcoFile = cName;
        o->hIcon = pf::load_icon_file(path);
    } else if (!cName.empty()) {
        o->cResName = cName;
        o->hIcon = pf::load_icon_resource(GETRESOURCES(), cName);
    }
    return o;
}

std::shared_ptr<TIcon> TIcon::Wrap(Handle hIcon) {
    auto o = std::make_shared<TIcon>();
    o->hIcon = hIcon;
    return o;
}

void TIcon::End() {
    if (hIcon) pf::destroy_icon(hIcon);
    // Zeroing hIcon means a destructor that runs after an explicit End does not destroy the handle
    // a second time.
    hIcon = 0;
}

Handle KvIconHandle(const std::shared_ptr<TObject>& oIcon) {
    const auto icon = std::dynamic_pointer_cast<TIcon>(oIcon);
    return icon ? icon->hIcon : 0;
}

} // namespace korvel
