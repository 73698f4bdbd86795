#include "winapi/scroll.h"

#include "platform/scroll_bar.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

int SETSCROLLRANGE(Handle hWnd, int nBar, int nMin, int nMax, bool lRedraw) {
    pf::ScrollInfo info;
    info.mask = pf::scroll_info_mask::range | pf::scroll_info_mask::page |
                pf::scroll_info_mask::disable_no_scroll;
    info.min = nMin;
    info.max = nMax;
    info.page = 1;
    return pf::set_scroll_info(hWnd, nBar, info, lRedraw);
}

int SETSCROLLPOS(Handle hWnd, int nBar, int nPos, bool lRedraw) {
    return pf::set_scroll_pos(hWnd, nBar, nPos, lRedraw);
}

std::array<int, 2> GETSCROLLRANGE(Handle hWnd, int nBar) {
    const auto r = pf::get_scroll_range(hWnd, nBar);
    if (!r) return {0, 0};
    return {r->min, r->max};
}

int GETSCROLLPOS(Handle hWnd, int nBar) {
    return pf::get_scroll_pos(hWnd, nBar);
}

bool SETSCROLLINFO(Handle hWnd, int nBar, int nPage, bool lRedraw) {
    // The call answers the position, which is 0 for a bar at its start: success is whether the
    // bar exists, not what the call answered.
    pf::ScrollInfo probe;
    if (!pf::get_scroll_info(hWnd, nBar, &probe)) return false;
    pf::ScrollInfo info;
    info.mask = pf::scroll_info_mask::page | pf::scroll_info_mask::disable_no_scroll;
    info.page = static_cast<std::uint32_t>(std::max(0, nPage));
    pf::set_scroll_info(hWnd, nBar, info, lRedraw);
    return true;
}

} // namespace korvel
