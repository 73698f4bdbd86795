// Bitmap loading, packed DIBs, resource modules, the palette registry, and the opaque,
// transparent, grey and alpha drawing of bitmaps.
#include "winapi/bitmaps.h"

#include "function/resources.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/read_file.h"
#include "platform/window_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace korvel {

namespace pf = platform;
namespace fs = std::filesystem;

namespace {

// Files larger than this are not bitmaps anyone draws; they are refused before being read.
constexpr std::size_t kMaxBmpFile = std::size_t{1} << 29;

// Views the text's bytes in place with no copy, so the span is only valid while the string it came
// from is alive.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Registers h in the resource registry under the label and call site, then hands h back unchanged
// so that loaders can wrap their platform call in one expression.
Handle record(Handle h, const char* label, KvCallLine nCalledFrom) {
    KVADDRESOURCE(h, label, nCalledFrom);
    return h;
}

// A resource name as the module layer takes it: texts as they are, numbers as "#N".
std::optional<std::string> resource_name(const Value& x) {
    // Empty text gives nothing. Numbers 1..65535 become "#N", so 12 turns into "#12", while 0,
    // negatives and 65536 are refused. Any other kind of Value also gives nothing.
    if (x.IsText()) {
        if (x.AsText().empty()) return std::nullopt;
        return x.AsText();
    }
    if (x.IsNumber()) {
        const std::int64_t n = x.AsInt();
        if (n <= 0 || n > 0xFFFF) return std::nullopt;
        std::string number(1, '#');
        number.append(std::to_string(n));
        return number;
    }
    return std::nullopt;
}

// Each byte goes through unsigned char before toupper, so bytes above 127 never reach it as
// negative values.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A memory DC compatible with `dc` with `bitmap` selected, released on destruction.
class BitmapDc {
public:
    // The bitmap is selected only when both the new DC and the bitmap are non-zero. old_ keeps the
    // object it displaced, so the destructor can put it back.
    BitmapDc(Handle dc, Handle bitmap) {
        dc_ = pf::create_compatible_dc(dc);
        if (dc_ && bitmap) old_ = pf::select_object(dc_, bitmap);
    }
    // The displaced object is selected again before the DC is deleted, which releases the bitmap
    // from the DC.
    ~BitmapDc() {
        if (!dc_) return;
        if (old_) pf::select_object(dc_, old_);
        pf::delete_dc(dc_);
    }
    // Copying is deleted so that each DC is restored and deleted exactly once.
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    // 0 when the DC could not be made or the bitmap not selected.
    Handle get() const { return old_ ? dc_ : 0; }

private:
    // Zero when create_compatible_dc failed.
    Handle dc_ = 0;
    // Zero when nothing was selected; get() uses this as the sign that the DC is not usable.
    Handle old_ = 0;
};

// A bitmap that is deleted on destruction unless released.
class TempBitmap {
public:
    // Takes ownership of h. A zero handle is accepted, and then nothing is deleted.
    explicit TempBitmap(Handle h) : h_(h) {}
    ~TempBitmap() {
        if (h_) pf::delete_object(h_);
    }
    // Not copyable, so the bitmap is deleted at most once.
    TempBitmap(const TempBitmap&) = delete;
    TempBitmap& operator=(const TempBitmap&) = delete;
    Handle get() const { return h_; }

private:
    Handle h_ = 0;
};

// Width and height come from bitmap_info. This gives nothing whenever bitmap_info fails for the
// handle.
std::optional<pf::Size> bitmap_size(Handle bitmap) {
    std::optional<pf::BitmapInfo> info = pf::bitmap_info(bitmap);
    if (!info) return std::nullopt;
    return pf::Size{info->width, info->height};
}

// The colour of the bitmap's top-left pixel.
std::optional<Color> corner_color(Handle bitmap) {
    // Reads the platform surface behind the bitmap. Masking keeps only the low 24 bits of pixel
    // (0, 0), so its top byte never affects the key colour.
    const pf::gfx::Surface* s = pf::bitmap_pixels(bitmap);
    if (!s) return std::nullopt;
    return pf::gfx::color_from_pixel(s->pixel(0, 0) & 0x00FFFFFFu);
}

// ---- resource modules ------------------------------------------------------------------------

struct ResourceState {
    // Zero means no module is set; GETRESOURCES then falls back to the program instance.
    Handle current = 0;
    // Only modules loaded by name are kept here. Handles set by number are not, so FREERESOURCES
    // never frees them.
    std::map<std::string, Handle> libraries; // upper-cased name -> module
};

// A function-local static, built on first use and shared by every call in the program.
ResourceState& resources() {
    static ResourceState r;
    return r;
}

// ---- memory blocks ---------------------------------------------------------------------------

std::vector<Handle>& block_list() {
    static std::vector<Handle> list;
    return list;
}

// Only non-zero handles are listed, so a failed allocation leaves the list unchanged. h is
// returned so callers can wrap an allocation.
Handle enter_block(Handle h) {
    if (h) block_list().push_back(h);
    return h;
}

// ---- palette registry ------------------------------------------------------------------------

struct PalRegistry {
    // Slots emptied by KvPalForget stay in place as all-zero entries and are reused by PALBMPNEW.
    // Indices never shift, which keeps the foreground index pointing at the same entry.
    std::vector<PalEntry> entries;
    // Index into entries of the picture whose palette is treated as the foreground one.
    std::optional<std::size_t> foreground;
    // Set by QRYNEWPALEVENT and cleared by PALCHGEVENT when a window outside the registry changes
    // the palette. While it is set, PALBMPDRAW selects the foreground entry's palette without the
    // background flag.
    bool owned = false;
};

PalRegistry& palettes() {
    static PalRegistry r;
    return r;
}

// Accepts 1..256 table colours; an empty or larger table gives 0. Each table value goes through
// color_from_pixel before the palette is made.
Handle palette_from_table(const std::vector<std::uint32_t>& colors) {
    if (colors.empty() || colors.size() > 256) return 0;
    std::vector<pf::ColorRef> entries;
    entries.reserve(colors.size());
    for (std::uint32_t c : colors)
        entries.push_back(pf::gfx::color_from_pixel(c));
    return pf::create_palette(entries);
}

// A bitmap from a packed DIB; pictures with more than 16 table colours get a palette that is
// realised while the bitmap is made.
BmpPal bitmap_and_palette(Handle hDC, std::span<const std::uint8_t> packed,
                          KvCallLine nCalledFrom) {
    auto info = pf::gfx::read_dib_info(packed);
    if (!info) return {0, 0};
    Handle pal = 0;
    // A 256-entry table gets a palette, while a 16-entry one does not. The palette is recorded as
    // "PAL" before the bitmap is even attempted.
    if (info->colors.size() > 16)
        pal = record(palette_from_table(info->colors), "PAL", nCalledFrom);
    // When no DC is given, one is borrowed from get_dc(0) and released again once the bitmap is
    // made.
    const Handle dc = hDC ? hDC : pf::get_dc(0);
    Handle old_pal = 0;
    // The palette is selected and realised before the bitmap is created, so creation sees the
    // palette's colours.
    if (pal && dc) {
        old_pal = pf::select_palette(dc, pal, false);
        pf::realize_palette(dc);
    }
    const Handle bmp = pf::create_bitmap_from_packed_dib(dc, packed);
    // The previous palette goes back into the DC before a borrowed DC is released.
    if (old_pal) pf::select_palette(dc, old_pal, false);
    if (!hDC && dc) pf::release_dc(0, dc);
    // On failure the palette is taken out of the registry and deleted, so the caller gets {0, 0}
    // with nothing left behind.
    if (!bmp) {
        if (pal) {
            KVDELRESOURCE(pal);
            pf::delete_object(pal);
        }
        return {0, 0};
    }
    return {record(bmp, "BMP", nCalledFrom), pal};
}

// The packed DIB of a bitmap in its own depth, bottom row first.
std::optional<std::vector<std::uint8_t>> packed_dib_of(Handle hBitmap, Handle hPalette) {
    // A non-zero handle that is not a palette makes the whole request fail.
    if (hPalette && pf::object_type(hPalette) != pf::GdiType::Palette) return std::nullopt;
    pf::gfx::DibInfo request;
    // A zero depth leaves the depth to bitmap_dib_info. Its answer then sizes both the header and
    // the pixel area.
    request.bpp = 0;
    std::optional<pf::gfx::DibInfo> info = pf::bitmap_dib_info(hBitmap, request);
    if (!info) return std::nullopt;
    // The header bytes come first; the pixel area, pixel_size bytes long, is appended right after
    // them.
    std::vector<std::uint8_t> out = pf::gfx::dib_header_bytes(*info);
    const std::size_t head = out.size();
    out.resize(head + info->pixel_size);
    // Every row has to be read. A short read gives nothing rather than a partly filled DIB.
    if (pf::read_dib_bits(hBitmap, 0, info->height, *info,
                          std::span<std::uint8_t>(out).subspan(head)) != info->height)
        return std::nullopt;
    return out;
}

// The built-in picture: a red disc with a white exclamation mark on light grey.
pf::gfx::Surface error_picture() {
    using pf::gfx::pixel_from_color;
    // The centre sits at 15.5, between pixels 15 and 16, so the disc is symmetric over the 32x32
    // grid.
    pf::gfx::Surface s = pf::gfx::Surface::create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = x - 15.5, dy = y - 15.5;
            // Distance 13.0 or less is bright red, and up to 14.5 is a dark red rim. Pixel (0, 0)
            // is about 21.9 away (sqrt(2 * 15.5^2)), so it stays grey.
            const double d = std::sqrt(dx * dx + dy * dy);
            pf::ColorRef c = pf::rgb(192, 192, 192);
            if (d <= 14.5) c = pf::rgb(128, 0, 0);
            if (d <= 13.0) c = pf::rgb(255, 0, 0);
            // The bar covers columns 14..17 on rows 6..19 and the dot the same columns on rows
            // 22..25, leaving rows 20..21 as the gap. White is applied last, so it overrides the
            // disc colours.
            const bool bar = x >= 14 && x <= 17 && y >= 6 && y <= 19;
            const bool dot = x >= 14 && x <= 17 && y >= 22 && y <= 25;
            if (bar || dot) c = pf::rgb(255, 255, 255);
            s.set_pixel(x, y, pixel_from_color(c));
        }
    return s;
}

} // namespace

// The error_code overload makes a missing path or an access error answer false instead of
// throwing. Directories are refused in the same way.
std::optional<std::vector<std::uint8_t>> KvReadBitmapFile(const std::string& name) {
    const fs::path path(KvNativePath(name));
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return pf::read_file_bytes_bounded(path.string(), kMaxBmpFile);
}

// Only the separator changes: "pics\\a.bmp" becomes "pics/a.bmp" and nothing else is touched.
std::string KvNativePath(std::string_view cFileName) {
    std::string out(cFileName);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// ---- loading ---------------------------------------------------------------------------------

Handle READBITMAP(Handle hDC, const std::string& cFileName, KvCallLine nCalledFrom) {
    // The whole file is read first, within the size cap, and only then handed to the platform BMP
    // reader.
    std::optional<std::vector<std::uint8_t>> bytes = KvReadBitmapFile(cFileName);
    if (!bytes) return 0;
    return record(pf::create_bitmap_from_bmp(hDC, *bytes), "BMP", nCalledFrom);
}

Handle LOADBITMAP(Handle hInstance, const Value& xName, KvCallLine nCalledFrom) {
    std::optional<std::string> name = resource_name(xName);
    if (!name) return 0;
    // A zero instance means the program's own module.
    const Handle module = hInstance ? hInstance : pf::program_instance();
    return record(pf::load_bitmap_resource(module, *name), "BMP", nCalledFrom);
}

Handle CREATEMEMBITMAP(Handle hDC, std::string_view cBmpImage, KvCallLine nCalledFrom) {
    // The text's bytes are read in place as a complete BMP file image.
    return record(pf::create_bitmap_from_bmp(hDC, as_bytes(cBmpImage)), "BMP", nCalledFrom);
}

// The error picture is written as an 8-bit DIB and then turned into a bitmap for hDC. hDC defaults
// to 0 in the declaration.
Handle KVBITMAP(Handle hDC, KvCallLine nCalledFrom) {
    pf::gfx::DibInfo layout;
    layout.bpp = 8;
    auto packed = pf::gfx::write_dib(error_picture(), layout);
    if (!packed) return 0;
    return record(pf::create_bitmap_from_packed_dib(hDC, *packed), "BMP", nCalledFrom);
}

// Zero is checked first, then a live bitmap handle, then a resource number. Texts are tried as a
// .bmp file, and if that does not apply, as a resource name.
Handle FNADDBITMAP(const Value& xPicture, Handle hInstance, KvCallLine nCalledFrom) {
    const Handle module = hInstance ? hInstance : pf::program_instance();
    if (xPicture.IsNumber()) {
        const std::int64_t n = xPicture.AsInt();
        if (n == 0) return 0;
        // A number that is a live bitmap handle comes back as is and is not recorded again. Any
        // other number, such as 101 with no object behind it, is loaded as resource "#101", and
        // negatives are refused by resource_name.
        if (n > 0 && n <= 0xFFFFFFFF &&
            pf::object_type(static_cast<Handle>(n)) == pf::GdiType::Bitmap)
            return static_cast<Handle>(n);
        return LOADBITMAP(module, xPicture, nCalledFrom);
    }
    if (!xPicture.IsText()) return 0;
    const std::string& text = xPicture.AsText();
    // The extension test ignores case, so "logo.Bmp" counts. The file is read only when it exists;
    // otherwise the answer is 0.
    if (text.size() >= 4 && upper(text.substr(text.size() - 4)) == ".BMP") {
        std::error_code ec;
        if (!fs::exists(KvNativePath(text), ec)) return 0;
        return READBITMAP(0, text, nCalledFrom);
    }
    // Other dotted texts such as "logo.png" are refused. Undotted text such as "LOGO" is taken as
    // a resource name.
    if (text.find('.') != std::string::npos) return 0;
    return LOADBITMAP(module, xPicture, nCalledFrom);
}

// The file is turned into a packed DIB so that files and resources share the same
// bitmap_and_palette path.
BmpPal PALBMPREAD(Handle hDC, const std::string& cFileName, KvCallLine nCalledFrom) {
    std::optional<std::vector<std::uint8_t>> bytes = KvReadBitmapFile(cFileName);
    if (!bytes) return {0, 0};
    auto packed = pf::gfx::packed_dib_from_bmp(*bytes);
    if (!packed) return {0, 0};
    return bitmap_and_palette(hDC, *packed, nCalledFrom);
}

// Looks in GETRESOURCES, which is the current module or the program's own. It passes no DC, so a
// screen DC is borrowed.
BmpPal PALBMPLOAD(const Value& xName, KvCallLine nCalledFrom) {
    std::optional<std::string> name = resource_name(xName);
    if (!name) return {0, 0};
    std::optional<std::vector<std::uint8_t>> packed =
        pf::find_bitmap_resource(GETRESOURCES(), *name);
    if (!packed) return {0, 0};
    return bitmap_and_palette(0, *packed, nCalledFrom);
}

// ---- resource modules ------------------------------------------------------------------------

Handle SETRESOURCES(const Value& xLibrary) {
    // A text key is upper-cased, so "res" and "RES" reuse one loaded module, while the loader
    // still gets the name in its original case.
    ResourceState& r = resources();
    if (xLibrary.IsText()) {
        const std::string key = upper(xLibrary.AsText());
        if (auto it = r.libraries.find(key); it != r.libraries.end()) {
            r.current = it->second;
        } else {
            r.current = pf::load_resource_module(KvNativePath(xLibrary.AsText()));
            // When the load fails, current becomes 0 and nothing is stored, so GETRESOURCES
            // answers the program instance.
            if (r.current) r.libraries.emplace(key, r.current);
        }
    } else if (xLibrary.IsNumber()) {
        // A number becomes current as given and is not added to the map.
        r.current = static_cast<Handle>(xLibrary.AsInt());
    }
    // A Value that is neither text nor number leaves current as it was.
    return r.current;
}

Handle GETRESOURCES() {
    return resources().current ? resources().current : pf::program_instance();
}

// Every module loaded by name is freed, and current is cleared even when it was set by number.
void FREERESOURCES() {
    ResourceState& r = resources();
    for (const auto& [name, module] : r.libraries)
        pf::free_resource_module(module);
    r.libraries.clear();
    r.current = 0;
}

bool FINDRESOURCE(Handle hModule, const Value& xName, int nType) {
    std::optional<std::string> name = resource_name(xName);
    // An unusable name answers false before the module is asked.
    return name && pf::has_resource(hModule, *name, nType);
}

// ---- memory blocks ---------------------------------------------------------------------------

Handle GLOBALALLOC(std::uint32_t, std::size_t nSize) {
    // The block is listed only when global_alloc returns a non-zero handle.
    return enter_block(pf::global_alloc(nSize));
}

bool GLOBALFREE(Handle hBlock) {
    auto& list = block_list();
    // The list entry, if there is one, is removed before the platform frees the block; the answer
    // is global_free's.
    if (auto it = std::find(list.begin(), list.end(), hBlock); it != list.end()) list.erase(it);
    return pf::global_free(hBlock);
}

std::size_t GLOBALSIZE(Handle hBlock) {
    return pf::global_size(hBlock);
}

std::string GLOBALBYTES(Handle hBlock) {
    std::span<std::uint8_t> b = pf::global_bytes(hBlock);
    // The bytes are copied into the text, so an empty span gives empty text.
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A reference to the live list, so it reflects every later allocation and free.
const std::vector<Handle>& KvGlobalBlocks() {
    return block_list();
}

// ---- packed DIBs -----------------------------------------------------------------------------

Handle DIBREAD(const std::string& cFileName) {
    std::optional<std::vector<std::uint8_t>> bytes = KvReadBitmapFile(cFileName);
    if (!bytes) return 0;
    // The pixels are found where the file header says and moved up against the colour table,
    // which is where a packed DIB keeps them.
    auto packed = pf::gfx::packed_dib_from_bmp(*bytes);
    if (!packed) return 0;
    // The packed DIB is copied into a new block, and that block joins the list.
    return enter_block(pf::global_alloc_copy(*packed));
}

bool DIBWRITE(const std::string& cFileName, Handle hDib) {
    // A block with no bytes cannot be a packed DIB and answers false.
    std::span<std::uint8_t> packed = pf::global_bytes(hDib);
    if (packed.empty()) return false;
    // The pixel offset counts the masks and the colour table at their real entry size.
    auto file = pf::gfx::bmp_from_packed_dib(packed);
    if (!file) return false;
    // trunc replaces any existing file. Failing to open it answers false before anything is
    // written.
    std::ofstream out(KvNativePath(cFileName), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(file->data()),
              static_cast<std::streamsize>(file->size()));
    // The stream's state after flushing reports whether the whole write succeeded.
    return static_cast<bool>(out.flush());
}

Handle DIBFROMBITMAP(Handle hBitmap, Handle hPalette) {
    // Like DIBREAD, the result lives in a new listed block, here filled from the bitmap's own
    // bits.
    std::optional<std::vector<std::uint8_t>> packed = packed_dib_of(hBitmap, hPalette);
    if (!packed) return 0;
    return enter_block(pf::global_alloc_copy(*packed));
}

Handle DIBPALETTE(Handle hDib, KvCallLine nCalledFrom) {
    // The header is read from the block's bytes. A DIB without table colours yields 0 and no
    // palette is made.
    auto info = pf::gfx::read_dib_info(pf::global_bytes(hDib));
    if (!info || info->colors.empty()) return 0;
    return record(palette_from_table(info->colors), "PAL", nCalledFrom);
}

bool DIBDRAW(Handle hDC, Handle hDib, Handle hPalette, int nRow, int nCol, int nWidth, int nHeight,
             std::optional<std::uint32_t> nRop) {
    const std::span<const std::uint8_t> packed = pf::global_bytes(hDib);
    auto info = pf::gfx::read_dib_info(packed);
    // Both a DC and a readable DIB header are required before anything is selected.
    if (!hDC || !info) return false;
    // If either size is zero, both fall back to the DIB's own size, so 0 x 50 draws at natural
    // width and height.
    if (nWidth == 0 || nHeight == 0) {
        nWidth = info->width;
        nHeight = info->height;
    }
    Handle old_pal = 0;
    // The palette is selected with a false flag and realised, then put back after drawing.
    if (hPalette) {
        old_pal = pf::select_palette(hDC, hPalette, false);
        pf::realize_palette(hDC);
    }
    // The first pixel_offset bytes hold the header with its masks and table, and the next
    // pixel_size bytes hold the bits. The whole DIB is drawn into the rectangle at column nCol,
    // row nRow.
    const bool ok = pf::stretch_dib_bits(hDC, nCol, nRow, nWidth, nHeight, 0, 0, info->width,
                                         info->height, packed.first(info->pixel_offset),
                                         packed.subspan(info->pixel_offset, info->pixel_size),
                                         nRop.value_or(SRCCOPY));
    if (old_pal) pf::select_palette(hDC, old_pal, false);
    return ok;
}

Handle CREATEDIBITMAP(Handle hDC, std::string_view cInfo, std::uint32_t nInit,
                      std::string_view cBits, int nUsage) {
    // Any non-zero usage gives 0. Only bit 4 of nInit matters, so 6 also fills the bitmap with the
    // bits.
    if (nUsage != 0) return 0;
    return pf::create_dib_bitmap(hDC, as_bytes(cInfo), as_bytes(cBits),
                                 (nInit & 4) ? pf::DibInit::WithBits : pf::DibInit::Blank);
}

// ---- querying and drawing ---------------------------------------------------------------------

int NBMPWIDTH(Handle hBitmap) {
    // A handle whose info cannot be read gives width 0, and NBMPHEIGHT likewise gives height 0.
    std::optional<pf::Size> s = bitmap_size(hBitmap);
    return s ? s->width : 0;
}

int NBMPHEIGHT(Handle hBitmap) {
    std::optional<pf::Size> s = bitmap_size(hBitmap);
    return s ? s->height : 0;
}

bool HASALPHA(Handle hBitmap, Handle hPalette) {
    // Below 32 bits per pixel the answer is false before the bitmap is read at all.
    if (pf::screen_bits_per_pixel() < 32) return false;
    std::optional<std::vector<std::uint8_t>> packed = packed_dib_of(hBitmap, hPalette);
    if (!packed) return false;
    auto info = pf::gfx::read_dib_info(*packed);
    // Only 32-bit pixels have a fourth byte; narrower rows are not stepped through as if they
    // had one.
    if (!info || info->bpp != 32) return false;
    const std::span<const std::uint8_t> bits =
        std::span<const std::uint8_t>(*packed).subspan(info->pixel_offset, info->pixel_size);
    // Starts at index 3, the fourth byte of the first pixel, and steps by 4: bytes 3, 7, 11 and so
    // on.
    for (std::size_t i = 3; i < bits.size(); i += 4)
        if (bits[i] != 0) return true;
    return false;
}

bool ABPAINT(Handle hDC, int nCol, int nRow, Handle hBitmap, std::optional<int> nLevel) {
    if (!hDC || !hBitmap) return false;
    std::optional<pf::Size> size = bitmap_size(hBitmap);
    if (!size) return false;
    const int level = nLevel.value_or(0);
    // Zero or absent becomes 220. Any other level keeps only its low 8 bits, so 300 gives 44 and
    // 256 gives 0.
    const std::uint8_t k = level == 0 ? 220 : static_cast<std::uint8_t>(level & 0xFF);
    BitmapDc src(hDC, hBitmap);
    if (!src.get()) return false;
    // The whole bitmap is blended at its natural size, with no stretching.
    return pf::alpha_blend(hDC, nCol, nRow, size->width, size->height, src.get(), 0, 0, size->width,
                           size->height, k, true);
}

void DRAWBITMAP(Handle hDC, Handle hBitmap, int nRow, int nCol, int nWidth, int nHeight,
                std::optional<std::uint32_t> nRop) {
    if (!hDC || !hBitmap) return;
    std::optional<pf::Size> size = bitmap_size(hBitmap);
    if (!size) return;
    const std::uint32_t rop = nRop.value_or(SRCCOPY);
    // Each argument is cut to an unsigned 16-bit value, so -1 becomes 65535 and 70000 becomes
    // 4464.
    const int row = static_cast<std::uint16_t>(nRow), col = static_cast<std::uint16_t>(nCol);
    const int width = static_cast<std::uint16_t>(nWidth);
    const int height = static_cast<std::uint16_t>(nHeight);
    BitmapDc src(hDC, hBitmap);
    if (!src.get()) return;
    // A zero width or height after the cut falls back to an unstretched copy at natural size.
    if (width != 0 && height != 0) {
        // One stretch straight onto the destination: the raster operation meets the
        // destination once.
        pf::stretch_blt(hDC, col, row, width, height, src.get(), 0, 0, size->width, size->height,
                        rop);
    } else {
        pf::bit_blt(hDC, col, row, size->width, size->height, src.get(), 0, 0, rop);
    }
}

void DRAWMASKED(Handle hDC, Handle hBitmap, int nRow, int nCol) {
    if (!hDC || !hBitmap) return;
    std::optional<pf::Size> size = bitmap_size(hBitmap);
    if (!size) return;
    const int w = size->width, h = size->height;
    BitmapDc src(hDC, hBitmap);
    // A 32-bit copy and a 1-bit mask of the same size are made. Both are deleted when TempBitmap
    // goes out of scope, even on early return.
    TempBitmap copy(pf::create_bitmap(w, h, 1, 32, nullptr));
    TempBitmap mask(pf::create_bitmap(w, h, 1, 1, nullptr));
    {
        // These DCs live in an inner block, so they release the copy and the mask before the
        // TempBitmaps delete them.
        BitmapDc copy_dc(hDC, copy.get());
        BitmapDc mask_dc(hDC, mask.get());
        // If any DC failed, the function returns without drawing, and the destructors still clean
        // up.
        if (!src.get() || !copy_dc.get() || !mask_dc.get()) return;
        pf::bit_blt(copy_dc.get(), 0, 0, w, h, src.get(), 0, 0, SRCCOPY);
        // Mask: 1 where the copy shows the key colour.
        pf::set_bk_color(copy_dc.get(), pf::get_pixel(copy_dc.get(), 0, 0));
        // The key is read from the copy after the 32-bit copy is made, so the mask compares pixels
        // in that same form.
        pf::bit_blt(mask_dc.get(), 0, 0, w, h, copy_dc.get(), 0, 0, SRCCOPY);
        // Blacken the key-coloured pixels of the copy.
        pf::bit_blt(copy_dc.get(), 0, 0, w, h, mask_dc.get(), 0, 0, 0x00220326);
        // In a monochrome-to-colour blit, 1 bits take the background colour and 0 bits the text
        // colour. White and black make key pixels white, so SRCAND keeps the destination under
        // them and blackens it elsewhere. SRCPAINT then ORs in the copy, whose key pixels are
        // black.
        const Color old_bk = pf::set_bk_color(hDC, 0x00FFFFFF);
        const Color old_text = pf::set_text_color(hDC, 0);
        pf::bit_blt(hDC, nCol, nRow, w, h, mask_dc.get(), 0, 0, SRCAND);
        pf::bit_blt(hDC, nCol, nRow, w, h, copy_dc.get(), 0, 0, SRCPAINT);
        pf::set_bk_color(hDC, old_bk);
        pf::set_text_color(hDC, old_text);
    }
}

// Each drawn pixel goes through set_pixel. Pixels matching the top-left key are skipped, leaving
// the destination visible under them.
void DRAWGRAY(Handle hDC, Handle hBitmap, int nRow, int nCol) {
    if (!hDC || !hBitmap) return;
    const pf::gfx::Surface* s = pf::bitmap_pixels(hBitmap);
    if (!s) return;
    const std::uint32_t key = s->pixel(0, 0) & 0x00FFFFFFu;
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x) {
            const std::uint32_t p = s->pixel(x, y) & 0x00FFFFFFu;
            if (p == key) continue;
            // Each channel is divided by 3 before summing. White gives 85 * 3 = 255, which is 235
            // or more, so 255. (200, 100, 50) gives 66 + 33 + 16 = 115, raised to 135. Black stays
            // 0.
            int grey = static_cast<int>((p >> 16) & 0xFF) / 3 +
                       static_cast<int>((p >> 8) & 0xFF) / 3 + static_cast<int>(p & 0xFF) / 3;
            if (grey >= 235)
                grey = 255;
            else if (grey != 0)
                grey += 20;
            pf::set_pixel(hDC, nCol + x, nRow + y, pf::rgb(grey, grey, grey));
        }
}

void TRANSBMP(Handle hBitmap, int nWidth, int nHeight, Color nClrTrans, Handle hDC, int nCol,
              int nRow, int nDstWidth, int nDstHeight) {
    // A zero or negative source size draws nothing. The destination size is passed to the
    // stretches unchecked.
    if (!hDC || !hBitmap || nWidth <= 0 || nHeight <= 0) return;
    BitmapDc src(hDC, hBitmap);
    TempBitmap mask(pf::create_bitmap(nWidth, nHeight, 1, 1, nullptr));
    BitmapDc mask_dc(hDC, mask.get());
    if (!src.get() || !mask_dc.get()) return;
    // With the source DC's background set to the key, the monochrome mask gets 1 exactly at
    // key-coloured pixels.
    pf::set_bk_color(src.get(), nClrTrans);
    pf::bit_blt(mask_dc.get(), 0, 0, nWidth, nHeight, src.get(), 0, 0, SRCCOPY);
    // All three stretches use COLORONCOLOR. The previous mode is restored only when the call
    // reported one.
    const int old_mode = pf::set_stretch_blt_mode(hDC, COLORONCOLOR);
    // XOR, AND with the mask, XOR again. The mask is coloured by hDC's own text and background
    // colours. With black text on white, key pixels see the two XORs cancel, so the destination
    // remains; other pixels are cleared and end up as the source.
    pf::stretch_blt(hDC, nCol, nRow, nDstWidth, nDstHeight, src.get(), 0, 0, nWidth, nHeight,
                    SRCINVERT);
    pf::stretch_blt(hDC, nCol, nRow, nDstWidth, nDstHeight, mask_dc.get(), 0, 0, nWidth, nHeight,
                    SRCAND);
    pf::stretch_blt(hDC, nCol, nRow, nDstWidth, nDstHeight, src.get(), 0, 0, nWidth, nHeight,
                    SRCINVERT);
    if (old_mode) pf::set_stretch_blt_mode(hDC, old_mode);
}

// Both the size and the corner key must be readable; the picture is then drawn unstretched.
void DRAWTRANSPARENT(Handle hDC, Handle hBitmap, int nRow, int nCol) {
    if (!hDC || !hBitmap) return;
    std::optional<pf::Size> size = bitmap_size(hBitmap);
    std::optional<Color> key = corner_color(hBitmap);
    if (!size || !key) return;
    TRANSBMP(hBitmap, size->width, size->height, *key, hDC, nCol, nRow, size->width, size->height);
}

void DRAWTEXTTRANSPARENT(Handle hDC, const std::string& cText, const RectList& aRect,
                         std::uint32_t nFormat) {
    // A zero answer from set_bk_mode means nothing is drawn and no mode needs restoring.
    const int old_mode = pf::set_bk_mode(hDC, pf::transparent_mode);
    if (!old_mode) return;
    // The list's left, top, right and bottom are passed to Rect in that order.
    pf::Rect r{aRect[1], aRect[0], aRect[3], aRect[2]};
    pf::draw_text(hDC, cText, &r, nFormat);
    pf::set_bk_mode(hDC, old_mode);
}

void PALBMPDRAW(Handle hDC, int nRow, int nCol, Handle hBitmap, Handle hPalette, int nWidth,
                int nHeight, std::optional<std::uint32_t> nRop, bool lTransparent, Color nClrBack) {
    if (!hDC || !hBitmap) return;
    pf::gfx::Surface* s = pf::bitmap_pixels(hBitmap);
    if (!s) return;
    const std::uint32_t rop = nRop.value_or(SRCCOPY);
    // Either size being zero, or both equal to the bitmap's, counts as natural. A 64x64 request on
    // a 64x64 bitmap uses nRop, while 32x32 stretches with SRCCOPY and ignores nRop and
    // lTransparent.
    const bool natural =
        nWidth == 0 || nHeight == 0 || (nWidth == s->width() && nHeight == s->height());

    Handle old_pal = 0;
    if (hPalette) {
        const PalRegistry& reg = palettes();
        // The flag passed to select_palette is false only while the registry owns the palette and
        // hPalette is the foreground entry's palette; every other palette gets true.
        const bool foreground =
            reg.owned && reg.foreground && reg.entries[*reg.foreground].hPalette == hPalette;
        old_pal = pf::select_palette(hDC, hPalette, !foreground);
        pf::realize_palette(hDC);
    }
    if (natural) {
        const std::uint32_t key = s->pixel(0, 0) & 0x00FFFFFFu;
        // nClrBack is brought into the surface's pixel form so it compares with the key in the
        // same form. When the two are equal, no pixel is rewritten.
        const std::uint32_t back = pf::gfx::pixel_from_color(nClrBack & 0x00FFFFFF);
        if (lTransparent && back != key) {
            // The bitmap itself changes: later draws find no pixel of the old key left.
            for (int y = 0; y < s->height(); ++y) {
                std::uint32_t* row = s->row(y);
                for (int x = 0; x < s->width(); ++x)
                    if ((row[x] & 0x00FFFFFFu) == key) row[x] = back;
            }
        }
        BitmapDc src(hDC, hBitmap);
        if (src.get()) pf::bit_blt(hDC, nCol, nRow, s->width(), s->height(), src.get(), 0, 0, rop);
    } else {
        BitmapDc src(hDC, hBitmap);
        if (src.get()) {
            const int old_mode = pf::set_stretch_blt_mode(hDC, COLORONCOLOR);
            pf::stretch_blt(hDC, nCol, nRow, nWidth, nHeight, src.get(), 0, 0, s->width(),
                            s->height(), SRCCOPY);
            if (old_mode) pf::set_stretch_blt_mode(hDC, old_mode);
        }
    }
    // The caller's palette goes back into the DC, whichever path drew the bitmap.
    if (old_pal) pf::select_palette(hDC, old_pal, false);
}

bool STRETCHBLT(Handle hDCDest, int nX, int nY, int nWidth, int nHeight, Handle hDCSrc, int nXSrc,
                int nYSrc, int nWidthSrc, int nHeightSrc, std::uint32_t nRop) {
    // A direct pass-through, with no size check or recording.
    return pf::stretch_blt(hDCDest, nX, nY, nWidth, nHeight, hDCSrc, nXSrc, nYSrc, nWidthSrc,
                           nHeightSrc, nRop);
}

Handle CREATECOMPATIBLEBITMAP(Handle hDC, int nWidth, int nHeight) {
    // Handed straight to the platform; the result is not added to the resource registry.
    return pf::create_compatible_bitmap(hDC, nWidth, nHeight);
}

Handle RESIZEBMP(Handle hBitmap, int nWidth, int nHeight, bool lHalftone) {
    std::optional<pf::Size> size = bitmap_size(hBitmap);
    // Sizes of 0 or 70000 give 0 before anything is created, as does a handle whose size cannot be
    // read.
    if (!size || nWidth <= 0 || nHeight <= 0 || nWidth > 65535 || nHeight > 65535) return 0;
    // The result is always 32-bit, whatever the source depth.
    const Handle out = pf::create_bitmap(nWidth, nHeight, 1, 32, nullptr);
    if (!out) return 0;
    bool ok = false;
    {
        // The inner block closes both DCs, releasing out, before out is either deleted or
        // returned.
        BitmapDc src(0, hBitmap);
        BitmapDc dst(0, out);
        if (src.get() && dst.get()) {
            // The mode is not restored because this DC is deleted when the block ends.
            pf::set_stretch_blt_mode(dst.get(), lHalftone ? HALFTONE : COLORONCOLOR);
            ok = pf::stretch_blt(dst.get(), 0, 0, nWidth, nHeight, src.get(), 0, 0, size->width,
                                 size->height, SRCCOPY);
        }
    }
    // A failed or skipped stretch deletes the new bitmap. It was never recorded, so a plain delete
    // suffices.
    if (!ok) {
        pf::delete_object(out);
        return 0;
    }
    return out;
}

// ---- palette registry ------------------------------------------------------------------------

void PALBMPNEW(Handle hWnd, Handle hBitmap, Handle hPalette) {
    // The slot is the bitmap's existing entry, else the first empty slot, else a new one at the
    // end. With [A, empty, B], a new C lands at index 1.
    PalRegistry& r = palettes();
    std::size_t at = r.entries.size();
    for (std::size_t i = 0; i < r.entries.size(); ++i)
        if (r.entries[i].hBitmap == hBitmap) {
            at = i;
            break;
        }
    if (at == r.entries.size())
        for (std::size_t i = 0; i < r.entries.size(); ++i)
            if (r.entries[i].hBitmap == 0) {
                at = i;
                break;
            }
    if (at == r.entries.size()) r.entries.push_back({});
    r.entries[at] = {hWnd, hPalette, hBitmap};
    // Only an entry with both a window and a palette becomes foreground; otherwise the foreground
    // index stays as it was.
    if (hWnd && hPalette) r.foreground = at;
}

std::optional<BmpPal> SETFOREBMP(Handle hBitmap, Handle hPalette) {
    PalRegistry& r = palettes();
    // If the foreground entry already holds both handles, it is answered at once without any
    // repaint.
    const std::optional<std::size_t> before = r.foreground;
    if (before) {
        const PalEntry& f = r.entries[*before];
        if (f.hBitmap == hBitmap && f.hPalette == hPalette) return BmpPal{hBitmap, hPalette};
    }
    // Only the first entry with this bitmap is looked at, and its palette is not compared. It
    // becomes foreground only when it has a window and a palette, and its window is repainted
    // while the registry owns the palette.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const PalEntry& e = r.entries[i];
        if (e.hBitmap != hBitmap) continue;
        if (e.hWnd && e.hPalette) {
            r.foreground = i;
            if (r.owned) pf::invalidate_rect(e.hWnd, nullptr, true);
        }
        break;
    }
    // When there was a foreground entry before, the answer is whichever entry is foreground now,
    // possibly the same one.
    if (!before) return std::nullopt;
    const PalEntry& f = r.entries[*r.foreground];
    return BmpPal{f.hBitmap, f.hPalette};
}

// With no foreground entry, the answer is 0 and ownership is unchanged. Otherwise ownership is
// claimed before the window's DC is even asked for.
int QRYNEWPALEVENT() {
    PalRegistry& r = palettes();
    if (!r.foreground) return 0;
    r.owned = true;
    const PalEntry& f = r.entries[*r.foreground];
    const Handle dc = pf::get_dc(f.hWnd);
    if (!dc) return 0;
    // The foreground palette is realised with a false flag. The old palette goes back before the
    // DC is released.
    const Handle old = pf::select_palette(dc, f.hPalette, false);
    const int result = pf::realize_palette(dc);
    if (old) pf::select_palette(dc, old, false);
    pf::release_dc(f.hWnd, dc);
    // A non-negative result repaints the window, and the result is returned as is.
    if (result >= 0) pf::invalidate_rect(f.hWnd, nullptr, true);
    return result;
}

void PALCHGEVENT(Handle hWndChanged) {
    PalRegistry& r = palettes();
    // A zero handle never counts as one of the registry's windows.
    const bool ours = std::any_of(r.entries.begin(), r.entries.end(), [&](const PalEntry& e) {
        return e.hWnd && e.hWnd == hWndChanged;
    });
    // Ownership is dropped when the change came from a window outside the registry.
    if (!ours) r.owned = false;
    const Handle fore_pal = r.foreground ? r.entries[*r.foreground].hPalette : 0;
    for (const PalEntry& e : r.entries) {
        if (!e.hWnd || !e.hPalette) continue;
        // While the palette is owned, windows sharing the foreground palette are skipped; every
        // other window with a palette repaints.
        if (r.owned && e.hPalette == fore_pal) continue;
        pf::invalidate_rect(e.hWnd, nullptr, true);
    }
}

void KvPalForget(Handle hBitmap) {
    // Zero is ignored because empty slots hold bitmap 0 and would all match.
    if (!hBitmap) return;
    PalRegistry& r = palettes();
    // Every entry of this bitmap is emptied, not only the first.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i].hBitmap != hBitmap) continue;
        r.entries[i] = {};
        // Comparing the optional with i is true only when it is set and equal, so an unset
        // foreground is left alone.
        if (r.foreground == i) r.foreground.reset();
    }
}

// The live vector, empty slots included, so it reflects later registry calls.
const std::vector<PalEntry>& KvPalEntries() {
    return palettes().entries;
}

std::optional<std::size_t> KvPalForeground() {
    return palettes().foreground;
}

bool KvPalOwned() {
    return palettes().owned;
}

} // namespace korvel
