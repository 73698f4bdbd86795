/*
 * Gives the framework's version as constant text for callers to show.
 */
#include "function/version.h"

namespace korvel {

const char* KorvelVersion() {
    return "Korvel 0.1";
}

} // namespace korvel
