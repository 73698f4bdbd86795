// Stand-in until the device-context layer exists: painting gets no device context.
#include "platform/gdi_bridge.h"

namespace korvel::platform::detail {

Handle create_paint_dc(Handle, const gfx::Region&) {
    return 0;
}
void release_paint_dc(Handle) {}
void paint_non_client(Handle) {}
bool erase_background(Handle, Handle) {
    return false;
}
std::optional<gfx::Region> region_of(Handle) {
    return std::nullopt;
}
Handle make_region_object(const gfx::Region&) {
    return 0;
}
bool delete_region_object(Handle) {
    return false;
}

} // namespace korvel::platform::detail
