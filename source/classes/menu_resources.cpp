// Menus from resources (the items' side: TMenuItem:ReDefine, MENUCLONE) and the standard
// submenus File, Edit, Help and Window that a program adds while it builds a menu.
#include "classes/menu.h"
#include "winapi/clipboard.h"

#include "classes/persist.h"
#include "classes/window.h"
#include "function/resources.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/menus.h"
#include "winapi/msgbox.h"
#include "winapi/native.h"

#include <filesystem>

namespace korvel {

namespace {

// Keeps the installed paste test in a function-local static, so it exists on first use from any
// caller; it stays empty until KvSetClipboardTest stores a function.
std::function<bool()>& clipboard_test() {
    static std::function<bool()> fn;
    return fn;
}

// Holds what PRINTERSETUP runs, in the same way as the paste test; while it is empty, PRINTERSETUP
// does nothing.
std::function<void()>& printer_setup() {
    static std::function<void()> fn;
    return fn;
}

} // namespace

void KvSetClipboardTest(std::function<bool()> fn) {
    clipboard_test() = std::move(fn);
}

// An installed test replaces the default check entirely. If it answers false, the Paste row's
// condition is false even when the clipboard holds text.
bool KvClipboardHasData() {
    if (clipboard_test()) return clipboard_test()();
    return ISCLIPBOARDFORMATAVAILABLE(CF_TEXT) || ISCLIPBOARDFORMATAVAILABLE(CF_BITMAP);
}

void KvSetPrinterSetup(std::function<void()> fn) {
    printer_setup() = std::move(fn);
}

void PRINTERSETUP() {
    if (printer_setup()) printer_setup()();
}

// ---- copying native menus
// ------------------------------------------------------------------------

namespace {

// Copies one level and recurses into each submenu. Past 64 levels of nesting the copy stops, so
// the deepest submenus come out empty instead of the recursion going on without bound.
void menuclone(Handle hTarget, Handle hSource, int depth) {
    if (depth > 64) return;
    const int count = GETMITEMCOUNT(hSource);
    for (int p = 0; p < count; ++p) {
        const auto pos = static_cast<std::uint32_t>(p);
        const int state = GETMENUSTATE(hSource, pos, MF_BYPOSITION);
        // An entry whose state is negative is left out of the copy; later entries still follow in
        // their order.
        if (state < 0) continue;
        const std::string text = GETMENUSTRING(hSource, pos, MF_BYPOSITION);
        // The submenu test comes before the separator test, so a popup entry is always copied as a
        // popup, whatever its state bits hold.
        if (const Handle sub = GETSUBMENU(hSource, p)) {
            const Handle copy = CREATEPOPUPMENU();
            // When no native popup can be made, the whole submenu entry is dropped from the copy.
            if (!copy) continue;
            menuclone(copy, sub, depth + 1);
            // The low byte of the state keeps checked, greyed and the breaks.
            APPENDMENU(hTarget, MF_POPUP | (static_cast<std::uint32_t>(state) & 0xFF), copy,
                       Value(text));
        } else if (state & MF_SEPARATOR) {
            // Separators and plain entries keep the source's command id, so a chosen entry of the
            // copy reports the same id as the original.
            APPENDMENU(hTarget, MF_SEPARATOR, static_cast<std::uint32_t>(GETMITEMID(hSource, p)));
        } else {
            APPENDMENU(hTarget, static_cast<std::uint32_t>(state) & 0xFF,
                       static_cast<std::uint32_t>(GETMITEMID(hSource, p)), Value(text));
        }
    }
}

} // namespace

// The copy is appended: entries already in the target stay ahead of the copied ones.
void MENUCLONE(Handle hTarget, Handle hSource) {
    menuclone(hTarget, hSource, 0);
}

// ---- TMenuItem:ReDefine
// ----------------------------------------------------------------------------

TMenuItem& TMenuItem::ReDefine(Opt<std::string> cPrompt_, Opt<std::string> cMsg_,
                               Opt<bool> lChecked_, Opt<bool> lActive_, MenuAction bAction_,
                               Opt<std::string> cBmpFile, Opt<std::string> cResName,
                               std::shared_ptr<TMenu> oMenu_, MenuAction bAction2, Opt<int> nId_,
                               Opt<int> nVKState_, Opt<int> nVirtKey_, Opt<int> nHelpId_,
                               Callback<TMenuItem&> bWhen_) {
    // An explicit menu argument wins over the menu the item already belongs to.
    std::shared_ptr<TMenu> menu = oMenu_ ? oMenu_ : oMenu.lock();
    const int id = nId_.value_or(nId);
    std::shared_ptr<TMenuItem> found = menu ? menu->GetMenuItem(id) : nullptr;
    // A lookup that finds this very object counts as no registered item, so the copy-in and
    // write-back below never work on the item itself.
    if (found.get() == this) found.reset();
    // This object first takes the registered item's state, so the arguments below act as changes
    // on top of it. The result is written back to the registered item at the end.
    if (found) {
        bAction = found->bAction;
        cPrompt = found->cPrompt;
        cMsg = found->cMsg;
        nId = found->nId;
        lChecked = found->lChecked;
        lActive = found->lActive;
        lBreak = found->lBreak;
        lHelp = found->lHelp;
        nHelpId = found->nHelpId;
        oMenu = found->oMenu;
        bWhen = found->bWhen;
        // The picture stays the registered item's: it owns it.
    } else {
        // With no registered item, this object is the item itself and adopts the given id and
        // menu.
        if (nId_) nId = *nId_;
        if (menu) oMenu = menu;
    }
    // Native calls need both a native menu and a nonzero id. Otherwise only the members change.
    const bool known = menu && menu->hMenu && nId != 0;
    // The native menu is touched only when the value really changes. Passing the current value
    // does nothing.
    if (lChecked_ && *lChecked_ != lChecked) {
        lChecked = *lChecked_;
        if (known) CHECKMENUITEM(menu->hMenu, static_cast<std::uint32_t>(nId), lChecked ? 8 : 0);
    }
    if (lActive_ && *lActive_ != lActive) {
        lActive = *lActive_;
        if (known) ENABLEMENUITEM(menu->hMenu, static_cast<std::uint32_t>(nId), lActive ? 0 : 3);
    }
    // An empty prompt is ignored, so ReDefine cannot clear a caption with "".
    if (cPrompt_ && !cPrompt_->empty()) SetPrompt(*cPrompt_);
    if (cMsg_) cMsg = cMsg_;
    if (bAction_) bAction = std::move(bAction_);
    if (oMenu_) oMenu = oMenu_;
    if (nHelpId_) nHelpId = nHelpId_;
    // bAction2 is applied after bAction, so when both are given, bAction2 wins.
    if (bAction2) bAction = std::move(bAction2);
    if (bWhen_) bWhen = std::move(bWhen_);

    // A picture from the file, replaced by one from the resource when there is one.
    Handle picture = 0;
    // A missing or unreadable path leaves no picture. The error_code form of exists reports
    // failure instead of throwing.
    if (cBmpFile && !cBmpFile->empty()) {
        std::error_code ec;
        if (std::filesystem::exists(KvNativePath(*cBmpFile), ec))
            picture = READBITMAP(0, *cBmpFile);
    }
    // A bitmap loaded from the resource replaces the one read from the file, which is deleted
    // because only one picture is kept.
    if (cResName && !cResName->empty())
        if (Handle res = LOADBITMAP(GETRESOURCES(), Value(*cResName))) {
            if (picture) DELETEOBJECT(picture);
            picture = res;
        }

    // nVKState is replaced even when absent. The key then enters the table with modifier 0, and
    // the table is created on first use. Add rebinds a key that already has the same modifiers.
    if (nVirtKey_) {
        nVKState = nVKState_;
        nVirtKey = nVirtKey_;
        if (menu) {
            if (!menu->oAccTable) menu->oAccTable = std::make_shared<TAccTable>();
            menu->oAccTable->Add(*nVirtKey, nVKState.value_or(0), nId);
        }
    }

    // Writes the merged state back to the registered item. nId, oMenu and the held ids are not
    // copied back.
    if (found) {
        found->bAction = bAction;
        found->cPrompt = cPrompt;
        found->cMsg = cMsg;
        found->lChecked = lChecked;
        found->lActive = lActive;
        found->lHelp = lHelp;
        found->lBreak = lBreak;
        found->nHelpId = nHelpId;
        found->bWhen = bWhen;
        // The registered item owns the picture: a new one replaces (and deletes) its old one.
        if (picture) {
            if (found->hBitmap) DELETEOBJECT(found->hBitmap);
            found->hBitmap = picture;
        }
        // The ids stay the registered item's; this object only describes it.
    } else if (picture) {
        // Without a registered item, this object owns the picture and swaps it the same way.
        if (hBitmap) DELETEOBJECT(hBitmap);
        hBitmap = picture;
    }
    return *this;
}

// ---- the standard submenus
// -------------------------------------------------------------------------

namespace {

// The window a standard submenu's actions go to: the menu's window, else the application's.
std::shared_ptr<TWindow> window_of_menu(const std::weak_ptr<TMenu>& menu) {
    // Resolved each time an action runs, so a menu attached to a window after building still
    // reaches that window.
    if (std::shared_ptr<TMenu> m = menu.lock())
        if (std::shared_ptr<TWindow> w = m->oWnd.lock()) return w;
    return WNDMAIN();
}

// Only a weak reference to the menu is captured, so the action does not keep the menu alive. The
// answer of the sent method is discarded.
MenuAction send(std::weak_ptr<TMenu> menu, std::string cMethod, ValueList aArgs = {}) {
    return MenuAction([menu, cMethod, aArgs](TMenuItem&) {
        if (std::shared_ptr<TWindow> w = window_of_menu(menu)) KvSendMethod(*w, cMethod, aArgs);
    });
}

// The windows an MDI frame's client holds, as the frame answers the method "MdiChildCount";
// a window that is no MDI frame holds none.
int mdi_children(const std::weak_ptr<TMenu>& menu) {
    // Without any window the count is 0, which fails every "at least" condition below.
    std::shared_ptr<TWindow> w = window_of_menu(menu);
    return w ? static_cast<int>(KvSendMethod(*w, "MdiChildCount").AsInt()) : 0;
}

// The tab separates a prompt from the accelerator text shown at the right of the row.
const std::string kTab = "\t";

// One row: prompt, message, action, accelerator (modifiers and key, or none), bitmap resource.
void row(const std::string& cPrompt, const std::string& cMsg, MenuAction bAction,
         Opt<int> nVKState = std::nullopt, Opt<int> nVirtKey = std::nullopt,
         Opt<std::string> cResName = std::nullopt, Callback<TMenuItem&> bWhen = {}) {
    // Checked, active, help and break are passed as absent, so MENUADDITEM's defaults apply; no
    // bitmap file is ever given.
    MENUADDITEM(cPrompt, cMsg, std::nullopt, std::nullopt, std::move(bAction), std::nullopt,
                std::move(cResName), Value{}, {}, nVKState, nVirtKey, std::nullopt, std::nullopt,
                std::move(bWhen));
}

void separator() {
    // With no prompt and no bitmap, MENUADDITEM queues a separator.
    MENUADDITEM();
}

} // namespace

// The header item must be queued before MENUBEGIN, because MENUEND makes the nested menu the
// submenu of the enclosing level's last item. A build must already be open; otherwise MENUADDITEM
// answers nothing.
void TMenu::AddFile() {
    // A weak reference to this menu, through which the rows' actions find its window when they
    // run.
    const std::weak_ptr<TMenu> self = std::dynamic_pointer_cast<TMenu>(weak_from_this().lock());
    MENUADDITEM("&File");
    MENUBEGIN(false, false, nullptr, false);
    // The modifier numbers follow AccItem's flags (8 Ctrl, 16 Alt). Only rows given a key enter
    // the build's accelerator table; other shortcuts appear as text only.
    row("&New..." + kTab + "Ctrl+N", "Creates a new file", {}, 8, 78);
    row("&Open..." + kTab + "Ctrl+O", "Open an existing file", send(self, "Open"), 8, 79);
    row("&Save" + kTab + "Ctrl+S", "Saves the active file", {}, 8, 83);
    row("Save &as..." + kTab + "Alt+A", "Saves the active file under a new name", {}, 16, 65);
    row("Save al&l", "Saves all open files", {});
    separator();
    row("&Print..." + kTab + "Ctrl+P", "Prints the active file", send(self, "Print"), 8, 80);
    row("P&rinter Setup..." + kTab + "Alt+P", "Select and setup the printer",
        MenuAction([](TMenuItem&) { PRINTERSETUP(); }), 16, 80);
    separator();
    // Exit's Alt+F4 is text only; choosing the row sends "End" to the window.
    row("&Exit..." + kTab + "Alt+F4", "Quits this application", send(self, "End"));
    MENUEND();
}

void TMenu::AddEdit() {
    const std::weak_ptr<TMenu> self = std::dynamic_pointer_cast<TMenu>(weak_from_this().lock());
    MENUADDITEM("&Edit");
    MENUBEGIN(false, false, nullptr, false);
    // The last text argument names the bitmap resource loaded for the row.
    row("&Undo" + kTab + "Ctrl+Z", "Undoes the last action", send(self, "UnDo"), {}, {}, "UnDo");
    row("&Redo" + kTab + "Ctrl+A", "Redoes the previously undone action", send(self, "ReDo"), {},
        {}, "ReDo");
    separator();
    row("Cu&t" + kTab + "Ctrl+X", "Removes the selection and puts it on the Clipboard",
        send(self, "Cut"), {}, {}, "Cut");
    row("&Copy" + kTab + "Ctrl+C", "Copies the selection and puts it on the Clipboard",
        send(self, "Copy"), {}, {}, "Copy");
    // Paste's condition asks KvClipboardHasData each time it is checked, so an installed test
    // takes effect at once.
    row("&Paste" + kTab + "Ctrl+V", "Insert Clipboard contents at the insertion point",
        send(self, "Paste"), {}, {}, "Paste", [](TMenuItem&) { return KvClipboardHasData(); });
    row("&Delete" + kTab + "Del", "Erases the selection", send(self, "Delete"), {}, {}, "Delete");
    row("&Select All", "Selects the entire document", send(self, "SelectAll"));
    separator();
    row("&Find..." + kTab + "Ctrl+F", "Finds the specified text", send(self, "Find"), 8, 70,
        "Find");
    row("Find &Next" + kTab + "F3", "Repeats the last find", send(self, "FindNext"));
    row("R&eplace..." + kTab + "Ctrl+H", "Replace specific text with different text",
        send(self, "Replace"));
    separator();
    row("Pr&operties" + kTab + "Alt+Enter", "Edits properties of the current selection",
        send(self, "Properties"), {}, {}, "Properties");
    MENUEND();
}

// The Help rows call HELPINDEX and HELPSEARCH directly and need no window, so no weak reference to
// the menu is taken.
void TMenu::AddHelp(const Value& xAbout, Opt<std::string> cAboutTitle) {
    MENUADDITEM("&Help");
    MENUBEGIN(false, false, nullptr, false);
    row("&Contents", "Show the help contents", MenuAction([](TMenuItem&) { HELPINDEX(); }), {}, {},
        "Contents");
    row("&Search for Help on..." + kTab + "F1", "Search the help for a specific item",
        MenuAction([](TMenuItem&) { HELPSEARCH(); }), {}, {}, "SearchHelp");
    row("Using &help", "Show the help index", MenuAction([](TMenuItem&) { HELPINDEX(); }));
    separator();
    MenuAction about;
    // A callback argument is run as it stands; anything else becomes the text of the about box,
    // with the title when one is given.
    if (xAbout.IsCallback())
        about = MenuAction([xAbout](TMenuItem&) { xAbout.Eval(); });
    else
        about = MenuAction([xAbout, cAboutTitle](TMenuItem&) {
            MSGABOUT(xAbout, cAboutTitle ? Value(*cAboutTitle) : Value{});
        });
    // The resource names are compared without regard to case: "About" is the resource "about".
    row("&About...", "Displays program information and copyright", std::move(about), {}, {},
        "About");
    MENUEND();
}

void TMenu::AddMdi() {
    const std::weak_ptr<TMenu> self = std::dynamic_pointer_cast<TMenu>(weak_from_this().lock());
    // when(n) builds a condition that holds while the window's MDI client has at least n children.
    // Next Window asks for 2, since switching needs two windows.
    auto when = [self](int nAtLeast) {
        return Callback<TMenuItem&>(
            [self, nAtLeast](TMenuItem&) { return mdi_children(self) >= nAtLeast; });
    };
    MENUADDITEM("&Window");
    MENUBEGIN(false, false, nullptr, false);
    row("&Tile Vertical", "Vertical arranges the windows as nonoverlapping tiles",
        send(self, "Tile"), {}, {}, {}, when(1));
    // Both tile rows send "Tile": with the argument true for the horizontal layout, with no
    // argument for the vertical one.
    row("&Tile Horizontal", "Horizontal arranges the windows as nonoverlapping tiles",
        send(self, "Tile", {true}), {}, {}, {}, when(1));
    row("&Cascade", "Arranges the windows so they overlap", send(self, "Cascade"), {}, {}, {},
        when(1));
    row("&Next Window" + kTab + "Ctrl+F6", "Selects the next window", send(self, "NextWindow"), {},
        {}, {}, when(2));
    separator();
    row("&Arrange Icons", "Arrange icons at the bottom of the window", send(self, "ArrangeIcons"),
        {}, {}, {}, when(1));
    row("&Iconize All", "Iconize all open windows", send(self, "IconizeAll"), {}, {}, {}, when(1));
    row("C&lose All", "Close all open windows", send(self, "CloseAll"), {}, {}, {}, when(1));
    MENUEND();
}

} // namespace korvel
