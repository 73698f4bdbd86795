// The clipboard headless: texts and bitmaps through TClipBoard, copies both ways, the holder
// rules, and the faults mended in IsEmpty and SetMetaFile.
#include "classes/clipboard.h"
#include "platform/clipboard.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "support/headless.h"
#include "winapi/clipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

class Clipboard : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        pf::close_clipboard();
    }
    void TearDown() override {
        pf::close_clipboard();
        HeadlessTest::TearDown();
    }
    // A window of our own to hold the clipboard.
    static Handle make_window() {
        pf::CreateWindowArgs a;
        a.class_name = pf::system_class::static_;
        a.width = 10;
        a.height = 10;
        return pf::create_window(a);
    }
    static Handle make_bitmap(std::uint32_t seed) {
        const std::vector<std::uint32_t> pixels{seed,     seed + 1, seed + 2,
                                                seed + 3, seed + 4, seed + 5};
        const Handle b = pf::create_bitmap(3, 2, 1, 32, nullptr);
        pf::set_bitmap_pixels(b, pixels);
        return b;
    }
    static std::vector<std::uint32_t> pixels_of(Handle b) {
        std::vector<std::uint32_t> p(6);
        if (!pf::get_bitmap_pixels(b, p)) p.clear();
        return p;
    }
};

} // namespace

TEST_F(Clipboard, TextRoundTrip) {
    auto clip = TClipBoard::New();
    ASSERT_TRUE(clip->SetText("Hello"));
    EXPECT_EQ(clip->GetText(), "Hello");
    EXPECT_FALSE(clip->IsEmpty());
    // The text sits in a block of its length + 1 bytes, ending in a zero.
    ASSERT_TRUE(pf::open_clipboard(0));
    const Handle block = pf::clipboard_data(pf::ClipboardFormat::Text);
    ASSERT_EQ(pf::global_size(block), 6u);
    EXPECT_EQ(pf::global_bytes(block)[5], 0);
    pf::close_clipboard();
    // Another text replaces it; Clear leaves nothing.
    ASSERT_TRUE(clip->SetText("second"));
    EXPECT_EQ(clip->GetText(), "second");
    EXPECT_TRUE(clip->Clear());
    EXPECT_EQ(clip->GetText(), "");
    EXPECT_TRUE(clip->IsEmpty());
}

TEST_F(Clipboard, BitmapsTravelAsCopies) {
    auto clip = TClipBoard::New(CF_BITMAP);
    const Handle mine = make_bitmap(0x100);
    ASSERT_TRUE(clip->SetBitmap(mine));
    ASSERT_TRUE(pf::delete_object(mine)); // the clipboard did not take the caller's bitmap
    EXPECT_FALSE(clip->IsEmpty());
    const Handle first = clip->GetBitmap(), second = clip->GetBitmap();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(pixels_of(first), pixels_of(make_bitmap(0x100)));
    EXPECT_EQ(pixels_of(second), pixels_of(first));
    // Each copy is the caller's: deleting one leaves the other and the clipboard's own.
    ASSERT_TRUE(pf::delete_object(first));
    EXPECT_EQ(pixels_of(second).size(), 6u);
    const Handle third = clip->GetBitmap();
    EXPECT_EQ(pixels_of(third), pixels_of(second));
    EXPECT_FALSE(clip->SetBitmap(Handle{0}));
}

TEST_F(Clipboard, AnotherHolderKeepsItClosedToUs) {
    auto clip = TClipBoard::New();
    ASSERT_TRUE(clip->SetText("before"));
    const Handle holder = make_window();
    ASSERT_TRUE(OPENCLIPBOARD(holder));
    EXPECT_FALSE(clip->SetText("mine"));
    EXPECT_EQ(clip->GetText(), "");
    EXPECT_EQ(clip->GetBitmap(), 0u);
    EXPECT_TRUE(clip->IsEmpty());
    EXPECT_FALSE(clip->Clear());
    EXPECT_EQ(pf::clipboard_open_window(), holder); // our failed attempts did not close it
    ASSERT_TRUE(CLOSECLIPBOARD());
    EXPECT_EQ(clip->GetText(), "before");
    // A holder that is destroyed lets go.
    ASSERT_TRUE(OPENCLIPBOARD(holder));
    pf::destroy_window(holder);
    EXPECT_TRUE(clip->SetText("after"));
    EXPECT_EQ(clip->GetText(), "after");
}

// IsEmpty used to leave the clipboard open, so that no other window could open it.
TEST_F(Clipboard, IsEmptyClosesTheClipboard) {
    const Handle other = make_window();
    for (int format : {CF_TEXT, CF_BITMAP, CF_ENHMETAFILE, 7}) {
        auto clip = TClipBoard::New(format);
        clip->IsEmpty();
        EXPECT_FALSE(pf::clipboard_is_open()) << format;
        EXPECT_TRUE(OPENCLIPBOARD(other)) << format;
        CLOSECLIPBOARD();
    }
}

// SetMetaFile used to empty the clipboard and then put nothing on it.
TEST_F(Clipboard, SetMetaFileRefusesAndKeepsTheContents) {
    auto clip = TClipBoard::New();
    ASSERT_TRUE(clip->SetText("keep me"));
    EXPECT_FALSE(clip->SetMetaFile(Handle{1234}));
    EXPECT_EQ(clip->GetText(), "keep me");
    EXPECT_EQ(clip->GetMetaFile(), 0u);
    EXPECT_FALSE(pf::clipboard_is_open());
}

TEST_F(Clipboard, DataNeedsAnOpenClipboard) {
    EXPECT_FALSE(EMPTYCLIPBOARD());
    EXPECT_FALSE(SETCLIPBOARDDATA(CF_TEXT, "x"));
    EXPECT_EQ(GETCLPDATA(CF_TEXT), Value(""));
    EXPECT_FALSE(CLOSECLIPBOARD());
    ASSERT_TRUE(OPENCLIPBOARD(0));
    EXPECT_FALSE(SETCLIPBOARDDATA(CF_ENHMETAFILE, 5));
    EXPECT_FALSE(SETCLIPBOARDDATA(CF_TEXT, 5));
    EXPECT_FALSE(SETCLIPBOARDDATA(CF_BITMAP, 999999)); // no such bitmap
    EXPECT_TRUE(CLOSECLIPBOARD());
}

// SetBitmap used to empty the clipboard before it found that the handle was no bitmap.
TEST_F(Clipboard, SetBitmapOfNoBitmapKeepsTheContents) {
    auto clip = TClipBoard::New(CF_BITMAP);
    ASSERT_TRUE(clip->SetText("keep me"));
    const Handle gone = make_bitmap(7);
    ASSERT_TRUE(pf::delete_object(gone));
    const Handle brush = pf::create_solid_brush(0x123456);
    for (const Handle h : {Handle{0}, Handle{999999}, gone, brush})
        EXPECT_FALSE(clip->SetBitmap(h)) << h;
    pf::delete_object(brush);
    EXPECT_EQ(clip->GetText(), "keep me");
    EXPECT_FALSE(pf::clipboard_is_open());
}

// Close used to close the clipboard under the window that held it open, which then lost it to
// the next window that asked.
TEST_F(Clipboard, CloseLeavesAnotherHoldersClipboardOpen) {
    const Handle holder = make_window(), mine = make_window();
    auto clip = TClipBoard::New(CF_TEXT, nullptr);
    clip->oWnd = nullptr;
    ASSERT_TRUE(OPENCLIPBOARD(holder));
    EXPECT_FALSE(clip->Close());
    EXPECT_FALSE(clip->End());
    EXPECT_EQ(pf::clipboard_open_window(), holder);
    EXPECT_FALSE(OPENCLIPBOARD(mine));
    // The holder closes it itself; our own opening we close.
    ASSERT_TRUE(CLOSECLIPBOARD());
    ASSERT_TRUE(clip->Open());
    EXPECT_TRUE(clip->Close());
    EXPECT_FALSE(pf::clipboard_is_open());
    // A holder that has been destroyed holds nothing any more.
    ASSERT_TRUE(OPENCLIPBOARD(holder));
    pf::destroy_window(holder);
    EXPECT_TRUE(clip->Close());
}
