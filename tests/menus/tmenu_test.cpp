// TMenu, TMenuItem and the builder: ids, the native flags of Add and Insert, command dispatch,
// the window's menu handlers, and a popup chosen end to end with injected input.
#include "menu_test_util.h"

#include "classes/button.h"
#include "classes/dialog.h"
#include "classes/menu.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/menu.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

using namespace korvel;
namespace pf = korvel::platform;
using menutest::Script;

namespace {

class Menu : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        // The base setup runs first, and ASSERT_NO_FATAL_FAILURE stops this SetUp at once if the
        // headless environment failed to start.
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        KvMenuCheck2007(); // kept for the whole run once made
        // The baselines are read after KvMenuCheck2007, so whatever it creates for the whole run
        // is not counted against any single test.
        windows_before = pf::live_handle_count(pf::ObjectKind::Window);
        menus_before = pf::live_handle_count(pf::ObjectKind::Menu);
        gdi_before = pf::live_gdi_objects();
        // Clearing the last item means LastItem checks in a test see only that test's dispatch,
        // never a choice left over from an earlier test.
        TMenu::oLastItem.reset();
    }
    void TearDown() override {
        // Windows are destroyed and messages pumped before the counts are compared, so handlers
        // run during destruction have released their menus and graphics objects by then.
        korvel_test::destroy_framework_windows();
        menutest::pump();
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows_before);
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before) << "menus left over";
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        // Each TMenuItem must have been ended by the test; a nonzero count means some item still
        // holds its id.
        EXPECT_EQ(TMenuItem::KvLiveIds(), 0u) << "item ids still held";
        SETACCTABLE();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }

    // Creates the main window, shows it and pumps once, so the window has handled its first
    // messages before a test sends it anything.
    static std::shared_ptr<TWindow> make_main() {
        auto w = std::make_shared<TWindow>();
        w->New(2, 2, 20, 60, "Menus");
        pf::show_window(w->hWnd, SW_SHOWNORMAL);
        menutest::pump();
        return w;
    }

    // The demonstration's popup: six tabs, the visible ones checked.
    static std::shared_ptr<TMenu> six_tabs(std::vector<int>* ran = nullptr) {
        // Opens a popup build; each item added up to MENUEND goes into it, and MENUEND returns the
        // finished popup.
        MENUBEGIN(true, false, nullptr, true);
        // Tabs 1, 3 and 5 are checked (i % 2 == 1). When ran is given, each action appends its tab
        // number, so a test can tell which row ran, e.g. {3} for the third row.
        for (int i = 1; i <= 6; ++i)
            MENUADDITEM("Tab " + std::to_string(i), std::nullopt, i % 2 == 1, std::nullopt,
                        [ran, i](TMenuItem&) {
                            if (ran) ran->push_back(i);
                        });
        return MENUEND();
    }

    // Counts read in SetUp and compared again in TearDown.
    std::size_t windows_before = 0, menus_before = 0, gdi_before = 0;
};

// ORs the entry's type and state bits so one compare checks both. With no entry at pos it gives
// 0xFFFFFFFF, which matches no expected flag set.
std::uint32_t native_type(Handle menu, int pos) {
    auto info = pf::menu_item_info(menu, static_cast<std::uint32_t>(pos), pf::ItemBy::Position);
    return info ? info->type | info->state : 0xFFFFFFFF;
}

// ---- ids and the builder -------------------------------------------------------------------

TEST_F(Menu, IdsStartAt20000AndARebuiltPopupGetsTheSameOnes) {
    // The popup is built twice. The second round must see the same ids 20000..20005, because End
    // released all six in the first round.
    for (int round = 0; round < 2; ++round) {
        auto m = six_tabs();
        ASSERT_EQ(m->aItems().size(), 6u);
        for (int i = 0; i < 6; ++i) {
            // Item i gets 20000 + i, and its cVarName is built from that id, e.g. "oMItem20003"
            // for i = 3.
            EXPECT_EQ(m->aItems()[static_cast<std::size_t>(i)]->nId, 20000 + i);
            EXPECT_EQ(m->aItems()[static_cast<std::size_t>(i)]->cVarName,
                      "oMItem" + std::to_string(20000 + i));
        }
        m->End();
        m->End(); // a second End changes nothing
    }
    // A live item keeps its id: the next one does not reuse it.
    auto a = TMenuItem::New("a");
    auto b = TMenuItem::New("b");
    a->End();
    auto c = TMenuItem::New("c");
    EXPECT_EQ(c->nId, 20000); // the lowest free one
    EXPECT_NE(c->nId, b->nId);
    b->End();
    c->End();
    // A second End of c releases nothing more; the count check in TearDown would catch a double
    // release.
    c->End();
    // With every item ended, nInitId reports the lowest free id again, 20000.
    EXPECT_EQ(TMenuItem::nInitId(), 20000);
}

// The five items hold 20000..20004.
TEST_F(Menu, AFreedIdInsideABlockIsTakenFirstAndAnIdHeldTwiceStaysHeld) {
    std::vector<std::shared_ptr<TMenuItem>> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(TMenuItem::New("x"));
    items[2]->End(); // 20002 free, 20003 and 20004 held
    auto d = TMenuItem::New("d");
    // d reuses the hole that items[2] left.
    EXPECT_EQ(d->nId, 20002);
    auto e = TMenuItem::New("e");
    // 20003 and 20004 are still held, so the next free id is the first one past the block.
    EXPECT_EQ(e->nId, 20005); // past the block, not inside it
    // An item read back with the id of a live one holds it too: ending one of the two keeps
    // the id held, ending both frees it.
    auto twin = TMenuItem::New("twin");
    // twin was given 20006 by New and now reads back 20001, so 20001 has two holders.
    twin->_nId(20001);
    // Ending twin drops one hold on 20001; items[1] still holds it.
    twin->End();
    auto f = TMenuItem::New("f");
    // f gets 20006, the id twin gave up, because 20001 is still taken.
    EXPECT_EQ(f->nId, 20006);
    items[1]->End();
    // The last holder of 20001 is gone, so it is now the lowest free id.
    EXPECT_EQ(TMenuItem::nInitId(), 20001);
    // items[1] and items[2] are ended a second time here, which has no further effect.
    for (auto& item : items)
        item->End();
    for (auto* last : {&d, &e, &f})
        (*last)->End();
    // Every id is released, so numbering starts over at 20000.
    EXPECT_EQ(TMenuItem::nInitId(), 20000);
}

TEST_F(Menu, SubmenusNestAndEndingTwiceDoesNotDriftTheIds) {
    // LASTMENU tracks the menu being built.
    std::shared_ptr<TMenu> bar = MENUBEGIN();
    EXPECT_EQ(LASTMENU(), bar);
    MENUADDITEM("&File");
    // A MENUBEGIN that follows an item nests the new menu under that item, here "&File".
    std::shared_ptr<TMenu> file = MENUBEGIN();
    MENUADDITEM("&Open");
    // An item with no prompt becomes a separator, as the check on cPrompt below shows.
    MENUADDITEM();
    MENUADDITEM("E&xit");
    // The position counts the separator too: Open, separator, Exit gives 3.
    EXPECT_EQ(LASTITEMPOS(), 3);
    // MENUEND returns the inner menu, and items after it go to the bar again.
    EXPECT_EQ(MENUEND(), file);
    MENUADDITEM("&Help");
    EXPECT_EQ(MENUEND(), bar);
    EXPECT_EQ(LASTMENU(), nullptr);
    // Once the outermost menu has ended, no menu and no position are in progress.
    EXPECT_EQ(LASTITEMPOS(), std::nullopt);

    ASSERT_EQ(bar->aItems().size(), 2u);
    EXPECT_EQ(bar->aItems()[0]->bAction.AsMenu(), file);
    EXPECT_EQ(file->aItems()[1]->cPrompt, std::nullopt); // a separator
    EXPECT_EQ(GETSUBMENU(bar->hMenu, 0), file->hMenu);
    // The opener is found by its submenu's handle, the items of the submenu by their ids.
    EXPECT_EQ(bar->GetMenuItem(static_cast<int>(file->hMenu)), bar->aItems()[0]);
    EXPECT_EQ(bar->GetMenuItem(file->aItems()[2]->nId), file->aItems()[2]);
    EXPECT_EQ(bar->GetSubMenu(file->hMenu), file);
    EXPECT_EQ(TMenu::GetPopup(file->hMenu), file);
    // File's opener was created first, so its id is the lowest of the build. nInitId returning it
    // after End shows that every id was released.
    const int first = bar->aItems()[0]->nId;
    bar->End();
    // Ending the bar also destroys the submenu's native menu.
    EXPECT_FALSE(ISMENU(file->hMenu));
    EXPECT_EQ(TMenuItem::KvLiveIds(), 0u);
    EXPECT_EQ(TMenuItem::nInitId(), first);
}

TEST_F(Menu, AcceleratorsCollectedByTheBuildAndTheLaterItemWins) {
    std::shared_ptr<TMenu> bar = MENUBEGIN();
    MENUADDITEM("&Edit");
    MENUBEGIN();
    // The two trailing arguments give the accelerator: FCONTROL with 'C', i.e. Ctrl+C.
    auto copy = MENUADDITEM("&Copy\tCtrl+C", {}, {}, {}, {}, {}, {}, {}, {}, FCONTROL, 'C');
    auto dup = MENUADDITEM("C&lone\tCtrl+C", {}, {}, {}, {}, {}, {}, {}, {}, FCONTROL, 'C');
    auto paste = MENUADDITEM("&Paste\tCtrl+V", {}, {}, {}, {}, {}, {}, {}, {}, FCONTROL, 'V');
    MENUEND();
    MENUEND();
    ASSERT_TRUE(bar->oAccTable);
    // Copy and Clone share Ctrl+C. The table keeps one entry for that key, with the later item's
    // id, followed by Ctrl+V.
    EXPECT_EQ(bar->oAccTable->aItems,
              (std::vector<AccItem>{{'C', FCONTROL, dup->nId}, {'V', FCONTROL, paste->nId}}));
    // The losing item keeps its own key member; only the table drops it.
    EXPECT_EQ(copy->nVirtKey, 'C');

    // Attaching the bar activates its table; the loop translates through it.
    auto w = make_main();
    // Attaching the bar makes its table the active one, which KvAccelTable returns.
    w->SetMenu(bar);
    ASSERT_NE(KvAccelTable(), 0u);
    std::vector<pf::Accelerator> entries = pf::accelerator_entries(KvAccelTable());
    ASSERT_EQ(entries.size(), 2u);
    // The native entries add FVIRTKEY to the FCONTROL given by the build.
    EXPECT_EQ(entries[0].flags, FCONTROL | FVIRTKEY);
    // A table that replaces an active one destroys it; ending the old owner leaves the new one.
    auto other = std::make_shared<TAccTable>();
    other->Add('N', FCONTROL, 1);
    const Handle replaced = KvAccelTable();
    // Activating another table destroys the native table that was active, so its entries read back
    // empty.
    other->Activate();
    EXPECT_TRUE(pf::accelerator_entries(replaced).empty());
    // bar's table is no longer active, so ending it leaves other in place.
    bar->oAccTable->End();
    EXPECT_EQ(KvAccelTable(), other->nHandle);
    other->End();
    // Ending the active table leaves no table active.
    EXPECT_EQ(KvAccelTable(), 0u);
}

TEST_F(Menu, BuilderCallsOutOfPlaceDoNoHarm) {
    // With no MENUBEGIN open, there is no menu to add to or end, and both calls return nullptr.
    EXPECT_EQ(MENUADDITEM("stray"), nullptr);
    EXPECT_EQ(MENUEND(), nullptr);
    // A nested menu without an item to open it ends at once.
    std::shared_ptr<TMenu> outer = MENUBEGIN(true);
    // outer has no item yet when this begins, so the nested menu has no opener. "lost" goes into
    // it, and MENUEND leaves it with no native handle.
    std::shared_ptr<TMenu> orphan = MENUBEGIN();
    MENUADDITEM("lost");
    EXPECT_EQ(MENUEND(), orphan);
    EXPECT_EQ(orphan->hMenu, 0u);
    MENUADDITEM("kept");
    EXPECT_EQ(MENUEND(), outer);
    // Only "kept" reached outer.
    EXPECT_EQ(outer->aItems().size(), 1u);
    // Setters of an item that is in no menu change the member only.
    auto loose = TMenuItem::New("&Loose");
    loose->SetCheck(true);
    loose->Disable();
    loose->SetPrompt("&Free");
    EXPECT_TRUE(loose->lChecked);
    EXPECT_FALSE(loose->lActive);
    EXPECT_EQ(loose->cCaption(), "&Free");
    // Destroy reports false for an item that is in no menu.
    EXPECT_FALSE(loose->Destroy());
    loose->End();
    outer->End();
}

// ---- native flags --------------------------------------------------------------------------

TEST_F(Menu, AddGivesTheNativeFlagsOfItsTable) {
    // Each case builds one menu from popup and l2007, adds one item with root, and compares the
    // native flags of position 0.
    struct Case {
        const char* what;
        bool popup, l2007, root;
        std::function<std::shared_ptr<TMenuItem>()> make;
        std::uint32_t flags;
    };
    const std::uint32_t OD = MF_OWNERDRAW;
    // Owner-drawn depends on the table: plain text in a classic bar has no flags, while the 2007
    // bar and every popup entry are owner-drawn. A separator is owner-drawn only in the 2007 look,
    // and an empty prompt counts as text, not as a separator.
    std::vector<Case> cases = {
        {"bar text", false, false, true, [] { return TMenuItem::New("a"); }, 0},
        {"bar text 2007", false, true, true, [] { return TMenuItem::New("a"); }, OD},
        {"popup text (every entry owner-drawn)", true, false, false,
         [] { return TMenuItem::New("a"); }, OD},
        {"inactive", false, false, true, [] { return TMenuItem::New("a", {}, false, false); },
         MF_DISABLED | MF_GRAYED | OD},
        {"checked help break", true, false, false,
         [] { return TMenuItem::New("a", {}, true, true, {}, "", {}, {}, {}, true, {}, {}, true); },
         OD | MF_CHECKED | MF_HELP | MF_MENUBREAK},
        {"separator", true, false, false, [] { return TMenuItem::New(); }, MF_SEPARATOR},
        {"separator 2007", true, true, false, [] { return TMenuItem::New(); }, MF_SEPARATOR | OD},
        {"empty prompt is a prompt", true, false, false, [] { return TMenuItem::New(""); }, OD},
    };
    for (const Case& c : cases) {
        auto m = TMenu::New(c.popup, nullptr, c.l2007);
        m->Add(c.make(), c.root);
        EXPECT_EQ(native_type(m->hMenu, 0), c.flags) << c.what;
        m->End();
    }
    // Openers carry their submenu's handle as id, owner-drawn below the bar only.
    auto bar = TMenu::New();
    auto sub = TMenu::New();
    // The item is unchecked, active and opens sub.
    auto opener = TMenuItem::New("&File", {}, false, true, sub);
    bar->Add(opener, true);
    // In the bar an opener carries only MF_POPUP, not owner-draw.
    EXPECT_EQ(native_type(bar->hMenu, 0), MF_POPUP);
    EXPECT_EQ(GETSUBMENU(bar->hMenu, 0), sub->hMenu);
    auto pop = TMenu::New(true);
    auto sub2 = TMenu::New();
    // The arguments make the item checked and inactive. In a popup the opener gets MF_GRAYED
    // without MF_DISABLED, unlike the plain inactive item in the table above.
    pop->Add(TMenuItem::New("&More", {}, true, false, sub2));
    EXPECT_EQ(native_type(pop->hMenu, 0), MF_POPUP | OD | MF_CHECKED | MF_GRAYED);
    bar->End();
    pop->End();
    // Ending the bar also destroyed its submenu.
    EXPECT_FALSE(ISMENU(sub->hMenu));
}

TEST_F(Menu, InsertPlacesBeforeTheDisplacedItemWithItsOwnFlags) {
    auto m = TMenu::New(true);
    auto sub = TMenu::New();
    auto opener = TMenuItem::New("&Sub", {}, false, true, sub);
    m->Add(opener);
    m->Add(TMenuItem::New("&Last"));
    // An inactive item is owner-drawn when added, not when inserted; inserting before an opener
    // finds it by its submenu's handle.
    auto inactive = TMenuItem::New("&Off", {}, false, false);
    // Insert positions count from 1, so 1 goes before the opener, which becomes native position 0.
    // Items are now inactive, opener, Last.
    m->Insert(inactive, 1);
    auto active = TMenuItem::New("&On");
    // Position 3 is now "&Last", so active goes before it at native position 2.
    m->Insert(active, 3);
    m->Insert(TMenuItem::New("&End"), 99); // no item there: appended
    // The order is inactive, opener, active, Last, End.
    ASSERT_EQ(GETMITEMCOUNT(m->hMenu), 5);
    EXPECT_EQ(GETMITEMID(m->hMenu, 0), inactive->nId);
    // The inserted inactive item lacks MF_OWNERDRAW, which Add would have given it.
    EXPECT_EQ(native_type(m->hMenu, 0), MF_DISABLED | MF_GRAYED);
    EXPECT_EQ(GETSUBMENU(m->hMenu, 1), sub->hMenu);
    EXPECT_EQ(GETMITEMID(m->hMenu, 2), active->nId);
    EXPECT_EQ(native_type(m->hMenu, 2), MF_OWNERDRAW);
    // aItems follows the native order.
    EXPECT_EQ(m->aItems()[1], opener);
    // Enabling, disabling and destroying an opener reach its native entry.
    opener->Disable();
    EXPECT_EQ(native_type(m->hMenu, 1) & (MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);
    opener->Enable();
    EXPECT_EQ(native_type(m->hMenu, 1) & (MF_GRAYED | MF_DISABLED), 0u);
    // Destroy takes the entry out of both the native menu and aItems, and the submenu goes with
    // it.
    EXPECT_TRUE(opener->Destroy());
    EXPECT_EQ(GETMITEMCOUNT(m->hMenu), 4);
    EXPECT_EQ(m->aItems().size(), 4u);
    EXPECT_FALSE(ISMENU(sub->hMenu));
    // A destroyed item still holds its id until End.
    opener->End();
    m->End();
}

TEST_F(Menu, SetPromptTurnsAClassicOwnerDrawnEntryIntoText) {
    auto m = TMenu::New(true);
    auto item = TMenuItem::New("&Old");
    m->Add(item);
    // In a classic popup the entry starts owner-drawn.
    EXPECT_EQ(native_type(m->hMenu, 0), MF_OWNERDRAW);
    item->SetPrompt("&New");
    // After SetPrompt the entry is plain text with no flags set, and the native string holds the
    // new prompt.
    EXPECT_EQ(native_type(m->hMenu, 0), 0u);
    EXPECT_EQ(GETMENUSTRING(m->hMenu, 0, MF_BYPOSITION), "&New");
    item->SetCheck(true);
    // SetCheck reaches the native state of the now-text entry.
    EXPECT_EQ(GETMENUSTATE(m->hMenu, 0, MF_BYPOSITION), static_cast<int>(MF_CHECKED));
    m->End();
}

// ---- dispatch ------------------------------------------------------------------------------

TEST_F(Menu, CommandRunsTheRightActionOrNothing) {
    std::vector<std::string> ran;
    bool when = true;
    std::shared_ptr<TWindow> clicked_with;
    auto w = make_main();
    auto bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    // The fifth argument is the action to run.
    auto open = MENUADDITEM("&Open", {}, {}, {}, [&](TMenuItem&) { ran.push_back("open"); });
    // The last argument is the bWhen guard; it reads when at each dispatch.
    auto guarded = MENUADDITEM(
        "&Guarded", {}, {}, {}, [&](TMenuItem&) { ran.push_back("g"); }, {}, {}, {}, {}, {}, {}, {},
        {}, [&](TMenuItem&) { return when; });
    // The fourth argument false makes the item inactive.
    auto off = MENUADDITEM("O&ff", {}, {}, false, [&](TMenuItem&) { ran.push_back("off"); });
    auto click = MENUADDITEM("&Click");
    MENUEND();
    MENUEND();
    w->SetMenu(bar);
    // OnClick is set after the build and receives the window the bar belongs to.
    click->OnClick = [&](std::shared_ptr<TWindow> o, TMenuItem&) { clicked_with = o; };
    // Native handle of the File submenu, used below as a command id.
    const Handle file = bar->aItems()[0]->bAction.AsMenu()->hMenu;

    // Each of these three dispatches runs nothing and leaves LastItem unset: an unknown id, an
    // opener's handle, and a guard that returns false.
    bar->Command(12345);                  // no such id
    bar->Command(static_cast<int>(file)); // an opener
    when = false;
    bar->Command(guarded->nId); // bWhen says no
    EXPECT_EQ(TMenu::LastItem(), nullptr);
    EXPECT_TRUE(ran.empty());
    // A command for a disabled item runs it: only bWhen guards the dispatch (the window system
    // gives no command for a disabled entry, chosen or by its accelerator).
    bar->Command(off->nId);
    EXPECT_EQ(ran, std::vector<std::string>{"off"});
    EXPECT_EQ(TMenu::LastItem(), off);
    ran.clear();
    when = true;
    // Now that the guard allows it, the guarded action runs, and dispatch order shows in ran.
    bar->Command(guarded->nId);
    bar->Command(open->nId);
    EXPECT_EQ(ran, (std::vector<std::string>{"g", "open"}));
    EXPECT_EQ(TMenu::LastItem(), open);
    // click has no action, so its OnClick handler receives the window.
    bar->Command(click->nId);
    EXPECT_EQ(clicked_with, w);

    // Through the window: menu commands have no control.
    ran.clear();
    // A WM_COMMAND with lParam 0 reaches the bar through the window.
    w->SendMsg(WM_COMMAND, static_cast<WParam>(open->nId), 0);
    EXPECT_EQ(ran, std::vector<std::string>{"open"});
    // Drops the extra reference to w that the click stored.
    clicked_with.reset();
    bar->End();
}

TEST_F(Menu, APopupRecordsTheChoiceAndAKeptPopupTakesEveryCommandOfItsWindow) {
    std::vector<int> ran;
    std::vector<std::string> bar_ran;
    auto w = make_main();
    auto bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    auto open = MENUADDITEM("&Open", {}, {}, {}, [&](TMenuItem&) { bar_ran.push_back("open"); });
    MENUEND();
    MENUEND();
    w->SetMenu(bar);
    int clicks = 0;
    auto button = std::make_shared<TButton>();
    button->New(
        1, 1, "&Push", w, [&](TButton&) { ++clicks; }, 60, 20, std::nullopt, nullptr, false, true);
    // Button command: the button's id in the low word and notification code 0 in the high word.
    const WParam button_command = MAKELONG(static_cast<int>(button->nId.value_or(0)), 0);

    auto m = six_tabs(&ran);
    // Command on a popup records the chosen item in oMenuItemPopup instead of running its action,
    // so ran stays empty.
    m->Command(m->aItems()[2]->nId);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(m->oMenuItemPopup, m->aItems()[2]);
    // Cleared after each check so the next compare sees only the next command.
    m->oMenuItemPopup.reset();

    // A popup the window keeps takes every command of the window, from a control too; an id it
    // lacks runs nothing, not even the menu bar's item or the button.
    w->oPopup = m;
    w->SendMsg(WM_COMMAND, static_cast<WParam>(m->aItems()[1]->nId), 0);
    EXPECT_EQ(m->oMenuItemPopup, m->aItems()[1]);
    m->oMenuItemPopup.reset();
    // The lParam names the button, yet the kept popup still takes the command.
    w->SendMsg(WM_COMMAND, static_cast<WParam>(m->aItems()[3]->nId),
               static_cast<LParam>(button->hWnd));
    EXPECT_EQ(m->oMenuItemPopup, m->aItems()[3]);
    m->oMenuItemPopup.reset();
    // Neither id is in the popup, so while it is kept nothing runs: not the bar's Open and not the
    // button.
    w->SendMsg(WM_COMMAND, static_cast<WParam>(open->nId), 0);
    w->SendMsg(WM_COMMAND, button_command, static_cast<LParam>(button->hWnd));
    // Pumped so any work posted by these commands would already have run.
    menutest::pump();
    EXPECT_EQ(m->oMenuItemPopup, nullptr);
    EXPECT_TRUE(bar_ran.empty());
    EXPECT_EQ(clicks, 0);

    // The same in a dialog.
    auto dlg = std::make_shared<TDialog>();
    // A dialog's Command routes to its kept popup in the same way.
    dlg->oPopup = m;
    dlg->Command(static_cast<WParam>(m->aItems()[4]->nId), static_cast<LParam>(button->hWnd));
    EXPECT_EQ(m->oMenuItemPopup, m->aItems()[4]);
    m->oMenuItemPopup.reset();
    dlg->oPopup.reset();

    // Without the popup the menu bar takes the commands of no control, the button its own.
    w->oPopup.reset();
    // With no kept popup, the bar takes the command with no control and the button takes its own.
    w->SendMsg(WM_COMMAND, static_cast<WParam>(open->nId), 0);
    w->SendMsg(WM_COMMAND, button_command, static_cast<LParam>(button->hWnd));
    menutest::pump();
    EXPECT_EQ(bar_ran, std::vector<std::string>{"open"});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ran.empty());
    m->End();
    bar->End();
}

TEST_F(Menu, SystemMenuTakesItsOwnRangeOnly) {
    auto w = make_main();
    std::vector<int> ran;
    // The second argument makes this the system menu of w, which it is also assigned to.
    auto sys = MENUBEGIN(false, true, w);
    auto extra = MENUADDITEM("&About", {}, {}, {}, [&](TMenuItem& o) { ran.push_back(o.nId); });
    MENUEND();
    EXPECT_EQ(w->oSysMenu, sys);
    EXPECT_TRUE(sys->lSysMenu);
    EXPECT_EQ(GETMITEMCOUNT(sys->hMenu), 8); // the system's seven and ours
    // The system menu's entries are not owner-drawn.
    EXPECT_EQ(native_type(sys->hMenu, 7), 0u);
    // A WM_SYSCOMMAND whose id matches an added item runs that item's action.
    w->SendMsg(WM_SYSCOMMAND, static_cast<WParam>(extra->nId), 0);
    EXPECT_EQ(ran, std::vector<int>{extra->nId});
    w->SendMsg(WM_SYSCOMMAND, SC_MINIMIZE, 0); // a system command keeps its meaning
    EXPECT_TRUE(pf::is_iconic(w->hWnd));
    EXPECT_EQ(ran.size(), 1u);
    // Ending the system menu leaves the window's menu bar alone.
    auto bar = TMenu::New(false, w);
    sys->End();
    // The window stops referring to the ended system menu.
    w->oSysMenu.reset();
    EXPECT_EQ(pf::window_menu(w->hWnd), bar->hMenu);
    bar->End();
}

TEST_F(Menu, MenuCharAnswers) {
    auto w = make_main();
    auto m = TMenu::New(true);
    // Positions 0..3: "Opction 1", "&Open", "Save&", "&apple".
    for (const char* p : {"Opction 1", "&Open", "Save&", "&apple"})
        m->Add(TMenuItem::New(p));
    w->oPopup = m;
    struct Case {
        int ch;
        Handle menu;
        HResult answer;
    } cases[] = {
        {'o', m->hMenu, MAKELONG(1, MNC_EXECUTE)}, // the "&" of "Opction 1" is missing
        {'O', m->hMenu, MAKELONG(1, MNC_EXECUTE)},
        {'A', m->hMenu, MAKELONG(3, MNC_EXECUTE)},
        {'s', m->hMenu, LResult{0}}, // "Save&" ends in "&": no mnemonic
        {'z', m->hMenu, LResult{0}},
        {'o', 0xDEAD, std::nullopt}, // not a menu of this window
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->MenuChar(c.ch, 0, c.menu), c.answer) << c.ch;
    w->oPopup.reset();
    // Without a kept popup, even its own handle is not answered.
    EXPECT_EQ(w->MenuChar('o', 0, m->hMenu), std::nullopt);
    m->End();
}

TEST_F(Menu, TheMenuCharFlagsComeFromTheFirstParameter) {
    // The second parameter is the menu's handle; its high word is never the flags.
    struct Recorder : TWindow {
        int flags = -1;
        HResult MenuChar(int nChar, int nFlags, Handle hMenu) override {
            flags = nFlags;
            return TWindow::MenuChar(nChar, nFlags, hMenu);
        }
    };
    auto w = std::make_shared<Recorder>();
    w->New(2, 2, 20, 60, "Flags");
    auto m = TMenu::New(true);
    m->Add(TMenuItem::New("&Open"));
    w->oPopup = m;
    // The handle has bits above 16, so reading the flags from its high word would give a wrong
    // nonzero value and fail the check.
    ASSERT_GT(m->hMenu >> 16, 0u);
    // wParam packs the character in the low word and the flags in the high word; lParam is the
    // menu.
    const LResult r = w->SendMsg(WM_MENUCHAR, static_cast<WParam>(MAKELONG('o', MF_POPUP)),
                                 static_cast<LParam>(m->hMenu));
    EXPECT_EQ(w->flags, static_cast<int>(MF_POPUP));
    // "&Open" is at position 0, so the answer executes position 0.
    EXPECT_EQ(r, static_cast<LResult>(MAKELONG(0, MNC_EXECUTE)));
    w->oPopup.reset();
    m->End();
}

TEST_F(Menu, AMenuEndedWhileSysRefreshRunsTakesItsAcceleratorsAlong) {
    auto w = make_main();
    auto bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    MENUADDITEM("&New\tCtrl+N", {}, {}, {}, {}, {}, {}, {}, {}, FCONTROL, 'N');
    MENUEND();
    MENUEND();
    w->SetMenu(bar);
    const Handle table = KvAccelTable();
    ASSERT_NE(table, 0u);
    // The move handler detaches and ends the bar while SYSREFRESH is still processing the posted
    // WM_MOVE.
    w->bMoved = [&](int, int) {
        w->SetMenu(nullptr);
        bar->End();
    };
    pf::post_message(w->hWnd, WM_MOVE, 0, 0);
    SYSREFRESH();
    // The ended menu's table must stay inactive after the handler returns, and its native entries
    // must be gone.
    EXPECT_EQ(KvAccelTable(), 0u) << "the ended menu's table came back";
    EXPECT_TRUE(pf::accelerator_entries(table).empty());
}

TEST_F(Menu, MenuSelectFollowsTheHighlightAndClearsOnClose) {
    auto w = make_main();
    auto m = six_tabs();
    m->aItems()[1]->cMsg = "second";
    w->oPopup = m;
    std::vector<std::shared_ptr<TMenuItem>> seen;
    w->bMenuSelect = [&](std::shared_ptr<TMenuItem> o, int, Handle) { seen.push_back(o); };
    // Highlighting the second item sets the shared oMItemSelect and passes the item to
    // bMenuSelect.
    w->MenuSelect(m->aItems()[1]->nId, MF_HILITE, m->hMenu);
    EXPECT_EQ(TWindow::oMItemSelect, m->aItems()[1]);
    // Flags 0xFFFF with menu 0 is the standard close notification, which clears the selection and
    // passes nullptr.
    w->MenuSelect(0, 0xFFFF, 0);
    EXPECT_EQ(TWindow::oMItemSelect, nullptr);
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<TMenuItem>>{m->aItems()[1], nullptr}));
    w->oPopup.reset();
    m->End();
}

TEST_F(Menu, InitiateAppliesTheEnablingConditions) {
    bool on = false;
    auto m = TMenu::New(true);
    // The condition returns on, which Initiate reads on each call to set lActive.
    auto item = TMenuItem::New("&Maybe", {}, false, true, {}, "", {}, {}, {}, false, {},
                               [&](TMenuItem&) { return on; });
    auto other = TMenuItem::New("&Other", {}, false, true, {}, "", {}, {}, {}, false, {},
                                [](TMenuItem&) { return 42; }); // not a logical: no change
    m->Add(item);
    m->Add(other);
    m->Initiate();
    EXPECT_FALSE(item->lActive);
    EXPECT_TRUE(other->lActive);
    // The native entry is grayed to match.
    EXPECT_EQ(native_type(m->hMenu, 0) & MF_GRAYED, MF_GRAYED);
    on = true;
    // The condition is read again, so the item becomes active.
    m->Initiate();
    EXPECT_TRUE(item->lActive);
    m->End();
}

// ---- activation ----------------------------------------------------------------------------

// A window that remembers the commands that reach it.
class CommandSpy : public TWindow {
public:
    // Records the low word, the command id, before normal dispatch.
    HResult Command(WParam nWParam, LParam nLParam) override {
        commands.push_back(LOWORD(nWParam));
        return TWindow::Command(nWParam, nLParam);
    }
    std::vector<int> commands;
};

TEST_F(Menu, RightClickTrackingPointerAndClickRunTheActionOnce) {
    auto w = std::make_shared<CommandSpy>();
    w->New(2, 2, 24, 60, "Tabs");
    std::vector<int> ran;
    std::shared_ptr<TMenu> shown;
    // Each right click builds a fresh popup and activates it at the click, owned by the clicked
    // window.
    w->bRClicked = [&](int row, int col, int, TWindow& o) {
        shown = six_tabs(&ran);
        shown->Activate(row, col, o.Self());
    };
    // Screen point of client (40, 30), where the right click lands.
    const pf::Point at = pf::client_to_screen(w->hWnd, {40, 30});
    // The popup's rows start 3 pixels below the point and are the menu height (19) tall.
    auto row = [&](int i) { return pf::Point{at.x + 20, at.y + 3 + 19 * i + 9}; };
    pf::gfx::Surface shot;
    Script script;
    // Script steps are queued in order: right-click, move over rows 1 to 3, snapshot, click row 3,
    // then close the window.
    script.then([&] {
        pf::inject_pointer_move(at);
        pf::inject_button(pf::MouseButton::Right, pf::ButtonAction::Press, at);
        pf::inject_button(pf::MouseButton::Right, pf::ButtonAction::Release, at);
    });
    script.then([&] { pf::inject_pointer_move(row(0)); });
    script.then([&] { pf::inject_pointer_move(row(1)); });
    script.then([&] { pf::inject_pointer_move(row(2)); });
    // The snapshot is taken before the click, so the image still shows the third row highlighted.
    script.then([&] {
        pf::flush_display();
        shot = pf::snapshot_screen();
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, row(2));
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, row(2));
    });
    // Closing the window ends the loop that w->Activate runs below.
    script.then([&] { pf::post_message(w->hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    w->Activate("NORMAL");

    // Only the third tab's action ran, and only once.
    EXPECT_EQ(ran, std::vector<int>{3});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->hMenu, 0u); // ended after the action
    // 20002 is the third item's id; its command reached the window exactly once.
    EXPECT_EQ(std::count(w->commands.begin(), w->commands.end(), 20002), 1);
    EXPECT_EQ(TMenu::LastItem()->cPrompt, "Tab 3");

    // The 2007 look as the user saw it, the third row under the pointer.
    menutest::save_png(shot, "menus_2007_popup.png");
    ASSERT_FALSE(shot.empty());
    auto px = [&](int x, int y) { return pf::gfx::color_from_pixel(shot.pixel(x, y)); };
    // Left edge of the popup, 3 pixels right of the click.
    const int left = at.x + 3;
    const int top1 = at.y + 3 + 19;                   // "Tab 2": not checked, not selected
    EXPECT_EQ(px(left + 10, top1 + 10), 0x00EEEEE9u); // the picture column
    EXPECT_EQ(px(left + 24, top1 + 10), 0x00C5C5C5u); // its line
    EXPECT_EQ(px(left + 28, top1 + 10), 0x00FAFAFAu); // the text area
    const int top0 = at.y + 3;                        // "Tab 1": checked
    EXPECT_EQ(px(left + 1 + 10, top0), 0x003695F2u);  // the check picture's border
    EXPECT_EQ(px(left + 1 + 3, top0 + 10), 0x0095E3FFu);
    const int top2 = at.y + 3 + 38; // "Tab 3": selected
    EXPECT_EQ(px(left, top2 + 5), 0x009BCFDDu);
    EXPECT_EQ(px(left + 40, top2), 0x009BCFDDu);
    EXPECT_EQ(px(left + 40, top2 + 18), 0x009BCFDDu);
}

TEST_F(Menu, DismissingRunsNothingAndStillEnds) {
    auto w = make_main();
    std::vector<int> ran;
    auto m = six_tabs(&ran);
    Script script;
    // Escape is queued before Activate, so the popup closes with no choice. It is still ended, and
    // the window does not keep it.
    script.key(pf::vk::escape);
    m->Activate(10, 10, w);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(m->hMenu, 0u);
    EXPECT_EQ(w->oPopup, nullptr);
}

TEST_F(Menu, ASecondActivateOfTheKeptPopupStillTracksIt) {
    auto w = make_main();
    std::vector<int> ran;
    auto kept = six_tabs(&ran);
    {
        Script script;
        script.key(pf::vk::escape);
        // The fourth argument false keeps the popup: the window holds it in oPopup and its native
        // menu survives the dismissal.
        kept->Activate(10, 10, w, false);
    }
    EXPECT_EQ(w->oPopup, kept);
    EXPECT_NE(kept->hMenu, 0u);
    {
        Script script;
        // Two downs reach the second row, and return chooses it, so Tab 2 runs.
        script.key(pf::vk::down).key(pf::vk::down).key(pf::vk::return_);
        kept->Activate(10, 10, w); // the same menu: not ended before it is tracked
    }
    EXPECT_EQ(ran, std::vector<int>{2});
    // This activation ended the kept popup after tracking.
    EXPECT_EQ(kept->hMenu, 0u);
    // Another popup with lEnd ends the one the window still keeps.
    auto first = six_tabs();
    {
        Script script;
        script.key(pf::vk::escape);
        first->Activate(10, 10, w, false);
    }
    auto second = six_tabs();
    {
        Script script;
        script.key(pf::vk::escape);
        // Activating another popup with lEnd ends first, which the window still kept, and keeps
        // nothing afterwards.
        second->Activate(10, 10, w);
    }
    EXPECT_EQ(first->hMenu, 0u);
    EXPECT_EQ(w->oPopup, nullptr);
}

TEST_F(Menu, AThousandPopupsLeaveNothingBehind) {
    auto w = make_main();
    // The baseline is taken after the main window exists, so only the popups are measured.
    const std::size_t gdi = pf::live_gdi_objects();
    for (int i = 0; i < 1000; ++i) {
        auto m = six_tabs();
        Script script;
        script.key(pf::vk::escape);
        m->Activate(10, 10, w);
        // ASSERT stops the loop at the first popup left with a handle.
        ASSERT_EQ(m->hMenu, 0u);
    }
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before);
    EXPECT_EQ(pf::live_gdi_objects(), gdi);
    EXPECT_EQ(TMenuItem::KvLiveIds(), 0u);
    // No popups are registered once all have ended.
    EXPECT_EQ(TMenu::KvPopupCount(), 0u);
}

TEST_F(Menu, AMenuBarAndItsSubmenuInTheClassicLook) {
    auto w = make_main();
    std::vector<std::string> ran;
    auto bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    MENUADDITEM("&New\tCtrl+N");
    MENUADDITEM("&Recent");
    MENUBEGIN();
    MENUADDITEM("&1 notes.txt", {}, {}, {}, [&](TMenuItem&) { ran.push_back("notes"); });
    // The third argument true checks this entry; the fourth, false, makes it inactive.
    MENUADDITEM("&2 todo.txt", {}, true, false);
    MENUEND();
    MENUADDITEM();
    MENUADDITEM("E&xit");
    MENUEND();
    MENUEND();
    w->SetMenu(bar);
    menutest::pump();
    pf::gfx::Surface shot;
    Script script;
    // After Alt+F opens File, down moves to Recent and right opens its submenu. The snapshot is
    // taken there, and return chooses "&1 notes.txt".
    script.key(pf::vk::down).key(pf::vk::right).then([&] {
        pf::flush_display();
        shot = pf::snapshot_screen();
        pf::inject_key(pf::vk::return_, pf::KeyAction::Press);
    });
    // Alt held while F is pressed opens File by its mnemonic.
    pf::inject_key(pf::vk::menu, pf::KeyAction::Press);
    pf::inject_key('F', pf::KeyAction::Press);
    pf::inject_key('F', pf::KeyAction::Release);
    pf::inject_key(pf::vk::menu, pf::KeyAction::Release);
    menutest::pump();
    EXPECT_EQ(ran, std::vector<std::string>{"notes"});
    menutest::save_png(shot, "menus_classic_bar_submenu.png");
    // The submenu's first row is selected: the classic highlight across the whole row.
    ASSERT_FALSE(shot.empty());
    std::vector<Handle> popups;
    // Collects top-level windows of that class, the native popup windows, to confirm none is still
    // open.
    for (Handle t : pf::top_level_windows())
        if (pf::class_name_of(t) == "#32768") popups.push_back(t);
    EXPECT_TRUE(popups.empty()); // closed again
    const pf::Point bar_left = pf::client_to_screen(w->hWnd, {0, 0});
    // File's popup below the bar, its "Recent" row (the second) selected.
    const Color hi = pf::sys_color(13);
    // A point inside the second row of File's popup, 3 pixels in from the bar's left edge and one
    // 19-pixel row down, must have the system colour read above.
    EXPECT_EQ(pf::gfx::color_from_pixel(shot.pixel(bar_left.x + 3 + 2, bar_left.y + 3 + 19 + 9)),
              hi);
    bar->End();
}

TEST_F(Menu, TheWindowsMenusGoWithIt) {
    auto w = make_main();
    auto bar = MENUBEGIN();
    MENUADDITEM("&File");
    MENUBEGIN();
    MENUADDITEM("&Open");
    MENUEND();
    MENUEND();
    w->SetMenu(bar);
    auto sys = MENUBEGIN(false, true, w);
    MENUADDITEM("&About");
    MENUEND();
    // Destroying the window natively ends both its menus: every id is released, and oMenu and
    // oSysMenu are cleared.
    pf::destroy_window(w->hWnd);
    EXPECT_EQ(TMenuItem::KvLiveIds(), 0u);
    EXPECT_EQ(w->oMenu, nullptr);
    EXPECT_EQ(w->oSysMenu, nullptr);
}

} // namespace
