// The framework's version text.
#pragma once

namespace korvel {

const char* KorvelVersion();

} // namespace korvel
