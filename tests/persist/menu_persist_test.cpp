// Menus from resources (the resource format, ReDefine, RESBUILD, MENUCLONE), the standard
// submenus and the saving and loading of menus and items.
#include "classes/menu.h"
#include "classes/persist.h"
#include "classes/window.h"
#include "messages/box_driver.h"
#include "platform/dib.h"
#include "platform/gfx/bmp.h"
#include "platform/handles.h"
#include "platform/menu.h"
#include "platform/menu_resource.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/clipboard.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// Dispatches queued messages until the queue is empty or WM_QUIT appears, which is not dispatched;
// ends and closes requested by earlier calls finish only when their messages run, so handle counts
// and is_window checks come after this.
void pump_messages() {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == WM_QUIT) break;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

// Resource text used throughout: a popup opens a nested list closed by end, and an item takes a
// quoted prompt, an id and optional flags. File holds Open, a separator, Both and the Recent
// popup, so Recent sits at position 3. The escaped \t and \" become a tab and quotes in the
// prompts.
const char* kMainMenu = "# the program's main menu\n"
                        "popup \"&File\"\n"
                        "    item \"&Open...\\tCtrl+O\" 101\n"
                        "    separator\n"
                        "    item \"&Both\" 102 checked grayed break\n"
                        "    popup \"&Recent\"\n"
                        "        item \"One \\\"1\\\"\" 110\n"
                        "    end\n"
                        "end\n"
                        "item \"&Help\" 900 help\n";

// Fixture for every menu test: it records live window, menu and graphics-object counts, and
// TearDown demands the same counts back, so a test that leaves a handle or a held item id behind
// fails there rather than in a later test.
class MenuResources : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        KvMenuCheck2007();
        // The counts are taken before "Main" is registered, so TearDown's comparisons hold only if
        // registering a resource text leaves no menu handle alive.
        windows_before = pf::live_handle_count(pf::ObjectKind::Window);
        menus_before = pf::live_handle_count(pf::ObjectKind::Menu);
        gdi_before = pf::live_gdi_objects();
        // Registered under the program's instance so that ReDefine("Main") and the popup tests
        // find it by name.
        ASSERT_TRUE(pf::add_menu_resource(pf::program_instance(), "Main", kMainMenu));
    }
    void TearDown() override {
        // Windows are destroyed and their messages pumped before any count is compared, so the
        // destruction they start has finished by then.
        korvel_test::destroy_framework_windows();
        pump_messages();
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows_before);
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before) << "menus left over";
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        // Item ids are drawn from a pool; every item a test made must have given its id back by
        // End.
        EXPECT_EQ(TMenuItem::KvLiveIds(), 0u) << "item ids still held";
        SETACCTABLE();
        // Restores the default clipboard test so an override set by one test does not carry into
        // the next.
        KvSetClipboardTest({});
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }
    std::size_t windows_before = 0, menus_before = 0, gdi_before = 0;
};

// Gives each item's prompt in order, with "-" for an entry that has none such as a separator, so
// whole menus compare as one vector.
std::vector<std::string> prompts(const TMenu& m) {
    std::vector<std::string> p;
    for (const auto& item : m.aMenuItems)
        p.push_back(item->cPrompt.value_or("-"));
    return p;
}

// ---- the resource format ---------------------------------------------------------------------

TEST_F(MenuResources, TheFormatBuildsEntriesAndRefusesAnythingElse) {
    // Parses the text straight into a native menu without registering it as a resource.
    const Handle h = pf::menu_from_resource_text(kMainMenu);
    ASSERT_NE(h, 0u);
    // Two top entries: the File popup and the Help item.
    EXPECT_EQ(pf::menu_item_count(h), 2);
    const Handle file = pf::sub_menu(h, 0);
    EXPECT_EQ(pf::menu_string(file, 0, pf::menu_flag::by_position), "&Open...\tCtrl+O");
    // The separator takes position 1, so Recent is at position 3; its one entry shows the escaped
    // quotes decoded.
    EXPECT_EQ(pf::menu_string(pf::sub_menu(file, 3), 0, pf::menu_flag::by_position), "One \"1\"");
    // The help keyword on the last line sets the help flag on that top-level entry.
    EXPECT_EQ(pf::menu_state(h, 1, pf::menu_flag::by_position).value_or(0) & pf::menu_flag::help,
              pf::menu_flag::help);
    pf::destroy_menu(h);
    // The menu count once the good menu is gone; each refused text below must leave it unchanged,
    // so a parse that built part of a menu before failing has to destroy that part.
    const std::size_t menus = pf::live_handle_count(pf::ObjectKind::Menu);
    // Each text has one fault: an unknown flag, an unquoted prompt, an id of 70000, a negative id,
    // no id, a popup never closed, an end with no popup, an unclosed quote, an unknown escape, an
    // unknown keyword, and one end too many.
    for (const char* bad : {"item \"x\" 1 shiny\n", "item x 1\n", "item \"x\" 70000\n",
                            "item \"x\" -1\n", "item \"x\"\n", "popup \"x\"\nitem \"y\" 1\n",
                            "end\n", "item \"x 1\n", "item \"a\\q\" 1\n", "menu \"x\" 1\n",
                            "popup \"p\"\n  popup \"q\"\n   item \"x\" 1\n  end\nend\nend\n"}) {
        EXPECT_EQ(pf::menu_from_resource_text(bad), 0u) << bad;
        // Registration checks the text the same way and refuses the same texts.
        EXPECT_FALSE(pf::add_menu_resource(pf::program_instance(), "Bad", bad)) << bad;
    }
    std::string deep;
    // Nests kMenuResourceMaxDepth + 1 popups, one past the limit, each closed in turn, so depth is
    // the only fault.
    for (int i = 0; i <= pf::kMenuResourceMaxDepth; ++i)
        deep += "popup \"p\"\n";
    for (int i = 0; i <= pf::kMenuResourceMaxDepth; ++i)
        deep += "end\n";
    EXPECT_EQ(pf::menu_from_resource_text(deep), 0u);
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus) << "a refused text leaves none";
}

// ---- ReDefine, RESBUILD, MENUCLONE
// ---------------------------------------------------------------

TEST_F(MenuResources, ReDefineBuildsItemsWithTheEntriesStateAndDrawsNoIds) {
    // The next free id is noted to show that a menu from a resource draws nothing from the pool.
    const int next_id = TMenuItem::nInitId();
    auto m = std::make_shared<TMenu>();
    m->ReDefine("main"); // names are compared without regard to case
    ASSERT_NE(m->hMenu, 0u);
    EXPECT_EQ(prompts(*m), (std::vector<std::string>{"&File", "&Help"}));
    EXPECT_EQ(m->aMenuItems[1]->nId, 900);
    // A popup entry's action holds its submenu object.
    const auto& file = m->aMenuItems[0]->bAction.AsMenu();
    ASSERT_TRUE(file);
    EXPECT_EQ(prompts(*file),
              (std::vector<std::string>{"&Open...\tCtrl+O", "-", "&Both", "&Recent"}));
    const auto& both = file->aMenuItems[2];
    EXPECT_EQ(both->nId, 102);
    EXPECT_TRUE(both->lChecked);
    // grayed in the resource clears lActive, checked sets lChecked and break sets lBreak.
    EXPECT_FALSE(both->lActive);
    EXPECT_TRUE(both->lBreak);
    // Open has no flags, so it stays active and unchecked.
    EXPECT_TRUE(file->aMenuItems[0]->lActive);
    EXPECT_FALSE(file->aMenuItems[0]->lChecked);
    EXPECT_EQ(file->aMenuItems[3]->bAction.AsMenu()->aMenuItems[0]->nId, 110);
    // GetMenuItem finds id 110 two levels down, inside Recent, and returns that same item object.
    EXPECT_EQ(m->GetMenuItem(110), file->aMenuItems[3]->bAction.AsMenu()->aMenuItems[0]);
    // Items keep the resource's ids, so no ids are held and the next free id is unchanged.
    EXPECT_EQ(TMenuItem::KvLiveIds(), 0u);
    EXPECT_EQ(TMenuItem::nInitId(), next_id) << "the id pool is not touched";
    // Ending the menu releases its handles before ReDefine is called again on the same object.
    m->End();

    // By number, and from a file in a resource module's directory.
    ASSERT_TRUE(pf::add_menu_resource(pf::program_instance(), "#7", "item \"Seven\" 7\n"));
    m->ReDefine(7);
    EXPECT_EQ(prompts(*m), (std::vector<std::string>{"Seven"}));
    m->End();
    // One directory per process id, so test runs going on at once do not share the file.
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvel_menures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The file Tools.menu is found by ReDefine("TOOLS") through SETRESOURCES, again without regard
    // to case; a separator given id 6 keeps it.
    std::ofstream(dir / "Tools.menu") << "item \"&Run\" 5\nseparator 6\n";
    SETRESOURCES(dir.string());
    m->ReDefine("TOOLS");
    EXPECT_EQ(prompts(*m), (std::vector<std::string>{"&Run", "-"}));
    EXPECT_EQ(m->aMenuItems[1]->nId, 6);
    m->End();
    // The resource directory is released before it is removed.
    FREERESOURCES();
    std::filesystem::remove_all(dir);
}

// Passing true asks for a popup: the loaded menu is copied into a new popup and the loaded one
// destroyed.
TEST_F(MenuResources, APopupIsACopyAndTheLoadedMenuIsDestroyed) {
    auto m = std::make_shared<TMenu>();
    m->ReDefine("Main", true);
    ASSERT_NE(m->hMenu, 0u);
    EXPECT_TRUE(m->lPopup);
    // The copy and its two submenus; the loaded menu and its submenus are gone.
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before + 3);
    // GetPopup maps the native popup handle back to the TMenu that owns it.
    EXPECT_EQ(TMenu::GetPopup(m->hMenu), m);
    // The copy keeps prompts and flags, so Both still breaks.
    EXPECT_EQ(prompts(*m->aMenuItems[0]->bAction.AsMenu())[2], "&Both");
    EXPECT_TRUE(m->aMenuItems[0]->bAction.AsMenu()->aMenuItems[2]->lBreak);
    m->End();
}

// A name with no resource leaves the object empty, and no empty popup is made even though a popup
// was asked for.
TEST_F(MenuResources, AMissingResourceLeavesNoMenu) {
    auto m = std::make_shared<TMenu>();
    m->ReDefine("NoSuchMenu", true);
    EXPECT_EQ(m->hMenu, 0u);
    EXPECT_TRUE(m->aMenuItems.empty());
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before) << "no empty popup";
    // An empty Value as the name likewise gives no menu.
    m->ReDefine(Value{});
    EXPECT_EQ(m->hMenu, 0u);
}

TEST_F(MenuResources, AResourceFileWhoseReadsFailLeavesNoMenu) {
    // A per-process file reports a size of 0 and fails its first read.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvel_menufail_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Linked into the resource directory as Broken.menu, so ReDefine finds the file by name and
    // then meets the failing read.
    std::filesystem::create_symlink("/proc/self/mem", dir / "Broken.menu");
    SETRESOURCES(dir.string());
    auto m = std::make_shared<TMenu>();
    m->ReDefine("BROKEN");
    EXPECT_EQ(m->hMenu, 0u);
    EXPECT_TRUE(m->aMenuItems.empty());
    // load_menu on the resource module refuses the same file.
    EXPECT_EQ(pf::load_menu(GETRESOURCES(), "Broken"), 0u);
    FREERESOURCES();
    std::filesystem::remove_all(dir);
}

TEST_F(MenuResources, EndingAMenuOfRepeatedIdsTakesEveryEntryOut) {
    // Resources may repeat ids (0 for every separator): each item comes out of its own place.
    ASSERT_TRUE(pf::add_menu_resource(pf::program_instance(), "Same",
                                      "item \"a\" 0\nseparator\nitem \"b\" 0\n"
                                      "popup \"p\"\n item \"c\" 0\nend\nitem \"d\" 0\n"));
    auto m = std::make_shared<TMenu>();
    m->ReDefine("Same", true);
    // Five top entries: a, the separator, b, the popup p and d, each with id 0.
    ASSERT_EQ(m->aMenuItems.size(), 5u);
    const Handle native = m->hMenu;
    // DelItems has to remove each entry from its own position; afterwards the native menu is empty
    // and p's submenu is destroyed, leaving only m's own menu above the starting count.
    m->DelItems();
    EXPECT_TRUE(m->aMenuItems.empty());
    EXPECT_EQ(pf::menu_item_count(native), 0);
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before + 1) << "the submenu ended";
    m->End();
}

// Builds a menu by hand with a plain entry, a separator, a grayed entry that breaks and a popup
// over a checked submenu, then clones it into a fresh popup.
TEST_F(MenuResources, CloneCopiesEntriesSubmenusAndSeparators) {
    const Handle source = pf::create_menu();
    const Handle sub = pf::create_popup_menu();
    pf::append_menu(sub, pf::menu_flag::checked, 21, "Inner");
    pf::append_menu(source, 0, 11, "Plain");
    pf::append_menu(source, pf::menu_flag::separator, 12);
    pf::append_menu(source, pf::menu_flag::grayed | pf::menu_flag::menu_break, 13, "Grey");
    pf::append_menu(source, pf::menu_flag::popup, sub, "Sub");
    const Handle target = pf::create_popup_menu();
    MENUCLONE(target, source);
    ASSERT_EQ(pf::menu_item_count(target), 4);
    // Text, state and type must match at each of the four positions.
    for (int p = 0; p < 4; ++p) {
        const auto a =
            pf::menu_item_info(source, static_cast<std::uint32_t>(p), pf::ItemBy::Position);
        const auto b =
            pf::menu_item_info(target, static_cast<std::uint32_t>(p), pf::ItemBy::Position);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->text, b->text) << p;
        EXPECT_EQ(a->state, b->state) << p;
        EXPECT_EQ(a->type, b->type) << p;
        // The popup entry was appended with its submenu handle in the id's place, and the clone
        // has a submenu of its own, so ids are compared only for the first three.
        if (p < 3) {
            EXPECT_EQ(a->id, b->id) << p;
        }
    }
    const Handle copy = pf::sub_menu(target, 3);
    // The clone's submenu is a different menu that holds the same checked entry with the same id.
    EXPECT_NE(copy, sub);
    EXPECT_EQ(pf::menu_string(copy, 0, pf::menu_flag::by_position), "Inner");
    EXPECT_EQ(pf::menu_item_id(copy, 0), 21u);
    EXPECT_EQ(pf::menu_state(copy, 0, pf::menu_flag::by_position).value_or(0) &
                  pf::menu_flag::checked,
              pf::menu_flag::checked);
    // Both menus are destroyed here; TearDown's menu count then requires their submenus to be gone
    // too.
    pf::destroy_menu(source);
    pf::destroy_menu(target);
}

// A TMenuItem given the menu and an id applies its values to the menu's own item of that id rather
// than adding an entry.
TEST_F(MenuResources, AnItemReDefinedByIdGivesTheMenusItemItsBehaviour) {
    auto m = std::make_shared<TMenu>();
    m->ReDefine("Main");
    const Handle file = m->aMenuItems[0]->bAction.AsMenu()->hMenu;
    int ran = 0;
    TMenuItem open;
    open.ReDefine(
        std::nullopt, "Opens a file", true, std::nullopt, [&](TMenuItem&) { ++ran; }, std::nullopt,
        std::nullopt, m, {}, 101, 8, 'O');
    // Item 101 took the message, the check, which also shows on the native entry, an action that
    // Command runs, and an accelerator entry for key 'O' with 8 on id 101.
    const auto item = m->GetMenuItem(101);
    EXPECT_EQ(item->cMsg, "Opens a file");
    EXPECT_TRUE(item->lChecked);
    // Flags 0 looks the native entry up by id rather than by position.
    EXPECT_EQ(pf::menu_state(file, 101, 0).value_or(0) & pf::menu_flag::checked,
              pf::menu_flag::checked);
    ASSERT_TRUE(m->oAccTable);
    EXPECT_EQ(m->oAccTable->aItems, (std::vector<AccItem>{{'O', 8, 101}}));
    // Command with the id runs the action exactly once.
    m->Command(101);
    EXPECT_EQ(ran, 1);
    // Greying by id.
    TMenuItem again;
    // false in the active place greys the same item, both as lActive and on the native entry.
    again.ReDefine(std::nullopt, std::nullopt, std::nullopt, false, {}, std::nullopt, std::nullopt,
                   m, {}, 101);
    EXPECT_FALSE(item->lActive);
    EXPECT_EQ(pf::menu_state(file, 101, 0).value_or(0) & pf::menu_flag::grayed,
              pf::menu_flag::grayed);
    // An id the menu does not hold only sets the object's own values.
    TMenuItem stray;
    // Id 4242 is in no menu, so only the stray object itself takes the prompt, message and id.
    stray.ReDefine("&Stray", "msg", std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt, m,
                   {}, 4242);
    EXPECT_EQ(stray.cMsg, "msg");
    EXPECT_EQ(stray.nId, 4242);
    EXPECT_FALSE(m->GetMenuItem(4242));
    m->End();
}

// ---- the standard submenus
// -----------------------------------------------------------------------

struct Row {
    // One menu row as the tests compare it: its prompt and its status message.
    std::string prompt;
    std::string msg;
};

// Gives prompt and message for each item, with "-" and an empty message for a separator.
std::vector<Row> rows(const TMenu& m) {
    std::vector<Row> r;
    for (const auto& item : m.aMenuItems)
        r.push_back({item->cPrompt.value_or("-"), item->cMsg.value_or("")});
    return r;
}

// Lets gtest compare Row vectors; PrintTo below makes a failing row print as prompt | message.
bool operator==(const Row& a, const Row& b) {
    return a.prompt == b.prompt && a.msg == b.msg;
}

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.prompt << " | " << r.msg;
}

// The standard File, Edit, Help and Window submenus, checked row by row together with their
// accelerators, their enabling, About and Exit.
TEST_F(MenuResources, TheStandardSubmenusHaveTheirPromptsMessagesAndKeys) {
    auto w = std::make_shared<TWindow>();
    w->New();
    auto m = MENUBEGIN();
    m->AddFile();
    m->AddEdit();
    // These two texts reappear in the about box checked below.
    m->AddHelp("Korvel 1.0", "About Korvel");
    m->AddMdi();
    MENUEND();
    w->SetMenu(m);
    EXPECT_EQ(prompts(*m), (std::vector<std::string>{"&File", "&Edit", "&Help", "&Window"}));
    const TMenu& file = *m->aMenuItems[0]->bAction.AsMenu();
    EXPECT_EQ(rows(file), (std::vector<Row>{
                              {"&New...\tCtrl+N", "Creates a new file"},
                              {"&Open...\tCtrl+O", "Open an existing file"},
                              {"&Save\tCtrl+S", "Saves the active file"},
                              {"Save &as...\tAlt+A", "Saves the active file under a new name"},
                              {"Save al&l", "Saves all open files"},
                              {"-", ""},
                              {"&Print...\tCtrl+P", "Prints the active file"},
                              {"P&rinter Setup...\tAlt+P", "Select and setup the printer"},
                              {"-", ""},
                              {"&Exit...\tAlt+F4", "Quits this application"},
                          }));
    const TMenu& edit = *m->aMenuItems[1]->bAction.AsMenu();
    EXPECT_EQ(rows(edit),
              (std::vector<Row>{
                  {"&Undo\tCtrl+Z", "Undoes the last action"},
                  {"&Redo\tCtrl+A", "Redoes the previously undone action"},
                  {"-", ""},
                  {"Cu&t\tCtrl+X", "Removes the selection and puts it on the Clipboard"},
                  {"&Copy\tCtrl+C", "Copies the selection and puts it on the Clipboard"},
                  {"&Paste\tCtrl+V", "Insert Clipboard contents at the insertion point"},
                  {"&Delete\tDel", "Erases the selection"},
                  {"&Select All", "Selects the entire document"},
                  {"-", ""},
                  {"&Find...\tCtrl+F", "Finds the specified text"},
                  {"Find &Next\tF3", "Repeats the last find"},
                  {"R&eplace...\tCtrl+H", "Replace specific text with different text"},
                  {"-", ""},
                  {"Pr&operties\tAlt+Enter", "Edits properties of the current selection"},
              }));
    const TMenu& help = *m->aMenuItems[2]->bAction.AsMenu();
    EXPECT_EQ(rows(help), (std::vector<Row>{
                              {"&Contents", "Show the help contents"},
                              {"&Search for Help on...\tF1", "Search the help for a specific item"},
                              {"Using &help", "Show the help index"},
                              {"-", ""},
                              {"&About...", "Displays program information and copyright"},
                          }));
    const TMenu& mdi = *m->aMenuItems[3]->bAction.AsMenu();
    EXPECT_EQ(rows(mdi),
              (std::vector<Row>{
                  {"&Tile Vertical", "Vertical arranges the windows as nonoverlapping tiles"},
                  {"&Tile Horizontal", "Horizontal arranges the windows as nonoverlapping tiles"},
                  {"&Cascade", "Arranges the windows so they overlap"},
                  {"&Next Window\tCtrl+F6", "Selects the next window"},
                  {"-", ""},
                  {"&Arrange Icons", "Arrange icons at the bottom of the window"},
                  {"&Iconize All", "Iconize all open windows"},
                  {"C&lose All", "Close all open windows"},
              }));
    // Only the rows with a key in the table define one; the text after the tab is display.
    ASSERT_TRUE(m->oAccTable);
    // Ids come from the pool, so the expected accelerator entries name each row's id by its
    // position.
    auto id = [](const TMenu& menu, int i) {
        return menu.aMenuItems[static_cast<std::size_t>(i)]->nId;
    };
    // Seven rows define keys: New, Open, Save, Save as, Print and Printer Setup in File and Find
    // in Edit; Undo, Cut, Copy and the others show a key after the tab but get no table entry.
    EXPECT_EQ(m->oAccTable->aItems, (std::vector<AccItem>{{78, 8, id(file, 0)},
                                                          {79, 8, id(file, 1)},
                                                          {83, 8, id(file, 2)},
                                                          {65, 16, id(file, 3)},
                                                          {80, 8, id(file, 6)},
                                                          {80, 16, id(file, 7)},
                                                          {70, 8, id(edit, 9)}}));
    // A window that is no MDI frame holds no child windows: the Window rows are greyed; Paste
    // waits for something on the clipboard.
    // Submenus are brought up to date when they open.
    m->aMenuItems[1]->bAction.AsMenu()->Initiate();
    m->aMenuItems[3]->bAction.AsMenu()->Initiate();
    // The if skips the separator, which has no prompt.
    for (const auto& item : mdi.aMenuItems)
        if (item->cPrompt) {
            EXPECT_FALSE(item->lActive) << *item->cPrompt;
        }
    // Row 5 of Edit is Paste.
    EXPECT_FALSE(edit.aMenuItems[5]->lActive);
    // By default Paste follows the system clipboard: a text on it makes the row active.
    ASSERT_TRUE(OPENCLIPBOARD(w->hWnd));
    ASSERT_TRUE(EMPTYCLIPBOARD());
    ASSERT_TRUE(SETCLIPBOARDDATA(CF_TEXT, Value("paste me")));
    ASSERT_TRUE(CLOSECLIPBOARD());
    m->aMenuItems[1]->bAction.AsMenu()->Initiate();
    // Once Edit is refreshed, Paste is active.
    EXPECT_TRUE(edit.aMenuItems[5]->lActive);
    // A program's own test takes over.
    KvSetClipboardTest([] { return false; });
    m->aMenuItems[1]->bAction.AsMenu()->Initiate();
    // The override answers false, so Paste is greyed again though text is still on the clipboard.
    EXPECT_FALSE(edit.aMenuItems[5]->lActive);
    KvSetClipboardTest({});

    // About shows the about box with the text and the title.
    using namespace korvel::testing;
    {
        // The driver answers the one box About shows and records its texts and title.
        BoxDriver d({[](const Seen&) { press({0x0D}); }});
        // About is row 4 of Help.
        m->Command(help.aMenuItems[4]->nId);
        ASSERT_EQ(d.seen().size(), 1u);
        EXPECT_NE(d.seen()[0].texts.find("Korvel 1.0"), std::string::npos) << d.seen()[0].texts;
        EXPECT_NE(d.seen()[0].title.find("About Korvel"), std::string::npos) << d.seen()[0].title;
    }
    // Exit ends the window.
    m->Command(file.aMenuItems[9]->nId);
    pump_messages();
    EXPECT_FALSE(pf::is_window(w->hWnd));
}

// Registers a 4 by 4, 24-bit picture as the bitmap resource "cut", then builds Edit and a Help
// whose About runs a callable value.
TEST_F(MenuResources, AboutRunsACallbackAndRowsTakeTheirPicturesFromResources) {
    auto picture = pf::gfx::Surface::create(4, 4);
    pf::gfx::DibInfo layout;
    layout.bpp = 24;
    auto packed = pf::gfx::write_dib(picture, layout);
    ASSERT_TRUE(packed);
    ASSERT_TRUE(pf::add_bitmap_resource(pf::program_instance(), "cut", *packed));
    int about = 0;
    auto m = MENUBEGIN();
    m->AddEdit();
    m->AddHelp(Value(ValueFn([&](const ValueList&) {
        ++about;
        return Value{};
    })));
    MENUEND();
    const TMenu& edit = *m->aMenuItems[0]->bAction.AsMenu();
    // Row 3 of Edit is Cut, which takes its picture by name from the resources.
    EXPECT_NE(edit.aMenuItems[3]->hBitmap, 0u) << "Cut has the resource \"cut\"";
    EXPECT_EQ(edit.aMenuItems[4]->hBitmap, 0u) << "there is no resource \"Copy\"";
    EXPECT_EQ(edit.aMenuItems[4]->cPrompt, "&Copy\tCtrl+C") << "the row is there all the same";
    // Help is the second top entry here, after Edit; its row 4 is About, and Command runs the
    // callback instead of showing a box.
    m->Command(m->aMenuItems[1]->bAction.AsMenu()->aMenuItems[4]->nId);
    EXPECT_EQ(about, 1);
    m->End();
}

// ---- saving and loading menus
// ----------------------------------------------------------------------

TEST_F(MenuResources, APlainItemSavesOnlyWhatDiffersAndFlagsComeBack) {
    // A fresh item with nothing but a prompt.
    auto plain = TMenuItem::New("x");
    auto record = plain->Save();
    ASSERT_TRUE(record);
    // cCaption and nId only: the variable name is the one a fresh item of that id has.
    auto node = KvParseRecord(KvRecordBytes(*record));
    ASSERT_TRUE(node);
    ASSERT_EQ(node->aEntries.size(), 2u);
    EXPECT_EQ(node->aEntries[0].cName, "cCaption");
    EXPECT_EQ(node->aEntries[1].cName, "nId");
    plain->End();

    // Three combinations of flags, including all off, each saved, ended and read back.
    const struct {
        bool lActive, lChecked, lBreak;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        auto item = TMenuItem::New("Item", "msg", c.lChecked, c.lActive);
        item->lBreak = c.lBreak;
        const auto saved = item->Save();
        // The id is read before End so the comparison below does not use an ended item.
        const int id = item->nId;
        item->End();
        // OREAD takes the record without its three leading bytes.
        auto read = std::dynamic_pointer_cast<TMenuItem>(OREAD(saved->substr(3)));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->lActive, c.lActive);
        EXPECT_EQ(read->lChecked, c.lChecked);
        EXPECT_EQ(read->lBreak, c.lBreak);
        EXPECT_EQ(read->nId, id);
        // The variable name is rebuilt from the id: id 12 gives oMItem12.
        EXPECT_EQ(read->cVarName, "oMItem" + std::to_string(id));
        EXPECT_EQ(read->cMsg, "msg");
        read->End();
    }
}

// A window and a menu bar with a Tools popup holding Run, a separator and Wrap.
TEST_F(MenuResources, AMenuRoundTripRebuildsItsItemsAndSubmenus) {
    auto w = std::make_shared<TWindow>();
    w->New();
    auto m = MENUBEGIN();
    MENUADDITEM("&Tools");
    MENUBEGIN();
    // Run is checked and inactive.
    MENUADDITEM("&Run", "Runs it", true, false);
    // No arguments make a separator.
    MENUADDITEM();
    // The last argument, true, makes Wrap break.
    MENUADDITEM("&Wrap", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt,
                Value{}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, true);
    MENUEND();
    MENUEND();
    m->cVarName = "oBar";
    // Registered before the binding is made; the method checks that the call reaches the window w
    // and answers the count of its arguments.
    KvRegisterMethod("Ran", [&](TObject& o, const ValueList& a) {
        EXPECT_EQ(&o, w.get());
        return Value(static_cast<double>(a.size()));
    });
    const auto& run = m->aMenuItems[0]->bAction.AsMenu()->aMenuItems[0];
    ASSERT_TRUE(KvBindEvent(*run, "OnClick", "Ran"));
    const auto record = m->Save();
    ASSERT_TRUE(record);
    // Both forms are taken before End so they can be compared with what the read menu gives.
    const std::string text = m->SaveToText();

    m->End();
    // Read back from the bytes, the menu must rebuild its variable name, the Tools popup, Run's
    // flags and Wrap's break.
    auto read = std::dynamic_pointer_cast<TMenu>(OREAD(record->substr(3)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cVarName, "oBar");
    EXPECT_EQ(prompts(*read), (std::vector<std::string>{"&Tools"}));
    const auto sub = read->aMenuItems[0]->bAction.AsMenu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(prompts(*sub), (std::vector<std::string>{"&Run", "-", "&Wrap"}));
    EXPECT_TRUE(sub->aMenuItems[0]->lChecked);
    EXPECT_FALSE(sub->aMenuItems[0]->lActive);
    EXPECT_TRUE(sub->aMenuItems[2]->lBreak);
    // The native entries carry the flags too.
    const auto state = pf::menu_state(sub->hMenu, 0, pf::menu_flag::by_position).value_or(0);
    EXPECT_EQ(state & (pf::menu_flag::checked | pf::menu_flag::grayed),
              pf::menu_flag::checked | pf::menu_flag::grayed);
    // The read menu gives the same text and the same bytes.
    EXPECT_EQ(read->SaveToText(), text);
    EXPECT_EQ(read->Save(), record);
    // The loaded binding sends its method to the window with the item.
    w->SetMenu(read);
    // Run was loaded inactive, so it is enabled for Command to run its action.
    sub->aMenuItems[0]->lActive = true;
    read->Command(sub->aMenuItems[0]->nId);
    EXPECT_EQ(KvEventMethod(*sub->aMenuItems[0], "OnClick"), "Ran");
    // The text form writes the binding as a block that calls Ran with Self and the item.
    EXPECT_NE(text.find("::OnClick = { | Self, oMenuItem | ::Ran( Self, oMenuItem ) }"),
              std::string::npos)
        << text;
}

} // namespace
