// Device-independent bitmaps (DIBs) on the graphics-object side: bitmaps made from DIB headers
// and bits in memory, DIB sections whose pixel memory the caller writes directly, reading a
// bitmap back as DIB bits, drawing DIB bits onto a device context, movable memory blocks (the
// containers packed DIBs travel in), resource modules that hold named bitmaps, and the colour
// depth the screen reports.
//
// Every bitmap made here is a 32-bit bitmap (see gdi.h). Pictures of 1 to 24 bits per pixel, and
// 16-bit pictures with an alpha mask, leave the fourth byte of every pixel 0; a 32-bit picture
// keeps its fourth byte, which drawing code treats as alpha.
//
// All the byte-level calls take spans: a header, colour table or pixel array that does not fit
// in the bytes given is refused (0 / false), nothing is read or written outside them.
#pragma once

#include "platform/gfx/bmp.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// ---- the screen ------------------------------------------------------------------------------

// Bits per pixel of the screen: 32 unless changed. Programs written for palette or high-colour
// displays behave differently below 32 bits (no alpha pictures, palettes realised); changing the
// reported depth lets them be run and tested that way. Values outside 1..32 are ignored.
int screen_bits_per_pixel();
void set_screen_bits_per_pixel(int bits);

// ---- bitmaps from DIBs -----------------------------------------------------------------------

enum class DibInit {
    Blank,    // a black bitmap of the header's size; the bits are not looked at
    WithBits, // the bitmap holds the decoded bits
};

// A bitmap from an information header (with its masks and colour table, every layout the codec
// reads: core, info, V4 and V5 headers; 1 to 32 bits per pixel; RLE4, RLE8 and bit fields; both
// row orders) and the pixel bits it describes. `dc` (0 for the screen) must be live when given.
// 0 on any failure.
Handle create_dib_bitmap(Handle dc, std::span<const std::uint8_t> info,
                         std::span<const std::uint8_t> bits, DibInit init = DibInit::WithBits);
// The same from a packed DIB (header, table, pixels directly after the table).
Handle create_bitmap_from_packed_dib(Handle dc, std::span<const std::uint8_t> packed);
// The same from a whole BMP file image (the file header's pixel offset is honoured).
Handle create_bitmap_from_bmp(Handle dc, std::span<const std::uint8_t> file);

// ---- DIB sections ----------------------------------------------------------------------------

// A 32-bit bitmap whose pixels live in memory the caller reads and writes through `*bits`:
// stride = 4 x width, rows in the order the header gives (bottom row first for a positive
// height). Drawing on the bitmap and drawing from it see the same memory at once, whatever the
// row order. The memory lives as long as the bitmap. The header must ask for 32 bits per pixel,
// uncompressed or with the 8-8-8 bit fields; any other layout fails (0, `*bits` null).
Handle create_dib_section(Handle dc, std::span<const std::uint8_t> info, void** bits);
Handle create_dib_section(int width, int height, gfx::RowOrder rows, void** bits);

// The pixels of a bitmap, to read or change in place (top row first whatever the memory order of
// a DIB section); null for a dead handle. Valid until the bitmap is deleted. Changes made
// through it are not shown on any window until drawn there.
gfx::Surface* bitmap_pixels(Handle bitmap);

// ---- reading bitmaps back as DIBs ------------------------------------------------------------

// The layout a bitmap is read back in: `request` gives the header size (12 or 40), the depth
// (0: the bitmap's own, 1 or 32), the compression (none or bit fields), the row order and, up to
// 8 bits, an optional colour table; width and height are the bitmap's. The answer is completed
// (image size, colours used, masks, derived sizes); nothing for a dead bitmap or a layout the
// codec cannot write.
std::optional<gfx::DibInfo> bitmap_dib_info(Handle bitmap, gfx::DibInfo request);

// Scan lines `start` .. `start + lines - 1` of the bitmap, in the stored order of `info` (scan 0
// is the bottom row of a bottom-up layout), written to `bits` as that layout packs them; the
// 32-bit layout returns all four bytes of every pixel. Lines past the picture are not written.
// Answers the number of lines written; 0 when `bits` is too short for them or the bitmap dead.
int read_dib_bits(Handle bitmap, int start, int lines, const gfx::DibInfo& info,
                  std::span<std::uint8_t> bits);

// get-DIB-bits on bytes, as the classic call takes them: `header` holds a 12- or 40-byte header
// asking for a layout (its depth 0 asks for the bitmap's own) with room after it for the masks
// and the colour table. An empty `bits` only completes the header: the completed header, masks
// and colour table are written into `header`, and the answer is the picture's height. Otherwise
// the header is completed the same way and the lines are written as above.
int get_dib_bits(Handle bitmap, int start, int lines, std::span<std::uint8_t> bits,
                 std::span<std::uint8_t> header);

// ---- drawing DIB bits ------------------------------------------------------------------------

// Source coordinates count from the picture's top row, whatever its stored row order. Both
// copy through the device context's mapping and clip like bit_blt and stretch_blt.
bool set_dib_bits_to_device(Handle dc, int x, int y, int width, int height, int src_x, int src_y,
                            std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);
bool stretch_dib_bits(Handle dc, int x, int y, int width, int height, int src_x, int src_y,
                      int src_width, int src_height, std::span<const std::uint8_t> info,
                      std::span<const std::uint8_t> bits, std::uint32_t rop);

// ---- movable memory blocks -------------------------------------------------------------------

// A block of bytes named by a handle. Blocks are zero-filled when made and at most
// kMaxMemoryBlock bytes long.
inline constexpr std::size_t kMaxMemoryBlock = std::size_t{1} << 30;
Handle global_alloc(std::size_t size);
Handle global_alloc_copy(std::span<const std::uint8_t> bytes);
bool global_free(Handle block);
// The block's bytes (empty for a dead handle); valid until the block is resized or freed.
std::span<std::uint8_t> global_bytes(Handle block);
std::size_t global_size(Handle block);
std::size_t live_memory_blocks();

// ---- resource modules ------------------------------------------------------------------------
//
// A resource module holds bitmaps by name. Two places are searched, in this order:
//   1. the module's embedded table, filled with add_bitmap_resource (programs bundle their
//      pictures this way, compiled in);
//   2. the module's directory: a bitmap named NAME is the BMP file "NAME.bmp" in it (the name
//      compared without regard to case), a bitmap numbered N the file "N.bmp".
// The program's own module (program_instance()) has the directory "resources" beside the
// executable; a library module is any directory loaded with load_resource_module.
//
// Resource names: a text names a resource; "#N" (N decimal) is the number N.

inline constexpr int kResourceTypeBitmap = 2;

// Loads a directory as a module; 0 when it is not a readable directory. The same directory
// loaded twice gives two handles.
Handle load_resource_module(std::string_view directory);
bool free_resource_module(Handle module);
// The directory of a module ("" for a dead handle).
std::string resource_module_directory(Handle module);
// Adds a packed DIB to the module's table under a name; false for a dead module or a packed DIB
// the codec does not read.
bool add_bitmap_resource(Handle module, std::string_view name,
                         std::span<const std::uint8_t> packed_dib);
// The packed DIB of a bitmap resource, or nothing.
std::optional<std::vector<std::uint8_t>> find_bitmap_resource(Handle module, std::string_view name);
// True when the module holds a resource of that name and type (only bitmaps are kept).
bool has_resource(Handle module, std::string_view name, int type);
// A new bitmap from a bitmap resource, or 0.
Handle load_bitmap_resource(Handle module, std::string_view name);

} // namespace korvel::platform
