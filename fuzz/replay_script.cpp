// Arbitrary bytes as an input script: the reader answers steps or an error naming a line, and
// every step it answers is well formed.
#include "platform/gfx/utf8.h"
#include "winapi/replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korvel::KvReplayError error;
    auto steps = korvel::KvParseReplay(text, &error);
    if (!steps) {
        if (error.nLine < 1 || error.cMessage.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    for (const korvel::KvReplayStep& s : *steps) {
        if (s.nLine < 1) std::abort();
        if (s.kind == korvel::KvReplayStep::Kind::Key && s.aKeys.empty()) std::abort();
        if ((s.kind == korvel::KvReplayStep::Kind::Snapshot ||
             s.kind == korvel::KvReplayStep::Kind::Dump) &&
            s.cFile.empty())
            std::abort();
        if (s.kind == korvel::KvReplayStep::Kind::Type &&
            (s.cTyped.empty() || !korvel::platform::gfx::is_valid_utf8(s.cTyped)))
            std::abort();
    }
    return 0;
}
