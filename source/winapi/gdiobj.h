// Native graphics objects seen from the framework: creating, selecting and deleting brushes, pens
// and fonts, the built-in brush patterns, the font dialog, device-context colours, and the colour
// helpers. Handles travel as plain numbers; 0 means none. Every object these functions create is
// the caller's to delete (DELETEOBJECT); brushes, fonts and bitmaps are recorded in the resource
// registry (function/resources.h) with the chain of the call, whose place the last, defaulted
// argument takes.
#pragma once

#include "base/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The longest face name a logical font holds; longer names are cut to it.
constexpr std::size_t kMaxFaceName = 31;

// A logical font description, in the order of its fourteen elements.
struct LogFontDesc {
    int nHeight = 0; // negative: character height; positive: cell height
    int nWidth = 0;
    int nEscapement = 0; // tenths of a degree
    int nOrientation = 0;
    int nWeight = 0; // 400 normal, 700 bold
    bool lItalic = false;
    bool lUnderline = false;
    bool lStrikeOut = false;
    int nCharSet = 0;
    int nOutPrecision = 0;
    int nClipPrecision = 0;
    int nQuality = 0;
    int nPitchFamily = 0;
    std::string cFaceName;
    friend bool operator==(const LogFontDesc&, const LogFontDesc&) = default;
};

// Stock object numbers.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Font dialog flags.
constexpr std::uint32_t CF_SCREENFONTS = 0x01;
constexpr std::uint32_t CF_PRINTERFONTS = 0x02;
constexpr std::uint32_t CF_ENABLEHOOK = 0x08;
constexpr std::uint32_t CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr std::uint32_t CF_EFFECTS = 0x100;

Handle CREATESOLIDBRUSH(Color nColor, KvCallLine nCalledFrom = {});
// Hatch styles 0 to 5: horizontal, vertical, forward diagonal, backward diagonal, cross,
// diagonal cross.
Handle CREATEHATCHBRUSH(int nHatchStyle, Color nColor, KvCallLine nCalledFrom = {});
// The brush copies the bitmap's pixels; the bitmap stays the caller's.
Handle CREATEPATTERNBRUSH(Handle hBitmap, KvCallLine nCalledFrom = {});
// Not recorded in the resource registry.
Handle CREATEPEN(int nStyle, int nWidth, Color nColor);
// The face name is cut to kMaxFaceName characters.
Handle CREATEFONT(const LogFontDesc& aFont, KvCallLine nCalledFrom = {});
Handle GETSTOCKOBJECT(int nIndex);
// False for 0. Otherwise forgets the handle in the resource registry and deletes the object
// when it is a live one; false when it is not, or when the object cannot be deleted (it is
// selected into a device context). Stock objects are never deleted.
bool DELETEOBJECT(Handle hObject);
bool ISGDIOBJECT(Handle hObject);
bool SETBRUSHORGEX(Handle hDC, int nX, int nY);
// A new 8x8 bitmap of a built-in pattern: 1 "STIPPLE", 2 "BRICKS", 3 "TILED", 4 "TABS"; 0 for
// any other index. Recorded "BMP".
Handle KVBRUSHES(int nIndex, KvCallLine nCalledFrom = {});

// Lets the user pick a font. `aFont` gives the initial choice; `pColor`, when given, the initial
// colour, and it receives the chosen colour when neither a printer DC nor flags are given. A
// printer DC adds the printer's fonts; non-zero `nFlags` replace the request's whole flag word.
// Answers the chosen font, or nothing when the choice is cancelled.
std::optional<LogFontDesc> CHOOSEFONT(const std::optional<LogFontDesc>& aFont = std::nullopt,
                                      Color* pColor = nullptr, Handle hPrinterDC = 0,
                                      std::uint32_t nFlags = 0);

// What the font dialog was asked last.
struct ChooseFontRequest {
    Handle hOwner = 0; // the active window
    std::uint32_t nFlags = 0;
    Color nColor = 0;  // the initial colour
    LogFontDesc aFont; // the initial font (meaningful with CF_INITTOLOGFONTSTRUCT)
    Handle hPrinterDC = 0;
};
// Test hook. CHOOSEFONT shows the platform's font dialog on a display; headless, where nobody can
// answer it, it cancels. A reply set here is answered instead of showing the dialog (headless or
// not): absent (the initial state) means "no reply set"; a font confirms it with the colour.
// Setting a reply forgets the last request. KvLastChooseFontRequest tells a test what was asked.
void KvSetChooseFontReply(std::optional<LogFontDesc> aFont, Color nColor = 0);
const std::optional<ChooseFontRequest>& KvLastChooseFontRequest();

// {character height, average character width, bold, face name} of a font, measured in the
// active window's device context; nothing when the handle is not a font.
struct FontInfo {
    int nHeight = 0;
    int nWidth = 0;
    bool lBold = false;
    std::string cFaceName;
};
std::optional<FontInfo> GETFONTINFO(Handle hFont);
// The face of the system's default font.
std::string GETSYSFONT();

// Each answers the previous value (0xFFFFFFFF, or mode 0, for a bad device context).
Color SETTEXTCOLOR(Handle hDC, Color nColor);
Color SETBKCOLOR(Handle hDC, Color nColor);
int SETBKMODE(Handle hDC, int nMode);
Color GETTEXTCOLOR(Handle hDC);
Color GETBKCOLOR(Handle hDC);
Color GETSYSCOLOR(int nIndex);
// The object it replaced, or 0.
Handle SELECTOBJECT(Handle hDC, Handle hObject);

// Colour helpers.
Color NRGB(int nRed, int nGreen, int nBlue);
int NRGBRED(Color nColor);
int NRGBGREEN(Color nColor);
int NRGBBLUE(Color nColor);
// The foreground or background colour of a colour attribute text such as "W+/B".
Color NGETFORERGB(std::string_view cColor);
Color NGETBACKRGB(std::string_view cColor);

} // namespace korvel
