// TMenu and TMenuItem: menu bars, popup menus, submenus and system menus built from items, the
// pull-down builder (MENUBEGIN / MENUADDITEM / MENUEND), accelerator tables (TAccTable,
// SETACCTABLE) and the dispatch of a chosen item's command to its action.
#pragma once

#include "base/object.h"
#include "base/types.h"
#include "base/value.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvel {

class TWindow;
class TMenu;
class TMenuItem;

// What choosing an item does: a callback that receives the item, or a submenu the item opens.
class MenuAction {
public:
    MenuAction() = default;
    MenuAction(std::nullptr_t) {}
    MenuAction(std::shared_ptr<TMenu> oMenu) : menu_(std::move(oMenu)) {}
    template <class F>
    requires(std::invocable<F&, TMenuItem&> && !std::is_same_v<std::decay_t<F>, MenuAction> &&
             !std::is_convertible_v<F, std::shared_ptr<TMenu>>) MenuAction(F f)
        : fn_(std::move(f)) {}

    bool IsCallback() const { return static_cast<bool>(fn_); }
    bool IsMenu() const { return menu_ != nullptr; }
    const std::shared_ptr<TMenu>& AsMenu() const { return menu_; }
    explicit operator bool() const { return IsCallback() || IsMenu(); }
    Value operator()(TMenuItem& oItem) const { return fn_ ? fn_(oItem) : Value{}; }

private:
    Callback<TMenuItem&> fn_;
    std::shared_ptr<TMenu> menu_;
};

// One accelerator: a key with its modifier flags (4 Shift, 8 Ctrl, 16 Alt) and the command.
struct AccItem {
    int nVirtKey = 0;
    int nVKState = 0;
    int nId = 0;
    friend bool operator==(const AccItem&, const AccItem&) = default;
};

// Builds a native accelerator table from the items (the virtual-key flag 1 is added to every
// modifier set) and makes it the process's single active table, destroying the one it replaces;
// answers its handle. Without items the active table is destroyed and cleared (answer 0).
Handle SETACCTABLE(std::optional<std::vector<AccItem>> aItems = std::nullopt);

class TAccTable : public TObject {
public:
    std::string ClassName() const override { return "TACCTABLE"; }
    bool IsKindOf(const std::string& c) const override {
        return c == "TACCTABLE" || TObject::IsKindOf(c);
    }

    Handle nHandle = 0; // the native table while this one is active
    std::vector<AccItem> aItems;

    // Adds a key; a key with the same modifiers already in the table is rebound in place.
    void Add(int nVirtKey, int nVKState, int nId);
    // Makes this table the active one.
    Handle Activate();
    // Destroys the native table when this one is still the active one.
    void End();
};

class TMenuItem : public TObject {
public:
    std::string ClassName() const override { return "TMENUITEM"; }
    bool IsKindOf(const std::string& c) const override {
        return c == "TMENUITEM" || TObject::IsKindOf(c);
    }

    // An item with a fresh command id (the lowest free one from 20000 on); the bitmap comes
    // from the file when it exists, then from the resource when one is named.
    static std::shared_ptr<TMenuItem>
    New(Opt<std::string> cPrompt = std::nullopt, Opt<std::string> cMsg = std::nullopt,
        bool lChecked = false, bool lActive = true, MenuAction bAction = {},
        const std::string& cBmpFile = "", Opt<std::string> cResName = std::nullopt,
        Opt<int> nVKState = std::nullopt, Opt<int> nVirtKey = std::nullopt, bool lHelp = false,
        Opt<int> nHelpId = std::nullopt, Callback<TMenuItem&> bWhen = {}, bool lBreak = false,
        KvCallLine nCalledFrom = {});

    // ---- data members --------------------------------------------------------------------
    Opt<std::string> cPrompt; // absent with no bitmap: a separator
    Opt<std::string> cMsg;
    std::string cVarName;
    int nId = 0;
    Opt<int> nHelpId;
    MenuAction bAction;
    Callback<TMenuItem&> bWhen;
    Opt<std::string> cWebAction;
    bool lActive = true;
    bool lBreak = false;
    bool lChecked = false;
    bool lHelp = false;
    std::weak_ptr<TMenu> oMenu; // the menu that holds the item
    Handle hBitmap = 0;         // owned by the item
    Opt<int> nVKState;
    Opt<int> nVirtKey;
    Value Cargo;
    Callback<TMenuItem&> OnActivate;
    Callback<std::shared_ptr<TWindow>, TMenuItem&> OnClick;

    // ---- methods -------------------------------------------------------------------------
    std::string cCaption() const { return cPrompt.value_or(std::string()); }
    void cCaption(const std::string& cText) { SetPrompt(cText); }
    void SetPrompt(const std::string& cText);
    void SetCheck(bool lOnOff);
    void Enable();
    void Disable();
    // The help topic: the item's own, else the menu's.
    void HelpTopic();
    // Deletes the bitmap and gives the id back; a second call does nothing.
    void End();
    // Takes the item out of its menu (ending the submenu it opens); answers the native result.
    bool Destroy();
    std::string Property(int n) const;
    std::vector<std::string> Event(int n) const;
    int PropCount() const;
    int EveCount() const;
    virtual void Inspect() {}
    virtual void Refresh() {}
    // Gives the item another command id (a record read back keeps its ids); the id it held goes
    // back to the pool.
    void _nId(int nNewId);

    // Attaches behaviour to an entry of a menu read from a resource (see menu_resource.cpp):
    // the item registered with nId in the menu takes the given values.
    TMenuItem& ReDefine(Opt<std::string> cPrompt = std::nullopt,
                        Opt<std::string> cMsg = std::nullopt, Opt<bool> lChecked = std::nullopt,
                        Opt<bool> lActive = std::nullopt, MenuAction bAction = {},
                        Opt<std::string> cBmpFile = std::nullopt,
                        Opt<std::string> cResName = std::nullopt,
                        std::shared_ptr<TMenu> oMenu = nullptr, MenuAction bAction2 = {},
                        Opt<int> nId = std::nullopt, Opt<int> nVKState = std::nullopt,
                        Opt<int> nVirtKey = std::nullopt, Opt<int> nHelpId = std::nullopt,
                        Callback<TMenuItem&> bWhen = {});

    // Persistence (classes/persist.h): the record of the members that differ from a fresh
    // item's, reading one back (false, nothing changed, when invalid), the text form.
    std::optional<std::string> Save();
    bool Load(std::string_view cData);
    std::string SaveToText(int nIndent = 0, const std::string& cVarName = {});

    // The command id the native menu knows the item by: its id, or for a submenu opener the
    // handle of the submenu when it was added.
    std::uint32_t NativeId() const;
    bool IsSubMenuOpener() const { return bAction.IsMenu(); }

    // Class-level data.
    static const std::vector<std::string>& aProperties();
    static const std::vector<std::vector<std::string>>& aEvents();
    // The id the next item would get.
    static int nInitId();
    // Ids held by live items.
    static std::size_t KvLiveIds();

private:
    friend class TMenu;
    bool lIdHeld = false;
    std::uint32_t nNativeId = 0;
};

class TMenu : public TObject {
public:
    std::string ClassName() const override { return "TMENU"; }
    bool IsKindOf(const std::string& c) const override {
        return c == "TMENU" || TObject::IsKindOf(c);
    }

    // A menu bar, or a popup menu (which joins the popup list); with a window, its menu bar.
    static std::shared_ptr<TMenu> New(bool lPopup = false, std::shared_ptr<TWindow> oWnd = nullptr,
                                      bool l2007 = false);
    // Wraps the window's system menu.
    static std::shared_ptr<TMenu> NewSys(std::shared_ptr<TWindow> oWnd);

    // ---- data members --------------------------------------------------------------------
    Handle hMenu = 0;
    std::vector<std::shared_ptr<TMenuItem>> aMenuItems;
    std::weak_ptr<TWindow> oWnd; // the window of a menu bar or system menu
    bool lSysMenu = false;
    bool lPopup = false;
    Opt<int> nHelpId;
    Opt<std::string> cVarName;
    std::shared_ptr<TAccTable> oAccTable;
    std::shared_ptr<TMenuItem> oMenuItemPopup;
    Opt<bool> l2007;
    Value OnInit;

    const std::vector<std::shared_ptr<TMenuItem>>& aItems() const { return aMenuItems; }
    // Appends every item of the list.
    void _aItems(const std::vector<std::shared_ptr<TMenuItem>>& aList);

    // ---- building ------------------------------------------------------------------------
    void Add(std::shared_ptr<TMenuItem> oItem, bool lRoot = false);
    // Before the item at the 1-based position; appended when there is none.
    void Insert(std::shared_ptr<TMenuItem> oItem, int nPos);
    // Brings the menu up to date before it is shown: the 2007 look, the enabling conditions.
    void Initiate();

    // ---- commands ------------------------------------------------------------------------
    void Command(int nId);
    // Shows the menu as a popup at a client point of the window and runs the chosen item's
    // action once the menu has closed.
    void Activate(int nRow, int nCol, std::shared_ptr<TWindow> oWnd, bool lEnd = true,
                  int nFlags = 0);

    // ---- lookups -------------------------------------------------------------------------
    std::shared_ptr<TMenuItem> GetMenuItem(int nId) const;
    static std::shared_ptr<TMenu> GetPopup(Handle hMenu);
    std::shared_ptr<TMenu> GetSubMenu(Handle hMenu) const;
    static std::shared_ptr<TMenuItem> LastItem() { return oLastItem; }
    void HelpTopic();

    // ---- state ---------------------------------------------------------------------------
    void Refresh();
    void Reset();
    void Hilite(int nPos);
    void UnHilite(int nPos);
    void Disable();
    void Enable();
    void DelItems();
    void Destroy();
    void End();

    // Builds the menu from the menu resource named cResName (a text, or an integer id) of the
    // current resource module; a popup is a popup copy of it. A resource that cannot be loaded
    // leaves hMenu 0 and no items.
    TMenu& ReDefine(const Value& cResName, bool lPopup = false);
    // The standard submenus, added to the menu being built (see menu_resource.cpp). AddHelp's
    // first argument is a callback run by "&About...", or the about box's text.
    void AddFile();
    void AddEdit();
    void AddHelp(const Value& xAbout = Value{}, Opt<std::string> cAboutTitle = std::nullopt);
    void AddMdi();

    // Persistence (classes/persist.h), as for TMenuItem.
    std::optional<std::string> Save();
    bool Load(std::string_view cData);
    std::string SaveToText(int nIndent = 0);

    static std::shared_ptr<TMenuItem> oLastItem;
    static const std::vector<std::string>& aProperties();
    static const std::vector<std::vector<std::string>>& aEvents();
    // Live menus of the popup list (popups made by New and submenus added with Add).
    static std::size_t KvPopupCount();
};

// ---- the pull-down builder -------------------------------------------------------------------
// Opens a menu description and answers the new menu. Only the outermost call of a build decides
// the 2007 style; nested calls inherit it.
std::shared_ptr<TMenu> MENUBEGIN(bool lPopup = false, bool lSystem = false,
                                 std::shared_ptr<TWindow> oWnd = nullptr, bool l2007 = false);
// Queues an item on the menu being described (a separator when called without a prompt and a
// bitmap); with a virtual key the item also enters the build's accelerator table. Answers
// nothing when no build is open.
std::shared_ptr<TMenuItem>
MENUADDITEM(Opt<std::string> cPrompt = std::nullopt, Opt<std::string> cMsg = std::nullopt,
            Opt<bool> lChecked = std::nullopt, Opt<bool> lActive = std::nullopt,
            MenuAction bAction = {}, Opt<std::string> cBmpFile = std::nullopt,
            Opt<std::string> cResName = std::nullopt, const Value& uIgnored = Value{},
            MenuAction bAction2 = {}, Opt<int> nVKState = std::nullopt,
            Opt<int> nVirtKey = std::nullopt, Opt<bool> lHelp = std::nullopt,
            Opt<int> nHelpId = std::nullopt, Callback<TMenuItem&> bWhen = {},
            Opt<bool> lBreak = std::nullopt, KvCallLine nCalledFrom = {});
// Closes the description opened by the last MENUBEGIN and answers its menu; a nested menu
// becomes the submenu of the enclosing level's last item. Nothing when no build is open.
std::shared_ptr<TMenu> MENUEND();
std::shared_ptr<TMenu> LASTMENU();
Opt<int> LASTITEMPOS();

// Builds the item objects of a menu whose hMenu is set, from its native entries (submenus
// too). The items take the native ids; no id is drawn from the counter.
void RESBUILD(TMenu& oMenu);
// Appends copies of the source menu's entries (submenus copied too) to the target menu.
void MENUCLONE(Handle hTarget, Handle hSource);
// Whether the clipboard holds something to paste: the Edit submenu's Paste row asks it. By
// default, whether the system clipboard holds a text or a bitmap; a program with data of its own
// to paste installs its own test (an empty function puts the default back).
void KvSetClipboardTest(std::function<bool()> fn);
bool KvClipboardHasData();
// Printer setup, called by the File submenu. The system has no printers of its own; a program
// installs what setting one up does.
void KvSetPrinterSetup(std::function<void()> fn);
void PRINTERSETUP();

} // namespace korvel
