// The binary property record: parsing into a checked tree, and writing.
#include "classes/record.h"

namespace korvel {

namespace {

// A reader over the bytes of one record part. Every read checks the bytes that remain.
class Cursor {
public:
    // Holds a view of the bytes, not a copy, so the bytes passed in must outlive the cursor and
    // every part that take() hands out.
    explicit Cursor(RecordBytes b) : bytes_(b) {}

    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }

    std::optional<std::uint8_t> byte() {
        if (remaining() < 1) return std::nullopt;
        return bytes_[pos_++];
    }
    // A length or count: two bytes, little-endian, signed; negative values are refused.
    std::optional<int> length() {
        if (remaining() < 2) return std::nullopt;
        const auto raw = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        if (raw > kRecordMaxLength) return std::nullopt;
        return static_cast<int>(raw);
    }
    // The part is a subspan of the same bytes. The cursor moves only when all n bytes are there;
    // on a short read nothing is consumed.
    std::optional<RecordBytes> take(std::size_t n) {
        if (remaining() < n) return std::nullopt;
        RecordBytes part = bytes_.subspan(pos_, n);
        pos_ += n;
        return part;
    }

private:
    RecordBytes bytes_;
    std::size_t pos_ = 0;
};

// Every byte value is copied as it is, zero bytes included; no character encoding is checked.
std::string text_of(RecordBytes b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Property and class names are identifiers: a letter or underscore, then letters, digits and
// underscores.
bool valid_name(RecordBytes b) {
    // Only the first character may not be a digit, because a digit is accepted only when i > 0:
    // "a9" passes and "9a" fails. An empty name also fails.
    if (b.empty()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const std::uint8_t c = b[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!alpha && !(digit && i > 0)) return false;
    }
    return true;
}

// The smallest sizes a count must leave room for: an element record is at least a type letter
// and a length; an entry at least a name length, a one-byte name and an element record.
constexpr std::size_t kMinElement = 3;
// Six bytes in all: a two-byte name length, a name of at least one byte, and the three-byte
// smallest element record.
constexpr std::size_t kMinEntry = 2 + 1 + kMinElement;

std::optional<RecordNode> parse_record(Cursor& c, int depth);
std::optional<std::vector<RecordNode>> parse_array_body(RecordBytes b, int depth);
std::optional<RecordNode> parse_object_body(RecordBytes b, int depth);
std::optional<std::vector<RecordEntry>> parse_entries(Cursor& c, int depth);

// Reads the type letter, the length and exactly that many payload bytes, so the caller's cursor
// always ends just after this record. Nested bodies get only the payload, so they cannot read past
// it. Depth rises by one for each list or object body.
std::optional<RecordNode> parse_record(Cursor& c, int depth) {
    const auto type = c.byte();
    if (!type) return std::nullopt;
    const auto len = c.length();
    if (!len) return std::nullopt;
    const auto payload = c.take(static_cast<std::size_t>(*len));
    if (!payload) return std::nullopt;
    if (*type == 'A') {
        auto elements = parse_array_body(*payload, depth + 1);
        if (!elements) return std::nullopt;
        RecordNode n;
        n.cType = 'A';
        n.aElements = std::move(*elements);
        return n;
    }
    if (*type == 'O') return parse_object_body(*payload, depth + 1);
    // Any letter other than "A" or "O" is a plain value whose payload is kept as text and not
    // checked further.
    RecordNode n;
    n.cType = static_cast<char>(*type);
    n.cText = text_of(*payload);
    return n;
}

std::optional<std::vector<RecordNode>> parse_array_body(RecordBytes b, int depth) {
    // A top-level record is parsed at depth 0 and its body at 1. A body at depth 65 is refused,
    // which allows at most 64 nested list or object levels.
    if (depth > kRecordMaxDepth) return std::nullopt;
    Cursor c(b);
    const auto count = c.length();
    if (!count) return std::nullopt;
    // The count must fit in what is left, at three bytes per element at least. With 10 bytes left,
    // at most 3 elements pass, so a huge count in a short payload is refused before reserve()
    // allocates for it.
    if (static_cast<std::size_t>(*count) > c.remaining() / kMinElement) return std::nullopt;
    std::vector<RecordNode> elements;
    elements.reserve(static_cast<std::size_t>(*count));
    for (int i = 0; i < *count; ++i) {
        auto e = parse_record(c, depth);
        if (!e) return std::nullopt;
        elements.push_back(std::move(*e));
    }
    // Bytes left over after the counted elements make the body invalid; the count and the length
    // must agree exactly.
    if (!c.at_end()) return std::nullopt;
    return elements;
}

std::optional<std::vector<RecordEntry>> parse_entries(Cursor& c, int depth) {
    const auto count = c.length();
    if (!count) return std::nullopt;
    // The same bound as for arrays, at six bytes per entry: 20 bytes left allow at most 3 entries.
    if (static_cast<std::size_t>(*count) > c.remaining() / kMinEntry) return std::nullopt;
    std::vector<RecordEntry> entries;
    entries.reserve(static_cast<std::size_t>(*count));
    for (int i = 0; i < *count; ++i) {
        // Each entry is a two-byte name length, the name, which must be an identifier, and then
        // one whole record as its value.
        const auto nameLen = c.length();
        if (!nameLen) return std::nullopt;
        const auto name = c.take(static_cast<std::size_t>(*nameLen));
        if (!name || !valid_name(*name)) return std::nullopt;
        auto value = parse_record(c, depth);
        if (!value) return std::nullopt;
        entries.push_back(RecordEntry{text_of(*name), std::move(*value)});
    }
    if (!c.at_end()) return std::nullopt;
    return entries;
}

// Layout: a two-byte class-name length, the class name (an identifier), then the entry count and
// the entries. parse_entries requires these to fill the rest of the payload.
std::optional<RecordNode> parse_object_body(RecordBytes b, int depth) {
    if (depth > kRecordMaxDepth) return std::nullopt;
    Cursor c(b);
    const auto nameLen = c.length();
    if (!nameLen) return std::nullopt;
    const auto name = c.take(static_cast<std::size_t>(*nameLen));
    if (!name || !valid_name(*name)) return std::nullopt;
    auto entries = parse_entries(c, depth);
    if (!entries) return std::nullopt;
    RecordNode n;
    n.cType = 'O';
    n.cClassName = text_of(*name);
    n.aEntries = std::move(*entries);
    return n;
}

// ---- writing -------------------------------------------------------------------------------

void put_length(std::string& out, std::size_t n) {
    // Writes the low 8 bits and then the next 8. Larger values would be cut short, which is why
    // every writer calls fits() first.
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
}

bool fits(std::size_t n) {
    return n <= static_cast<std::size_t>(kRecordMaxLength);
}

} // namespace

// Starts at depth 0 and refuses any bytes after the record, so the input must be exactly one
// record.
std::optional<RecordNode> KvParseRecord(RecordBytes bytes) {
    Cursor c(bytes);
    auto n = parse_record(c, 0);
    if (!n || !c.at_end()) return std::nullopt;
    return n;
}

// The public body parsers start at depth 1, the depth a body has directly under a top-level
// record.
std::optional<std::vector<RecordNode>> KvParseArrayBody(RecordBytes bytes) {
    return parse_array_body(bytes, 1);
}

std::optional<RecordNode> KvParseObjectBody(RecordBytes bytes) {
    return parse_object_body(bytes, 1);
}

std::optional<std::vector<RecordEntry>> KvParseEntries(RecordBytes bytes) {
    Cursor c(bytes);
    return parse_entries(c, 1);
}

std::optional<RecordNode> KvParsePropertyFile(RecordBytes bytes) {
    // This quick check needs at least the type byte and the closing byte, an "O" first and 0x1A
    // last. The closing byte is then cut off, and what remains must be exactly one record, and
    // that record an object.
    if (bytes.size() < 2 || bytes[0] != 'O' || bytes.back() != kRecordFileEnd) return std::nullopt;
    auto n = KvParseRecord(bytes.first(bytes.size() - 1));
    if (!n || n->cType != 'O') return std::nullopt;
    return n;
}

std::optional<std::string> KvWriteValueRecord(char cType, std::string_view cText) {
    // The output is the type letter, two length bytes and the text, three bytes plus the text,
    // with no check of the type letter.
    if (!fits(cText.size())) return std::nullopt;
    std::string out;
    out.reserve(3 + cText.size());
    out += cType;
    put_length(out, cText.size());
    out += cText;
    return out;
}

std::optional<std::string> KvWriteArrayRecord(const std::vector<std::string>& aElementRecords) {
    if (!fits(aElementRecords.size())) return std::nullopt;
    // The length field covers the two-byte count and the element records. With two elements of 5
    // and 7 bytes, size is 14, and the output is "A", 14, 0, 2, 0 and then the 12 element bytes:
    // 17 bytes in all.
    std::size_t size = 2;
    for (const auto& e : aElementRecords)
        size += e.size();
    if (!fits(size)) return std::nullopt;
    std::string out;
    out.reserve(3 + size);
    out += 'A';
    put_length(out, size);
    put_length(out, aElementRecords.size());
    for (const auto& e : aElementRecords)
        out += e;
    return out;
}

// The record is appended as given. Its own lengths were already checked when it was written, and
// the name is not checked as an identifier here.
std::optional<std::string> KvWriteEntry(std::string_view cName, std::string_view cRecord) {
    if (!fits(cName.size())) return std::nullopt;
    std::string out;
    out.reserve(2 + cName.size() + cRecord.size());
    put_length(out, cName.size());
    out += cName;
    out += cRecord;
    return out;
}

std::optional<std::string> KvWriteObjectRecord(std::string_view cClassName,
                                               const std::vector<std::string>& aEntries) {
    if (!fits(cClassName.size()) || !fits(aEntries.size())) return std::nullopt;
    // The two-byte class-name length, the name, the two-byte entry count and the entries. Class
    // "Foo" with no entries gives size 7.
    std::size_t size = 2 + cClassName.size() + 2;
    for (const auto& e : aEntries)
        size += e.size();
    if (!fits(size)) return std::nullopt;
    std::string out;
    out.reserve(3 + size);
    out += 'O';
    put_length(out, size);
    put_length(out, cClassName.size());
    out += cClassName;
    put_length(out, aEntries.size());
    for (const auto& e : aEntries)
        out += e;
    return out;
}

// Writes children first, depth first. The first child that fails to fit makes the whole tree
// answer nothing, so no partial output is returned.
std::optional<std::string> KvWriteNode(const RecordNode& oNode) {
    if (oNode.cType == 'A') {
        std::vector<std::string> elements;
        for (const RecordNode& e : oNode.aElements) {
            auto r = KvWriteNode(e);
            if (!r) return std::nullopt;
            elements.push_back(std::move(*r));
        }
        return KvWriteArrayRecord(elements);
    }
    if (oNode.cType == 'O') {
        std::vector<std::string> entries;
        for (const RecordEntry& e : oNode.aEntries) {
            auto r = KvWriteNode(e.oValue);
            if (!r) return std::nullopt;
            auto entry = KvWriteEntry(e.cName, *r);
            if (!entry) return std::nullopt;
            entries.push_back(std::move(*entry));
        }
        return KvWriteObjectRecord(oNode.cClassName, entries);
    }
    // Every type letter other than "A" and "O", including the default "U", is written as a value
    // record of cText.
    return KvWriteValueRecord(oNode.cType, oNode.cText);
}

} // namespace korvel
