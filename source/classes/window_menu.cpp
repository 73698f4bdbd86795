// The menu side of TWindow: menu bar, popup and system-menu dispatch, owner-drawn menu items.
// (Placeholders until the menu classes exist: windows without menus take none of these paths.)
#include "classes/window.h"

namespace korvel {

void TWindow::SetMenu(std::shared_ptr<TMenu> oNewMenu) {
    oMenu = std::move(oNewMenu);
}

bool TWindow::MenuCommand(WParam, LParam) {
    return false;
}

std::optional<HResult> TWindow::MenuSysCommand(WParam, LParam) {
    return std::nullopt;
}

std::optional<HResult> TWindow::MenuDrawItem(LParam) {
    return std::nullopt;
}

std::optional<HResult> TWindow::MenuMeasureItem(LParam) {
    return std::nullopt;
}

HResult TWindow::InitMenuPopup(Handle, int, bool) {
    return std::nullopt;
}

HResult TWindow::MenuSelect(int, int, Handle) {
    return std::nullopt;
}

HResult TWindow::MenuChar(int, int, Handle) {
    return std::nullopt;
}

void TWindow::ReleaseMenus() {
    oMenu.reset();
    oSysMenu.reset();
}

} // namespace korvel
