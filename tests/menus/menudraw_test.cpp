// The owner-drawn menu renderers on pixels, the measuring of entries, the record helpers, and the
// window's measure and draw handlers for menus.
#include "menu_test_util.h"

#include "classes/menu.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/menudraw.h"
#include "winapi/menus.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// Colour every canvas is cleared to. A pixel that still holds it after a draw was left untouched
// by the renderer, which is how the tests check that nothing is painted outside an entry's
// rectangle or under a grayed selection.
constexpr Color kBackground = 0x00123456;

// A 32-bit canvas in a memory DC, prepared as the menu prepares the DC of an entry.
class Canvas {
public:
    // Selects a new bitmap and the default GUI font into a memory DC and sets the text and
    // background colours from system colours 7 and 4, then clears to kBackground. The previously
    // selected bitmap and font are kept so that the destructor can put them back.
    Canvas(int w, int h) : width(w), height(h) {
        bmp = pf::create_bitmap(w, h, 1, 32, nullptr);
        dc = pf::create_compatible_dc(0);
        old_bmp = pf::select_object(dc, bmp);
        old_font = pf::select_object(dc, pf::stock_object(pf::stock::default_gui_font));
        pf::set_text_color(dc, pf::sys_color(7));
        pf::set_bk_color(dc, pf::sys_color(4));
        clear();
    }
    // Puts the original font and bitmap back before deleting the DC and the bitmap. Every object
    // the canvas created is released here, so Draw::TearDown's count of live graphics objects can
    // return to its starting value.
    ~Canvas() {
        pf::select_object(dc, old_font);
        pf::select_object(dc, old_bmp);
        pf::delete_dc(dc);
        pf::delete_object(bmp);
    }
    // The brush lives only for one fill and is deleted at once. Clearing between cases therefore
    // leaves no extra graphics object behind.
    void clear(Color c = kBackground) {
        Handle b = pf::create_solid_brush(c);
        pf::fill_rect(dc, {0, 0, width, height}, b);
        pf::delete_object(b);
    }
    // Reads one pixel back through the DC, in canvas coordinates.
    Color at(int x, int y) const { return pf::get_pixel(dc, x, y); }
    // Columns of the row band [top, bottom) holding a pixel other than the given colours.
    std::pair<int, int> ink_span(int top, int bottom, std::initializer_list<Color> paper) const {
        // Scans columns left to right. A column counts as inked as soon as one pixel in the band
        // is not one of the `paper` colours, and then the inner loop breaks. `first` becomes the
        // leftmost inked column and `last` the rightmost. Both stay -1 when no column is inked.
        // For example, ink only in columns 44 to 80 gives {44, 80}.
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = top; y < bottom; ++y) {
                const Color c = at(x, y);
                if (std::find(paper.begin(), paper.end(), c) != paper.end()) continue;
                if (first < 0) first = x;
                last = x;
                break;
            }
        return {first, last};
    }
    // Copies the canvas pixel by pixel into a Surface and forces the alpha byte to opaque with
    // 0xFF000000. The colours read back carry a zero top byte, as the expected values throughout
    // these tests show, so without this the PNG would be fully transparent.
    void save(const std::string& name) const {
        pf::gfx::Surface s = pf::gfx::Surface::create(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s.row(y)[x] = pf::gfx::pixel_from_color(at(x, y)) | 0xFF000000u;
        menutest::save_png(s, name);
    }
    // Canvas size in pixels, used as the exclusive right and bottom bounds of every scan.
    int width, height;
    Handle bmp = 0, dc = 0, old_bmp = 0, old_font = 0;
};

// Builds the owner-draw record a renderer receives for one menu entry: control type menu, the DC
// and rectangle to paint, state bits, the action (the whole entry by default), the owning menu
// handle and the entry's command id. All other fields keep their defaults.
pf::DrawItemInfo record(Handle dc, pf::Rect r, std::uint32_t state,
                        std::uint32_t action = ODA_DRAWENTIRE, Handle menu = 0,
                        std::uint32_t id = 0) {
    pf::DrawItemInfo d;
    d.control_type = ODT_MENU;
    d.item_id = id;
    d.item_action = action;
    d.item_state = state;
    d.item_window = menu;
    d.dc = dc;
    d.item_rect = r;
    return d;
}

// Hands the record's address over as the LParam that the renderers and message handlers take. The
// record must stay alive for the duration of the call.
LParam addr(pf::DrawItemInfo& d) {
    return reinterpret_cast<LParam>(&d);
}

// True when each of the three low colour bytes differs by at most `tolerance`; the top byte is
// ignored. Gradient pixels are checked this way because their exact values depend on rounding. For
// example, 0x00FBFFFF and 0x00F0FFFF differ by 11 in one byte, which is within 16.
bool near(Color a, Color b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Whether `p` is `a` laid over `b` at one coverage (a glyph's edge), `a` and `b` included.
bool blend_of(Color p, Color a, Color b) {
    // For each channel, solves p = b + k·(a − b) for k. Every channel where `a` and `b` differ
    // must give the same k within 0.03, and each k must lie in [0, 1] with 0.02 of slack. Channels
    // where `a` equals `b` only require p to be within 1 of b. `coverage` stays -1 until the first
    // such channel sets it. Example: with a=0xC0, b=0x56 and p=0x8B, k = (139−86)/(192−86) = 0.5.
    double coverage = -1;
    for (int shift : {0, 8, 16}) {
        const int pc = static_cast<int>((p >> shift) & 0xFF),
                  ac = static_cast<int>((a >> shift) & 0xFF),
                  bc = static_cast<int>((b >> shift) & 0xFF);
        if (ac == bc) {
            if (std::abs(pc - bc) > 1) return false;
            continue;
        }
        const double k = static_cast<double>(pc - bc) / (ac - bc);
        if (k < -0.02 || k > 1.02) return false;
        if (coverage < 0)
            coverage = k;
        else if (std::abs(k - coverage) > 0.03)
            return false;
    }
    return true;
}

// Each test starts from a headless session, calls KvMenuCheck2007 and records how many graphics
// objects are live. TearDown then reports anything a renderer or a test failed to release.
class Draw : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        KvMenuCheck2007();
        gdi_before = pf::live_gdi_objects();
    }
    // Framework windows are destroyed and the queue is pumped before the count is taken, so that
    // messages queued by the destruction are dispatched first. Forgetting the windows happens only
    // after the session itself is torn down.
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        menutest::pump();
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }
    std::size_t gdi_before = 0;
};

// ---- the 2007 look -------------------------------------------------------------------------

TEST_F(Draw, PopupRowsShowTheColumnTheLineAndTheTextArea) {
    // The first entry is 19 pixels high, from y 10 up to (not including) y 29. At x 15 the test
    // expects the picture column, at x 34 the dividing line and from x 36 the text area.
    Canvas c(200, 90);
    auto plain = record(c.dc, {10, 10, 190, 29}, 0);
    // True means the entry was painted. The pixel at x 190 lies just past the rectangle's
    // exclusive right edge and must keep the background.
    EXPECT_EQ(MENUDRAW2007(addr(plain), "Hello", 0, 0, 0), true);
    EXPECT_EQ(c.at(15, 20), 0x00EEEEE9u);
    EXPECT_EQ(c.at(34, 20), 0x00C5C5C5u);
    EXPECT_EQ(c.at(36, 20), 0x00FAFAFAu);
    EXPECT_EQ(c.at(189, 28), 0x00FAFAFAu);
    EXPECT_EQ(c.at(190, 20), kBackground); // nothing outside the entry
    // Every colour of the entry's paper counts as background here, so only the glyphs remain.
    // Their first column must fall 33 to 35 pixels in from the entry's left edge, just past the
    // column and its line.
    const auto text = c.ink_span(10, 29, {0x00EEEEE9, 0x00C5C5C5, 0x00FAFAFA, kBackground});
    EXPECT_GE(text.first, 10 + 33);
    EXPECT_LE(text.first, 10 + 35);

    // Checked: the orange picture at the row's top-left, its corners see-through.
    auto checked = record(c.dc, {10, 30, 190, 49}, ODS_CHECKED);
    // The checked entry occupies rows 30 to 48, directly below the plain one, so the two draws do
    // not overlap.
    MENUDRAW2007(addr(checked), "Checked", 0, 0, 0);
    EXPECT_EQ(c.at(11 + 10, 30), 0x003695F2u);     // border
    EXPECT_EQ(c.at(11 + 3, 30 + 10), 0x0095E3FFu); // face
    EXPECT_EQ(c.at(11, 30), 0x00EEEEE9u);          // the corner shows the column

    // A separator measures 10 pixels: its line is 5 below the top, from the text column on.
    auto sep = record(c.dc, {10, 50, 190, 60}, 0);
    // An empty text makes the entry a separator. Its line lies at y 55, five below the top at 50.
    // It runs from x 43 (10 + 33) to the right edge, with the text-area colour on either side of
    // it and above and below it.
    MENUDRAW2007(addr(sep), "", 0, 0, 0);
    EXPECT_EQ(c.at(43, 55), 0x00C5C5C5u);
    EXPECT_EQ(c.at(189, 55), 0x00C5C5C5u);
    EXPECT_EQ(c.at(42, 55), 0x00FAFAFAu);
    EXPECT_EQ(c.at(43, 54), 0x00FAFAFAu);
    EXPECT_EQ(c.at(43, 56), 0x00FAFAFAu);

    // "Open\tCtrl+O": the shortcut ends 21 pixels before the right edge.
    auto tab = record(c.dc, {10, 61, 190, 80}, 0);
    // The tab splits the label from the shortcut, which is right-aligned. With the entry's right
    // edge at 190, the last inked column must lie between 165 and 168.
    MENUDRAW2007(addr(tab), "Open\tCtrl+O", 0, 0, 0);
    const auto spans = c.ink_span(61, 80, {0x00EEEEE9, 0x00C5C5C5, 0x00FAFAFA, kBackground});
    EXPECT_GE(spans.first, 43);
    EXPECT_LE(spans.second, 190 - 21 - 1);
    EXPECT_GE(spans.second, 190 - 21 - 4);
    c.save("menus_2007_rows.png");
}

TEST_F(Draw, TheSelectedRowHasTwoGradientsAndAFrame) {
    Canvas c(200, 40);
    auto sel = record(c.dc, {10, 10, 190, 29}, ODS_SELECTED);
    MENUDRAW2007(addr(sel), "Hello", 0, 0, 0);
    // The frame colour appears on all four edges, the corners included.
    for (auto [x, y] : {std::pair{10, 20}, {189, 20}, {100, 10}, {100, 28}, {10, 10}, {189, 28}})
        EXPECT_EQ(c.at(x, y), 0x009BCFDDu) << x << "," << y;
    // The upper gradient covers rows 11 to 18 and the lower one rows 21 to 27. Each is sampled
    // near both of its ends with a tolerance of 16 per byte.
    EXPECT_TRUE(near(c.at(100, 11), 0x00FBFFFF, 16));
    EXPECT_TRUE(near(c.at(100, 18), 0x00B4EBFF, 16));
    EXPECT_TRUE(near(c.at(100, 21), 0x0054D7FF, 16));
    EXPECT_TRUE(near(c.at(100, 27), 0x00A2E9FF, 16));
    c.save("menus_2007_selected.png");

    // Selected and grayed: the background stays, the text is light grey.
    c.clear();
    // When an entry is both selected and grayed, neither the frame nor the column is drawn: x 15
    // keeps kBackground.
    auto grayed = record(c.dc, {10, 10, 190, 29}, ODS_SELECTED | ODS_GRAYED);
    MENUDRAW2007(addr(grayed), "Hello", 0, 0, 0);
    EXPECT_EQ(c.at(15, 20), kBackground);
    // Every pixel in the rectangle must be either the grey text colour, the background, or an
    // anti-aliased mix of the two. Any count in `other` means the renderer painted something else.
    int gray_text = 0, other = 0;
    for (int y = 10; y < 29; ++y)
        for (int x = 10; x < 190; ++x) {
            const Color p = c.at(x, y);
            gray_text += p == 0x00C0C0C0;
            other += !blend_of(p, 0x00C0C0C0, kBackground);
        }
    EXPECT_GT(gray_text, 0);
    EXPECT_EQ(other, 0) << "pixels that are neither the background nor the grey text";
}

TEST_F(Draw, TheBarIsABlueGradientThatFillsTheRestOnce) {
    auto w = std::make_shared<TWindow>();
    w->New(2, 2, 20, 40, "Bar");
    // The entry is treated as a bar entry because its record's `item_window` equals the menu
    // handle passed as the second argument, not because of the handle's value.
    const Handle bar = 0x7777; // any handle: the entry is a bar entry when the two match
    Canvas c(300, 40);
    auto e = record(c.dc, {10, 10, 60, 29}, 0, ODA_DRAWENTIRE, bar);
    // The vertical gradient is sampled at its top row (10), its middle (19) and its bottom row
    // (28). The row at 29, just below the rectangle, is also painted, in white.
    MENUDRAW2007(addr(e), "File", bar, 0, w->hWnd);
    EXPECT_EQ(c.at(30, 10), 0x00FFFEFEu);
    EXPECT_EQ(c.at(30, 19), 0x00EDDBD4u);
    EXPECT_EQ(c.at(30, 28), 0x00CCBCB6u);
    EXPECT_EQ(c.at(30, 29), 0x00FFFFFFu);
    // x 250 lies far to the right of the entry's rectangle. The first entry's draw filled the
    // empty rest of the bar with the same gradient.
    EXPECT_EQ(c.at(250, 10), 0x00FFFEFEu); // the empty rest of the bar
    // A bar already painted to the right: the entry paints itself only.
    c.clear();
    // A single non-background pixel just right of the entry makes the renderer treat the rest of
    // the bar as already painted. It then paints only its own rectangle, so x 61 keeps the
    // background.
    pf::set_pixel(c.dc, 62, 10, 0x00FFFFFF);
    MENUDRAW2007(addr(e), "File", bar, 0, w->hWnd);
    EXPECT_EQ(c.at(59, 10), 0x00FFFEFEu);
    EXPECT_EQ(c.at(61, 10), kBackground);
    c.save("menus_2007_bar.png");
}

TEST_F(Draw, ActionsOtherThanDrawingPaintNothing) {
    Canvas c(100, 30);
    auto focus = record(c.dc, {0, 0, 100, 19}, ODS_SELECTED, ODA_FOCUS);
    // A focus action yields false from both renderers. An unknown action value such as 8, or a
    // null record, yields no value at all. In none of these cases does anything reach the canvas.
    EXPECT_EQ(MENUDRAW2007(addr(focus), "x", 0, 0, 0), false);
    EXPECT_EQ(MENUDRAWITEM(addr(focus), "x", 0, 0, 0), false);
    auto odd = record(c.dc, {0, 0, 100, 19}, ODS_SELECTED, 8);
    EXPECT_EQ(MENUDRAW2007(addr(odd), "x", 0, 0, 0), std::nullopt);
    EXPECT_EQ(MENUDRAWITEM(addr(odd), "x", 0, 0, 0), std::nullopt);
    EXPECT_EQ(MENUDRAW2007(0, "x", 0, 0, 0), std::nullopt);
    for (int x = 0; x < 100; x += 7)
        EXPECT_EQ(c.at(x, 10), kBackground);
}

// ---- the classic look ----------------------------------------------------------------------

TEST_F(Draw, ClassicSelectionIsRelativeToTheEntry) {
    // `hi` is the highlight the classic renderer uses for a selected row, and `menu` is the colour
    // the canvas's DC was prepared with.
    const Color hi = pf::sys_color(13), menu = pf::sys_color(4);
    Canvas c(260, 30);
    auto sel = record(c.dc, {60, 5, 250, 24}, ODS_SELECTED);
    // The entry starts at x 60 rather than at 0. This checks that the highlight is placed relative
    // to the entry's rectangle, with x 59 just outside it.
    EXPECT_EQ(MENUDRAWITEM(addr(sel), "Hello", 0, 0, 0), true);
    // Without a picture the whole row is highlighted, its picture cell included.
    for (int x : {60, 65, 78, 79, 249})
        EXPECT_EQ(c.at(x, 6), hi) << x;
    EXPECT_EQ(c.at(59, 6), kBackground);
    c.save("menus_classic_selected.png");

    // With a picture the cell keeps the menu colour under a raised frame.
    c.clear();
    // An 8×8 picture whose area from (1,1) is filled red. Row 0 and column 0 are left out of the
    // fill, and the picture is selected out of the memory DC before it is drawn.
    const Handle pic = pf::create_bitmap(8, 8, 1, 32, nullptr);
    {
        Handle mem = pf::create_compatible_dc(0);
        Handle old = pf::select_object(mem, pic);
        Handle b = pf::create_solid_brush(0x000000FF);
        pf::fill_rect(mem, {1, 1, 8, 8}, b); // red, its top-left pixel black (keyed out)
        pf::delete_object(b);
        pf::select_object(mem, old);
        pf::delete_dc(mem);
    }
    // With a picture, the first cell of the row gets a raised frame (light at top-left, dark on
    // the right and bottom) around the picture, instead of the highlight. The highlight starts
    // only at the text part, at x 79.
    MENUDRAWITEM(addr(sel), "Hello", 0, pic, 0);
    EXPECT_EQ(c.at(60, 5), pf::sys_color(20));  // frame: top-left light
    EXPECT_EQ(c.at(76, 15), pf::sys_color(16)); // right edge dark
    EXPECT_EQ(c.at(70, 22), pf::sys_color(16)); // bottom edge dark
    EXPECT_EQ(c.at(72, 18), menu);              // inside the cell
    EXPECT_EQ(c.at(63, 8), 0x000000FFu);        // the picture
    EXPECT_EQ(c.at(61, 6), menu);               // its keyed corner
    EXPECT_EQ(c.at(79, 6), hi);                 // the text part
    c.save("menus_classic_bitmap.png");
    pf::delete_object(pic);
}

TEST_F(Draw, ClassicGrayedTextIsEtchedAndCheckedPicturesSitOnACheckerboard) {
    const Color menu = pf::sys_color(4);
    Canvas c(200, 50);
    auto grayed = record(c.dc, {10, 5, 190, 24}, ODS_GRAYED);
    MENUDRAWITEM(addr(grayed), "Hello", 0, 0, 0);
    // Etched grayed text consists of a dark and a light copy of the glyphs. Both must occur in
    // numbers, and no plain black pixel may appear.
    int dark = 0, light = 0, black = 0;
    for (int y = 5; y < 24; ++y)
        for (int x = 10; x < 190; ++x) {
            const Color p = c.at(x, y);
            dark += p == pf::sys_color(16);
            light += p == pf::sys_color(20);
            black += p == 0;
        }
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);
    EXPECT_EQ(black, 0);

    auto checked = record(c.dc, {10, 26, 190, 45}, ODS_CHECKED);
    MENUDRAWITEM(addr(checked), "Wrap", 0, 0, 0);
    // The checkerboard shows where the check mark is transparent: 0xAA on the first row.
    EXPECT_EQ(c.at(11, 27), pf::sys_color(20));
    // The checkerboard alternates per pixel, so (11,27) and (12,27) differ and (11,28) repeats
    // (12,27). Beyond the check-mark cell, at (30,30), the menu colour remains.
    EXPECT_EQ(c.at(12, 27), pf::sys_color(15));
    EXPECT_EQ(c.at(11, 28), pf::sys_color(15));
    EXPECT_EQ(c.at(30, 30), menu);
    c.save("menus_classic_grayed_checked.png");
}

// ---- measuring and records -----------------------------------------------------------------

TEST_F(Draw, MeasuringAndTheRecordHelpers) {
    pf::MeasureItemInfo m;
    m.control_type = ODT_MENU;
    // The width is truncated from 12.9 to 12. A text entry measures 19 high, while a separator
    // gets width 0 and height 10. A null record is ignored.
    MENUMEASUREITEM(reinterpret_cast<LParam>(&m), 12.9, false);
    EXPECT_EQ(m.item_width, 12u);
    EXPECT_EQ(m.item_height, 19u);
    MENUMEASUREITEM(reinterpret_cast<LParam>(&m), std::nullopt, true);
    EXPECT_EQ(m.item_width, 0u);
    EXPECT_EQ(m.item_height, 10u);
    MENUMEASUREITEM(0, 5, false); // no record: nothing happens

    // MITEMS2007 marks every entry as owner-drawn and returns the count, 3. Each converted entry
    // gets the menu's own handle as its item data. An entry that was already owner-drawn keeps its
    // data of 0.
    Handle menu = CREATEPOPUPMENU();
    APPENDMENU(menu, 0, 7, "&Text");
    APPENDMENU(menu, MF_SEPARATOR, 8);
    APPENDMENU(menu, MF_OWNERDRAW, 9, "&Drawn");
    EXPECT_EQ(MITEMS2007(menu), 3);
    for (int i = 0; i < 3; ++i) {
        auto info = pf::menu_item_info(menu, static_cast<std::uint32_t>(i), pf::ItemBy::Position);
        EXPECT_TRUE(info->type & MF_OWNERDRAW);
        EXPECT_EQ(info->item_data, i == 2 ? 0u : menu); // already owner-drawn: left alone
    }
    // The record helpers look an entry up through the record's menu handle and command id.
    // Changing only the id from 7 to 8 turns the same record into one for the separator.
    pf::DrawItemInfo d = record(0, {}, 0, ODA_DRAWENTIRE, menu, 7);
    EXPECT_EQ(MISTEXT(addr(d)), "&Text");
    EXPECT_FALSE(ISSEPARATOR(addr(d)));
    EXPECT_EQ(GETDRAWITEM(addr(d)), 7u);
    EXPECT_EQ(GETDRAWMENU(addr(d)), menu);
    EXPECT_TRUE(ISMENUITEM(addr(d)));
    d.item_id = 8;
    EXPECT_TRUE(ISSEPARATOR(addr(d)));
    m.item_id = 8;
    // ISMISEPARATOR finds the menu through the measure record's item data. With the data set to 0
    // it has no menu to look in and answers false.
    m.item_data = menu;
    EXPECT_TRUE(ISMISEPARATOR(reinterpret_cast<LParam>(&m)));
    m.item_data = 0;
    EXPECT_FALSE(ISMISEPARATOR(reinterpret_cast<LParam>(&m)));
    EXPECT_EQ(GETMEAITEM(reinterpret_cast<LParam>(&m)), 8u);
    // Any control type other than the menu's makes ISMENUITEM false, and a null record does the
    // same.
    m.control_type = 3;
    EXPECT_FALSE(ISMENUITEM(reinterpret_cast<LParam>(&m)));
    EXPECT_FALSE(ISMENUITEM(0));
    EXPECT_EQ(MISTEXT(0), "");
    DESTROYMENU(menu);
}

TEST_F(Draw, TheWindowMeasuresPopupEntriesWithRoomForTheColumn) {
    auto w = std::make_shared<TWindow>();
    w->New(2, 2, 20, 40, "Measure");
    pf::show_window(w->hWnd, SW_SHOWNORMAL);
    MENUBEGIN(true, false, nullptr, true);
    auto tab = MENUADDITEM("Tab &1");
    auto sep = MENUADDITEM();
    auto m = MENUEND();
    w->oPopup = m;
    // The text is measured with the active window's DC and without the ampersand, as the window
    // does.
    const Handle dc = pf::get_dc(pf::get_active_window());
    pf::Size ext;
    pf::get_text_extent(dc, "Tab 1", &ext);
    pf::release_dc(pf::get_active_window(), dc);

    pf::MeasureItemInfo rec;
    rec.control_type = ODT_MENU;
    rec.item_id = static_cast<std::uint32_t>(tab->nId);
    w->SendMsg(WM_MEASUREITEM, 0, reinterpret_cast<LParam>(&rec));
    // The expected width is 90% of the text width plus 30, truncated. For a text extent of 30 this
    // gives 27 + 30 = 57. A separator gets only the 30 and a height of 10.
    EXPECT_EQ(rec.item_width, static_cast<std::uint32_t>(0.9 * ext.width + 30));
    EXPECT_EQ(rec.item_height, 19u);
    rec.item_id = static_cast<std::uint32_t>(sep->nId);
    w->SendMsg(WM_MEASUREITEM, 0, reinterpret_cast<LParam>(&rec));
    EXPECT_EQ(rec.item_width, 30u);
    EXPECT_EQ(rec.item_height, 10u);
    // The popup is detached from the window before it is ended, so the window holds no reference
    // to an ended menu.
    w->oPopup.reset();
    m->End();
}

TEST_F(Draw, ATracked2007PopupGivesItsSeparatorTenPixels) {
    auto w = std::make_shared<TWindow>();
    w->New(2, 2, 20, 40, "Separator");
    pf::show_window(w->hWnd, SW_SHOWNORMAL);
    menutest::pump();
    MENUBEGIN(true, false, nullptr, true);
    MENUADDITEM("&Above");
    MENUADDITEM();
    MENUADDITEM("&Below");
    auto m = MENUEND();
    pf::Rect popup;
    pf::gfx::Surface shot;
    menutest::Script script;
    // Script steps run whenever the tracking loop waits for input. This one finds the visible
    // popup window by its class name, records its rectangle and takes a snapshot while the menu is
    // still on screen. The Escape step that follows closes it.
    script.then([&] {
        for (Handle t : pf::top_level_windows())
            if (pf::class_name_of(t) == "#32768" && pf::is_visible(t)) popup = pf::window_rect(t);
        pf::flush_display();
        shot = pf::snapshot_screen();
    });
    script.key(pf::vk::escape);
    m->Activate(10, 10, w);
    EXPECT_EQ(script.left(), 0u);
    menutest::save_png(shot, "menus_2007_separator.png");
    // Frame, two rows of the menu height and the separator between them.
    ASSERT_FALSE(popup.empty());
    // The expected height is 3 + 19 + 10 + 19 + 3 = 54: two text rows, the separator and a 3-pixel
    // frame at top and bottom.
    EXPECT_EQ(popup.height(), 3 + 19 + 10 + 19 + 3);
    auto px = [&](int x, int y) { return pf::gfx::color_from_pixel(shot.pixel(x, y)); };
    const int sep_top = popup.top + 3 + 19;
    // Its line five pixels below its top, from 33 pixels in; the column beside it.
    EXPECT_EQ(px(popup.left + 3 + 40, sep_top + 5), 0x00C5C5C5u);
    EXPECT_EQ(px(popup.left + 3 + 40, sep_top + 4), 0x00FAFAFAu);
    EXPECT_EQ(px(popup.left + 3 + 40, sep_top + 6), 0x00FAFAFAu);
    EXPECT_EQ(px(popup.left + 3 + 10, sep_top + 9), 0x00EEEEE9u);
    m->End();
}

TEST_F(Draw, AWindowWithA2007MenuBarPaintsTheWholeBar) {
    auto w = std::make_shared<TWindow>();
    w->New(2, 2, 20, 50, "2007 bar");
    auto bar = MENUBEGIN(false, false, nullptr, true);
    MENUADDITEM("&File");
    MENUBEGIN();
    MENUADDITEM("&Open");
    MENUEND();
    MENUADDITEM("&View");
    MENUEND();
    w->SetMenu(bar);
    pf::show_window(w->hWnd, SW_SHOWNORMAL);
    menutest::pump();
    pf::flush_display();
    const pf::gfx::Surface shot = pf::snapshot_screen();
    menutest::save_png(shot, "menus_2007_menubar.png");
    const pf::Point client = pf::client_to_screen(w->hWnd, {0, 0});
    // The bar is 19 pixels high and ends at the client area's top, so its first row lies at
    // client.y − 19.
    const int top = client.y - 19;
    auto px = [&](int x, int y) { return pf::gfx::color_from_pixel(shot.pixel(x, y)); };
    // The first entry's top row, and the far end of the bar that it painted as well.
    EXPECT_EQ(px(client.x + 2, top), 0x00FFFEFEu);
    // x 350 lies past the last entry. The gradient's top, middle and bottom rows match there too,
    // so the first entry's draw also painted the empty rest of the bar.
    EXPECT_EQ(px(client.x + 350, top), 0x00FFFEFEu);
    EXPECT_EQ(px(client.x + 350, top + 9), 0x00EDDBD4u);
    EXPECT_EQ(px(client.x + 350, top + 18), 0x00CCBCB6u);
    bar->End();
}

TEST_F(Draw, TheWindowDrawsItsMenuEntriesInTheirOwnLook) {
    auto w = std::make_shared<TWindow>();
    w->New(2, 2, 20, 40, "Draw");
    auto classic = TMenu::New(true);
    auto plain = TMenuItem::New("&Plain");
    classic->Add(plain);
    auto modern = TMenu::New(true, nullptr, true);
    auto fancy = TMenuItem::New("&Fancy");
    modern->Add(fancy);
    Canvas c(200, 30);
    struct Case {
        std::shared_ptr<TMenu> popup;
        std::shared_ptr<TMenuItem> item;
        Color at_15;
    } cases[] = {
        {classic, plain, pf::sys_color(13)}, // the classic selected row
        {modern, fancy, 0x009BCFDD},         // the 2007 frame
    };
    // For each case, the window's popup is switched before WM_DRAWITEM is sent. The handler looks
    // the entry up in that popup and draws it in that popup's look: the classic highlight or the
    // 2007 frame colour.
    for (const Case& k : cases) {
        c.clear();
        w->oPopup = k.popup;
        auto d = record(c.dc, {15, 5, 190, 24}, ODS_SELECTED, ODA_DRAWENTIRE, k.popup->hMenu,
                        static_cast<std::uint32_t>(k.item->nId));
        w->SendMsg(WM_DRAWITEM, 0, addr(d));
        EXPECT_EQ(c.at(15, 15), k.at_15);
    }
    // An entry no object knows is drawn in the 2007 look from its stored text.
    Handle loose = CREATEPOPUPMENU();
    // An owner-drawn entry in a menu that no TMenu wraps.
    APPENDMENU(loose, MF_OWNERDRAW, 4242, "Stored");
    c.clear();
    auto d = record(c.dc, {15, 5, 190, 24}, 0, ODA_DRAWENTIRE, loose, 4242);
    w->oPopup.reset();
    // With the popup cleared but a menu bar set, the handler still draws the loose entry in the
    // 2007 look from its stored text. The column colour appears at x 20.
    w->SetMenu(TMenu::New());
    w->SendMsg(WM_DRAWITEM, 0, addr(d));
    EXPECT_EQ(c.at(20, 15), 0x00EEEEE9u);
    // A window without menus draws nothing.
    w->oMenu->End();
    // Once the bar is ended and cleared as well, the same record paints nothing.
    w->oMenu.reset();
    c.clear();
    w->SendMsg(WM_DRAWITEM, 0, addr(d));
    EXPECT_EQ(c.at(20, 15), kBackground);
    DESTROYMENU(loose);
    classic->End();
    modern->End();
}

} // namespace
