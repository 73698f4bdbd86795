// The binary record on its own: the bytes it is written as, and the reader's refusal of every
// malformed record (lengths, counts, names, nesting, the property file's closing byte).
#include "classes/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel;

namespace {

// Writes n as two bytes, low byte first, keeping only its low 16 bits; for example, 27 becomes
// "\x1B\x00". Every length and count in a record has this form.
std::string len16(int n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}
// A value record is its type byte, the text's length, then the text; value('N', "1") is the four
// bytes "N\x01\x00" "1".
std::string value(char type, const std::string& text) {
    return type + len16(static_cast<int>(text.size())) + text;
}
// An entry has no type byte of its own: the name's length and the name are followed directly by a
// whole record.
std::string entry(const std::string& name, const std::string& record) {
    return len16(static_cast<int>(name.size())) + name + record;
}
// The object's length counts only its body (class name, entry count, entries), not the 'O' or the
// length itself. For kTitleRecord the body is 2 + 7 + 2 + 13 = 24, which is 0x18.
std::string object(const std::string& cls, const std::vector<std::string>& entries) {
    std::string body =
        len16(static_cast<int>(cls.size())) + cls + len16(static_cast<int>(entries.size()));
    for (const auto& e : entries)
        body += e;
    return 'O' + len16(static_cast<int>(body.size())) + body;
}

// The window with the title "Hi", as bytes.
const std::string kTitleRecord("\x4F\x18\x00\x07\x00"
                               "TWINDOW"
                               "\x01\x00\x06\x00"
                               "cTitle"
                               "\x43\x02\x00"
                               "Hi",
                               27);

// The writers must produce exactly the bytes that the helpers above build by hand.
TEST(Record, WritersGiveTheDocumentedBytes) {
    auto title = KvWriteEntry("cTitle", *KvWriteValueRecord('C', "Hi"));
    ASSERT_TRUE(title);
    EXPECT_EQ(KvWriteObjectRecord("TWINDOW", {*title}), kTitleRecord);
    // With no entries the body is 2 + 7 + 2 = 11 bytes, which is 0x0B, and the count is zero.
    EXPECT_EQ(KvWriteObjectRecord("TWINDOW", {}),
              std::string("\x4F\x0B\x00\x07\x00TWINDOW\x00\x00", 14));
    // An array body is a count and its elements: 2 + 4 + 5 = 11 bytes, which is 0x0B.
    EXPECT_EQ(KvWriteArrayRecord({*KvWriteValueRecord('N', "3"), *KvWriteValueRecord('C', "ab")}),
              std::string("\x41\x0B\x00\x02\x00\x4E\x01\x00\x33\x43\x02\x00\x61\x62", 14));
}

TEST(Record, ATreeReadsBackAndWritesTheSameBytes) {
    const std::string nested = object(
        "TWINDOW",
        {entry("cTitle", value('C', "x")),
         entry("Cargo", 'A' + len16(2 + 3 + 3 + 1) + len16(2) + value('D', "") + value('N', "1")),
         entry("oFont", object("TFONT", {entry("lBold", value('L', ".T."))}))});
    auto node = KvParseRecord(KvRecordBytes(nested));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->cClassName, "TWINDOW");
    ASSERT_EQ(node->aEntries.size(), 3u);
    EXPECT_EQ(node->aEntries[1].oValue.aElements.size(), 2u);
    EXPECT_EQ(node->aEntries[2].oValue.aEntries[0].oValue.cText, ".T.");
    // Parsing and writing again must give back the same bytes, nesting included.
    EXPECT_EQ(KvWriteNode(*node), nested);
}

TEST(Record, LengthsThatDoNotFitAreRefusedNotWrapped) {
    // kRecordMaxLength is the longest text that is accepted; one byte more is refused rather than
    // having its length cut to 16 bits.
    EXPECT_TRUE(KvWriteValueRecord('C', std::string(kRecordMaxLength, 'x')));
    EXPECT_FALSE(KvWriteValueRecord('C', std::string(kRecordMaxLength + 1, 'x')));
    // The object around a value that fits can still be too long.
    auto big = KvWriteEntry("cTitle", *KvWriteValueRecord('C', std::string(32760, 'x')));
    // The object's body adds the class name, the count and the entry name to a value that was
    // accepted on its own.
    EXPECT_FALSE(KvWriteObjectRecord("TWINDOW", {*big}));
    EXPECT_FALSE(KvWriteArrayRecord(std::vector<std::string>(kRecordMaxLength + 1, "U\0\0")));
}

// Every truncation is refused, from the empty file up to the file that lacks only its closing
// byte.
TEST(Record, EveryPrefixOfAValidFileIsRefused) {
    const std::string file =
        object("TWINDOW", {entry("cTitle", value('C', "Main")), entry("nTop", value('N', "10"))}) +
        '\x1A';
    // The whole file must parse, or the loop below would prove nothing.
    ASSERT_TRUE(KvParsePropertyFile(KvRecordBytes(file)));
    for (std::size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(KvParsePropertyFile(KvRecordBytes(file.substr(0, n)))) << n << " bytes";
}

TEST(Record, MalformedFilesAreRefused) {
    const std::string good = kTitleRecord + '\x1A';
    // Copies the good file and overwrites bytes at a given offset. Offset 1 is the record length,
    // 3 the class-name length, 12 the entry count, 16 the entry name and 23 the value length.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    std::string deep = value('N', "1");
    for (int i = 0; i < kRecordMaxDepth + 1; ++i)
        deep = 'A' + len16(static_cast<int>(deep.size()) + 2) + len16(1) + deep;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"the closing byte alone", "\x1A"},
        {"no closing byte", kTitleRecord},
        {"two closing bytes", good + '\x1A'},
        {"not an object", value('C', "Hi") + '\x1A'},
        {"record length past the end", with(1, len16(0x19))},
        {"record length short of the end", with(1, len16(0x17))},
        {"record length 0xFFFF", with(1, "\xFF\xFF")},
        {"class-name length past the record", with(3, len16(0x30))},
        {"count past the entries", with(12, len16(2))},
        {"count 0xFFFF", with(12, "\xFF\xFF")},
        {"value length past the entry", with(23, len16(3))},
        {"negative value length", with(23, std::string("\x00\x80", 2))},
        {"name that is no identifier", with(16, "c Title")},
        {"empty class name", object("", {}) + '\x1A'},
        {"deep nesting", object("TWINDOW", {entry("Cargo", deep)}) + '\x1A'},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(KvParsePropertyFile(KvRecordBytes(c.bytes))) << c.what;
    // Nesting just inside the limit is read.
    std::string ok = value('N', "1");
    // The same construction with kRecordMaxDepth - 1 arrays is the case just inside the limit.
    for (int i = 0; i < kRecordMaxDepth - 1; ++i)
        ok = 'A' + len16(static_cast<int>(ok.size()) + 2) + len16(1) + ok;
    EXPECT_TRUE(
        KvParsePropertyFile(KvRecordBytes(object("TWINDOW", {entry("Cargo", ok)}) + '\x1A')));
}

TEST(Record, ArrayAndEntryBodiesMustBeFilledExactly) {
    // The body parsers must use up their input exactly: trailing bytes are refused, a count larger
    // than the elements present is refused, and empty input is refused because it has no count.
    EXPECT_TRUE(KvParseArrayBody(KvRecordBytes(len16(1) + value('N', "3"))));
    EXPECT_FALSE(KvParseArrayBody(KvRecordBytes(len16(1) + value('N', "3") + "x")));
    EXPECT_FALSE(KvParseArrayBody(KvRecordBytes(len16(2) + value('N', "3"))));
    EXPECT_TRUE(KvParseEntries(KvRecordBytes(len16(0))));
    EXPECT_FALSE(KvParseEntries(KvRecordBytes(len16(0) + "x")));
    EXPECT_FALSE(KvParseEntries(KvRecordBytes("")));
}

} // namespace
