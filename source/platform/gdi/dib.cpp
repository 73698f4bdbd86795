// DIBs on the graphics-object side: bitmaps from DIB bytes, DIB sections, reading bitmaps back,
// drawing DIB bits, memory blocks and resource modules.
#include "platform/dib.h"

#include "platform/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/handles.h"
#include "platform/read_file.h"
#include "platform/window_system.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

namespace korvel::platform {

namespace {

namespace fs = std::filesystem;
using gfx::DibInfo;

// Colour depth reported as the screen's, 32 unless set_screen_bits_per_pixel has stored another
// value from 1 to 32.
int g_screen_bits = 32;

// Handle 0 is accepted as "no DC"; any other handle must be a device context for the DIB functions
// to go on.
bool dc_ok(Handle dc) {
    return dc == 0 || handle_kind(dc) == ObjectKind::DeviceContext;
}

// The fourth byte is alpha only for 32-bit pictures.
void clear_fourth_bytes(gfx::Surface& s) {
    // Keeps the low 24 colour bits of every pixel and zeroes the top byte, row by row through the
    // surface's own row pointers.
    for (int y = 0; y < s.height(); ++y) {
        std::uint32_t* row = s.row(y);
        for (int x = 0; x < s.width(); ++x)
            row[x] &= 0x00FFFFFFu;
    }
}

// Expands DIB bits into a 32-bit surface; returns nullopt when the shared decoder rejects the
// header or the bytes.
std::optional<gfx::Surface> decode(const DibInfo& info, std::span<const std::uint8_t> bits) {
    auto pixels = gfx::decode_dib_pixels(info, bits);
    if (!pixels) return std::nullopt;
    // Only bit fields with an alpha mask put anything there below 32 bits.
    if (info.bpp != 32 && info.masks.alpha != 0) clear_fourth_bytes(*pixels);
    return std::move(*pixels);
}

// Wraps a surface in a new bitmap object recorded as 32 bits per pixel; an empty surface gives
// handle 0 and no object.
Handle bitmap_from_surface(gfx::Surface surface) {
    if (surface.empty()) return 0;
    return detail::make_bitmap_object(std::make_shared<gfx::Surface>(std::move(surface)), 32);
}

// A memory DC holding a temporary bitmap over `surface`, released on destruction.
class ScratchSource {
public:
    // Steps run in order: bitmap, then a memory DC compatible with the screen, then the selection;
    // a failure leaves the later handles 0.
    explicit ScratchSource(gfx::Surface surface) {
        bitmap_ = bitmap_from_surface(std::move(surface));
        if (!bitmap_) return;
        dc_ = create_compatible_dc(0);
        if (dc_) old_ = select_object(dc_, bitmap_);
    }
    // Puts the DC's previous bitmap back before deleting the DC, then deletes the scratch bitmap;
    // delete_object refuses a bitmap that is still selected into a DC.
    ~ScratchSource() {
        if (dc_) {
            if (old_) select_object(dc_, old_);
            delete_dc(dc_);
        }
        if (bitmap_) delete_object(bitmap_);
    }
    ScratchSource(const ScratchSource&) = delete;
    ScratchSource& operator=(const ScratchSource&) = delete;
    // Non-zero only when select_object returned a previous bitmap, which callers treat as proof
    // that the scratch bitmap is in the DC.
    Handle dc() const { return old_ ? dc_ : 0; }

private:
    Handle bitmap_ = 0;
    Handle dc_ = 0;
    Handle old_ = 0;
};

// ---- memory blocks ---------------------------------------------------------------------------

std::unordered_map<Handle, std::vector<std::uint8_t>>& blocks() {
    // Zero-filled byte blocks keyed by MemoryBlock handle; an entry lives from global_alloc until
    // global_free.
    static std::unordered_map<Handle, std::vector<std::uint8_t>> b;
    return b;
}

// ---- resource modules ------------------------------------------------------------------------

struct Module {
    // Folder searched for .bmp files when a name is not among the added bitmaps; empty means no
    // file lookup.
    std::string directory;
    // Packed DIBs added at run time; they take precedence over files with the same canonical name.
    std::map<std::string, std::vector<std::uint8_t>> bitmaps; // by canonical name
};

// Module table; the program instance gets its entry lazily in module_of rather than at startup.
std::unordered_map<Handle, Module>& modules() {
    static std::unordered_map<Handle, Module> m;
    return m;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "#0012" and "#12" are the same number; texts are compared upper-cased.
std::string canonical_name(std::string_view name) {
    // Only a '#' followed by digits alone becomes a number: "#0012" becomes "#12", while "#12a", a
    // bare "#" or a number too large for unsigned long fall through to upper-casing, giving "#12A"
    // or "#".
    if (name.size() > 1 && name[0] == '#') {
        unsigned long n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size()) {
            std::string number(1, '#');
            number.append(std::to_string(n));
            return number;
        }
    }
    return upper(name);
}

// Resources sit in a "resources" folder next to the executable as /proc/self/exe resolves it; if
// that link cannot be read, the relative path "resources" is used.
std::string program_resource_directory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "resources";
    return (exe.parent_path() / "resources").string();
}

// Handles other than the program instance must already be in the table; the instance's entry is
// created on first use, so it cannot be missing.
Module* module_of(Handle h) {
    auto& m = modules();
    if (auto it = m.find(h); it != m.end()) return &it->second;
    if (h != 0 && h == program_instance())
        return &m.emplace(h, Module{program_resource_directory(), {}}).first->second;
    return nullptr;
}

// Upper bound for a resource file read from disk: 2^29 bytes, that is 512 MiB.
constexpr std::size_t kMaxResourceFile = std::size_t{1} << 29;

std::optional<fs::path> resource_file(const Module& m, const std::string& canonical) {
    if (m.directory.empty()) return std::nullopt;
    // Numeric names match files by their digits, so "#0012" and "#12" both look for a stem "12";
    // text names are already upper-case.
    const std::string stem = canonical[0] == '#' ? canonical.substr(1) : canonical;
    std::error_code ec;
    // Any error from the directory iterator ends the search with no match; among several matching
    // names, the first one listed wins.
    for (fs::directory_iterator it(m.directory, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Extension and stem are compared upper-cased, so "logo.Bmp" matches the canonical name
        // "LOGO".
        if (upper(p.extension().string()) != ".BMP") continue;
        if (upper(p.stem().string()) != stem) continue;
        // A directory or other non-regular entry named like the resource is skipped, and the
        // search goes on.
        if (it->is_regular_file(ec)) return p;
    }
    return std::nullopt;
}

} // namespace

// ---- the screen ------------------------------------------------------------------------------

int screen_bits_per_pixel() {
    return g_screen_bits;
}

void set_screen_bits_per_pixel(int bits) {
    // Values outside 1 to 32 are ignored and the old depth is kept.
    if (bits >= 1 && bits <= 32) g_screen_bits = bits;
}

// ---- bitmaps from DIBs -----------------------------------------------------------------------

Handle create_dib_bitmap(Handle dc, std::span<const std::uint8_t> info_bytes,
                         std::span<const std::uint8_t> bits, DibInit init) {
    if (!dc_ok(dc)) return 0;
    auto info = gfx::parse_dib_header(info_bytes);
    if (!info) return 0;
    // A blank bitmap takes only its size from the header; `bits` is not read, and the result is
    // 32-bit whatever depth the header gives.
    if (init == DibInit::Blank) return create_bitmap(info->width, info->height, 1, 32, nullptr);
    std::optional<gfx::Surface> pixels = decode(*info, bits);
    if (!pixels) return 0;
    // The result is always a 32-bit bitmap, whatever depth the DIB had.
    return bitmap_from_surface(std::move(*pixels));
}

Handle create_bitmap_from_packed_dib(Handle dc, std::span<const std::uint8_t> packed) {
    if (!dc_ok(dc)) return 0;
    // read_dib_info finds where the pixels start inside the packed block; subspan then passes just
    // that range to the decoder.
    auto info = gfx::read_dib_info(packed);
    if (!info) return 0;
    std::optional<gfx::Surface> pixels =
        decode(*info, packed.subspan(info->pixel_offset, info->pixel_size));
    if (!pixels) return 0;
    return bitmap_from_surface(std::move(*pixels));
}

Handle create_bitmap_from_bmp(Handle dc, std::span<const std::uint8_t> file) {
    if (!dc_ok(dc)) return 0;
    // Same as the packed case, but the offsets come from a whole BMP file, file header included.
    auto info = gfx::read_bmp_info(file);
    if (!info) return 0;
    std::optional<gfx::Surface> pixels =
        decode(*info, file.subspan(info->pixel_offset, info->pixel_size));
    if (!pixels) return 0;
    return bitmap_from_surface(std::move(*pixels));
}

// ---- DIB sections ----------------------------------------------------------------------------

Handle create_dib_section(int width, int height, gfx::RowOrder rows, void** bits) {
    // `*bits` is cleared first so that every failure path leaves the caller with null.
    if (bits) *bits = nullptr;
    // Sides and pixel count are checked against the DIB limits before the product is used as a
    // calloc count; the count is computed in 64 bits.
    if (width <= 0 || height <= 0 || width > gfx::kDibMaxSide || height > gfx::kDibMaxSide ||
        std::int64_t{width} * height > gfx::kDibMaxPixels)
        return 0;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // calloc zero-fills, so a new section starts black with alpha 0.
    auto* memory = static_cast<std::uint32_t*>(std::calloc(count, 4));
    if (!memory) return 0;
    const int stride = width * 4;
    // For bottom-up sections the view starts at the last row in memory with a negative stride, so
    // surface row y is memory row height-1-y; for example, with height 3 and width 2, row 0 begins
    // 4 pixels past the start of the block.
    gfx::Surface view =
        rows == gfx::RowOrder::TopDown
            ? gfx::Surface::wrap(memory, width, height, stride)
            : gfx::Surface::wrap(memory + static_cast<std::size_t>(height - 1) * width, width,
                                 height, -stride);
    if (view.empty()) {
        std::free(memory);
        return 0;
    }
    // The surface and the memory die together, whoever holds the surface last.
    std::shared_ptr<gfx::Surface> surface(new gfx::Surface(std::move(view)),
                                          [memory](gfx::Surface* s) {
                                              delete s;
                                              std::free(memory);
                                          });
    // The raw pointer is stored with the bitmap, and the caller gets it only when the handle was
    // created.
    const Handle h = detail::make_bitmap_object(std::move(surface), 32, memory);
    if (h && bits) *bits = memory;
    return h;
}

Handle create_dib_section(Handle dc, std::span<const std::uint8_t> info_bytes, void** bits) {
    if (bits) *bits = nullptr;
    if (!dc_ok(dc)) return 0;
    auto info = gfx::parse_dib_header(info_bytes);
    // Only 32-bit layouts that decode to the surface format unchanged are accepted: plain RGB, or
    // bit fields with red, green and blue at 0x00FF0000, 0x0000FF00 and 0x000000FF and no alpha
    // mask.
    if (!info || info->bpp != 32) return 0;
    if (info->compression != gfx::DibCompression::Rgb &&
        !(info->compression == gfx::DibCompression::Bitfields &&
          info->masks == gfx::DibMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0}))
        return 0;
    return create_dib_section(info->width, info->height, info->rows, bits);
}

gfx::Surface* bitmap_pixels(Handle bitmap) {
    detail::BitmapObj* b = detail::bitmap_object(bitmap);
    // Null for unknown handles, non-bitmaps and bitmaps without pixels.
    return b && b->surface && !b->surface->empty() ? b->surface.get() : nullptr;
}

// ---- reading bitmaps back --------------------------------------------------------------------

std::optional<DibInfo> bitmap_dib_info(Handle bitmap, DibInfo request) {
    const detail::BitmapObj* b = detail::bitmap_object(bitmap);
    if (!b || !b->surface || b->surface->empty()) return std::nullopt;
    // Size always comes from the bitmap; the caller's request sets only format fields.
    request.width = b->surface->width();
    request.height = b->surface->height();
    // A depth of 0 asks for the bitmap's own depth, which is 1 or 32.
    if (request.bpp == 0) request.bpp = b->bits_pixel;
    if (request.bpp > 8) request.colors.clear();
    // A monochrome bitmap read at 8 bits or fewer without a colour table gets the default 1-bit
    // table; other low depths are left for complete_dib_info to handle.
    if (request.bpp <= 8 && request.colors.empty() && b->bits_pixel == 1)
        request.colors = gfx::default_color_table(1);
    auto info = gfx::complete_dib_info(std::move(request));
    if (!info) return std::nullopt;
    return std::move(*info);
}

int read_dib_bits(Handle bitmap, int start, int lines, const DibInfo& info,
                  std::span<std::uint8_t> bits) {
    const detail::BitmapObj* b = detail::bitmap_object(bitmap);
    if (!b || !b->surface || b->surface->empty()) return 0;
    // `start` counts rows in the order they are stored in the encoded buffer; a start at or past
    // the last row yields 0 rows.
    if (start < 0 || lines <= 0 || start >= info.height) return 0;
    const gfx::Surface& surface = *b->surface;
    // The DIB must describe the bitmap at its real size; bits are never scaled here.
    if (info.width != surface.width() || info.height != surface.height()) return 0;
    const int count = std::min(lines, info.height - start);
    const std::size_t stride = info.stride();
    const std::size_t needed = stride * static_cast<std::size_t>(count);
    if (bits.size() < needed) return 0;
    // A full read encodes straight into the caller's buffer; a partial read encodes the whole
    // image and then copies the requested band from start*stride.
    if (start == 0 && count == info.height) {
        return gfx::encode_dib_pixels(surface, info, bits) == gfx::DibError::None ? count : 0;
    }
    auto all = gfx::encode_dib_pixels(surface, info);
    if (!all) return 0;
    std::memcpy(bits.data(), all->data() + stride * static_cast<std::size_t>(start), needed);
    return count;
}

int get_dib_bits(Handle bitmap, int start, int lines, std::span<std::uint8_t> bits,
                 std::span<std::uint8_t> header) {
    // The first 4 bytes hold the header size, which selects the layout; anything but the core or
    // info header size returns 0.
    if (header.size() < 4) return 0;
    std::uint32_t size = 0;
    std::memcpy(&size, header.data(), 4);
    DibInfo request;
    auto u16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, header.data() + at, 2);
        return v;
    };
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, header.data() + at, 4);
        return v;
    };
    if (size == gfx::kDibCoreHeaderSize && header.size() >= size) {
        request.header_size = size;
        request.bpp = u16(10);
    } else if (size == gfx::kDibInfoHeaderSize && header.size() >= size) {
        request.header_size = size;
        // A negative height in the info header means the rows are top-down.
        request.rows = static_cast<std::int32_t>(u32(8)) < 0 ? gfx::RowOrder::TopDown
                                                             : gfx::RowOrder::BottomUp;
        request.bpp = u16(14);
        request.compression = static_cast<gfx::DibCompression>(u32(16));
        // Mask words are read only when the buffer goes 12 bytes past the header, or 16 for the
        // alpha mask; otherwise masks stay at their defaults.
        if ((request.compression == gfx::DibCompression::Bitfields ||
             request.compression == gfx::DibCompression::AlphaBitfields) &&
            header.size() >= size + 12) {
            request.masks = {u32(40), u32(44), u32(48),
                             request.compression == gfx::DibCompression::AlphaBitfields &&
                                     header.size() >= size + 16
                                 ? u32(52)
                                 : 0};
        }
    } else {
        return 0;
    }
    std::optional<DibInfo> info = bitmap_dib_info(bitmap, std::move(request));
    if (!info) return 0;
    // The completed header is written back over the caller's header, and only if it fits.
    const std::vector<std::uint8_t> completed = gfx::dib_header_bytes(*info);
    if (completed.size() > header.size()) return 0;
    std::memcpy(header.data(), completed.data(), completed.size());
    // With no bits buffer the call only fills in the header and reports the height.
    if (bits.empty()) return info->height;
    return read_dib_bits(bitmap, start, lines, *info, bits);
}

// ---- drawing DIB bits ------------------------------------------------------------------------

bool set_dib_bits_to_device(Handle dc, int x, int y, int width, int height, int src_x, int src_y,
                            std::span<const std::uint8_t> info_bytes,
                            std::span<const std::uint8_t> bits) {
    // Here a real DC is needed; handle 0 is refused, unlike in the bitmap creators.
    if (handle_kind(dc) != ObjectKind::DeviceContext) return false;
    auto info = gfx::parse_dib_header(info_bytes);
    if (!info) return false;
    std::optional<gfx::Surface> pixels = decode(*info, bits);
    if (!pixels) return false;
    // The whole DIB is decoded into a scratch bitmap, and only the requested rectangle is then
    // copied with src_copy.
    ScratchSource source(std::move(*pixels));
    if (!source.dc()) return false;
    return bit_blt(dc, x, y, width, height, source.dc(), src_x, src_y, rop::src_copy);
}

bool stretch_dib_bits(Handle dc, int x, int y, int width, int height, int src_x, int src_y,
                      int src_width, int src_height, std::span<const std::uint8_t> info_bytes,
                      std::span<const std::uint8_t> bits, std::uint32_t rop) {
    if (handle_kind(dc) != ObjectKind::DeviceContext) return false;
    auto info = gfx::parse_dib_header(info_bytes);
    if (!info) return false;
    std::optional<gfx::Surface> pixels = decode(*info, bits);
    if (!pixels) return false;
    // Same as set_dib_bits_to_device, but scaling to the destination and using the caller's raster
    // operation.
    ScratchSource source(std::move(*pixels));
    if (!source.dc()) return false;
    return stretch_blt(dc, x, y, width, height, source.dc(), src_x, src_y, src_width, src_height,
                       rop);
}

// ---- memory blocks ---------------------------------------------------------------------------

Handle global_alloc(std::size_t size) {
    // Sizes above kMaxMemoryBlock are refused before a handle is taken.
    if (size > kMaxMemoryBlock) return 0;
    const Handle h = allocate_handle(ObjectKind::MemoryBlock);
    if (!h) return 0;
    blocks().emplace(h, std::vector<std::uint8_t>(size, 0));
    return h;
}

Handle global_alloc_copy(std::span<const std::uint8_t> bytes) {
    const Handle h = global_alloc(bytes.size());
    // The block was emplaced just above, so operator[] finds it and does not create it; a
    // zero-length copy skips the memcpy.
    if (h && !bytes.empty()) std::memcpy(blocks()[h].data(), bytes.data(), bytes.size());
    return h;
}

bool global_free(Handle block) {
    auto it = blocks().find(block);
    if (it == blocks().end()) return false;
    // The entry is erased before the handle is released, so a handle reused later cannot find the
    // old bytes.
    blocks().erase(it);
    release_handle(block);
    return true;
}

std::span<std::uint8_t> global_bytes(Handle block) {
    auto it = blocks().find(block);
    if (it == blocks().end()) return {};
    // The span points into the block's vector and stays valid only until global_free erases that
    // block.
    return it->second;
}

std::size_t global_size(Handle block) {
    // Unknown handles report size 0, the same as a block allocated with size 0.
    return global_bytes(block).size();
}

std::size_t live_memory_blocks() {
    return blocks().size();
}

// ---- resource modules ------------------------------------------------------------------------

Handle load_resource_module(std::string_view directory) {
    std::error_code ec;
    const fs::path path(directory);
    // The directory must exist when loading; its path is stored as given and is searched again on
    // each lookup.
    if (directory.empty() || !fs::is_directory(path, ec)) return 0;
    const Handle h = allocate_handle(ObjectKind::Module);
    if (!h) return 0;
    modules().emplace(h, Module{path.string(), {}});
    return h;
}

bool free_resource_module(Handle module) {
    // The program instance's module is permanent; freeing it is refused even though it is in the
    // table.
    if (module == program_instance()) return false;
    auto it = modules().find(module);
    if (it == modules().end()) return false;
    modules().erase(it);
    release_handle(module);
    return true;
}

std::string resource_module_directory(Handle module) {
    const Module* m = module_of(module);
    return m ? m->directory : std::string();
}

bool add_bitmap_resource(Handle module, std::string_view name,
                         std::span<const std::uint8_t> packed_dib) {
    Module* m = module_of(module);
    // Bytes must parse as a packed DIB; a name whose canonical form is already present replaces
    // the earlier bitmap.
    if (!m || name.empty() || !gfx::read_dib_info(packed_dib)) return false;
    m->bitmaps[canonical_name(name)] =
        std::vector<std::uint8_t>(packed_dib.begin(), packed_dib.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> find_bitmap_resource(Handle module,
                                                              std::string_view name) {
    const Module* m = module_of(module);
    if (!m || name.empty()) return std::nullopt;
    const std::string key = canonical_name(name);
    if (auto it = m->bitmaps.find(key); it != m->bitmaps.end()) return it->second;
    // Files are read again on every lookup; nothing read from disk is cached in `bitmaps`.
    std::optional<fs::path> file = resource_file(*m, key);
    if (!file) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes =
        read_file_bytes_bounded(file->string(), kMaxResourceFile);
    if (!bytes) return std::nullopt;
    // The BMP file is turned into a packed DIB so callers get the same form as for added
    // resources.
    auto packed = gfx::packed_dib_from_bmp(*bytes);
    if (!packed) return std::nullopt;
    return std::move(*packed);
}

bool has_resource(Handle module, std::string_view name, int type) {
    // Only bitmap resources exist; any other type reports absent, and the check does the full
    // lookup, file read included.
    return type == kResourceTypeBitmap && find_bitmap_resource(module, name).has_value();
}

Handle load_bitmap_resource(Handle module, std::string_view name) {
    std::optional<std::vector<std::uint8_t>> packed = find_bitmap_resource(module, name);
    if (!packed) return 0;
    // Handle 0 is passed as the DC, which dc_ok accepts.
    return create_bitmap_from_packed_dib(0, *packed);
}

} // namespace korvel::platform
