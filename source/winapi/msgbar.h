// The message bar's native drawing: the classic look's message area, size grip and item cells,
// and the picture the 2007 look stretches along the bar.
#pragma once

#include "base/types.h"
#include "winapi/wndfunc.h"

#include <string>

namespace korvel {

// The message area of a classic bar: the text (cMsg, or cMsgDef when cMsg is empty) on its
// background in the client rectangle shrunk by 4 (its right edge at nItemsLeft - 11 when there
// are items); with lBoxes the raised box around the bar and, with lInset, the sunken box around
// the message area. hDC 0 draws on the window's own device context.
void MSGPAINT(Handle hWnd, const std::string& cMsg, const std::string& cMsgDef, bool lBoxes,
              bool lCentered, int nItemsLeft, Color nClrText = 0,
              Opt<Color> nClrBack = std::nullopt, Handle hFont = 0, bool lInset = true,
              Handle hDC = 0);
// The classic size grip in the bar's bottom-right corner: three pairs of shadow lines and three
// highlight lines on a patch of nClrBack (default the button face). Nothing while the bar's
// parent window is maximised (it cannot be sized then).
void MSGPAINT3L(Handle hWnd, Opt<Color> nClrBack = std::nullopt, Handle hDC = 0);
// One item cell: aRect {top, left, bottom, right} filled with nClrBack, the text centred in it.
void DRAWMSGITEM(Handle hDC, const std::string& cText, const RectList& aRect, Color nClrText = 0,
                 Color nClrBack = 0xC0C0C0, Handle hFont = 0);
// A new 26 x 23 bitmap of the 2007 bar: every row one colour, white on top, light blues below.
// The caller deletes it. Records "BMP".
Handle MSGBAR2007(Handle hDC = 0, KvCallLine nCalledFrom = {});
// The colour of row nRow (0 = top) of the 2007 bar picture, for those who draw or check it.
Color KvMsgBar2007Row(int nRow);
constexpr int kMsgBar2007Width = 26;
constexpr int kMsgBar2007Height = 23;

} // namespace korvel
