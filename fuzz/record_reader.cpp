// Arbitrary bytes through the property-record readers. Whatever a reader accepts must be a
// well-formed record: written back, it gives the same bytes again.
#include "classes/record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RecordBytes bytes(data, size);

    if (auto node = KvParseRecord(bytes)) {
        auto again = KvWriteNode(*node);
        if (!again || again->size() != size || std::memcmp(again->data(), data, size) != 0)
            std::abort();
    }
    if (auto file = KvParsePropertyFile(bytes)) {
        if (file->cType != 'O') std::abort();
        auto again = KvWriteNode(*file);
        if (!again || again->size() + 1 != size || std::memcmp(again->data(), data, size - 1) != 0)
            std::abort();
    }
    (void)KvParseArrayBody(bytes);
    (void)KvParseObjectBody(bytes);
    (void)KvParseEntries(bytes);
    return 0;
}
