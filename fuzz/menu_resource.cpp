// Arbitrary text through the menu-resource reader. A text it refuses leaves no menu behind; a
// menu it builds is destroyed whole, its submenus included.
#include "platform/menu_resource.h"
#include "platform/handles.h"
#include "platform/menu.h"
#include "platform/session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvel::platform;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SessionOptions o;
    o.backend = BackendKind::Headless;
    if (!initialize(o)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t before = live_handle_count(ObjectKind::Menu);
    if (const Handle menu = menu_from_resource_text(text)) {
        if (!is_menu(menu)) std::abort();
        if (!destroy_menu(menu)) std::abort();
    }
    if (live_handle_count(ObjectKind::Menu) != before) std::abort();
    return 0;
}
