// TDevice: a drawing device other than the screen (a printer, a metafile) for which pens and
// fonts can be made. Their sizes are then given in points and scaled by the device's resolution.
#pragma once

#include "base/object.h"

#include <string>

namespace korvel {

class TDevice : public TObject {
public:
    std::string ClassName() const override { return "TDEVICE"; }
    bool IsKindOf(const std::string& cUpperName) const override {
        return cUpperName == "TDEVICE" || TObject::IsKindOf(cUpperName);
    }

    // Pixels per inch, vertically.
    int nLogPixelY = 96;

    // A size in points (1/72 inch) as device pixels, truncated toward zero.
    int Scaled(int nPoints) const;
};

} // namespace korvel
