// A caller's font lent to the framework's dialogs: whoever keeps it holds a share and gives back
// exactly that share, so the caller's count is where it was and its native font still lives.
#include "classes/button.h"
#include "classes/dialog.h"
#include "classes/font.h"
#include "function/alert.h"
#include "function/errsys.h"
#include "messages/box_driver.h"
#include "platform/gdi.h"
#include "winapi/gdiobj.h"
#include "winapi/msgbox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace korvel;
using namespace korvel::testing;
namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 0x0D, kEscape = 0x1B;

class FontShares : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        dir = fs::temp_directory_path() / ("korvel_font_shares_" + std::to_string(getpid()));
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir); // the error dialog writes its log here
        old_quit = KvSetErrorQuit([this](int code) { quits.push_back(code); });
    }
    void TearDown() override {
        KvSetErrorQuit(old_quit);
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        HeadlessTest::TearDown();
    }
    // The font is alive with `count` shares and its native font `h`.
    static void expect_alive(const TFont& f, Handle h, int count, const char* after) {
        EXPECT_EQ(f.nCount.value_or(-99), count) << after;
        EXPECT_EQ(f.hFont, h) << after;
        EXPECT_EQ(pf::object_type(h), pf::GdiType::Font) << after;
    }
    fs::path dir, old_cwd;
    std::vector<int> quits;
    KvQuitFn old_quit;
};

TEST_F(FontShares, ACallersFontSurvivesTheAlertTheErrorDialogAndTheMessageBoxes) {
    // The same descriptions as the alert's and the error dialog's fonts: the cache hands the
    // dialogs the caller's objects.
    auto alert_font = TFont::New(GETSYSFONT(), 0, -14);
    auto error_font = TFont::New(GETSYSFONT(), 0, -11);
    const Handle ha = alert_font->hFont, he = error_font->hFont;
    ASSERT_NE(ha, 0u);
    ASSERT_NE(he, 0u);

    {
        BoxDriver d({[](const Seen&) { press({kReturn}); }, [](const Seen&) { press({kEscape}); }});
        EXPECT_EQ(ALERT("First"), 1);
        EXPECT_EQ(ALERT("Second", {"&Yes", "&No"}), 0);
        ASSERT_EQ(d.steps_run(), 2u);
    }
    expect_alive(*alert_font, ha, 1, "two alerts");

    {
        ErrorRecord e;
        e.subSystem = "BASE";
        e.subCode = 1;
        e.description = "Something failed";
        e.canRetry = true;
        e.canDefault = true;
        BoxDriver d({[](const Seen&) { press({'D'}); }});
        EXPECT_EQ(ERRORDIALOG(e), Value(false));
        ASSERT_EQ(d.steps_run(), 1u);
        EXPECT_TRUE(quits.empty());
    }
    expect_alive(*error_font, he, 1, "the error dialog");

    {
        BoxDriver d({[](const Seen&) { press({kReturn}); }, [](const Seen&) { press({'N'}); },
                     [](const Seen&) { press({kReturn}); }});
        MSGINFO("Info");
        EXPECT_FALSE(MSGYESNO("Go on?"));
        MSGSTOP("Stop");
        ASSERT_EQ(d.steps_run(), 3u);
    }
    expect_alive(*alert_font, ha, 1, "the message boxes");
    expect_alive(*error_font, he, 1, "the message boxes");
    alert_font->End();
    error_font->End();
}

TEST_F(FontShares, ADialogOfButtonsGivesBackOnlyWhatItTook) {
    auto font = TFont::New("Sans", 0, -13, false, true);
    const Handle h = font->hFont;
    ASSERT_NE(h, 0u);
    for (int round = 1; round <= 2; ++round) {
        auto dlg = std::make_shared<TDialog>();
        dlg->New(0, 0, 0, 0, "Buttons", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
                 std::nullopt, nullptr, nullptr, true, nullptr, font, std::nullopt, 240, 120);
        // Buttons made before the dialog starts: one given the font, one taking the dialog's.
        auto given = std::make_shared<TButton>();
        given->New(10, 10, "&Given", dlg, {}, 80, 24, std::nullopt, font, false, true);
        auto inherited = std::make_shared<TButton>();
        inherited->New(10, 100, "&Inherited", dlg, {}, 80, 24, std::nullopt, nullptr, false, true);
        int shares_while_open = 0;
        BoxDriver d({[&](const Seen&) {
            shares_while_open = font->nCount.value_or(0);
            press({kEscape});
        }});
        dlg->Activate({}, {}, {}, true);
        ASSERT_EQ(d.steps_run(), 1u);
        EXPECT_EQ(shares_while_open, 4); // the caller's, the dialog's and each button's
        expect_alive(*font, h, 1, round == 1 ? "the first dialog" : "the second dialog");
    }
    // A dialog that never starts keeps the font only borrowed: it gives nothing back.
    {
        auto dlg = std::make_shared<TDialog>();
        dlg->New(0, 0, 0, 0, "Never", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
                 std::nullopt, nullptr, nullptr, true, nullptr, font, std::nullopt, 100, 50);
        auto b = std::make_shared<TButton>();
        b->New(1, 1, "&B", dlg, {}, 40, 20, std::nullopt, font, false, true);
    }
    expect_alive(*font, h, 1, "a dialog that never started");
    font->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
}

} // namespace
