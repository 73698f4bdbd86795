// TBrush: brushes shared by description and counted; TPen.
#include "classes/brush.h"

#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/imgfx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvel {

namespace pf = korvel::platform;

namespace {

// The 1-based position that prefix_lookup finds here is what New passes to KVBRUSHES, so the order
// of these names decides which built-in pattern a style gets.
constexpr std::array<const char*, 4> kPatternStyles = {"STIPPLE", "BRICKS", "TILED", "TABS"};
// New passes the 1-based position minus one to CREATEHATCHBRUSH as the hatch style, so "CROSS"
// (position 5) becomes style 4.
constexpr std::array<const char*, 6> kHatchStyles = {"HORIZONTAL", "VERTICAL", "FDIAGONAL",
                                                     "BDIAGONAL",  "CROSS",    "DIAGCROSS"};

// The 1-based position of the first keyword that begins with `text` (case-sensitive), or 0.
template <std::size_t N>
int prefix_lookup(const std::array<const char*, N>& keywords, const std::string& text) {
    // A match needs the keyword to start with the whole text, so an abbreviation works ("FD" finds
    // "FDIAGONAL", 3) but a longer text never does ("CROSSES" gives 0); the first match in array
    // order wins.
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(keywords[i]).starts_with(text)) return static_cast<int>(i) + 1;
    return 0;
}

bool file_exists(const std::string& name) {
    std::error_code ec;
    // The error_code overload makes a filesystem error answer false instead of throwing; an empty
    // name is refused before the filesystem is asked.
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool has_bmp_extension(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    // Only a four-character extension can be ".bmp"; it is lowered before comparing, so "logo.BMP"
    // passes and "logo.bmpx" fails.
    if (ext.size() != 4) return false;
    std::string lower;
    for (char c : ext)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == ".bmp";
}

// A bitmap made from 32-bit pixels (top row first), recorded "BMP"; 0 on failure.
Handle bitmap_from_pixels(int width, int height, const std::vector<std::uint32_t>& pixels,
                          KvCallLine nCalledFrom) {
    if (width <= 0 || height <= 0) return 0;
    const Handle h = pf::create_bitmap(width, height, 1, 32, nullptr);
    if (h == 0) return 0;
    // If the pixels cannot be set, the new bitmap is deleted so that a failure leaves nothing
    // behind; only a complete bitmap is registered.
    if (!pf::set_bitmap_pixels(h, pixels)) {
        pf::delete_object(h);
        return 0;
    }
    KVADDRESOURCE(h, "BMP", nCalledFrom);
    return h;
}

// Reads a BMP file into a bitmap (recorded "BMP"); 0 when the file is missing or unreadable.
// Stands in for the image loader's READBITMAP.
Handle ReadPatternBitmap(const std::string& cFile, KvCallLine nCalledFrom = {}) {
    std::optional<std::vector<std::uint8_t>> bytes = KvReadBitmapFile(cFile);
    if (!bytes) return 0;
    auto dib = pf::gfx::read_bmp(*bytes);
    if (!dib) return 0;
    const pf::gfx::Surface& s = dib->pixels;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()));
    // The surface is read one row at a time and appended top row first, giving the single
    // contiguous vector that bitmap_from_pixels expects; the reserve above keeps it from
    // reallocating.
    for (int y = 0; y < s.height(); ++y)
        pixels.insert(pixels.end(), s.row(y), s.row(y) + s.width());
    return bitmap_from_pixels(s.width(), s.height(), pixels, nCalledFrom);
}

// The image loader for pattern files that are not BMP. There is none yet: such files give no
// bitmap.
Handle LoadPatternImage(const std::string&, int& nFormat) {
    nFormat = 0;
    return 0;
}

// Used by cGenPRG: a colour whose parts are 255, 0, 0 is written "nRGB( 255, 0, 0 )".
std::string color_source(Color c) {
    return "nRGB( " + std::to_string(NRGBRED(c)) + ", " + std::to_string(NRGBGREEN(c)) + ", " +
           std::to_string(NRGBBLUE(c)) + " )";
}

} // namespace

// ---- TBrush --------------------------------------------------------------------------------

std::vector<std::shared_ptr<TBrush>>& TBrush::aBrushes() {
    static std::vector<std::shared_ptr<TBrush>> brushes;
    return brushes;
}

const std::vector<std::string>& TBrush::aProperties() {
    static const std::vector<std::string> names = {"cStyle", "cBmpFile", "cBmpRes", "nRGBColor",
                                                   "lSystem"};
    return names;
}

std::shared_ptr<TBrush> TBrush::New(Opt<std::string> cStyle, Opt<Color> nRGBColor,
                                    Opt<std::string> cBmpFile, Opt<std::string> cBmpRes,
                                    Opt<Handle> hBitmap, KvCallLine nCalledFrom) {
    KvScope scope("TBrush:New", nCalledFrom);
    auto o = std::make_shared<TBrush>();
    o->cStyle = std::move(cStyle);
    o->nRGBColor = nRGBColor;
    o->cBmpFile = std::move(cBmpFile);
    o->cBmpRes = std::move(cBmpRes);
    const Handle hGiven = hBitmap.value_or(0);
    // A given bitmap handle is described by its decimal number in cBmpFile, so New called again
    // with the same handle finds this brush in the cache.
    if (hGiven != 0) o->cBmpFile = std::to_string(hGiven);

    // Every kind of brush is shared, the built-in patterns included.
    for (const auto& b : aBrushes())
        if (b->cStyle == o->cStyle && b->nRGBColor == o->nRGBColor && b->cBmpFile == o->cBmpFile &&
            b->cBmpRes == o->cBmpRes) {
            // A brush with the same four description fields is shared: its count rises, and the
            // object just made is dropped unused.
            b->nCount = b->nCount.value_or(0) + 1;
            return b;
        }

    auto pattern = [&](Handle hBmp) {
        o->hBitmap = hBmp;
        o->hBrush = hBmp ? CREATEPATTERNBRUSH(hBmp) : 0;
    };
    // The order of these branches sets the priority: a colour without a style, then a style, then
    // a handle, then a file, then a resource. A brush given both a colour and a bitmap handle but
    // no style therefore becomes a solid brush.
    if (!o->cStyle && o->nRGBColor) {
        static constexpr std::array<std::pair<Color, int>, 5> kStock = {{{0xFFFFFF, WHITE_BRUSH},
                                                                         {0x000000, BLACK_BRUSH},
                                                                         {0xC0C0C0, LTGRAY_BRUSH},
                                                                         {0x808080, GRAY_BRUSH},
                                                                         {0x404040, DKGRAY_BRUSH}}};
        auto it = std::find_if(kStock.begin(), kStock.end(),
                               [&](const auto& s) { return s.first == *o->nRGBColor; });
        // The five exact colours in kStock take stock brushes, marked lSystem so End never deletes
        // them; 0xC0C0C0 gets LTGRAY_BRUSH, while 0xC0C0C1 gets a new solid brush.
        if (it != kStock.end()) {
            o->hBrush = GETSTOCKOBJECT(it->second);
            o->lSystem = true;
        } else {
            o->hBrush = CREATESOLIDBRUSH(*o->nRGBColor);
        }
    } else if (o->cStyle) {
        const std::string& style = *o->cStyle;
        // "NULL" must match exactly, and it is tested before the prefix lookups.
        if (style == "NULL") {
            o->hBrush = GETSTOCKOBJECT(NULL_BRUSH);
            o->lSystem = true;
        } else if (int n = prefix_lookup(kPatternStyles, style)) {
            pattern(KVBRUSHES(n));
        } else if (int h = prefix_lookup(kHatchStyles, style)) {
            // Without a colour the hatch lines are drawn in colour 0.
            o->hBrush = CREATEHATCHBRUSH(h - 1, o->nRGBColor.value_or(0));
        } else if (o->cBmpFile && file_exists(*o->cBmpFile)) {
            pattern(ReadPatternBitmap(*o->cBmpFile));
        }
    } else if (hGiven != 0) {
        pattern(hGiven); // the brush owns the bitmap from now on
    } else if (o->cBmpFile && file_exists(*o->cBmpFile)) {
        if (has_bmp_extension(*o->cBmpFile))
            pattern(ReadPatternBitmap(*o->cBmpFile));
        else
            pattern(LoadPatternImage(*o->cBmpFile, o->nBmpFormat));
    } else if (o->cBmpRes) {
        pattern(0); // no resource module to load bitmaps from
    }

    // A failed brush is cached all the same, so that every New still meets its End.
    o->nCount = 1;
    aBrushes().push_back(o);
    return o;
}

void TBrush::End() {
    // The cache may hold the last reference to this object.
    const auto self = weak_from_this().lock();
    // A missing count counts as one share, so this End leaves none.
    nCount = nCount.value_or(1) - 1;
    if (*nCount >= 1) return;
    auto& cache = aBrushes();
    auto it =
        std::find_if(cache.begin(), cache.end(), [&](const auto& b) { return b.get() == this; });
    if (it != cache.end()) cache.erase(it);
    // Stock brushes are left alone; a failed DeleteObject is logged, and the handles are cleared
    // in any case.
    if (hBrush != 0 && !lSystem && !DELETEOBJECT(hBrush))
        LOGFILE("resources.txt", {"DeleteObject( ::hBrush ) failed from TBrush:End()", hBrush});
    if (hBitmap != 0) DELETEOBJECT(hBitmap);
    hBrush = 0;
    hBitmap = 0;
}

std::shared_ptr<TBrush> TBrush::Resized(Opt<int> nWidth, Opt<int> nHeight, Opt<int> nMode,
                                        KvCallLine nCalledFrom) {
    KvScope scope("TBrush:Resized", nCalledFrom);
    // RESIZEBITMAP takes optional doubles, so each given int is converted and an absent one stays
    // absent.
    const auto real = [](Opt<int> n) -> std::optional<double> {
        if (n) return *n;
        return std::nullopt;
    };
    // The new brush owns the resized bitmap.
    const Handle hNew = hBitmap ? RESIZEBITMAP(hBitmap, real(nWidth), real(nHeight), nMode) : 0;
    return New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, hNew);
}

std::string TBrush::cGenPRG(const std::string& cName) const {
    // Style "CROSS" with red as colour gives "DEFINE BRUSH oBrush STYLE 'CROSS' COLOR nRGB( 255,
    // 0, 0 )"; a non-empty file wins over a resource, and only one of them is written.
    std::string s = "DEFINE BRUSH " + cName;
    if (cStyle) s += " STYLE '" + *cStyle + "'";
    if (nRGBColor) s += " COLOR " + color_source(*nRGBColor);
    if (cBmpFile && !cBmpFile->empty())
        s += " FILE '" + *cBmpFile + "'";
    else if (cBmpRes && !cBmpRes->empty())
        s += " RESOURCE '" + *cBmpRes + "'";
    return s;
}

// ---- TPen ----------------------------------------------------------------------------------

std::shared_ptr<TPen> TPen::New(Opt<int> nStyle, Opt<int> nWidth, Opt<Color> nColor,
                                std::shared_ptr<TDevice> oDevice) {
    auto o = std::make_shared<TPen>();
    // Defaults are style 0, width 1 and colour 0; the width is scaled for the device before the
    // pen is created, so nWidth holds the width the pen was made with.
    o->nStyle = nStyle.value_or(0);
    o->nWidth = nWidth.value_or(1);
    o->nColor = nColor.value_or(0);
    if (oDevice) o->nWidth = oDevice->Scaled(o->nWidth);
    o->oDevice = std::move(oDevice);
    o->hPen = CREATEPEN(o->nStyle, o->nWidth, o->nColor);
    return o;
}

void TPen::End() {
    if (hPen != 0) DELETEOBJECT(hPen);
    // Clearing the handle makes a second End do nothing.
    hPen = 0;
}

} // namespace korvel
