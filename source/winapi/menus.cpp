/*
 * Wraps the platform's menu calls for the framework: each function passes its numbers through and
 * turns the platform's optional answers into plain numbers, texts or flags. The append, insert and
 * modify calls first split their last argument into a text or a bitmap handle through content_of,
 * so one argument can carry either. Absent answers become -1 for state and id lookups, 0 for
 * counts, false for enable and check, and an empty text for strings. LOADMENU turns an integer id
 * into a "#n" name and falls back to the program's instance when given 0.
 */
#include "winapi/menus.h"

#include "platform/menu.h"
#include "platform/menu_resource.h"
#include "platform/window_system.h"

#include <algorithm>

namespace korvel {

namespace pf = platform;

// These flags are handed to the platform unchanged, so compilation stops if any of these five
// values differs from the platform's own.
static_assert(MF_SEPARATOR == pf::menu_flag::separator && MF_POPUP == pf::menu_flag::popup &&
              MF_OWNERDRAW == pf::menu_flag::owner_draw && MF_HELP == pf::menu_flag::help &&
              MF_BYPOSITION == pf::menu_flag::by_position);

namespace {

// The text of a text argument, or the handle of a numeric one.
struct Content {
    std::string text;
    // Stays 0 for a text argument, so the platform gets either a text or a bitmap, never both; an
    // unusable argument leaves both empty.
    Handle bitmap = 0;
};

// A number counts as a bitmap handle only from 1 to 0xFFFFFFFF; zero, negatives, larger numbers
// and other types leave both fields empty. For example, 5 gives bitmap 5 and text "".
Content content_of(const Value& v) {
    Content c;
    if (v.IsText())
        c.text = v.AsText();
    else if (v.IsNumber() && v.AsInt() > 0 && v.AsInt() <= 0xFFFFFFFF)
        c.bitmap = static_cast<Handle>(v.AsInt());
    return c;
}

} // namespace

Handle CREATEMENU() {
    return pf::create_menu();
}

Handle CREATEPOPUPMENU() {
    return pf::create_popup_menu();
}

bool DESTROYMENU(Handle hMenu) {
    return pf::destroy_menu(hMenu);
}

bool APPENDMENU(Handle hMenu, std::uint32_t nFlags, std::uint64_t nIdOrSubMenu,
                const Value& cPromptOrBitmap) {
    const Content c = content_of(cPromptOrBitmap);
    return pf::append_menu(hMenu, nFlags, nIdOrSubMenu, c.text, c.bitmap);
}

bool INSERTMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags, std::uint64_t nIdNew,
                const Value& cPromptOrBitmap) {
    const Content c = content_of(cPromptOrBitmap);
    return pf::insert_menu(hMenu, nPosition, nFlags, nIdNew, c.text, c.bitmap);
}

bool MODIFYMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags, std::uint64_t nIdNew,
                const Value& cPromptOrBitmap) {
    const Content c = content_of(cPromptOrBitmap);
    return pf::modify_menu(hMenu, nPosition, nFlags, nIdNew, c.text, c.bitmap);
}

bool REMOVEMENU(Handle hMenu, std::uint32_t nPosition, std::uint32_t nFlags) {
    return pf::remove_menu(hMenu, nPosition, nFlags);
}

bool ENABLEMENUITEM(Handle hMenu, std::uint32_t nId, std::uint32_t nFlags) {
    // An absent answer and a previous state of 0 both become false, so false alone cannot tell a
    // missing entry from one that had none of the bits set.
    return pf::enable_menu_item(hMenu, nId, nFlags).value_or(0) != 0;
}

bool CHECKMENUITEM(Handle hMenu, std::uint32_t nId, std::uint32_t nFlags) {
    return pf::check_menu_item(hMenu, nId, nFlags).value_or(0) != 0;
}

bool HILITEMENUITEM(Handle hWnd, Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
    return pf::hilite_menu_item(hWnd, hMenu, nItem, nFlags);
}

int GETMENUSTATE(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
    std::optional<std::uint32_t> s = pf::menu_state(hMenu, nItem, nFlags);
    return s ? static_cast<int>(*s) : -1;
}

std::string GETMENUSTRING(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
    std::string s = pf::menu_string(hMenu, nItem, nFlags).value_or(std::string());
    // An absent answer becomes an empty text before the cut to 199.
    if (s.size() > 199) s.resize(199);
    return s;
}

int GETMITEMCOUNT(Handle hMenu) {
    // Answers 0 both for an empty menu and for a failed call.
    return pf::menu_item_count(hMenu).value_or(0);
}

int GETMITEMID(Handle hMenu, int nPos) {
    std::optional<std::uint32_t> id = pf::menu_item_id(hMenu, nPos);
    return id ? static_cast<int>(*id) : -1;
}

Handle GETSUBMENU(Handle hMenu, int nPos) {
    return pf::sub_menu(hMenu, nPos);
}

// lRevert chooses the Revert request, else the plain Get.
Handle GETSYSTEMMENU(Handle hWnd, bool lRevert) {
    return pf::system_menu(hWnd,
                           lRevert ? pf::SystemMenuRequest::Revert : pf::SystemMenuRequest::Get);
}

bool ISMENU(Handle h) {
    return pf::is_menu(h);
}

Handle LOADMENU(Handle hInstance, const Value& cNameOrId) {
    std::string name;
    if (cNameOrId.IsText())
        name = cNameOrId.AsText();
    else if (cNameOrId.IsNumber() && cNameOrId.AsInt() >= 0)
        name = "#" + std::to_string(cNameOrId.AsInt());
    if (name.empty()) return 0;
    // Instance 0 means the program's own module.
    return pf::load_menu(hInstance ? hInstance : pf::program_instance(), name);
}

bool SETMENU(Handle hWnd, Handle hMenu) {
    return pf::set_menu(hWnd, hMenu);
}

void DRAWMENUBAR(Handle hWnd) {
    pf::draw_menu_bar(hWnd);
}

// The unnamed int is the reserved argument and is not used. The point is built as {nCol, nRow}, so
// the column is x and the row is y. True whenever the platform answers any value.
bool TRACKPOPUP(Handle hMenu, std::uint32_t nFlags, int nRow, int nCol, int, Handle hWnd) {
    return pf::track_popup_menu(hMenu, nFlags, {nCol, nRow}, hWnd).has_value();
}

} // namespace korvel
