#include "classes/menu.h"

#include "classes/window.h"
#include "function/errsys.h"
#include "function/resources.h"
#include "platform/menu.h"
#include "platform/window_system.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"
#include "winapi/native.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <utility>

namespace korvel {

namespace pf = platform;

std::shared_ptr<TMenuItem> TMenu::oLastItem;

namespace {

constexpr int kFirstItemId = 20000;

// Command ids held by live items. An id goes back only when the item that drew it ends, so a
// new item never gets the id of a live one, and a rebuilt menu gets its old ids again. Items
// read back from a record keep the ids they were saved with, also while the saved menu lives
// (each window's menu dispatches only its own items): an id is free again once every item
// holding it has ended.
std::multiset<int>& held_ids() {
    static std::multiset<int> ids;
    return ids;
}

// Every id from kFirstItemId up to this one is held: the search for a free id starts here, so
// that building a menu of n items walks over the held ids once, not n times.
int& first_free_hint() {
    static int hint = kFirstItemId;
    return hint;
}

void release_id(int id) {
    auto& ids = held_ids();
    if (auto it = ids.find(id); it != ids.end()) ids.erase(it);
    if (id >= kFirstItemId && id < first_free_hint() && !ids.contains(id)) first_free_hint() = id;
}

int lowest_free_id() {
    const std::multiset<int>& ids = held_ids();
    int id = first_free_hint();
    for (auto it = ids.lower_bound(id); it != ids.end() && *it == id; it = ids.upper_bound(id))
        ++id;
    first_free_hint() = id;
    // An id that is also a live menu handle would be taken for that menu's opener.
    while (ISMENU(static_cast<Handle>(id)) || ids.contains(id))
        ++id;
    return id;
}

// The popup list: every popup made by New and every submenu added with Add, until it ends. It
// maps a native menu handle back to its object. Joining and leaving take constant time, so
// that building or ending a menu of many submenus stays linear.
struct PopupList {
    std::unordered_map<const TMenu*, std::weak_ptr<TMenu>> menus;
    std::size_t purge_at = 64; // menus dropped without End are forgotten when the list grows
};

PopupList& popup_list() {
    static PopupList list;
    return list;
}

void join_popup_list(const std::shared_ptr<TMenu>& m) {
    PopupList& list = popup_list();
    if (list.menus.size() >= list.purge_at) {
        std::erase_if(list.menus, [](const auto& kv) { return kv.second.expired(); });
        list.purge_at = std::max<std::size_t>(64, 2 * list.menus.size());
    }
    // An entry of a dead menu at the same address is replaced.
    list.menus[m.get()] = m;
}

void leave_popup_list(const TMenu* m) {
    popup_list().menus.erase(m);
}

std::shared_ptr<TMenuItem> search_item(const TMenu& menu, std::int64_t nId, int depth) {
    if (depth > 64) return nullptr;
    for (const auto& item : menu.aMenuItems) {
        if (!item) continue;
        if (item->nId == nId) return item;
        if (const std::shared_ptr<TMenu>& sub = item->bAction.AsMenu()) {
            if (sub->hMenu != 0 && static_cast<std::int64_t>(sub->hMenu) == nId) return item;
            if (auto found = search_item(*sub, nId, depth + 1)) return found;
        }
    }
    return nullptr;
}

std::shared_ptr<TMenu> search_submenu(const TMenu& menu, Handle hMenu, int depth) {
    if (depth > 64 || hMenu == 0) return nullptr;
    for (const auto& item : menu.aMenuItems) {
        if (!item) continue;
        if (const std::shared_ptr<TMenu>& sub = item->bAction.AsMenu()) {
            if (sub->hMenu == hMenu) return sub;
            if (auto found = search_submenu(*sub, hMenu, depth + 1)) return found;
        }
    }
    return nullptr;
}

// Ends every item, the items of a submenu before the item that opens it.
void destroy_items(TMenu& menu, int depth) {
    if (depth > 64) return;
    const auto items = menu.aMenuItems;
    for (const auto& item : items) {
        if (!item) continue;
        if (const std::shared_ptr<TMenu>& sub = item->bAction.AsMenu())
            destroy_items(*sub, depth + 1);
        item->End();
    }
}

// The menu as a shared object (null for a menu nobody shares, which then has no items' back
// reference and no popup slot).
std::shared_ptr<TMenu> shared_of(TMenu& m) {
    return std::dynamic_pointer_cast<TMenu>(m.weak_from_this().lock());
}

std::shared_ptr<TWindow> window_of(const std::weak_ptr<TWindow>& w) {
    return w.lock();
}

Handle window_handle(const std::weak_ptr<TWindow>& w) {
    std::shared_ptr<TWindow> p = w.lock();
    return p ? p->hWnd : 0;
}

} // namespace

// ---- accelerator tables --------------------------------------------------------------------

Handle SETACCTABLE(std::optional<std::vector<AccItem>> aItems) {
    const Handle old = KvAccelTable();
    KvSetAccelTable(0);
    if (old) pf::destroy_accelerator_table(old);
    if (!aItems) return 0;
    std::vector<pf::Accelerator> entries;
    for (const AccItem& a : *aItems) {
        pf::Accelerator e;
        e.flags = static_cast<std::uint8_t>((a.nVKState & 0xFF) | FVIRTKEY);
        e.key = static_cast<std::uint16_t>(a.nVirtKey);
        e.command = static_cast<std::uint16_t>(a.nId);
        entries.push_back(e);
    }
    const Handle h = pf::create_accelerator_table(entries);
    KvSetAccelTable(h);
    return h;
}

void TAccTable::Add(int nVirtKey, int nVKState, int nId) {
    for (AccItem& a : aItems)
        if (a.nVirtKey == nVirtKey && a.nVKState == nVKState) {
            a.nId = nId;
            return;
        }
    aItems.push_back({nVirtKey, nVKState, nId});
}

Handle TAccTable::Activate() {
    nHandle = SETACCTABLE(aItems);
    return nHandle;
}

void TAccTable::End() {
    // Also when a running SYSREFRESH holds the table out: it must not come back after its menu.
    if (KvAccelTableInUse(nHandle)) SETACCTABLE();
    nHandle = 0;
}

// ---- items ---------------------------------------------------------------------------------

std::shared_ptr<TMenuItem> TMenuItem::New(Opt<std::string> cPrompt, Opt<std::string> cMsg,
                                          bool lChecked, bool lActive, MenuAction bAction,
                                          const std::string& cBmpFile, Opt<std::string> cResName,
                                          Opt<int> nVKState, Opt<int> nVirtKey, bool lHelp,
                                          Opt<int> nHelpId, Callback<TMenuItem&> bWhen, bool lBreak,
                                          KvCallLine nCalledFrom) {
    KvScope scope("TMenuItem:New", nCalledFrom);
    auto o = std::make_shared<TMenuItem>();
    o->cPrompt = std::move(cPrompt);
    o->cMsg = std::move(cMsg);
    o->lChecked = lChecked;
    o->lActive = lActive;
    o->bAction = std::move(bAction);
    o->lHelp = lHelp;
    o->nHelpId = nHelpId;
    o->bWhen = std::move(bWhen);
    o->lBreak = lBreak;
    o->nId = lowest_free_id();
    held_ids().insert(o->nId);
    o->lIdHeld = true;
    o->cVarName = "oMItem" + std::to_string(o->nId);
    if (!cBmpFile.empty()) {
        std::error_code ec;
        if (std::filesystem::exists(KvNativePath(cBmpFile), ec))
            o->hBitmap = READBITMAP(0, cBmpFile);
    }
    if (cResName && !cResName->empty()) {
        if (Handle res = LOADBITMAP(GETRESOURCES(), Value(*cResName))) {
            if (o->hBitmap) DELETEOBJECT(o->hBitmap);
            o->hBitmap = res;
        }
    }
    if (nVirtKey) {
        o->nVKState = nVKState;
        o->nVirtKey = nVirtKey;
    }
    return o;
}

std::uint32_t TMenuItem::NativeId() const {
    if (nNativeId != 0) return nNativeId;
    if (const std::shared_ptr<TMenu>& sub = bAction.AsMenu()) return sub->hMenu;
    return static_cast<std::uint32_t>(nId);
}

void TMenuItem::SetPrompt(const std::string& cText) {
    cPrompt = cText;
    std::shared_ptr<TMenu> menu = oMenu.lock();
    if (!menu || menu->hMenu == 0) return; // not added yet: the member only
    std::uint32_t flags = 0;
    std::uint64_t id = static_cast<std::uint32_t>(nId);
    if (const std::shared_ptr<TMenu>& sub = bAction.AsMenu()) {
        flags = MF_POPUP;
        id = sub->hMenu;
    } else {
        if (!lActive) flags |= MF_GRAYED | MF_DISABLED;
        if (lChecked) flags |= MF_CHECKED;
        if (lHelp) flags |= MF_HELP;
        if (lBreak) flags |= MF_MENUBREAK;
        if (menu->l2007.value_or(false)) flags |= MF_OWNERDRAW;
    }
    if (MODIFYMENU(menu->hMenu, NativeId(), flags, id, Value(cText)) && bAction.IsMenu())
        nNativeId = static_cast<std::uint32_t>(id);
    if (Handle w = window_handle(menu->oWnd)) DRAWMENUBAR(w);
}

void TMenuItem::SetCheck(bool lOnOff) {
    lChecked = lOnOff;
    std::shared_ptr<TMenu> menu = oMenu.lock();
    if (menu && menu->hMenu) CHECKMENUITEM(menu->hMenu, NativeId(), lOnOff ? MF_CHECKED : 0);
}

void TMenuItem::Enable() {
    lActive = true;
    std::shared_ptr<TMenu> menu = oMenu.lock();
    if (menu && menu->hMenu) ENABLEMENUITEM(menu->hMenu, NativeId(), MF_ENABLED);
    if (const std::shared_ptr<TMenu>& sub = bAction.AsMenu()) sub->Enable();
}

void TMenuItem::Disable() {
    lActive = false;
    std::shared_ptr<TMenu> menu = oMenu.lock();
    if (menu && menu->hMenu) ENABLEMENUITEM(menu->hMenu, NativeId(), MF_GRAYED | MF_DISABLED);
    if (const std::shared_ptr<TMenu>& sub = bAction.AsMenu()) sub->Disable();
}

void TMenuItem::HelpTopic() {
    if (nHelpId)
        HELPTOPIC(*nHelpId);
    else if (std::shared_ptr<TMenu> menu = oMenu.lock())
        menu->HelpTopic();
    else
        HELPINDEX();
}

void TMenuItem::End() {
    if (hBitmap != 0) {
        DELETEOBJECT(hBitmap);
        hBitmap = 0;
    }
    if (lIdHeld) {
        release_id(nId);
        lIdHeld = false;
    }
}

bool TMenuItem::Destroy() {
    std::shared_ptr<TMenu> menu = oMenu.lock();
    if (!menu) return false;
    const std::uint32_t native = NativeId();
    auto& items = menu->aMenuItems;
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const std::shared_ptr<TMenuItem>& i) { return i && i->nId == nId; });
    if (const std::shared_ptr<TMenu>& sub = bAction.AsMenu()) sub->End();
    if (it != items.end()) items.erase(it);
    return menu->hMenu != 0 && REMOVEMENU(menu->hMenu, native, MF_BYCOMMAND);
}

const std::vector<std::string>& TMenuItem::aProperties() {
    static const std::vector<std::string> p = {"cCaption", "cMsg",     "cVarName", "lActive",
                                               "lBreak",   "lChecked", "bAction",  "nId"};
    return p;
}

const std::vector<std::vector<std::string>>& TMenuItem::aEvents() {
    static const std::vector<std::vector<std::string>> e = {{"OnActivate", "oMenuItem"},
                                                            {"OnClick", "oMenuItem"}};
    return e;
}

std::string TMenuItem::Property(int n) const {
    const auto& p = aProperties();
    return n >= 1 && n <= static_cast<int>(p.size()) ? p[static_cast<std::size_t>(n - 1)]
                                                     : std::string();
}

std::vector<std::string> TMenuItem::Event(int n) const {
    const auto& e = aEvents();
    return n >= 1 && n <= static_cast<int>(e.size()) ? e[static_cast<std::size_t>(n - 1)]
                                                     : std::vector<std::string>{};
}

int TMenuItem::PropCount() const {
    return static_cast<int>(aProperties().size());
}

int TMenuItem::EveCount() const {
    return static_cast<int>(aEvents().size());
}

void TMenuItem::_nId(int nNewId) {
    if (nNewId == nId) return;
    const int old = nId;
    if (lIdHeld) release_id(old);
    nId = nNewId;
    held_ids().insert(nId);
    lIdHeld = true;
    // The variable name made from the old id follows the id.
    if (cVarName == "oMItem" + std::to_string(old)) cVarName = "oMItem" + std::to_string(nId);
}

int TMenuItem::nInitId() {
    return lowest_free_id();
}

std::size_t TMenuItem::KvLiveIds() {
    return held_ids().size();
}

// ---- menus ---------------------------------------------------------------------------------

std::shared_ptr<TMenu> TMenu::New(bool lPopup, std::shared_ptr<TWindow> oWnd, bool l2007) {
    auto m = std::make_shared<TMenu>();
    m->lPopup = lPopup;
    m->l2007 = l2007;
    m->hMenu = lPopup ? CREATEPOPUPMENU() : CREATEMENU();
    if (lPopup) join_popup_list(m);
    if (oWnd) oWnd->SetMenu(m);
    return m;
}

std::shared_ptr<TMenu> TMenu::NewSys(std::shared_ptr<TWindow> oWnd) {
    auto m = std::make_shared<TMenu>();
    m->lSysMenu = true;
    m->lPopup = false;
    m->oWnd = oWnd;
    m->hMenu = oWnd ? GETSYSTEMMENU(oWnd->hWnd, false) : 0;
    return m;
}

void TMenu::_aItems(const std::vector<std::shared_ptr<TMenuItem>>& aList) {
    for (const auto& item : aList)
        Add(item);
}

void TMenu::Add(std::shared_ptr<TMenuItem> oItem, bool lRoot) {
    if (!oItem) return;
    if (!l2007) l2007 = false;
    const bool l2007_ = *l2007;
    aMenuItems.push_back(oItem);
    oItem->oMenu = shared_of(*this);
    const bool od = oItem->hBitmap != 0 || (!lRoot && !lSysMenu);
    std::uint32_t flags = 0;
    std::uint64_t id = static_cast<std::uint32_t>(oItem->nId);
    Value last;
    const bool prompt = oItem->cPrompt.has_value();
    if (const std::shared_ptr<TMenu>& sub = oItem->bAction.AsMenu()) {
        id = sub->hMenu;
        if (prompt) {
            flags = MF_POPUP;
            if (l2007_ || od) flags |= MF_OWNERDRAW;
            last = *oItem->cPrompt;
        } else {
            flags = MF_POPUP | MF_BITMAP;
            last = oItem->hBitmap;
        }
        if (oItem->lHelp) flags |= MF_HELP;
        if (oItem->lChecked) flags |= MF_CHECKED;
        if (!oItem->lActive) flags |= MF_GRAYED;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
    } else if (prompt) {
        last = *oItem->cPrompt;
        if (oItem->lActive)
            flags = (l2007_ || od) ? MF_OWNERDRAW : 0;
        else
            flags = MF_DISABLED | MF_GRAYED | MF_OWNERDRAW;
        if (oItem->lChecked) flags |= MF_CHECKED;
        if (oItem->lHelp) flags |= MF_HELP;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
    } else if (oItem->hBitmap) {
        flags = MF_BITMAP;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
        last = oItem->hBitmap;
    } else {
        flags = MF_SEPARATOR;
        if (l2007_) flags |= MF_OWNERDRAW;
        last = "";
    }
    APPENDMENU(hMenu, flags, id, last);
    oItem->nNativeId = static_cast<std::uint32_t>(id);
    if (const std::shared_ptr<TMenu>& sub = oItem->bAction.AsMenu()) join_popup_list(sub);
}

void TMenu::Insert(std::shared_ptr<TMenuItem> oItem, int nPos) {
    if (!oItem) return;
    if (nPos < 1 || nPos > static_cast<int>(aMenuItems.size())) {
        Add(std::move(oItem));
        return;
    }
    const std::shared_ptr<TMenuItem> displaced = aMenuItems[static_cast<std::size_t>(nPos - 1)];
    aMenuItems.insert(aMenuItems.begin() + (nPos - 1), oItem);
    oItem->oMenu = shared_of(*this);
    std::uint32_t flags = 0;
    std::uint64_t id = static_cast<std::uint32_t>(oItem->nId);
    Value last;
    const bool prompt = oItem->cPrompt.has_value();
    if (const std::shared_ptr<TMenu>& sub = oItem->bAction.AsMenu()) {
        id = sub->hMenu;
        if (oItem->hBitmap == 0) {
            flags = MF_POPUP;
            last = oItem->cPrompt.value_or(std::string());
        } else {
            flags = MF_POPUP | MF_BITMAP;
            last = oItem->hBitmap;
        }
        if (oItem->lHelp) flags |= MF_HELP;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
    } else if (prompt) {
        last = *oItem->cPrompt;
        if (oItem->lActive)
            flags = (oItem->hBitmap != 0 || !lSysMenu) ? MF_OWNERDRAW : 0;
        else
            flags = MF_DISABLED | MF_GRAYED;
        if (oItem->lChecked) flags |= MF_CHECKED;
        if (oItem->lHelp) flags |= MF_HELP;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
    } else if (oItem->hBitmap) {
        flags = MF_BITMAP;
        if (oItem->lBreak) flags |= MF_MENUBREAK;
        last = oItem->hBitmap;
    } else {
        flags = MF_SEPARATOR;
        last = "";
    }
    INSERTMENU(hMenu, displaced ? displaced->NativeId() : 0, flags | MF_BYCOMMAND, id, last);
    oItem->nNativeId = static_cast<std::uint32_t>(id);
}

void TMenu::Initiate() {
    if (!l2007) l2007 = false;
    if (*l2007) MITEMS2007(hMenu);
    const auto items = aMenuItems;
    for (const auto& item : items) {
        if (!item || !item->bWhen) continue;
        Value v = item->bWhen(*item);
        if (!v.IsLogical()) continue;
        if (v.AsLogical())
            item->Enable();
        else
            item->Disable();
    }
}

void TMenu::Command(int nId) {
    std::shared_ptr<TMenuItem> item = GetMenuItem(nId);
    if (!item) return;
    if (!item->bAction.IsCallback() && !item->OnClick) return; // a submenu opener
    // A disabled entry cannot be chosen and the accelerator of a disabled entry of the window's
    // menu gives no command (the window system checks both); a command sent by a program runs
    // the item whatever its state, with bWhen as its guard.
    if (item->bWhen) {
        Value v = item->bWhen(*item);
        if (v.IsLogical() && !v.AsLogical()) return;
    }
    oLastItem = item;
    if (lPopup) {
        oMenuItemPopup = item; // runs once the menu has closed
        return;
    }
    if (item->bAction.IsCallback())
        item->bAction(*item);
    else
        item->OnClick(window_of(oWnd), *item);
}

void TMenu::Activate(int nRow, int nCol, std::shared_ptr<TWindow> oOwner, bool lEnd, int nFlags) {
    if (!oOwner || oOwner->hWnd == 0 || hMenu == 0) return;
    std::shared_ptr<TMenu> self = shared_of(*this);
    const pf::Point p = pf::client_to_screen(oOwner->hWnd, {nCol, nRow});
    // A popup still kept by the window ends first, unless it is this very menu.
    if (lEnd && oOwner->oPopup && oOwner->oPopup != self) {
        std::shared_ptr<TMenu> old = std::exchange(oOwner->oPopup, nullptr);
        old->End();
    }
    oOwner->oPopup = self;
    Initiate();
    TRACKPOPUP(hMenu, TPM_RIGHTBUTTON | static_cast<std::uint32_t>(nFlags), p.y, p.x, 0,
               oOwner->hWnd);
    // The command of the chosen item is waiting in the queue: the window hands it to this menu,
    // which records the item.
    SYSREFRESH();
    auto finish = [&] {
        if (!lEnd) return;
        End();
        if (oOwner->oPopup == self) oOwner->oPopup = nullptr;
    };
    try {
        if (std::shared_ptr<TMenuItem> item = std::exchange(oMenuItemPopup, nullptr)) {
            if (item->bAction.IsCallback())
                item->bAction(*item);
            else if (item->OnClick)
                item->OnClick(oWnd.expired() ? oOwner : window_of(oWnd), *item);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

std::shared_ptr<TMenuItem> TMenu::GetMenuItem(int nId) const {
    return search_item(*this, nId, 0);
}

std::shared_ptr<TMenu> TMenu::GetPopup(Handle hMenu) {
    if (hMenu == 0) return nullptr;
    for (const auto& [key, w] : popup_list().menus)
        if (std::shared_ptr<TMenu> m = w.lock(); m && m->hMenu == hMenu) return m;
    return nullptr;
}

std::shared_ptr<TMenu> TMenu::GetSubMenu(Handle h) const {
    return search_submenu(*this, h, 0);
}

void TMenu::HelpTopic() {
    if (nHelpId)
        HELPTOPIC(*nHelpId);
    else if (std::shared_ptr<TWindow> w = window_of(oWnd))
        w->HelpTopic();
    else
        HELPINDEX();
}

void TMenu::Refresh() {
    std::shared_ptr<TWindow> w = window_of(oWnd);
    if (!w) return;
    if (lSysMenu)
        DRAWMENUBAR(w->hWnd); // a system menu is never the window's menu bar
    else if (std::shared_ptr<TMenu> self = shared_of(*this))
        w->SetMenu(self);
}

void TMenu::Reset() {
    std::shared_ptr<TWindow> w = window_of(oWnd);
    if (lSysMenu)
        GETSYSTEMMENU(w ? w->hWnd : 0, true);
    else if (hMenu)
        DESTROYMENU(hMenu);
    // The old items give back their ids and bitmaps.
    destroy_items(*this, 0);
    hMenu = CREATEMENU();
    aMenuItems.clear();
}

void TMenu::Hilite(int nPos) {
    if (nPos >= 1)
        HILITEMENUITEM(window_handle(oWnd), hMenu, static_cast<std::uint32_t>(nPos - 1),
                       MF_BYPOSITION | MF_HILITE);
}

void TMenu::UnHilite(int nPos) {
    if (nPos >= 1)
        HILITEMENUITEM(window_handle(oWnd), hMenu, static_cast<std::uint32_t>(nPos - 1),
                       MF_BYPOSITION);
}

void TMenu::Disable() {
    const auto items = aMenuItems;
    for (const auto& item : items)
        if (item) item->Disable();
}

void TMenu::Enable() {
    const auto items = aMenuItems;
    for (const auto& item : items)
        if (item) item->Enable();
    if (!oWnd.expired()) Refresh();
}

void TMenu::DelItems() {
    // From the last item to the first, each taken out of the native menu at the last position
    // (items are appended after the entries a system menu has of its own), so that no entry is
    // searched for: removing all items takes time in proportion to their number.
    while (!aMenuItems.empty()) {
        std::shared_ptr<TMenuItem> last = std::move(aMenuItems.back());
        aMenuItems.pop_back();
        if (!last) continue;
        const std::uint32_t native = last->NativeId();
        if (const std::shared_ptr<TMenu>& sub = last->bAction.AsMenu()) sub->End();
        if (hMenu == 0) continue;
        const int count = GETMITEMCOUNT(hMenu);
        const auto end = static_cast<std::uint32_t>(std::max(count - 1, 0));
        const auto info = pf::menu_item_info(hMenu, end, pf::ItemBy::Position);
        if (count > 0 && info && info->id == native)
            REMOVEMENU(hMenu, end, MF_BYPOSITION);
        else
            REMOVEMENU(hMenu, native, MF_BYCOMMAND);
    }
}

void TMenu::Destroy() {
    destroy_items(*this, 0);
}

void TMenu::End() {
    if (std::shared_ptr<TWindow> w = window_of(oWnd)) {
        // Detach only what is attached: a system menu is not the window's menu bar.
        if (w->hWnd && hMenu && pf::window_menu(w->hWnd) == hMenu) SETMENU(w->hWnd, 0);
    }
    Destroy();
    DelItems();
    if (hMenu != 0) {
        DESTROYMENU(hMenu);
        hMenu = 0;
    }
    leave_popup_list(this);
    if (oAccTable) oAccTable->End();
}

const std::vector<std::string>& TMenu::aProperties() {
    static const std::vector<std::string> p = {"aItems", "cVarName"};
    return p;
}

const std::vector<std::vector<std::string>>& TMenu::aEvents() {
    static const std::vector<std::vector<std::string>> e = {{"OnInit", "oMenu"}};
    return e;
}

std::size_t TMenu::KvPopupCount() {
    std::size_t n = 0;
    for (const auto& [key, w] : popup_list().menus)
        if (!w.expired()) ++n;
    return n;
}

// ---- the pull-down builder -----------------------------------------------------------------

namespace {

struct BuildLevel {
    std::shared_ptr<TMenu> menu;
    std::vector<std::shared_ptr<TMenuItem>> pending;
};

struct Builder {
    std::vector<BuildLevel> stack;
    std::shared_ptr<TAccTable> accelerators;
    Opt<bool> style; // the 2007 flag of the outermost MENUBEGIN
};

Builder& builder() {
    static Builder b;
    return b;
}

} // namespace

std::shared_ptr<TMenu> MENUBEGIN(bool lPopup, bool lSystem, std::shared_ptr<TWindow> oWnd,
                                 bool l2007) {
    Builder& b = builder();
    if (!b.style) b.style = l2007;
    std::shared_ptr<TMenu> menu;
    if (lSystem) {
        menu = TMenu::NewSys(oWnd);
        if (oWnd) oWnd->oSysMenu = menu;
    } else {
        menu = TMenu::New(lPopup, nullptr, *b.style);
    }
    b.stack.push_back({menu, {}});
    return menu;
}

std::shared_ptr<TMenuItem> MENUADDITEM(Opt<std::string> cPrompt, Opt<std::string> cMsg,
                                       Opt<bool> lChecked, Opt<bool> lActive, MenuAction bAction,
                                       Opt<std::string> cBmpFile, Opt<std::string> cResName,
                                       const Value&, MenuAction bAction2, Opt<int> nVKState,
                                       Opt<int> nVirtKey, Opt<bool> lHelp, Opt<int> nHelpId,
                                       Callback<TMenuItem&> bWhen, Opt<bool> lBreak,
                                       KvCallLine nCalledFrom) {
    KvScope scope("MENUADDITEM", nCalledFrom);
    Builder& b = builder();
    if (b.stack.empty()) return nullptr; // no build is open: nothing to add to
    if (bAction2) bAction = std::move(bAction2);
    auto item = TMenuItem::New(
        std::move(cPrompt), std::move(cMsg), lChecked.value_or(false), lActive.value_or(true),
        std::move(bAction), cBmpFile.value_or(std::string()), std::move(cResName), nVKState,
        nVirtKey, lHelp.value_or(false), nHelpId, std::move(bWhen), lBreak.value_or(false));
    b.stack.back().pending.push_back(item);
    if (nVirtKey) {
        if (!b.accelerators) b.accelerators = std::make_shared<TAccTable>();
        b.accelerators->Add(*nVirtKey, nVKState.value_or(0), item->nId);
    }
    return item;
}

std::shared_ptr<TMenu> MENUEND() {
    Builder& b = builder();
    if (b.stack.empty()) return nullptr;
    BuildLevel level = std::move(b.stack.back());
    const bool root = b.stack.size() == 1 && !level.menu->lPopup;
    for (const auto& item : level.pending)
        level.menu->Add(item, root);
    b.stack.pop_back();
    if (!b.stack.empty()) {
        std::vector<std::shared_ptr<TMenuItem>>& outer = b.stack.back().pending;
        if (!outer.empty()) {
            outer.back()->bAction = level.menu;
        } else {
            // A nested menu with no item to open it could never be shown: it ends at once.
            level.menu->End();
        }
        return level.menu;
    }
    level.menu->oAccTable = std::move(b.accelerators);
    b.accelerators.reset();
    b.style.reset();
    level.menu->Initiate();
    return level.menu;
}

std::shared_ptr<TMenu> LASTMENU() {
    const Builder& b = builder();
    return b.stack.empty() ? nullptr : b.stack.back().menu;
}

Opt<int> LASTITEMPOS() {
    const Builder& b = builder();
    if (b.stack.empty()) return std::nullopt;
    return static_cast<int>(b.stack.back().pending.size());
}

} // namespace korvel

// ---- menus from resources --------------------------------------------------------------------

namespace korvel {

TMenu& TMenu::ReDefine(const Value& cResName, bool lPopup_) {
    // A menu that had a native menu of its own gives it back first.
    if (hMenu != 0 || !aMenuItems.empty()) End();
    lSysMenu = false;
    lPopup = lPopup_;
    aMenuItems.clear();
    hMenu = LOADMENU(GETRESOURCES(), cResName);
    // A resource that cannot be loaded leaves no menu at all, not an empty popup.
    if (hMenu == 0) return *this;
    if (lPopup) {
        const Handle copy = CREATEPOPUPMENU();
        if (copy) MENUCLONE(copy, hMenu);
        DESTROYMENU(hMenu);
        hMenu = copy;
        if (hMenu == 0) return *this;
        if (std::shared_ptr<TMenu> self = shared_of(*this)) join_popup_list(self);
    }
    RESBUILD(*this);
    return *this;
}

namespace {

void resbuild(TMenu& oMenu, int depth) {
    if (depth > 64) return;
    std::shared_ptr<TMenu> self = shared_of(oMenu);
    const int count = GETMITEMCOUNT(oMenu.hMenu);
    for (int p = 0; p < count; ++p) {
        const auto pos = static_cast<std::uint32_t>(p);
        // An item with its defaults and the entry's id: no id is drawn from the pool.
        auto item = std::make_shared<TMenuItem>();
        const int state = GETMENUSTATE(oMenu.hMenu, pos, MF_BYPOSITION);
        const Handle sub = GETSUBMENU(oMenu.hMenu, p);
        item->nId = GETMITEMID(oMenu.hMenu, p);
        item->cPrompt = GETMENUSTRING(oMenu.hMenu, pos, MF_BYPOSITION);
        if (state >= 0 && (state & MF_SEPARATOR)) item->cPrompt.reset();
        item->cMsg = "";
        item->lChecked = state >= 0 && (state & MF_CHECKED);
        item->lActive = state >= 0 && !(state & (MF_GRAYED | MF_DISABLED));
        item->lBreak = state >= 0 && (state & MF_MENUBREAK);
        item->hBitmap = 0;
        item->lHelp = false;
        item->oMenu = self;
        item->cVarName = "oMItem" + std::to_string(item->nId);
        oMenu.aMenuItems.push_back(item);
        if (sub) {
            auto submenu = std::make_shared<TMenu>();
            submenu->hMenu = sub;
            submenu->lSysMenu = false;
            item->bAction = submenu;
            join_popup_list(submenu);
            resbuild(*submenu, depth + 1);
        }
    }
}

} // namespace

void RESBUILD(TMenu& oMenu) {
    resbuild(oMenu, 0);
}

} // namespace korvel
