// The native scroll-bar calls: range, position and page of a window's own bar (nBar 0
// horizontal, 1 vertical) or of a scroll-bar control (nBar 2). Like every native wrapper they
// answer a failure (a bad window or bar) with false or 0 and raise nothing.
#pragma once

#include "base/types.h"

#include <array>

namespace korvel {

// The range nMin..nMax with a page of 1, the bar kept visible; answers the bar's position.
int SETSCROLLRANGE(Handle hWnd, int nBar, int nMin, int nMax, bool lRedraw = true);
// Answers the previous position; the platform keeps the new one within the range.
int SETSCROLLPOS(Handle hWnd, int nBar, int nPos, bool lRedraw = true);
// {minimum, maximum}; {0, 0} for a bad window or bar.
std::array<int, 2> GETSCROLLRANGE(Handle hWnd, int nBar);
int GETSCROLLPOS(Handle hWnd, int nBar);
// The page size, the bar kept visible; true when the window has that bar.
bool SETSCROLLINFO(Handle hWnd, int nBar, int nPage, bool lRedraw = false);

} // namespace korvel
