// A whole window through a property file: a window with a menu, a brush and a font is saved,
// loaded into a new window with the same properties and bindings, and written as text in the
// documented layout, line by line.
#include "classes/brush.h"
#include "classes/font.h"
#include "classes/menu.h"
#include "classes/persist.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/menu.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/gdiobj.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

void pump_messages() {
    pf::Message m;
    // Drains the queue without blocking; WM_QUIT ends the loop without being dispatched.
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == WM_QUIT) break;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

// Splits on CRLF. The text after the last CRLF becomes the final element, so text that ends in
// CRLF yields a trailing empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    return out;
}

// SetUp notes how many windows, menus and graphics objects are live, and TearDown checks that the
// same counts remain, so any handle left by a save or load fails the test.
class WindowFile : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        KvMenuCheck2007();
        windows_before = pf::live_handle_count(pf::ObjectKind::Window);
        menus_before = pf::live_handle_count(pf::ObjectKind::Menu);
        gdi_before = pf::live_gdi_objects();
        // The process id in the name keeps concurrent test processes from sharing one file.
        file = (std::filesystem::temp_directory_path() /
                ("korvel_editor_" + std::to_string(::getpid()) + ".kvo"))
                   .string();
        for (const char* m : {"Clicked", "Resized"})
            KvRegisterMethod(m, [this, m](TObject& o, const ValueList& a) {
                calls.push_back(std::string(m) + "@" + dynamic_cast<TWindow&>(o).cTitle() + "/" +
                                std::to_string(a.size()));
                return Value{};
            });
    }
    void TearDown() override {
        // The windows are destroyed and their messages pumped before the counts are compared,
        // since destruction goes through the message queue.
        korvel_test::destroy_framework_windows();
        pump_messages();
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows_before);
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Menu), menus_before) << "menus left over";
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        EXPECT_EQ(TMenuItem::KvLiveIds(), 0u) << "item ids still held";
        SETACCTABLE();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        std::filesystem::remove(file);
    }

    // The editor: a title, a name, colours (and so its brush), a place, a free value, a menu
    // with a submenu, a bold font and two events bound by name.
    static std::shared_ptr<TWindow> editor() {
        auto w = std::make_shared<TWindow>();
        w->New();
        w->cTitle("Editor");
        w->cVarName = "oEditor";
        w->SetColor(0x000080, 0xC0FFFF);
        w->Move(50, 60, 400, 300);
        w->Cargo = ValueList{"a", 1};
        // The MENUBEGIN after "&File" opens a submenu for that item. MENUADDITEM() with no
        // arguments adds a separator, and the false argument makes "&Quit" inactive, as the loaded
        // menu is checked below.
        auto menu = MENUBEGIN();
        MENUADDITEM("&File");
        MENUBEGIN();
        MENUADDITEM("&Open", "Opens a file");
        MENUADDITEM();
        MENUADDITEM("&Quit", std::nullopt, std::nullopt, false);
        MENUEND();
        MENUEND();
        menu->cVarName = "oBar";
        w->SetMenu(menu);
        auto font = TFont::New("DejaVu Sans", 0, -16, false, true);
        w->SetFont(font);
        font->End();
        EXPECT_TRUE(KvBindEvent(*w, "OnClick", "Clicked"));
        EXPECT_TRUE(KvBindEvent(*w, "OnResize", "Resized"));
        return w;
    }

    std::size_t windows_before = 0, menus_before = 0, gdi_before = 0;
    std::string file;
    std::vector<std::string> calls;
};

TEST_F(WindowFile, AWindowComesBackFromItsFileWithItsPropertiesAndBindings) {
    auto w = editor();
    // A separate window is loaded from the file, so everything compared below must come through
    // the file.
    ASSERT_TRUE(w->SaveFile(file));

    auto v = std::make_shared<TWindow>();
    v->New();
    ASSERT_TRUE(v->LoadFile(file));

    EXPECT_EQ(v->cTitle(), "Editor");
    EXPECT_EQ(v->cVarName, "oEditor");
    EXPECT_EQ(v->nClrText, 0x000080u);
    EXPECT_EQ(v->nClrPane, 0xC0FFFFu);
    // Equal colours give the very same brush object, so the pointers compare equal.
    EXPECT_EQ(v->oBrush, w->oBrush) << "the brush of that colour, shared";
    EXPECT_EQ(v->GetRect().nTop, w->GetRect().nTop);
    EXPECT_EQ(v->GetRect().nLeft, w->GetRect().nLeft);
    EXPECT_EQ(v->nTop, w->nTop);
    EXPECT_EQ(v->nLeft, w->nLeft);
    EXPECT_EQ(v->nWidth(), 400);
    EXPECT_EQ(v->nHeight(), 300);
    EXPECT_EQ(v->Cargo, w->Cargo);
    EXPECT_EQ(v->oFont, w->oFont) << "the font of that description, shared";
    ASSERT_TRUE(v->oMenu);
    // The menu is rebuilt from the file as a new object, not shared.
    EXPECT_NE(v->oMenu, w->oMenu);
    EXPECT_EQ(pf::window_menu(v->hWnd), v->oMenu->hMenu) << "the menu is the window's menu bar";
    // Its entry is a plain bar entry opening the submenu, as the builder made it, not a row
    // drawn by the owner (which the bar would measure and draw as a popup's row).
    const auto loaded = pf::menu_item_info(v->oMenu->hMenu, 0, pf::ItemBy::Position);
    const auto built = pf::menu_item_info(w->oMenu->hMenu, 0, pf::ItemBy::Position);
    ASSERT_TRUE(loaded && built);
    EXPECT_EQ(loaded->type, built->type);
    EXPECT_EQ(loaded->type & pf::menu_flag::owner_draw, 0u);
    EXPECT_EQ(loaded->text, "&File");
    const auto& file_menu = v->oMenu->aMenuItems.at(0)->bAction.AsMenu();
    ASSERT_TRUE(file_menu);
    ASSERT_EQ(file_menu->aMenuItems.size(), 3u);
    EXPECT_EQ(file_menu->aMenuItems[0]->cMsg, "Opens a file");
    EXPECT_FALSE(file_menu->aMenuItems[1]->cPrompt) << "a separator";
    EXPECT_FALSE(file_menu->aMenuItems[2]->lActive);
    // The inactive item must also be grayed in the platform menu, not only flagged in the object.
    EXPECT_EQ(pf::menu_state(file_menu->hMenu, 2, pf::menu_flag::by_position).value_or(0) &
                  pf::menu_flag::grayed,
              pf::menu_flag::grayed);
    for (const char* e : {"OnClick", "OnResize"})
        EXPECT_EQ(KvEventMethod(*v, e), KvEventMethod(*w, e)) << e;
    // The same properties write the same record and the same text.
    EXPECT_EQ(v->Save(), w->Save());
    EXPECT_EQ(v->SaveToText(), w->SaveToText());

    // The loaded bindings call the methods on the loaded window.
    v->LButtonUp(1, 2, 0);
    v->SetSize(420, 310);
    pump_messages();
    // The resize may log more than once, so only the first and the last calls are checked.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Clicked@Editor/3");
    EXPECT_EQ(calls.back(), "Resized@Editor/0");
}

TEST_F(WindowFile, TheTextFormFollowsTheLayoutLineByLine) {
    auto w = editor();
    const std::string text = w->SaveToText();
    // nTop and nLeft are taken from the window rather than the numbers given to Move. The colours
    // are the decimal forms of 0x000080 and 0xC0FFFF. The menu item ids start at 20000 with
    // "&File", and its submenu items follow in order.
    const std::vector<std::string> expected{
        "OBJECT oEditor AS TWINDOW",
        "",
        "   ::cTitle = \"Editor\"",
        "   ::cVarName = \"oEditor\"",
        "   ::nClrText = 128",
        "   ::nClrPane = 12648447",
        "   ::nTop = " + std::to_string(w->nTop),
        "   ::nLeft = " + std::to_string(w->nLeft),
        "   ::nWidth = 400",
        "   ::nHeight = 300",
        "   ::Cargo = Array( 2 )",
        "",
        "   ::Cargo[ 1 ] = \"a\"",
        "   ::Cargo[ 2 ] = 1",
        "",
        "",
        "   OBJECT ::oBar AS TMenu",
        "",
        "      ::aItems = Array( 1 )",
        "",
        "      OBJECT ::aItems[ 1 ] AS TMenuitem",
        "",
        "         ::cCaption = \"&File\"",
        "",
        "         OBJECT ::noname AS TMenu",
        "",
        "            ::aItems = Array( 3 )",
        "",
        "            OBJECT ::aItems[ 1 ] AS TMenuitem",
        "",
        "               ::cCaption = \"&Open\"",
        "               ::cMsg = \"Opens a file\"",
        "               ::nId = 20001",
        "",
        "            ENDOBJECT",
        "",
        "            OBJECT ::aItems[ 2 ] AS TMenuitem",
        "",
        "               ::nId = 20002",
        "",
        "            ENDOBJECT",
        "",
        "            OBJECT ::aItems[ 3 ] AS TMenuitem",
        "",
        "               ::cCaption = \"&Quit\"",
        "               ::lActive = .F.",
        "               ::nId = 20003",
        "",
        "            ENDOBJECT",
        "",
        "",
        "         ENDOBJECT",
        // A property after a nested block starts a line of its own.
        "         ::nId = 20000",
        "",
        "      ENDOBJECT",
        "",
        "      ::cVarName = \"oBar\"",
        "",
        "   ENDOBJECT",
        "   OBJECT ::oFont AS TFont",
        "",
        "      ::cFaceName = \"DejaVu Sans\"",
        "      ::nWeight = 700",
        "      ::nInpHeight = -16",
        "      ::nInpWidth = 0",
        "",
        "   ENDOBJECT",
        "   ::OnClick = { | nRow, nCol, nKeyFlags |  ::Clicked( nRow, nCol, "
        "nKeyFlags ) }",
        "   ::OnResize = { | |  ::Resized( ) }",
        "",
        "ENDOBJECT",
    };
    const auto got = lines(text);
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
            << "line " << i + 1;
    // With the default font the events follow the menu's block: each on a line of its own.
    auto plain = TFont::New(GETSYSFONT(), 0, -12);
    w->SetFont(plain);
    plain->End();
    const auto no_font = lines(w->SaveToText());
    const auto at = std::find(no_font.begin(), no_font.end(), "   ENDOBJECT");
    ASSERT_NE(at, no_font.end());
    // This guards at[1], so that a menu block at the very end of the text fails instead of reading
    // past it.
    ASSERT_NE(at + 1, no_font.end());
    EXPECT_EQ(at[1],
              "   ::OnClick = { | nRow, nCol, nKeyFlags |  ::Clicked( nRow, nCol, nKeyFlags ) }");
}

} // namespace
