// TRect: the object form of a rectangle list {top, left, bottom, right}.
#pragma once

namespace korvel {

// A rectangle in pixels; right and bottom are inclusive (nWidth = nRight - nLeft + 1).
class TRect {
public:
    TRect() = default;
    TRect(int top, int left, int bottom, int right)
        : nTop(top), nLeft(left), nBottom(bottom), nRight(right) {}
    static TRect New(int top, int left, int bottom, int right) {
        return {top, left, bottom, right};
    }
    int nWidth() const { return nRight - nLeft + 1; }
    int nHeight() const { return nBottom - nTop + 1; }
    int nTop = 0;
    int nLeft = 0;
    int nBottom = 0;
    int nRight = 0;
};

} // namespace korvel
