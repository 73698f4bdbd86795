// Dialog templates: the byte layout read and written, and malformed templates rejected.
#include "dialog_test_util.h"

#include <cstring>
#include <memory>

using namespace korvel::platform;

namespace {

// Little-endian byte writer for hand-made templates.
struct Bytes {
    // Each u16 is written low byte first; u32 writes its low half before its high half.
    std::vector<std::uint8_t> b;
    Bytes& u16(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // UTF-16 code units followed by a terminating zero.
    Bytes& str(std::u16string_view s) {
        for (char16_t c : s)
            u16(c);
        return u16(0);
    }
    // Zero bytes up to the next multiple of four from the start of the buffer, where each item
    // must begin.
    Bytes& pad() {
        while (b.size() % 4)
            b.push_back(0);
        return *this;
    }
};

// The template a program builds for a captioned dialog with one push button.
std::vector<std::uint8_t> button_dialog_bytes() {
    Bytes t;
    // Header, in the order the parse test reads it back: style, a second 32-bit word, item count
    // 1, x 5, y 6, cx 100, cy 50, then zero words for no menu and no class.
    t.u32(0x80C80080).u32(0).u16(1).u16(5).u16(6).u16(100).u16(50).u16(0).u16(0);
    t.str(u"H\u00E9 \u20AC \U0001F600").pad(); // "Hé € 😀": Latin-1, past Latin-1, a surrogate pair
    // One item: style, ex_style, x, y, cx, cy, then id 1; its class and text follow as strings,
    // and a zero data size ends it.
    t.u32(0x50010000).u32(0).u16(10).u16(20).u16(30).u16(12).u16(1);
    t.str(u"Button").str(u"OK").u16(0).pad();
    return t.b;
}

// A template with a font, atom classes, a numbered text and creation data.
std::vector<std::uint8_t> font_dialog_bytes(std::size_t* unpadded = nullptr) {
    Bytes t;
    // The 0xFFFF in the x position reads back as -1, so dialog coordinates are signed.
    t.u32(0x80C800C0).u32(0).u16(2).u16(0xFFFF).u16(2).u16(60).u16(40); // x = -1
    // 0xFFFF followed by 7 gives a menu by number. After the class and the caption come the point
    // size 8 and the face name, and the header ends at byte 72.
    t.u16(0xFFFF).u16(7).str(u"KvDlg").str(u"Cap").u16(8).str(u"MS Sans Serif").pad();
    t.u32(0x50000000).u32(0x200).u16(1).u16(2).u16(3).u16(4).u16(100);
    // The class is the atom 0x82, and the word 3 that follows the text is the size of the three
    // creation bytes written next.
    t.u16(0xFFFF).u16(0x82).str(u"&Name:").u16(3);
    t.b.insert(t.b.end(), {0xAB, 0x00, 0xCD});
    t.pad();
    t.u32(0x50010001).u32(0).u16(5).u16(6).u16(7).u16(8).u16(101);
    // The text is given by number here (0xFFFF then 42), and the data size is zero.
    t.u16(0xFFFF).u16(0x80).u16(0xFFFF).u16(42).u16(0);
    // The last item ends at byte 144, already a multiple of four, so the final pad adds nothing
    // here.
    if (unpadded) *unpadded = t.b.size();
    t.pad();
    return t.b;
}

// For a length of zero one byte is still allocated so that new[] has a block to return, while the
// span passed on stays empty.
std::optional<DialogTemplate> parse_exact(const std::vector<std::uint8_t>& bytes,
                                          std::size_t length) {
    // A buffer of exactly `length` bytes, so that the sanitizers see any read past it.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(copy.get(), bytes.data(), length);
    return parse_dialog_template(std::span<const std::uint8_t>(copy.get(), length));
}

TEST(DialogTemplate, ReadsTheLayoutAndWritesItBack) {
    const std::vector<std::uint8_t> bytes = button_dialog_bytes();
    std::optional<DialogTemplate> t = parse_dialog_template(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style, 0x80C80080u);
    EXPECT_EQ(t->x, 5);
    EXPECT_EQ(t->y, 6);
    EXPECT_EQ(t->cx, 100);
    EXPECT_EQ(t->cy, 50);
    EXPECT_TRUE(t->menu.empty());
    EXPECT_TRUE(t->class_name.empty());
    EXPECT_EQ(t->caption, "H\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    ASSERT_EQ(t->items.size(), 1u);
    const DialogItemTemplate& i = t->items[0];
    EXPECT_EQ(i.style, 0x50010000u);
    EXPECT_EQ(i.x, 10);
    EXPECT_EQ(i.y, 20);
    EXPECT_EQ(i.cx, 30);
    EXPECT_EQ(i.cy, 12);
    EXPECT_EQ(i.id, 1);
    EXPECT_EQ(i.class_name.text, "Button");
    EXPECT_EQ(i.text.text, "OK");
    EXPECT_TRUE(i.creation_data.empty());
    // Building from the parsed template must give back the original bytes, padding included.
    EXPECT_EQ(build_dialog_template(*t), bytes);
}

TEST(DialogTemplate, FontAtomsOrdinalsAndCreationData) {
    const std::vector<std::uint8_t> bytes = font_dialog_bytes();
    std::optional<DialogTemplate> t = parse_dialog_template(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->x, -1);
    EXPECT_EQ(t->menu.number, std::optional<std::uint16_t>(7));
    EXPECT_EQ(t->class_name.text, "KvDlg");
    EXPECT_EQ(t->caption, "Cap");
    EXPECT_EQ(t->point_size, 8);
    EXPECT_EQ(t->face_name, "MS Sans Serif");
    ASSERT_EQ(t->items.size(), 2u);
    EXPECT_EQ(t->items[0].ex_style, 0x200u);
    EXPECT_EQ(t->items[0].class_name.number, std::optional<std::uint16_t>(0x82));
    EXPECT_EQ(t->items[0].text.text, "&Name:");
    EXPECT_EQ(t->items[0].creation_data, (std::vector<std::uint8_t>{0xAB, 0x00, 0xCD}));
    EXPECT_EQ(t->items[1].class_name.number, std::optional<std::uint16_t>(0x80));
    EXPECT_EQ(t->items[1].text.number, std::optional<std::uint16_t>(42));
    EXPECT_EQ(build_dialog_template(*t), bytes);
    EXPECT_EQ(class_name_of_atom(0x82), "Static");
    // An atom with no known class gives an empty name.
    EXPECT_EQ(class_name_of_atom(0x90), "");
}

// Every prefix shorter than the unpadded template has to fail, from the empty buffer up to a cut
// one byte before the last item ends.
TEST(DialogTemplate, EveryTruncationIsRejected) {
    std::size_t unpadded = 0;
    const std::vector<std::uint8_t> bytes = font_dialog_bytes(&unpadded);
    for (std::size_t n = 0; n < unpadded; ++n)
        EXPECT_FALSE(parse_exact(bytes, n)) << "cut at " << n;
    // The padding after the last item is optional.
    for (std::size_t n = unpadded; n <= bytes.size(); ++n)
        EXPECT_TRUE(parse_exact(bytes, n)) << "cut at " << n;
}

TEST(DialogTemplate, LengthsThatClaimMoreThanThereIsAreRejected) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const std::vector<Case> cases = {
        {"item count above the items", [](auto& b) { b[8] = 3; }},
        {"item count 65535", [](auto& b) { b[8] = b[9] = 0xFF; }},
        {"creation data past the end",
         [](auto& b) {
             // The first item's data size word follows "&Name:" in the first item.
             const std::size_t size_at = 72 + 18 + 4 + 14;
             ASSERT_EQ(b[size_at], 3);
             b[size_at] = 0xFF;
             b[size_at + 1] = 0x7F;
         }},
        {"class name without its end",
         [](auto& b) {
             // The first 22 bytes keep the 18-byte fixed header and the menu words; four 'x' code
             // units follow with no terminating zero.
             b.resize(22);
             for (int i = 0; i < 8; ++i)
                 b.push_back(i % 2 ? 0 : 'x');
         }},
        {"number field cut after 0xFFFF",
         [](auto& b) {
             // Cut right after the fixed header, the 0xFFFF announces a number that is not there.
             b.resize(18);
             b.push_back(0xFF);
             b.push_back(0xFF);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = font_dialog_bytes();
        c.spoil(b);
        EXPECT_FALSE(parse_exact(b, b.size())) << c.what;
    }
}

TEST(DialogTemplate, LoneSurrogatesBecomeReplacementCharacters) {
    Bytes t;
    // All-zero header words: style, ex style, then count, x, y, cx, cy, menu and class, so that
    // the caption begins right after them.
    t.u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    t.u16(0xD800).u16('a').u16(0xDC00).u16(0xD83D).u16(0xDE00).u16(0);
    std::optional<DialogTemplate> d = parse_dialog_template(t.b);
    ASSERT_TRUE(d);
    // Lone high, 'a', lone low, then a pair that makes one emoji.
    EXPECT_EQ(d->caption, "\xEF\xBF\xBD" "a" "\xEF\xBF\xBD" "\xF0\x9F\x98\x80");
}

TEST(DialogTemplate, BaseUnitsAndPixels) {
    // The horizontal base unit is in the low word and the vertical one in the high word.
    EXPECT_EQ(dialog_base_units(), 8u | (16u << 16));
    // With these base units each coordinate doubles, 31 to 62 and 42 to 84, and negative values
    // double as well.
    EXPECT_EQ(dialog_units_to_pixels({1, 2, 31, 42}), (Rect{2, 4, 62, 84}));
    EXPECT_EQ(dialog_units_to_pixels({-3, -1, 0, 0}), (Rect{-6, -2, 0, 0}));
}

} // namespace
