// Bitmaps on the framework's native side: loading them from BMP files, from images held in
// memory and from resource modules; packed device-independent bitmaps (DIBs) in memory blocks;
// and drawing bitmaps opaque, stretched, keyed on a colour, grey, or blended with their own
// per-pixel alpha.
//
// Handles travel as plain numbers; 0 means none. Every bitmap, palette or block a function
// returns is the caller's: bitmaps and palettes go with DELETEOBJECT, blocks with GLOBALFREE.
// Loaders that say so record their results in the resource registry ("BMP", "PAL").
// Row (y) comes before column (x), except in ABPAINT and TRANSBMP, which take the column first.
//
// File names may use "\" as the separator; it is read as "/".
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A rectangle list {top, left, bottom, right}.
using RectList = std::array<int, 4>;
// {bitmap, palette}; the palette is 0 when the picture has none.
using BmpPal = std::array<Handle, 2>;

// Raster operations.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t SRCINVERT = 0x00660046;
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// The bytes of a bitmap file (the name goes through KvNativePath); nothing when it is not a
// regular file, cannot be read, or is larger than any bitmap anyone draws (512 MiB).
std::optional<std::vector<std::uint8_t>> KvReadBitmapFile(const std::string& cFileName);
// A path with "\" separators as this system reads it.
std::string KvNativePath(std::string_view cFileName);

// ---- loading ---------------------------------------------------------------------------------

// A bitmap from a BMP file (every header, depth, compression and row order the platform reads);
// 0 for a missing, unreadable or malformed file. Records "BMP".
Handle READBITMAP(Handle hDC, const std::string& cFileName, KvCallLine nCalledFrom = {});
// A bitmap resource of a module (0: the program's own); the name is a text or a number.
// Records "BMP".
Handle LOADBITMAP(Handle hInstance, const Value& xName, KvCallLine nCalledFrom = {});
// A bitmap from a text holding a whole BMP file image. Records "BMP".
Handle CREATEMEMBITMAP(Handle hDC, std::string_view cBmpImage, KvCallLine nCalledFrom = {});
// The built-in 32x32, 256-colour picture of the error dialog. Records "BMP".
Handle KVBITMAP(Handle hDC = 0, KvCallLine nCalledFrom = {});
// A picture given as a bitmap handle (returned unchanged), a resource number, a "*.bmp" file
// name (read when the file exists) or a resource name; 0 for anything else.
Handle FNADDBITMAP(const Value& xPicture, Handle hInstance = 0, KvCallLine nCalledFrom = {});
// {bitmap, palette} from a BMP file or from a bitmap resource of the current resource module;
// pictures with more than 16 colours in their table get a palette ("PAL"). {0, 0} on failure.
BmpPal PALBMPREAD(Handle hDC, const std::string& cFileName, KvCallLine nCalledFrom = {});
BmpPal PALBMPLOAD(const Value& xName, KvCallLine nCalledFrom = {});

// ---- resource modules ------------------------------------------------------------------------
// A resource library is a directory of BMP files (see platform/dib.h); libraries are loaded by
// name once and reused.

// A text loads (or reuses) that library and makes it current; a number is taken as a module
// handle and made current. Answers the current handle.
Handle SETRESOURCES(const Value& xLibrary);
// The current resource module, or the program's own when none is set.
Handle GETRESOURCES();
// Unloads every library loaded by name and clears the current module.
void FREERESOURCES();
// True when the module holds a resource of that name (or number) and type (2: bitmap).
bool FINDRESOURCE(Handle hModule, const Value& xName, int nType);

// ---- memory blocks ---------------------------------------------------------------------------
// The framework's list of global memory blocks, which GLOBALALLOC and DIBREAD fill.

Handle GLOBALALLOC(std::uint32_t nFlags, std::size_t nSize);
// True when the block was in the list and is freed.
bool GLOBALFREE(Handle hBlock);
std::size_t GLOBALSIZE(Handle hBlock);
// The block's bytes as a text (empty for a dead block).
std::string GLOBALBYTES(Handle hBlock);
// The blocks in the list, oldest first.
const std::vector<Handle>& KvGlobalBlocks();

// ---- packed DIBs -----------------------------------------------------------------------------

// The packed DIB of a BMP file in a new block (pixels moved up against the colour table,
// whatever gap the file had before them); 0 for a missing or malformed file.
Handle DIBREAD(const std::string& cFileName);
// Writes a BMP file of the block's packed DIB; false when the block is not a packed DIB or the
// file cannot be created.
bool DIBWRITE(const std::string& cFileName, Handle hDib);
// A packed DIB of the bitmap in its own depth (bottom row first); 0 on failure.
Handle DIBFROMBITMAP(Handle hBitmap, Handle hPalette = 0);
// A palette of the DIB's colour table, or 0 when it has none. Records "PAL".
Handle DIBPALETTE(Handle hDib, KvCallLine nCalledFrom = {});
// Draws the DIB at (nCol, nRow), stretched to nWidth x nHeight when both are non-zero.
bool DIBDRAW(Handle hDC, Handle hDib, Handle hPalette, int nRow, int nCol, int nWidth = 0,
             int nHeight = 0, std::optional<std::uint32_t> nRop = std::nullopt);
// A bitmap from an information header (with its colour table) and pixel bits; nInit 4 fills it
// with the bits, 0 leaves it black; only RGB colour tables (usage 0) are understood.
Handle CREATEDIBITMAP(Handle hDC, std::string_view cInfo, std::uint32_t nInit,
                      std::string_view cBits, int nUsage = 0);

// ---- querying and drawing ---------------------------------------------------------------------

int NBMPWIDTH(Handle hBitmap);
int NBMPHEIGHT(Handle hBitmap);
// True when the bitmap is a 32-bit one with a non-zero fourth byte somewhere, on a display of
// 32 bits per pixel.
bool HASALPHA(Handle hBitmap, Handle hPalette = 0);
// Blends the whole bitmap at (nCol, nRow) with its per-pixel alpha and the constant alpha nLevel
// (0 or absent: 220).
bool ABPAINT(Handle hDC, int nCol, int nRow, Handle hBitmap, std::optional<int> nLevel = {});
// Copies the bitmap at (nCol, nRow), stretched when nWidth and nHeight are both non-zero; the
// raster operation (default SRCCOPY) is applied once.
void DRAWBITMAP(Handle hDC, Handle hBitmap, int nRow, int nCol, int nWidth = 0, int nHeight = 0,
                std::optional<std::uint32_t> nRop = std::nullopt);
// Transparent copy keyed on the bitmap's top-left pixel.
void DRAWMASKED(Handle hDC, Handle hBitmap, int nRow, int nCol);
// Grey, lightened copy keyed on the top-left pixel.
void DRAWGRAY(Handle hDC, Handle hBitmap, int nRow, int nCol);
// Stretched copy that leaves the destination alone under pixels of nClrTrans.
void TRANSBMP(Handle hBitmap, int nWidth, int nHeight, Color nClrTrans, Handle hDC, int nCol,
              int nRow, int nDstWidth, int nDstHeight);
// TRANSBMP at natural size keyed on the top-left pixel.
void DRAWTRANSPARENT(Handle hDC, Handle hBitmap, int nRow, int nCol);
// Draws the text into the rectangle list with the draw-text flags in transparent background
// mode, then puts the previous mode back.
void DRAWTEXTTRANSPARENT(Handle hDC, const std::string& cText, const RectList& aRect,
                         std::uint32_t nFormat = 0);
// Draws the bitmap with its palette at natural size (replacing, when lTransparent is set, the
// colour of its top-left pixel by nClrBack in the bitmap itself) or stretched to nWidth x
// nHeight (a plain copy then).
void PALBMPDRAW(Handle hDC, int nRow, int nCol, Handle hBitmap, Handle hPalette = 0, int nWidth = 0,
                int nHeight = 0, std::optional<std::uint32_t> nRop = std::nullopt,
                bool lTransparent = false, Color nClrBack = 0);
bool STRETCHBLT(Handle hDCDest, int nX, int nY, int nWidth, int nHeight, Handle hDCSrc, int nXSrc,
                int nYSrc, int nWidthSrc, int nHeightSrc, std::uint32_t nRop);
// Not recorded.
Handle CREATECOMPATIBLEBITMAP(Handle hDC, int nWidth, int nHeight);
// A new bitmap of nWidth x nHeight with the picture stretched into it (halftone averaging when
// asked, else nearest pixels); not recorded; 0 for a dead bitmap or a size outside 1..65535.
Handle RESIZEBMP(Handle hBitmap, int nWidth, int nHeight, bool lHalftone = false);

// ---- palette registry ------------------------------------------------------------------------

void PALBMPNEW(Handle hWnd, Handle hBitmap, Handle hPalette);
// {bitmap, palette} of the foreground entry after the call; nothing when there was none before.
std::optional<BmpPal> SETFOREBMP(Handle hBitmap, Handle hPalette);
// Empties the entry of a picture that is being deleted (its slot is reused by PALBMPNEW); the
// foreground mark goes with it.
void KvPalForget(Handle hBitmap);
int QRYNEWPALEVENT();
void PALCHGEVENT(Handle hWndChanged);

struct PalEntry {
    Handle hWnd = 0;
    Handle hPalette = 0;
    Handle hBitmap = 0;
};
// The registry as it stands, the index of the foreground entry (or nothing) and the ownership
// mark of the system palette.
const std::vector<PalEntry>& KvPalEntries();
std::optional<std::size_t> KvPalForeground();
bool KvPalOwned();

} // namespace korvel
