// The binary property record: values, lists and objects as type-letter, length, payload, with
// every length and count a 16-bit little-endian signed number. Property files are one object
// record followed by the byte 0x1A.
//
// Reading is done in two steps. The bytes are first parsed whole into a tree of RecordNode, with
// every length, count and name checked against the bytes that remain, negative lengths and
// counts refused and the nesting depth limited; only then does a caller apply the tree to an
// object. A malformed record therefore never changes anything. The format is described in
// docs/PERSISTENCE.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The largest length or count a record can hold.
inline constexpr int kRecordMaxLength = 32767;
// How deep lists and objects may be nested inside one another when read; deeper records are
// refused. Written records are not limited, but a reader refuses what it could not read back.
inline constexpr int kRecordMaxDepth = 64;
// The byte that closes a property file.
inline constexpr std::uint8_t kRecordFileEnd = 0x1A;

struct RecordEntry;

// One parsed value. `cType` is the type letter as read; for "A" the elements are in `aElements`,
// for "O" the class name and entries in `cClassName` and `aEntries`; for every other letter the
// payload is in `cText`, uninterpreted.
struct RecordNode {
    char cType = 'U';
    std::string cText;
    std::vector<RecordNode> aElements;
    std::string cClassName;
    std::vector<RecordEntry> aEntries;
};

struct RecordEntry {
    std::string cName;
    RecordNode oValue;
};

using RecordBytes = std::span<const std::uint8_t>;

// A whole record (type letter, length, payload) that fills `bytes` exactly.
std::optional<RecordNode> KvParseRecord(RecordBytes bytes);
// The part of an array record after its length field: count and elements, filling it exactly.
std::optional<std::vector<RecordNode>> KvParseArrayBody(RecordBytes bytes);
// The part of an object record after its length field: class-name length, class name, count and
// entries, filling it exactly. The answer is an "O" node.
std::optional<RecordNode> KvParseObjectBody(RecordBytes bytes);
// The part of an object record after the class name: count and entries, filling it exactly.
std::optional<std::vector<RecordEntry>> KvParseEntries(RecordBytes bytes);
// A property file: one object record and one closing 0x1A, nothing else.
std::optional<RecordNode> KvParsePropertyFile(RecordBytes bytes);

// Byte views of text held in std::string (records travel as byte strings).
inline RecordBytes KvRecordBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// ---- writing -------------------------------------------------------------------------------
// Each writer answers nothing when a length or count would not fit in 16 bits: a record is
// never written with a wrapped length.

// A value record: the type letter, the length of the text, the text.
std::optional<std::string> KvWriteValueRecord(char cType, std::string_view cText);
// An array record around element records already written.
std::optional<std::string> KvWriteArrayRecord(const std::vector<std::string>& aElementRecords);
// One property entry: the name and a record already written.
std::optional<std::string> KvWriteEntry(std::string_view cName, std::string_view cRecord);
// An object record around entries already written.
std::optional<std::string> KvWriteObjectRecord(std::string_view cClassName,
                                               const std::vector<std::string>& aEntries);
// A whole tree written back (what KvParseRecord read gives the same bytes again).
std::optional<std::string> KvWriteNode(const RecordNode& oNode);

} // namespace korvel
