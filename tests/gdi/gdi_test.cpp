// Device contexts and graphics objects: state, selection, ownership, clipping to windows.
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/pixel_compare.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace korvel::platform;

namespace {

constexpr ColorRef red = rgb(255, 0, 0);
constexpr ColorRef blue = rgb(0, 0, 255);
constexpr ColorRef white = rgb(255, 255, 255);

// Window procedure that passes every message to the default handling, so the "Plain" class draws
// only what the default processing draws.
LResult plain_proc(Handle w, Msg m, WParam wp, LParam lp) {
    return def_window_proc(w, m, wp, lp);
}

// Fixture that runs each test in a headless session with the "Plain" class registered. At teardown
// it checks that the number of live graphics objects is back to the count taken at setup.
class Gdi : public korvel_test::HeadlessTest {
protected:
    // The base setup must succeed first, because registration needs the session. The object count
    // is taken after registration, so anything the registration itself holds is part of the
    // baseline.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        WindowClassInfo c;
        c.name = "Plain";
        c.proc = register_window_proc(&plain_proc);
        c.background = 6; // the window colour
        register_class(c);
        objects_before = live_gdi_objects();
    }
    // The count is taken after shutdown(). Any object a test created and did not delete makes it
    // differ from objects_before.
    void TearDown() override {
        shutdown();
        EXPECT_EQ(live_gdi_objects(), objects_before) << "graphics objects left over";
    }

    Handle window(std::uint32_t style, Handle parent, Rect r) {
        return korvel_test::make_window("Plain", style, parent, r);
    }

    void pump() { korvel_test::pump_messages(); }

    // Reads back the composed screen rather than a DC, so it sees only what clipping and window
    // stacking let through. Each call takes a full snapshot.
    ColorRef screen_pixel(int x, int y) {
        gfx::Surface s = snapshot_screen();
        return gfx::color_from_pixel(s.pixel(x, y));
    }

    std::size_t objects_before = 0;
};

// A fresh memory DC starts with text colour 0, a white opaque background, brush origin (0,0) and a
// 1-bit bitmap one pixel wide.
TEST_F(Gdi, FreshMemoryDcHasTheDefaultState) {
    Handle dc = create_compatible_dc(0);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(object_type(dc), GdiType::MemoryDC);
    EXPECT_EQ(text_color(dc), 0u);
    EXPECT_EQ(bk_color(dc), white);
    EXPECT_EQ(bk_mode(dc), opaque_mode);
    EXPECT_EQ(brush_org(dc), (Point{0, 0}));
    Handle bmp = current_object(dc, GdiType::Bitmap);
    ASSERT_TRUE(bitmap_info(bmp));
    EXPECT_EQ(bitmap_info(bmp)->width, 1);
    EXPECT_EQ(bitmap_info(bmp)->bits_pixel, 1);
    // A bitmap compatible with it is monochrome.
    Handle mono = create_compatible_bitmap(dc, 8, 8);
    EXPECT_EQ(bitmap_info(mono)->bits_pixel, 1);
    // The same call against the screen DC yields a 32-bit bitmap, so the format comes from the DC
    // passed in. The screen DC from get_dc is handed back with release_dc, while the memory DC is
    // deleted.
    Handle screen = get_dc(0);
    Handle color = create_compatible_bitmap(screen, 8, 8);
    EXPECT_EQ(bitmap_info(color)->bits_pixel, 32);
    EXPECT_TRUE(delete_object(mono));
    EXPECT_TRUE(delete_object(color));
    EXPECT_TRUE(release_dc(0, screen));
    EXPECT_TRUE(delete_dc(dc));
}

TEST_F(Gdi, SelectReturnsThePreviousObjectAndSelectedObjectsCannotBeDeleted) {
    Handle dc = create_compatible_dc(0);
    Handle pen = create_pen(0, 1, red);
    // A fresh DC holds the stock black pen, which select_object returns as the previous object.
    Handle old = select_object(dc, pen);
    EXPECT_EQ(old, stock_object(stock::black_pen));
    EXPECT_FALSE(delete_object(pen)); // still selected
    // Selecting the old pen back returns the red pen and deselects it. After that the delete
    // succeeds and the handle reports GdiType::None.
    EXPECT_EQ(select_object(dc, old), pen);
    EXPECT_TRUE(delete_object(pen));
    EXPECT_EQ(object_type(pen), GdiType::None);
    // Stock objects survive any number of deletes.
    Handle white_brush = stock_object(stock::white_brush);
    // The return value is ignored; the check below is that the stock brush still exists
    // afterwards.
    delete_object(white_brush);
    EXPECT_EQ(object_type(white_brush), GdiType::Brush);
    // A bitmap lives in one memory DC at a time.
    Handle bmp = create_bitmap(4, 4, 1, 32, nullptr);
    Handle dc2 = create_compatible_dc(0);
    // dc holds its default bitmap, so prev is non-zero. It must be selected back later before bmp
    // can be deleted.
    Handle prev = select_object(dc, bmp);
    EXPECT_NE(prev, 0u);
    // A bitmap already selected into dc cannot go into dc2: the call returns 0 and bmp stays in
    // dc, so deleting it is still refused.
    EXPECT_EQ(select_object(dc2, bmp), 0u);
    EXPECT_FALSE(delete_object(bmp));
    select_object(dc, prev);
    EXPECT_TRUE(delete_object(bmp));
    delete_dc(dc2);
    delete_dc(dc);
    // Stale handles fail cleanly.
    EXPECT_EQ(select_object(dc, stock_object(stock::black_pen)), 0u);
    EXPECT_FALSE(fill_rect(dc, {0, 0, 1, 1}, stock_object(stock::black_brush)));
    EXPECT_FALSE(delete_object(0));
}

TEST_F(Gdi, SaveAndRestoreBringBackStateAndSelections) {
    Handle dc = create_compatible_dc(0);
    // save_dc returns the new save depth; the first save on a fresh DC gives 1.
    const int level = save_dc(dc);
    EXPECT_EQ(level, 1);
    set_text_color(dc, red);
    Handle brush = create_solid_brush(blue);
    select_object(dc, brush);
    // -1 restores the most recent save. The text colour and brush return to their values before
    // the save: 0 and the stock white brush.
    EXPECT_TRUE(restore_dc(dc, -1));
    EXPECT_EQ(text_color(dc), 0u);
    EXPECT_EQ(current_object(dc, GdiType::Brush), stock_object(stock::white_brush));
    // The restore deselected the blue brush, so it can now be deleted.
    EXPECT_TRUE(delete_object(brush)); // no longer selected anywhere
    // Level 1 was used up by the restore above, so asking for it again fails.
    EXPECT_FALSE(restore_dc(dc, 1));
    delete_dc(dc);
}

TEST_F(Gdi, DrawingIntoABitmapThroughAMemoryDc) {
    Handle dc = create_compatible_dc(0);
    Handle bmp = create_bitmap(10, 10, 1, 32, nullptr);
    Handle old = select_object(dc, bmp);
    Handle brush = create_solid_brush(red);
    // Rectangles are half-open: {2,2,5,5} covers x and y from 2 to 4, a 3x3 block. Untouched
    // pixels of the new bitmap read 0.
    EXPECT_TRUE(fill_rect(dc, {2, 2, 5, 5}, brush));
    EXPECT_EQ(get_pixel(dc, 2, 2), red);
    EXPECT_EQ(get_pixel(dc, 4, 4), red);
    EXPECT_EQ(get_pixel(dc, 5, 5), 0u); // right and bottom are excluded
    // The viewport origin moves logical coordinates.
    set_viewport_org(dc, 5, 0);
    EXPECT_EQ(get_pixel(dc, -3, 2), red);
    set_viewport_org(dc, 0, 0);
    // A clip rectangle limits drawing.
    intersect_clip_rect(dc, 0, 0, 3, 10);
    Handle b2 = create_solid_brush(blue);
    fill_rect(dc, {0, 6, 10, 8}, b2);
    EXPECT_EQ(get_pixel(dc, 2, 6), blue);
    // A read outside the clip gives 0xFFFFFFFF, not a pixel value. Once select_clip_rgn(dc, 0)
    // removes the clip, the same pixel reads 0, showing the fill never wrote it.
    EXPECT_EQ(get_pixel(dc, 3, 6), 0xFFFFFFFFu); // outside the clip
    select_clip_rgn(dc, 0);
    EXPECT_EQ(get_pixel(dc, 3, 6), 0u);
    // bmp must leave the DC before it can be deleted. The brushes were only passed to fill_rect
    // and never selected, so they can be deleted directly.
    select_object(dc, old);
    for (Handle h : {brush, b2, bmp})
        EXPECT_TRUE(delete_object(h));
    delete_dc(dc);
}

TEST_F(Gdi, ColourToMonoAndBack) {
    Handle src = create_compatible_dc(0);
    Handle colour = create_bitmap(4, 1, 1, 32, nullptr);
    Handle old_src = select_object(src, colour);
    set_pixel(src, 0, 0, red);
    set_pixel(src, 1, 0, blue);
    set_pixel(src, 2, 0, red);
    set_pixel(src, 3, 0, white);
    // With background red, pixels 0 and 2 become 1 bits and read white. Pixels 1 and 3 become 0
    // bits and read 0, even though pixel 3 is white.
    set_bk_color(src, red); // pixels of the background colour become 1
    Handle mdc = create_compatible_dc(0);
    Handle mono = create_bitmap(4, 1, 1, 1, nullptr);
    Handle old_m = select_object(mdc, mono);
    ASSERT_TRUE(bit_blt(mdc, 0, 0, 4, 1, src, 0, 0, rop::src_copy));
    EXPECT_EQ(get_pixel(mdc, 0, 0), white);
    EXPECT_EQ(get_pixel(mdc, 1, 0), 0u);
    EXPECT_EQ(get_pixel(mdc, 2, 0), white);
    EXPECT_EQ(get_pixel(mdc, 3, 0), 0u);
    // Back to colour: 0 takes the destination's text colour, 1 its background colour.
    set_text_color(src, blue);
    set_bk_color(src, rgb(0, 255, 0));
    ASSERT_TRUE(bit_blt(src, 0, 0, 4, 1, mdc, 0, 0, rop::src_copy));
    EXPECT_EQ(get_pixel(src, 0, 0), rgb(0, 255, 0));
    EXPECT_EQ(get_pixel(src, 1, 0), blue);
    select_object(src, old_src);
    select_object(mdc, old_m);
    delete_object(colour);
    delete_object(mono);
    delete_dc(src);
    delete_dc(mdc);
}

TEST_F(Gdi, WindowDrawingIsClippedToWhatIsVisible) {
    // The checks treat client point (x, y) of the popup as screen point (100 + x, 100 + y). The
    // child covers client 50..99 in both directions.
    Handle top =
        window(style::popup | style::visible | style::clip_children, 0, {100, 100, 300, 300});
    Handle child = window(style::child | style::visible, top, {50, 50, 100, 100});
    // Pumping lets both windows show and paint before the test draws, so the child has already
    // painted its white background.
    pump();
    Handle dc = get_dc(top);
    Handle brush = create_solid_brush(red);
    fill_rect(dc, {0, 0, 200, 200}, brush);
    release_dc(top, dc);
    // Client (10,10) is outside the child, so the parent's fill reaches it.
    EXPECT_EQ(screen_pixel(100 + 10, 100 + 10), red);
    // The child keeps its own background: the parent clips its children.
    EXPECT_EQ(screen_pixel(100 + 60, 100 + 60), white);
    // A child draws only inside itself.
    Handle cdc = get_dc(child);
    Handle b2 = create_solid_brush(blue);
    // The fill spans the whole parent in child coordinates, but only the child's own area changes.
    // Client (60,60) turns blue, while (10,10) and (120,60), which lie outside the child, stay
    // red.
    fill_rect(cdc, {-50, -50, 150, 150}, b2);
    release_dc(child, cdc);
    EXPECT_EQ(screen_pixel(100 + 60, 100 + 60), blue);
    EXPECT_EQ(screen_pixel(100 + 10, 100 + 10), red);
    EXPECT_EQ(screen_pixel(100 + 120, 100 + 60), red);
    delete_object(brush);
    delete_object(b2);
    destroy_window(top);
}

TEST_F(Gdi, PaintingIsClippedToTheUpdateRegionAndErasesWithTheClassBrush) {
    Handle top = window(style::popup | style::visible, 0, {0, 0, 100, 100});
    pump();
    Handle dc = get_dc(top);
    Handle brush = create_solid_brush(red);
    // Filling the window red first means any pixel the paint leaves alone still reads red
    // afterwards.
    fill_rect(dc, {0, 0, 100, 100}, brush);
    release_dc(top, dc);
    Rect r{10, 10, 20, 20};
    // Invalidates x and y from 10 to 19; the true argument asks for the background to be erased.
    invalidate_rect(top, &r, true);
    PaintInfo pi;
    Handle pdc = begin_paint(top, &pi);
    ASSERT_NE(pdc, 0u);
    EXPECT_EQ(pi.paint, r);
    // The paint DC is clipped to the update region, so this full-window fill only blackens 10..19.
    // Pixel (15,15) reads 0 and (25,25) stays red.
    fill_rect(pdc, {0, 0, 100, 100}, stock_object(stock::black_brush));
    end_paint(top, pi);
    EXPECT_EQ(screen_pixel(15, 15), 0u);
    EXPECT_EQ(screen_pixel(25, 25), red);
    delete_object(brush);
    destroy_window(top);
}

// What the display is sent: the pixels drawing changed, not everything a DC could have drawn on.
TEST_F(Gdi, OnlyWhatIsDrawnIsPresented) {
    Handle top = window(style::popup | style::visible, 0, {100, 100, 300, 300});
    pump();
    // Flushing before the observer is installed keeps the presents from creating and showing the
    // window out of the record.
    flush_display();
    std::vector<Rect> presented;
    set_present_observer([&](Handle w, const std::vector<Rect>& rects) {
        EXPECT_EQ(w, top);
        presented.insert(presented.end(), rects.begin(), rects.end());
    });
    // A DC taken only to measure text changes nothing.
    Handle dc = get_dc(top);
    Size extent{};
    EXPECT_TRUE(get_text_extent(dc, "Measured", &extent));
    release_dc(top, dc);
    flush_display();
    // gtest evaluates the streamed message only when the check fails, and only then is presented
    // non-empty, so front() is valid there.
    EXPECT_TRUE(presented.empty())
        << presented.size() << " rectangle(s), the first " << presented.front().width() << "x"
        << presented.front().height();
    // A rectangle drawn is sent as that rectangle.
    dc = get_dc(top);
    Handle brush = create_solid_brush(red);
    fill_rect(dc, {10, 20, 30, 25}, brush);
    release_dc(top, dc);
    flush_display();
    ASSERT_EQ(presented.size(), 1u);
    const Point o = client_to_screen(top, {0, 0});
    // Presented rectangles are relative to the window's screen position. With the client origin at
    // (100,100), the expected rectangle is {10,20,30,25}.
    EXPECT_EQ(presented[0], (Rect{10 + o.x - 100, 20 + o.y - 100, 30 + o.x - 100, 25 + o.y - 100}));
    // The observer is cleared before presented and top go out of scope, because the lambda holds
    // references to them.
    set_present_observer({});
    delete_object(brush);
    destroy_window(top);
}

TEST_F(Gdi, TextMetricsFollowTheSelectedFont) {
    Handle dc = create_compatible_dc(0);
    LogFont lf;
    lf.face_name = "Arial";
    // A negative height asks for a character height of 12 without internal leading, which the
    // first metrics check confirms.
    lf.height = -12;
    Handle font = create_font(lf);
    Handle old = select_object(dc, font);
    TextMetricsInfo tm;
    ASSERT_TRUE(get_text_metrics(dc, &tm));
    EXPECT_EQ(tm.height - tm.internal_leading, 12);
    Size s;
    ASSERT_TRUE(get_text_extent(dc, "Hello", &s));
    EXPECT_GT(s.width, 20);
    // The extent's height is the font's full height, leading included, not 12.
    EXPECT_EQ(s.height, tm.height);
    EXPECT_EQ(get_text_face(dc), "Arial");
    // Face names longer than 31 characters are cut.
    lf.face_name = std::string(50, 'x');
    Handle long_font = create_font(lf);
    EXPECT_EQ(font_info(long_font)->face_name.size(), 31u);
    // long_font was never selected, so it can be deleted directly.
    select_object(dc, old);
    delete_object(font);
    delete_object(long_font);
    delete_dc(dc);
}

TEST_F(Gdi, RegionsCombineAndTest) {
    Handle a = create_rect_rgn(0, 0, 10, 10);
    Handle b = create_rect_rgn(5, 5, 15, 15);
    // d starts empty and only serves as the destination that combine_rgn overwrites.
    Handle d = create_rect_rgn(0, 0, 0, 0);
    // Return codes seen here: 2 for a single rectangle (the overlap 5..9), 3 for the union of two
    // overlapping squares, 1 for an empty region and 0 on error.
    EXPECT_EQ(combine_rgn(d, a, b, rgn::and_), 2);
    Rect box;
    get_rgn_box(d, &box);
    EXPECT_EQ(box, (Rect{5, 5, 10, 10}));
    EXPECT_EQ(combine_rgn(d, a, b, rgn::or_), 3);
    // (12,12) lies only in b; (12,2) lies in neither region.
    EXPECT_TRUE(pt_in_region(d, 12, 12));
    EXPECT_FALSE(pt_in_region(d, 12, 2));
    offset_rgn(d, 100, 0);
    EXPECT_TRUE(pt_in_region(d, 112, 12));
    // Rounded corners cut (0,0) away, while (10,0) in the middle of the top edge stays inside.
    Handle round = create_round_rect_rgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(pt_in_region(round, 0, 0)); // the corner is cut
    EXPECT_TRUE(pt_in_region(round, 10, 0));
    EXPECT_TRUE(pt_in_region(round, 10, 10));
    // A null second region makes the call return 0; d's contents afterwards are not checked.
    EXPECT_EQ(combine_rgn(d, a, 0, rgn::and_), 0); // missing second region
    for (Handle h : {a, b, d, round})
        EXPECT_TRUE(delete_object(h));
}

// Width is right minus left, saturated to the int range. {lo,lo,hi,hi} gives 2^32 - 1, clamped to
// hi. {hi,0,lo,0} gives -(2^32 - 1), clamped to lo. Reversed edges give negative sizes, such as
// -5.
TEST(Rect, ArithmeticSaturatesAtTheEndsOfTheIntRange) {
    constexpr int lo = INT_MIN, hi = INT_MAX;
    struct Case {
        Rect r;
        int width, height;
    };
    const std::vector<Case> sizes = {
        {{0, 0, 10, 20}, 10, 20}, {{lo, lo, hi, hi}, hi, hi},
        {{lo, 0, 0, 1}, hi, 1}, // 2^31 does not fit: the nearest int
        {{hi, 0, lo, 0}, lo, 0},  {{-5, -5, -10, -10}, -5, -5},
    };
    for (const Case& c : sizes) {
        EXPECT_EQ(c.r.width(), c.width) << c.r.left << ".." << c.r.right;
        EXPECT_EQ(c.r.height(), c.height) << c.r.top << ".." << c.r.bottom;
    }
    EXPECT_EQ((Rect{1, 2, 3, 4}.translated(10, -10)), (Rect{11, -8, 13, -6}));
    // Each edge clamps on its own. Left becomes lo + 5, right (hi + 5) stays hi, top (lo - 5)
    // stays lo and bottom becomes hi - 5, so the rectangle shrinks.
    EXPECT_EQ((Rect{lo, lo, hi, hi}.translated(5, -5)), (Rect{lo + 5, lo, hi, hi - 5}));
    // Here -1 + hi gives hi - 1, (hi - 1) + hi clamps to hi, 0 + lo gives lo and 1 + lo gives lo +
    // 1.
    EXPECT_EQ((Rect{-1, 0, hi - 1, 1}.translated(hi, lo)), (Rect{hi - 1, lo, hi, lo + 1}));
    // width() is usable in a constant expression, and it saturates there too.
    static_assert(Rect{lo, lo, hi, hi}.width() == hi);
}

TEST_F(Gdi, RegionsSpanningTheWholeCoordinateRange) {
    constexpr int lo = INT_MIN, hi = INT_MAX;
    const Handle all = create_rect_rgn(lo, lo, hi, hi);
    Rect box;
    EXPECT_EQ(get_rgn_box(all, &box), 2); // one rectangle
    EXPECT_EQ(box, (Rect{lo, lo, hi, hi}));
    // hi - 1 is the last coordinate inside, since the right and bottom edges are excluded.
    for (Point p : {Point{0, 0}, Point{lo, lo}, Point{hi - 1, hi - 1}, Point{lo, hi - 1}})
        EXPECT_TRUE(pt_in_region(all, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_FALSE(pt_in_region(all, hi, 0)); // the right edge is outside

    // Moved, it keeps to the range; combined, it behaves as any other region.
    EXPECT_EQ(offset_rgn(all, 10, 0), 2);
    get_rgn_box(all, &box);
    EXPECT_EQ(box, (Rect{lo + 10, lo, hi, hi}));
    const Handle small = create_rect_rgn(0, 0, 10, 10);
    const Handle d = create_rect_rgn(0, 0, 0, 0);
    EXPECT_EQ(combine_rgn(d, all, small, rgn::and_), 2);
    EXPECT_TRUE(equal_rgn(d, small));
    // Subtracting the 0..9 square leaves a shape that is not a rectangle (3). (5,10) lies just
    // below the removed square, whose bottom edge 10 is excluded.
    EXPECT_EQ(combine_rgn(d, all, small, rgn::diff), 3);
    EXPECT_FALSE(pt_in_region(d, 5, 5));
    EXPECT_TRUE(pt_in_region(d, 5, 10));

    // Rounded corners of an ordinary size on a rectangle that spans everything: the corners are
    // cut, the rest is inside, and only the corner rows are listed.
    const Handle round = create_round_rect_rgn(lo, lo, hi, hi, 10, 10);
    EXPECT_FALSE(pt_in_region(round, lo, lo));
    EXPECT_FALSE(pt_in_region(round, hi - 1, hi - 1));
    EXPECT_TRUE(pt_in_region(round, 0, lo));
    EXPECT_TRUE(pt_in_region(round, lo, 0));
    EXPECT_TRUE(pt_in_region(round, 0, 0));
    // An ellipse too big for the engine is bad geometry: an empty region.
    const Handle ellipse = create_elliptic_rgn(lo, lo, hi, hi);
    EXPECT_EQ(get_rgn_box(ellipse, &box), 1);
    EXPECT_EQ(box, Rect{});

    // Filling the whole range paints the whole bitmap.
    Handle dc = create_compatible_dc(0);
    Handle bmp = create_bitmap(8, 8, 1, 32, nullptr);
    Handle old = select_object(dc, bmp);
    Handle brush = create_solid_brush(red);
    EXPECT_TRUE(fill_rgn(dc, round, brush));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(get_pixel(dc, x, y), red) << x << "," << y;
    select_object(dc, old);
    for (Handle h : {all, small, d, round, ellipse, bmp, brush})
        EXPECT_TRUE(delete_object(h));
    delete_dc(dc);
}

TEST_F(Gdi, AlphaBlendBetweenDcs) {
    Handle src = create_compatible_dc(0);
    Handle dst = create_compatible_dc(0);
    Handle sb = create_bitmap(2, 1, 1, 32, nullptr);
    Handle db = create_bitmap(2, 1, 1, 32, nullptr);
    // Premultiplied half-transparent red and a transparent pixel.
    const std::uint32_t pixels[] = {0x80800000u, 0x00000000u};
    set_bitmap_pixels(sb, pixels);
    const std::uint32_t dpx[] = {0x000000FFu, 0x000000FFu};
    set_bitmap_pixels(db, dpx);
    Handle os = select_object(src, sb);
    Handle od = select_object(dst, db);
    // Each channel becomes source + destination × (255 - source alpha) / 255. Red is 128 + 0 = 128
    // and blue is 0 + 255 × 127 / 255 = 127; the tolerance of 1 covers rounding.
    ASSERT_TRUE(alpha_blend(dst, 0, 0, 2, 1, src, 0, 0, 2, 1, 255, true));
    const ColorRef p0 = get_pixel(dst, 0, 0);
    EXPECT_NEAR(red_of(p0), 128, 1);
    EXPECT_NEAR(blue_of(p0), 127, 1);
    // The fully transparent source pixel leaves the destination blue.
    EXPECT_EQ(get_pixel(dst, 1, 0), blue);
    select_object(src, os);
    select_object(dst, od);
    delete_object(sb);
    delete_object(db);
    delete_dc(src);
    delete_dc(dst);
}

TEST_F(Gdi, TheFrameOfATopLevelWindowIsDrawnHeadless) {
    Handle w = korvel_test::make_window("Plain", style::overlapped_window | style::visible, 0,
                                        {10, 10, 210, 110}, "Caption");
    pump();
    // window_rect gives the outer frame in screen coordinates, so (left + 5, top + 10) falls in
    // the caption bar. The client point is mapped with client_to_screen, so that check does not
    // depend on frame sizes.
    const Rect wr = window_rect(w);
    // The caption bar is the active caption colour at its left end, the client area white.
    EXPECT_EQ(screen_pixel(wr.left + 5, wr.top + 10), sys_color(2));
    Point client = client_to_screen(w, {5, 5});
    EXPECT_EQ(screen_pixel(client.x, client.y), white);
    destroy_window(w);
}

} // namespace
