// The message bar: its place along the parent's bottom edge, the items' positions and hit
// areas, the message text's repaint rules, the built-in key, clock and date items with the one
// refresh timer, the resource check in the parent's title, item fonts and pictures, and the
// classic and 2007 looks on pixels.
#include "classes/font.h"
#include "classes/msgbar.h"
#include "classes/timer.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/bmp_file.h"
#include "support/headless.h"
#include "support/timer_fixture.h"
#include "winapi/gdiobj.h"
#include "winapi/msgbar.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

constexpr int kNumLock = 144;
constexpr int kCapsLock = 20;
constexpr int kInsert = 45;
constexpr Color kShadow = 0x808080; // button shadow (system colour 16)

class MsgBars : public korvel_test::TimerWindowTest {
protected:
    // A popup parent whose client area is `width` x `height` pixels at (100, 50) on the screen.
    static std::shared_ptr<TWindow> make_parent(int width = 499, int height = 200,
                                                std::uint32_t style = WS_POPUP | WS_VISIBLE) {
        auto w = std::make_shared<TWindow>();
        w->New(50, 100, 50 + height - 1, 100 + width - 1, "Parent", style, nullptr, nullptr,
               nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt, 0x00FFFFFF, nullptr,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    static std::shared_ptr<TMsgBar> make_bar(const std::shared_ptr<TWindow>& parent,
                                             const std::string& prompt = "Ready",
                                             bool l2007 = false) {
        auto bar = std::make_shared<TMsgBar>();
        bar->New(parent, prompt, false, false, false, false, 0, std::nullopt, nullptr, true, l2007);
        parent->oMsgBar = bar;
        pump();
        return bar;
    }

    static std::shared_ptr<TMsgItem> add_item(const std::shared_ptr<TMsgBar>& bar, int width,
                                              Callback<int, int> action = {}, Value tip = "") {
        return TMsgItem::New(bar, "x", width, nullptr, {}, std::nullopt, true, std::move(action),
                             "", "", std::move(tip));
    }

    // Pixels of the bar's client area.
    static Color pixel(const TMsgBar& bar, int x, int y) {
        const Handle dc = pf::get_dc(bar.hWnd);
        const Color c = pf::get_pixel(dc, x, y);
        pf::release_dc(bar.hWnd, dc);
        return c;
    }
    static int count(const TMsgBar& bar, pf::Rect r, Color color) {
        const Handle dc = pf::get_dc(bar.hWnd);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += pf::get_pixel(dc, x, y) == color;
        pf::release_dc(bar.hWnd, dc);
        return n;
    }

    // The lowest green value in the area: how dark its darkest pixel is.
    static int darkest(const TMsgBar& bar, pf::Rect r) {
        const Handle dc = pf::get_dc(bar.hWnd);
        int low = 0xFF;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                low = std::min(low, static_cast<int>((pf::get_pixel(dc, x, y) >> 8) & 0xFF));
        pf::release_dc(bar.hWnd, dc);
        return low;
    }

    static pf::Point screen_of(const TMsgBar& bar, int x, int y) {
        return pf::client_to_screen(bar.hWnd, {x, y});
    }

    static void save_picture(const std::shared_ptr<TWindow>& parent, const std::string& file) {
        pf::flush_display();
        ASSERT_TRUE(pf::gfx::write_png(pf::snapshot_window(parent->hWnd), file));
    }
};

TEST_F(MsgBars, TheBarLiesAlongTheParentsBottomEdge) {
    auto parent = make_parent(499, 200);
    auto bar = make_bar(parent);
    const int h = GETTEXTHEIGHT() + 8;
    EXPECT_EQ(bar->Height(), h);
    EXPECT_EQ(bar->nTop, 200 - h);
    EXPECT_EQ(bar->nBottom, 200);
    EXPECT_EQ(bar->nLeft, -1);
    // The client rectangle's right (one beyond its last pixel): the bar's client area spans the
    // parent's, its border just outside on both sides.
    EXPECT_EQ(bar->nRight, 499);
    EXPECT_EQ(pf::client_rect(bar->hWnd).width(), 499);
    const RectList r = GETCOORS(bar->hWnd);
    EXPECT_EQ(r[0], 200 - h);
    EXPECT_EQ(r[1], -1);
    EXPECT_TRUE(pf::get_parent(bar->hWnd) == parent->hWnd);
    EXPECT_EQ(bar->cMsgDef, "Ready");
    // A resized parent docks it again.
    parent->SetSize(300, 150);
    pump();
    EXPECT_EQ(bar->nTop, 150 - h);
    EXPECT_EQ(bar->nBottom, 150);
    EXPECT_EQ(bar->nRight, 300);
}

TEST_F(MsgBars, ItemsSitRightAlignedFourPixelsApart) {
    auto parent = make_parent(500, 200);
    auto bar = make_bar(parent);
    ASSERT_EQ(bar->nRight, 500);
    auto a = add_item(bar, 40);
    auto b = add_item(bar, 50);
    auto c = add_item(bar, 60);
    EXPECT_EQ(bar->GetItem(), 3);
    EXPECT_EQ(c->nLeft(), 500 - 13 - 58);
    EXPECT_EQ(b->nLeft(), 500 - 13 - 64 - 48);
    EXPECT_EQ(a->nLeft(), 500 - 13 - 64 - 54 - 38);
    // InsItem: nothing at 0 or without a place; at 1 the item comes first.
    auto d = TMsgItem::New(bar, "d", 30);
    bar->InsItem(d, 0);
    bar->InsItem(d, std::nullopt);
    EXPECT_EQ(bar->GetItem(), 3);
    bar->InsItem(d, 1);
    ASSERT_EQ(bar->GetItem(), 4);
    EXPECT_EQ(bar->aItem.front(), d);
    EXPECT_EQ(d->nLeft(), a->nLeft() - 4 - 30);
    // DelItem of an item that is not in the bar changes nothing; of one that is, the others
    // close up.
    auto stranger = TMsgItem::New(bar, "s", 20);
    bar->DelItem(stranger);
    EXPECT_EQ(bar->GetItem(), 4);
    bar->DelItem(b);
    EXPECT_EQ(bar->GetItem(), 3);
    EXPECT_EQ(a->nLeft(), 500 - 13 - 64 - 38);
    stranger->End();
    b->End();
}

TEST_F(MsgBars, NewAndAdjustGiveTheSameEdges) {
    auto parent = make_parent(499, 200);
    auto bar = make_bar(parent);
    auto item = add_item(bar, 60);
    const RectList made = GETCOORS(bar->hWnd);
    const int right = bar->nRight, left = item->nLeft();
    bar->Adjust();
    EXPECT_EQ(GETCOORS(bar->hWnd), made);
    EXPECT_EQ(bar->nRight, right);
    EXPECT_EQ(item->nLeft(), left); // the items stay where they were drawn
    // A resize to the same size docks it the same way.
    parent->SetSize(parent->nWidth(), parent->nHeight());
    pump();
    EXPECT_EQ(item->nLeft(), left);
}

TEST_F(MsgBars, NewKeepsTheBarInItsWindow) {
    auto parent = make_parent();
    auto bar = std::make_shared<TMsgBar>();
    bar->New(parent, "Ready"); // the caller does not store it
    EXPECT_EQ(parent->oMsgBar, bar);
    parent->SetMsg("Saved");
    EXPECT_EQ(bar->cMsg.value_or(""), "Saved");
}

TEST_F(MsgBars, AMaximisedParentMovesTheItemsNearerTheEdge) {
    auto parent = make_parent(400, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    auto bar = make_bar(parent);
    auto item = add_item(bar, 60);
    EXPECT_EQ(item->nLeft(), bar->nRight - 13 - 58);
    parent->Maximize();
    pump();
    ASSERT_TRUE(ISZOOMED(parent->hWnd));
    EXPECT_EQ(bar->nRight, parent->GetCliRect().nRight); // docked again
    EXPECT_EQ(item->nLeft(), bar->nRight - 3 - 58);
}

TEST_F(MsgBars, IsOverHasExactEdges) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    auto item = add_item(bar, 50);
    const int left = item->nLeft();
    struct Case {
        int row, col;
        bool over;
    };
    for (const Case& c :
         {Case{6, left - 1, true}, Case{6, left - 2, false}, Case{6, left + 50 - 7, true},
          Case{6, left + 50 - 6, false}, Case{5, left + 10, false}, Case{20, left + 10, true}})
        EXPECT_EQ(item->IsOver(c.row, c.col), c.over) << c.row << "," << c.col;
}

TEST_F(MsgBars, AClickRunsTheActionOfTheItemUnderItBelowRowFive) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    std::vector<std::pair<int, int>> clicks;
    auto item = add_item(bar, 50, [&](int r, int c) { clicks.emplace_back(r, c); });
    const int x = item->nLeft() + 10;
    for (int y : {4, 8}) {
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen_of(*bar, x, y));
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen_of(*bar, x, y));
        pf::advance_clock(1000); // no double click
        pump();
    }
    // Client row 4 is bar row 4 (the bar's border is its own): no click. Row 8 is.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].second, x);
}

TEST_F(MsgBars, SetMsgDrawsOnlyWhatChanged) {
    auto parent = make_parent();
    auto bar = make_bar(parent, "Ready");
    const pf::Rect text{4, 4, 200, bar->Height() - 5};
    const int ready = count(*bar, text, 0);
    EXPECT_GT(ready, 0);
    // A mark in the message area shows whether anything was drawn over it.
    const auto mark = [&] {
        const Handle dc = pf::get_dc(bar->hWnd);
        pf::set_pixel(dc, 150, 8, 0x0000FF);
        pf::release_dc(bar->hWnd, dc);
    };
    mark();
    bar->SetMsg(std::string("Ready")); // the default shown, an empty cMsg: ...
    EXPECT_EQ(bar->cMsg.value_or(""), "Ready");
    bar->SetMsg(std::string("Ready")); // ... the same text again: nothing drawn
    mark();
    bar->SetMsg(std::string("Ready"));
    EXPECT_EQ(pixel(*bar, 150, 8), 0x0000FFu);
    bar->SetMsg(std::string("Copying the files, please wait"));
    EXPECT_NE(pixel(*bar, 150, 8), 0x0000FFu);
    EXPECT_NE(count(*bar, text, 0), ready);
    // An empty text brings back the default.
    bar->SetMsg(std::string());
    EXPECT_EQ(bar->cMsg.value_or("?"), "");
    EXPECT_EQ(count(*bar, text, 0), ready);
    // Empty again: nothing drawn.
    mark();
    bar->SetMsg(std::nullopt);
    EXPECT_EQ(pixel(*bar, 150, 8), 0x0000FFu);
    // A window's SetMsg reaches its bar.
    parent->SetMsg(std::string("From the window"));
    EXPECT_EQ(bar->cMsg.value_or(""), "From the window");
}

TEST_F(MsgBars, ACentredMessageStandsInTheMiddleOfTheMessageArea) {
    for (bool l2007 : {false, true}) {
        SCOPED_TRACE(l2007);
        auto parent = make_parent(499, 200);
        auto bar = std::make_shared<TMsgBar>();
        bar->New(parent, "Ready", true, false, false, false, 0, std::nullopt, nullptr, true, l2007);
        pump();
        const int h = bar->Height() - 6;
        // Nothing dark near the left end, the text around the middle (about 250).
        EXPECT_GT(darkest(*bar, {4, 4, 60, h}), 0x90);
        EXPECT_LT(darkest(*bar, {200, 4, 300, h}), 0x40);
        // An item takes its share of the width away.
        auto item = add_item(bar, 200);
        pump();
        EXPECT_LT(darkest(*bar, {item->nLeft() / 2 - 40, 4, item->nLeft() / 2 + 40, h}), 0x40);
        item->SetText(42);
        EXPECT_EQ(item->cMsg, "42");
        pf::destroy_window(parent->hWnd);
    }
}

TEST_F(MsgBars, KeyItemsFollowTheToggleStateAndAClickTogglesIt) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    pf::set_key_toggled(kNumLock, false);
    pf::set_key_toggled(kCapsLock, true);
    pf::set_key_toggled(kInsert, false);
    bar->KeybOn();
    pump();
    ASSERT_TRUE(bar->oKeyNum && bar->oKeyCaps && bar->oKeyIns);
    EXPECT_EQ(bar->oKeyNum->cMsg, "Num");
    EXPECT_EQ(bar->oKeyCaps->cMsg, "Caps");
    EXPECT_EQ(bar->oKeyIns->cMsg, "Ins");
    EXPECT_EQ(bar->oKeyNum->nWidth, bar->GetWidth("Num") + 12);
    EXPECT_EQ(bar->oKeyNum->nClrDisabled, std::optional<Color>(kShadow));
    const auto num = bar->oKeyNum;
    // Inside the cell's sunken box.
    const pf::Rect cell{num->nLeft() + 2, 5, num->nLeft() + num->nWidth - 5, bar->Height() - 6};
    // Num Lock off: the text in the button shadow colour (its smoothed edges lighter still, on
    // the button face); on: in black.
    EXPECT_FALSE(num->lActive);
    EXPECT_TRUE(darkest(*bar, cell) >= 0x80 && darkest(*bar, cell) < 0xA0);
    // The lock goes on elsewhere: the next tick shows it in the text colour.
    pf::set_key_toggled(kNumLock, true);
    pf::advance_clock(400);
    pump();
    EXPECT_TRUE(num->lActive);
    EXPECT_LT(darkest(*bar, cell), 0x40);
    // A click on the item toggles Num Lock and repaints it at once.
    const pf::Point p = screen_of(*bar, num->nLeft() + 5, 10);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
    pump();
    EXPECT_FALSE(GETKEYTOGGLE(kNumLock));
    EXPECT_FALSE(num->lActive);
    EXPECT_TRUE(darkest(*bar, cell) >= 0x80 && darkest(*bar, cell) < 0xA0);
    EXPECT_TRUE(bar->oKeyCaps->lActive);
}

TEST_F(MsgBars, OneFourHundredMillisecondTimerServesEveryBuiltInItemAndOutlivesClockOff) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    const auto before = KvTimers().size();
    bar->ClockOn();
    bar->DateOn();
    bar->KeybOn();
    ASSERT_TRUE(bar->oTimer);
    EXPECT_EQ(KvTimers().size(), before + 1);
    EXPECT_EQ(bar->oTimer->nInterval, 400u);
    EXPECT_TRUE(bar->oTimer->lActive);
    EXPECT_EQ(bar->GetItem(), 5);
    EXPECT_TRUE(std::regex_match(bar->oClock->cMsg, std::regex(R"(\d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(bar->oDate->cMsg, std::regex(R"(\d\d/\d\d/\d\d\d\d)")));
    // Asking again makes nothing new.
    bar->ClockOn();
    EXPECT_EQ(bar->GetItem(), 5);
    EXPECT_EQ(KvTimers().size(), before + 1);
    const auto timer = bar->oTimer;
    bar->ClockOff();
    EXPECT_FALSE(bar->oClock);
    EXPECT_EQ(bar->GetItem(), 4);
    EXPECT_EQ(bar->oTimer, timer);
    EXPECT_TRUE(timer->lActive);
    // It still refreshes the other items.
    pf::set_key_toggled(kCapsLock, !bar->oKeyCaps->lActive);
    const bool want = GETKEYTOGGLE(kCapsLock);
    pf::advance_clock(400);
    pump();
    EXPECT_EQ(bar->oKeyCaps->lActive, want);
    // The bar's end ends it.
    pf::destroy_window(parent->hWnd);
    EXPECT_EQ(KvTimers().size(), before);
}

TEST_F(MsgBars, ADoubleClickPutsTheResourceFiguresInTheTitleAndTheNextOneBringsItBack) {
    auto parent = make_parent();
    parent->SetText("My program");
    auto bar = make_bar(parent);
    bar->KeybOn(); // the timer
    bar->Cargo = "the program's own";
    const pf::Point p = screen_of(*bar, 20, 10);
    const auto double_click = [&] {
        for (int i = 0; i < 2; ++i) {
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
        }
        pump();
    };
    double_click();
    ASSERT_TRUE(bar->lCheckRes);
    EXPECT_EQ(parent->GetText(), "My program"); // until the next tick
    pf::advance_clock(400);
    pump();
    EXPECT_TRUE(std::regex_match(parent->GetText(),
                                 std::regex(R"(\(32 bits\) MemUsed: [0-9]{1,3}(,[0-9]{3})* )"
                                            R"(MemMax: [0-9]{1,3}(,[0-9]{3})* Resources: )"
                                            R"([0-9]{1,3}% Running time: .+)")))
        << parent->GetText();
    pf::advance_clock(1000);
    double_click();
    EXPECT_FALSE(bar->lCheckRes);
    pf::advance_clock(400);
    pump();
    EXPECT_EQ(parent->GetText(), "My program");
    EXPECT_EQ(bar->Cargo, Value("the program's own"));
    // Without lInfoRes a double click does nothing.
    bar->lInfoRes = false;
    pf::advance_clock(1000);
    double_click();
    EXPECT_FALSE(bar->lCheckRes);
}

TEST_F(MsgBars, TheResourceTitleGroupsItsFiguresByThousands) {
    EXPECT_EQ(KvCheckResTitle(1234567, 999, 97, "00:01:02"),
              "(32 bits) MemUsed: 1,234,567 MemMax: 999 Resources: 97% Running time: 00:01:02");
    EXPECT_EQ(KvCheckResTitle(0, 1000, 100, "x"),
              "(32 bits) MemUsed: 0 MemMax: 1,000 Resources: 100% Running time: x");
}

TEST_F(MsgBars, AnItemHoldsItsOwnShareOfItsFont) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    const auto bar_font = bar->oFont;
    ASSERT_TRUE(bar_font);
    const int base = bar_font->nCount.value_or(0);
    auto item = add_item(bar, 40);
    EXPECT_EQ(item->oFont, bar_font);
    EXPECT_EQ(bar_font->nCount.value_or(0), base + 1);
    auto other = TFont::New("Sans", 0, -11);
    item->SetFont(other);
    EXPECT_EQ(bar_font->nCount.value_or(0), base); // only the item's own share went back
    EXPECT_EQ(other->nCount.value_or(0), 2);
    other->End();
    EXPECT_TRUE(pf::object_type(bar_font->hFont) != pf::GdiType::None);
    // The bar's end gives back the item's share: the font goes with its last user.
    const Handle native = other->hFont;
    pf::destroy_window(parent->hWnd);
    EXPECT_EQ(item->oFont, nullptr);
    EXPECT_TRUE(pf::object_type(native) == pf::GdiType::None);
}

TEST_F(MsgBars, ItemPicturesComeFromFilesAndGoWithTheBar) {
    // A 12 x 12 picture: a magenta key around a green square.
    korvel_test::Header h;
    h.width = 12;
    h.height = 12;
    korvel_test::Bytes pixels;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 3 && y < 9;
            const std::uint32_t c = inside ? 0x00C000 : 0xFF00FF;
            korvel_test::u8(pixels, c);
            korvel_test::u8(pixels, c >> 8);
            korvel_test::u8(pixels, c >> 16);
        }
    const korvel_test::Bytes file = korvel_test::bmp_file(korvel_test::header_bytes(h), pixels);
    {
        std::ofstream out("msgbar_item.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    auto parent = make_parent();
    auto bar = make_bar(parent);
    auto item = TMsgItem::New(bar, "", std::nullopt, nullptr, {}, std::nullopt, true, {},
                              "msgbar_item.bmp", "no_such_picture.bmp", "A picture");
    ASSERT_NE(item->hBitmap1, 0u);
    EXPECT_EQ(item->hBitmap2, 0u); // neither a file nor a resource
    EXPECT_EQ(item->nWidth, 12 + 7);
    EXPECT_TRUE(bar->cToolTip.IsText()); // the bar shows tooltips now
    pump();
    // Drawn keyed at row 2, column left + 1: green inside, no magenta anywhere.
    const int x = item->nLeft() + 1;
    EXPECT_EQ(pixel(*bar, x + 5, 2 + 5), 0x00C000u);
    EXPECT_EQ(count(*bar, {x, 2, x + 12, 14}, 0xFF00FF), 0);
    EXPECT_EQ(count(*bar, {x, 2, x + 12, 14}, 0x00C000), 36);
    const Handle picture = item->hBitmap1;
    pf::destroy_window(parent->hWnd);
    EXPECT_EQ(item->hBitmap1, 0u);
    EXPECT_TRUE(pf::object_type(picture) == pf::GdiType::None);
    // Without a picture the width defaults to 40.
    auto plain = make_bar(make_parent());
    EXPECT_EQ(TMsgItem::New(plain, "p")->nWidth, 40);
}

TEST_F(MsgBars, TheMouseOverAnItemWithAnActionShowsItsTooltip) {
    auto parent = make_parent();
    auto bar = make_bar(parent);
    auto quiet = add_item(bar, 40, [](int, int) {});
    auto talker = add_item(
        bar, 40, [](int, int) {}, "Opens the settings");
    pf::inject_pointer_move(screen_of(*bar, talker->nLeft() + 5, 10));
    pump();
    EXPECT_EQ(bar->nItem, 2);
    ASSERT_TRUE(KvCurrentToolTip());
    EXPECT_EQ(bar->cToolTip, Value("Opens the settings"));
    // Over an item without a tooltip: none.
    pf::inject_pointer_move(screen_of(*bar, quiet->nLeft() + 5, 10));
    pump();
    EXPECT_EQ(bar->nItem, 1);
    EXPECT_FALSE(KvCurrentToolTip());
    // Over the message area: no item.
    pf::inject_pointer_move(screen_of(*bar, 20, 10));
    pump();
    EXPECT_EQ(bar->nItem, 0);
    EXPECT_FALSE(KvCurrentToolTip());
}

TEST_F(MsgBars, The2007PictureHasOneColourARow) {
    const Handle bmp = MSGBAR2007();
    ASSERT_NE(bmp, 0u);
    const std::optional<pf::BitmapInfo> info = pf::bitmap_info(bmp);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 26);
    EXPECT_EQ(info->height, 23);
    std::vector<std::uint32_t> px(26 * 23);
    ASSERT_TRUE(pf::get_bitmap_pixels(bmp, px));
    struct Row {
        int row; // 1-based, from the top
        int r, g, b;
    };
    for (const Row& want : {Row{1, 255, 255, 255},  Row{2, 227, 239, 255},  Row{3, 223, 236, 255},
                            Row{4, 219, 234, 255},  Row{5, 215, 232, 255},  Row{6, 212, 230, 255},
                            Row{7, 208, 228, 255},  Row{8, 204, 226, 255},  Row{9, 201, 224, 255},
                            Row{10, 197, 222, 255}, Row{11, 173, 209, 255}, Row{12, 174, 209, 255},
                            Row{13, 176, 210, 255}, Row{14, 177, 211, 255}, Row{15, 179, 212, 255},
                            Row{16, 180, 212, 255}, Row{17, 182, 213, 255}, Row{18, 183, 214, 255},
                            Row{19, 185, 215, 255}, Row{20, 186, 216, 255}, Row{21, 188, 216, 255},
                            Row{22, 189, 217, 255}, Row{23, 191, 218, 255}})
        for (int x = 0; x < 26; ++x)
            EXPECT_EQ(
                pf::gfx::color_from_pixel(px[static_cast<std::size_t>((want.row - 1) * 26 + x)]) &
                    0xFFFFFF,
                NRGB(want.r, want.g, want.b))
                << "row " << want.row << " column " << x;
    DELETEOBJECT(bmp);
}

TEST_F(MsgBars, The2007LookStretchesThePictureAlongTheBar) {
    auto parent = make_parent(499, 200);
    auto bar = make_bar(parent, "Ready", true);
    auto item = add_item(bar, 50);
    pump();
    // Top row white, the blue rows below it, over the whole width outside the text.
    const int bottom = pf::client_rect(bar->hWnd).bottom - 1;
    for (int x : {150, 300, item->nLeft() + 40}) {
        EXPECT_EQ(pixel(*bar, x, 0), NRGB(255, 255, 255)) << x;
        const Color low = pixel(*bar, x, bottom);
        EXPECT_TRUE(low == NRGB(191, 218, 255) || low == NRGB(189, 217, 255)) << x;
    }
    // The item's separator: shadow on its left edge (x - 4) from row 2.
    EXPECT_EQ(pixel(*bar, item->nLeft() - 4, 5), kShadow);
    EXPECT_NE(item->hBack, 0u); // the background kept on the first paint
    save_picture(parent, "msgbar_2007.png");
    // In this look a new message repaints the whole bar.
    bar->SetMsg(std::string("Saved"));
    EXPECT_EQ(bar->cMsg.value_or(""), "Saved");
    pf::Rect dirty;
    EXPECT_TRUE(pf::get_update_rect(bar->hWnd, &dirty));
    EXPECT_EQ(dirty.width(), pf::client_rect(bar->hWnd).width());
}

TEST_F(MsgBars, TheClassicLookHasBoxesAndAGrip) {
    auto parent = make_parent(499, 200);
    auto bar = make_bar(parent, "Ready");
    bar->ClockOn();
    bar->KeybOn();
    pump();
    const pf::Rect client = pf::client_rect(bar->hWnd);
    const Color light = GETSYSCOLOR(20);
    // Raised box: highlight along the top, shadow along the bottom.
    EXPECT_EQ(pixel(*bar, 100, 0), light);
    EXPECT_EQ(pixel(*bar, 100, client.bottom - 1), kShadow);
    // Sunken box around the message area: shadow on top at row 3.
    EXPECT_EQ(pixel(*bar, 100, 3), kShadow);
    // Grip: shadow diagonals ending at the bottom-right corner.
    const int a = client.right - 2, y = client.bottom - 1;
    EXPECT_EQ(pixel(*bar, a, y - 3), kShadow);
    EXPECT_EQ(pixel(*bar, a, y - 4), light);
    save_picture(parent, "msgbar_classic.png");
}

} // namespace
