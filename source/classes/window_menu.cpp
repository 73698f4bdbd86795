// The menu side of TWindow: the menu bar, the routing of menu commands to the popup, the menu
// bar or the system menu, the menu messages of a tracked menu, and owner-drawn menu entries.
#include "classes/menu.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window_system.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"
#include "winapi/native.h"

#include <cctype>
#include <utility>

namespace korvel {

namespace pf = platform;

namespace {

// The prompt's pixel width with every "&" taken out, measured in the active window's device
// context with its current font.
int prompt_width(const std::string& cPrompt) {
    if (cPrompt.empty()) return 0;
    std::string plain;
    for (char c : cPrompt)
        if (c != '&') plain += c;
    const Handle wnd = pf::get_active_window();
    const Handle dc = pf::get_dc(wnd);
    pf::Size size;
    if (!dc || !pf::get_text_extent(dc, plain, &size)) size = {};
    if (dc) pf::release_dc(wnd, dc);
    return size.width;
}

} // namespace

void TWindow::SetMenu(std::shared_ptr<TMenu> oNewMenu) {
    oMenu = oNewMenu;
    if (!oNewMenu) {
        if (hWnd) SETMENU(hWnd, 0);
        return;
    }
    oNewMenu->oWnd = std::dynamic_pointer_cast<TWindow>(weak_from_this().lock());
    if (hWnd) SETMENU(hWnd, oNewMenu->hMenu);
    if (oNewMenu->oAccTable) oNewMenu->oAccTable->Activate();
}

bool TWindow::MenuCommand(WParam nWParam, LParam nLParam) {
    const int id = LOWORD(nWParam);
    // A popup the window keeps (activated without ending) takes every command of the window,
    // whatever its source, until it ends; an id it lacks runs nothing.
    if (std::shared_ptr<TMenu> popup = oPopup) {
        popup->Command(id);
        return true;
    }
    // Otherwise the menu bar takes the commands that come from no control (menus, accelerators).
    if (nLParam == 0 && oMenu) {
        oMenu->Command(id);
        return true;
    }
    return false;
}

std::optional<HResult> TWindow::MenuSysCommand(WParam nCmd, LParam) {
    if (!oSysMenu || nCmd >= 0xF000) return std::nullopt;
    oSysMenu->Command(static_cast<int>(nCmd & 0xFFFF));
    return HResult{};
}

HResult TWindow::InitMenuPopup(Handle hMenu, int, bool lSysMenu) {
    if (lSysMenu) {
        if (oSysMenu) oSysMenu->Initiate();
        return std::nullopt;
    }
    if (std::shared_ptr<TMenu> popup = oPopup) {
        popup->Initiate();
        if (std::shared_ptr<TMenu> m = TMenu::GetPopup(hMenu)) m->Initiate();
    } else if (std::shared_ptr<TMenu> bar = oMenu) {
        bar->Initiate();
        if (std::shared_ptr<TMenu> m = bar->GetPopup(hMenu)) m->Initiate();
    }
    return std::nullopt;
}

HResult TWindow::MenuSelect(int nId, int nFlags, Handle hMenu) {
    if (KvCurrentToolTip()) {
        DestroyToolTip();
        // Pending messages are handled now, except while a menu runs its own loop (they are its
        // input).
        if (pf::menu_tracking_owner() == 0) SYSREFRESH();
    }
    if (oMenu || oPopup) {
        std::shared_ptr<TMenu> menu = oPopup ? oPopup : oMenu;
        // Id 0 is the notification of a closing menu: no item.
        oMItemSelect = nId != 0 ? menu->GetMenuItem(nId) : nullptr;
        SetMsg(oMItemSelect ? oMItemSelect->cMsg : std::nullopt);
    }
    if (bMenuSelect) bMenuSelect(oMItemSelect, nFlags, hMenu);
    return std::nullopt;
}

HResult TWindow::MenuChar(int nChar, int, Handle hMenu) {
    std::shared_ptr<TMenu> menu = oPopup ? oPopup : oMenu;
    if (!menu) return std::nullopt;
    if (menu->hMenu != hMenu) {
        menu = menu->GetSubMenu(hMenu);
        if (!menu) return std::nullopt;
    }
    const int want = std::tolower(nChar & 0xFF);
    for (std::size_t n = 0; n < menu->aMenuItems.size(); ++n) {
        const std::shared_ptr<TMenuItem>& item = menu->aMenuItems[n];
        if (!item || !item->cPrompt || item->cPrompt->empty()) continue;
        const std::string& p = *item->cPrompt;
        const std::size_t amp = p.find('&');
        // A prompt ending in "&" has no mnemonic.
        if (amp == std::string::npos || amp + 1 >= p.size()) continue;
        if (std::tolower(static_cast<unsigned char>(p[amp + 1])) == want)
            return MAKELONG(static_cast<int>(n), MNC_EXECUTE);
    }
    return LResult{0};
}

std::optional<HResult> TWindow::MenuMeasureItem(LParam pMeasure) {
    if (pMeasure == 0) return std::nullopt;
    const int id = static_cast<int>(GETMEAITEM(pMeasure));
    std::shared_ptr<TMenuItem> item;
    if (oPopup) item = oPopup->GetMenuItem(id);
    if (!item && oSysMenu) item = oSysMenu->GetMenuItem(id);
    if (!item) {
        oPopup.reset();
        if (oMenu) item = oMenu->GetMenuItem(id);
    }
    if (item) {
        const std::string prompt = item->cPrompt.value_or(std::string());
        double width = 0.9 * prompt_width(prompt);
        if (item->oMenu.lock() != oMenu) width += 30;
        MENUMEASUREITEM(pMeasure, static_cast<int>(width), prompt.empty());
    } else if (ISMENUITEM(pMeasure)) {
        MENUMEASUREITEM(pMeasure, 0, ISMISEPARATOR(pMeasure));
    }
    return HResult{LResult{0}};
}

std::optional<HResult> TWindow::MenuDrawItem(LParam pDrawItem) {
    if (pDrawItem == 0) return std::nullopt;
    std::shared_ptr<TMenu> lookup = oPopup ? oPopup : oSysMenu;
    if (!lookup && !oMenu) return std::nullopt; // nothing to draw it from
    const int id = static_cast<int>(GETDRAWITEM(pDrawItem));
    std::shared_ptr<TMenuItem> item;
    if (lookup && TMenu::GetPopup(GETDRAWMENU(pDrawItem))) {
        item = lookup->GetMenuItem(id);
        if (!item && oPopup) oPopup.reset();
    }
    if (!item && oMenu) item = oMenu->GetMenuItem(id);
    const Handle bar = oMenu ? oMenu->hMenu : 0;
    if (item) {
        std::shared_ptr<TMenu> owner = item->oMenu.lock();
        const std::string text = item->cPrompt.value_or(std::string());
        std::optional<bool> drawn = owner && owner->l2007.value_or(false)
                                        ? MENUDRAW2007(pDrawItem, text, bar, item->hBitmap, hWnd)
                                        : MENUDRAWITEM(pDrawItem, text, bar, item->hBitmap, hWnd);
        if (!drawn) return HResult{};
        return HResult{LResult{0}};
    }
    if (ISMENUITEM(pDrawItem))
        MENUDRAW2007(pDrawItem, ISSEPARATOR(pDrawItem) ? std::string() : MISTEXT(pDrawItem), 0, 0,
                     hWnd);
    return HResult{};
}

void TWindow::ReleaseMenus() {
    // The menu bar's items end (the native bar goes with the native window); the system menu
    // ends whole.
    if (std::shared_ptr<TMenu> bar = std::exchange(oMenu, nullptr)) bar->Destroy();
    if (std::shared_ptr<TMenu> sys = std::exchange(oSysMenu, nullptr)) sys->End();
}

} // namespace korvel
