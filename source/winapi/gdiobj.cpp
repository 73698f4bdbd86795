// Native graphics objects: thin wrappers over the windowing system's graphics calls that record
// what they create in the resource registry, the built-in brush patterns, the font dialog and
// the colour helpers.
#include "winapi/gdiobj.h"

#include "function/resources.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"

#include <array>
#include <cctype>
#include <vector>

namespace korvel {

namespace pf = korvel::platform;

namespace {

// Names longer than kMaxFaceName (31) keep only their first 31 characters, so a 40-character face
// becomes its first 31; shorter or empty names pass through unchanged.
std::string cut_face(const std::string& face) {
    return face.size() > kMaxFaceName ? face.substr(0, kMaxFaceName) : face;
}

// Copies the description field by field into the platform's font record. The face is cut here as
// well, so the platform never receives a name over the limit.
pf::LogFont to_platform(const LogFontDesc& d) {
    pf::LogFont f;
    f.height = d.nHeight;
    f.width = d.nWidth;
    f.escapement = d.nEscapement;
    f.orientation = d.nOrientation;
    f.weight = d.nWeight;
    f.italic = d.lItalic;
    f.underline = d.lUnderline;
    f.strike_out = d.lStrikeOut;
    f.char_set = d.nCharSet;
    f.out_precision = d.nOutPrecision;
    f.clip_precision = d.nClipPrecision;
    f.quality = d.nQuality;
    f.pitch_and_family = d.nPitchFamily;
    f.face_name = cut_face(d.cFaceName);
    return f;
}

// Does the reverse of to_platform. The face reported by the platform is cut again, so a
// description built from it always fits kMaxFaceName.
LogFontDesc from_platform(const pf::LogFont& f) {
    LogFontDesc d;
    d.nHeight = f.height;
    d.nWidth = f.width;
    d.nEscapement = f.escapement;
    d.nOrientation = f.orientation;
    d.nWeight = f.weight;
    d.lItalic = f.italic;
    d.lUnderline = f.underline;
    d.lStrikeOut = f.strike_out;
    d.nCharSet = f.char_set;
    d.nOutPrecision = f.out_precision;
    d.nClipPrecision = f.clip_precision;
    d.nQuality = f.quality;
    d.nPitchFamily = f.pitch_and_family;
    d.cFaceName = cut_face(f.face_name);
    return d;
}

// The built-in patterns, one letter per pixel, rows top to bottom: L light grey, W white,
// D grey.
constexpr std::array<std::array<const char*, 8>, 4> kPatterns = {{
    {"LLLLLLLL", "LWLWLWLW", "LLLLLLLL", "LWLWLWLW", "LLLLLLLL", "LWLWLWLW", "LLLLLLLL",
     "LWLWLWLW"},
    {"LDDDLDDD", "WWWWWWWL", "WLLLLLLD", "WLLLLLLD", "LDDDDDDD", "WWWLWWWW", "LLLDWLLL",
     "LLLDWLLL"},
    {"WWWWWWWL", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD",
     "LDDDDDDD"},
    {"WLWLWLWL", "LWLWLWLW", "WLWLWLWL", "LWLWLWLW", "WLWLWLWL", "LWLWLWLW", "WLWLWLWL",
     "LWLWLWLW"},
}};

// 'W' gives white and 'D' gives grey. Every other letter gives light grey, so 'L' and any stray
// character end up as 0xC0C0C0.
Color pattern_color(char c) {
    switch (c) {
    case 'W':
        return 0xFFFFFF;
    case 'D':
        return 0x808080;
    default:
        return 0xC0C0C0;
    }
}

// State of the font-dialog test hook, shared by CHOOSEFONT, KvSetChooseFontReply and
// KvLastChooseFontRequest. An absent reply means CHOOSEFONT goes to the real dialog; `last` holds
// the most recent request.
struct ChooseFontScript {
    std::optional<LogFontDesc> reply;
    Color color = 0;
    std::optional<ChooseFontRequest> last;
};

// A function-local static, built on first use, so every caller in the process sees the same single
// script.
ChooseFontScript& choose_font_script() {
    static ChooseFontScript s;
    return s;
}

// Attribute bits of a colour attribute text such as "W+/B": low nibble foreground, high nibble
// background.
unsigned attribute_of(std::string_view text) {
    // Letters are read case-insensitively, and unknown characters are skipped. 'B', 'G' and 'R'
    // set bits 1, 2 and 4 of the current nibble; the pairs BG, GR and RB set 3, 6 and 5 and
    // consume both letters. '/' moves to the background nibble. '+' always sets 0x08 and '*'
    // always sets 0x80, wherever they appear. Example "W+/B": W gives 0x07, + gives 0x0F, /
    // switches nibbles, B gives 0x1F.
    unsigned attr = 0;
    int shift = 0; // 0 foreground, 4 background
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        const char next =
            i + 1 < text.size()
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])))
                : '\0';
        switch (c) {
        case 'B':
            if (next == 'G') {
                attr |= 3u << shift;
                ++i;
            } else {
                attr |= 1u << shift;
            }
            break;
        case 'G':
            if (next == 'R') {
                attr |= 6u << shift;
                ++i;
            } else {
                attr |= 2u << shift;
            }
            break;
        case 'R':
            if (next == 'B') {
                attr |= 5u << shift;
                ++i;
            } else {
                attr |= 4u << shift;
            }
            break;
        case 'W':
            attr |= 7u << shift;
            break;
        case '+':
            attr |= 0x08;
            break;
        case '*':
            attr |= 0x80;
            break;
        case '/':
            shift = 4;
            break;
        default:
            break;
        }
    }
    return attr;
}

// Bits 1, 2 and 4 map to the high, middle and low byte, which fits NRGB keeping red in the low
// byte. Bit 8 makes each of them full intensity. All three clear gives black, or grey when
// intense. All three set gives light grey, or white when intense: 0x808080 | 0xC0C0C0 is 0xC0C0C0,
// and 0xFFFFFF stays white.
Color nibble_color(unsigned nibble) {
    const bool intense = nibble & 8;
    Color c = 0;
    if (nibble & 1) c |= intense ? 0xFF0000 : 0x800000;
    if (nibble & 2) c |= intense ? 0x00FF00 : 0x008000;
    if (nibble & 4) c |= intense ? 0x0000FF : 0x000080;
    if ((nibble & 7) == 0) return intense ? 0x808080 : 0;
    if ((nibble & 7) == 7) c |= intense ? 0xFFFFFF : 0xC0C0C0;
    return c;
}

} // namespace

// ---- creation and deletion -----------------------------------------------------------------

Handle CREATESOLIDBRUSH(Color nColor, KvCallLine nCalledFrom) {
    // The brush is recorded as "BRUSH" together with the caller's chain, so the registry can
    // report who created it.
    Handle h = pf::create_solid_brush(nColor);
    KVADDRESOURCE(h, "BRUSH", nCalledFrom);
    return h;
}

Handle CREATEHATCHBRUSH(int nHatchStyle, Color nColor, KvCallLine nCalledFrom) {
    Handle h = pf::create_hatch_brush(nHatchStyle, nColor);
    KVADDRESOURCE(h, "BRUSH", nCalledFrom);
    return h;
}

Handle CREATEPATTERNBRUSH(Handle hBitmap, KvCallLine nCalledFrom) {
    Handle h = pf::create_pattern_brush(hBitmap);
    KVADDRESOURCE(h, "BRUSH", nCalledFrom);
    return h;
}

Handle CREATEPEN(int nStyle, int nWidth, Color nColor) {
    return pf::create_pen(nStyle, nWidth, nColor);
}

Handle CREATEFONT(const LogFontDesc& aFont, KvCallLine nCalledFrom) {
    Handle h = pf::create_font(to_platform(aFont));
    KVADDRESOURCE(h, "FONT", nCalledFrom);
    return h;
}

Handle GETSTOCKOBJECT(int nIndex) {
    return pf::stock_object(nIndex);
}

// The registry entry is removed before the type check, so a handle whose object is already gone is
// still forgotten.
bool DELETEOBJECT(Handle hObject) {
    if (hObject == 0) return false;
    KVDELRESOURCE(hObject);
    if (pf::object_type(hObject) == pf::GdiType::None) return false;
    return pf::delete_object(hObject);
}

bool ISGDIOBJECT(Handle hObject) {
    return pf::object_type(hObject) != pf::GdiType::None;
}

bool SETBRUSHORGEX(Handle hDC, int nX, int nY) {
    return pf::set_brush_org(hDC, nX, nY);
}

// Only indices 1 to 4 are accepted. The 64 pixels are laid out row by row, top row first, eight
// per row.
Handle KVBRUSHES(int nIndex, KvCallLine nCalledFrom) {
    if (nIndex < 1 || nIndex > static_cast<int>(kPatterns.size())) return 0;
    const auto& rows = kPatterns[static_cast<std::size_t>(nIndex - 1)];
    std::vector<std::uint32_t> pixels;
    pixels.reserve(64);
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(pf::gfx::pixel_from_color(pattern_color(row[x])));
    Handle h = pf::create_bitmap(8, 8, 1, 32, nullptr);
    if (h == 0) return 0;
    // If the pixels cannot be written, the fresh bitmap is deleted here, because it has not been
    // recorded yet and no caller would ever release it.
    if (!pf::set_bitmap_pixels(h, pixels)) {
        pf::delete_object(h);
        return 0;
    }
    KVADDRESOURCE(h, "BMP", nCalledFrom);
    return h;
}

// ---- fonts ---------------------------------------------------------------------------------

std::optional<LogFontDesc> CHOOSEFONT(const std::optional<LogFontDesc>& aFont, Color* pColor,
                                      Handle hPrinterDC, std::uint32_t nFlags) {
    // The colour takes part when it, or anything after it, is given; it is written back only
    // when nothing follows it.
    const bool withColor = pColor || hPrinterDC || nFlags;
    // Example: CHOOSEFONT(font, &c) sets both flags and writes the colour back. Passing a printer
    // DC as well keeps the colour as an input only.
    const bool colorOnly = pColor && !hPrinterDC && !nFlags;

    ChooseFontRequest request;
    request.hOwner = pf::get_active_window();
    // Without nFlags the word is built up from the arguments. With a font and a colour this gives
    // 0x01 | 0x08 | 0x100 | 0x40 = 0x149. A non-zero nFlags then overwrites everything built so
    // far.
    request.nFlags = CF_SCREENFONTS | CF_ENABLEHOOK;
    if (withColor) request.nFlags |= CF_EFFECTS;
    if (aFont) request.nFlags |= CF_INITTOLOGFONTSTRUCT;
    if (hPrinterDC) request.nFlags |= CF_PRINTERFONTS;
    if (nFlags) request.nFlags = nFlags;
    if (aFont) {
        request.aFont = *aFont;
        // The initial face is cut, so both the recorded request and the dialog see at most 31
        // characters.
        request.aFont.cFaceName = cut_face(aFont->cFaceName);
    }
    request.nColor = pColor ? *pColor : 0;
    request.hPrinterDC = hPrinterDC;

    ChooseFontScript& script = choose_font_script();
    // The request is recorded before any answer is produced. KvLastChooseFontRequest therefore
    // reports headless, cancelled and scripted calls alike.
    script.last = request;
    if (!script.reply) {
        // Headless there is nobody to answer the dialog.
        if (!pf::interactive()) return std::nullopt;
        // Without aFont, the request's default LogFontDesc is still passed; the flags decide
        // whether the dialog reads it.
        std::optional<pf::ChosenFont> answer = pf::choose_font(
            request.hOwner, to_platform(request.aFont), request.nColor, request.nFlags);
        if (!answer) return std::nullopt;
        if (colorOnly) *pColor = static_cast<Color>(answer->color);
        return from_platform(answer->font);
    }
    // A scripted reply is answered without showing anything. Its face is cut like a real answer,
    // and the scripted colour is written back under the same colorOnly rule.
    LogFontDesc chosen = *script.reply;
    chosen.cFaceName = cut_face(chosen.cFaceName);
    if (colorOnly) *pColor = script.color;
    return chosen;
}

// Passing no font puts the hook back in its initial state, so later calls show the real dialog
// again. The last request is cleared in either case.
void KvSetChooseFontReply(std::optional<LogFontDesc> aFont, Color nColor) {
    ChooseFontScript& script = choose_font_script();
    script.reply = std::move(aFont);
    script.color = nColor;
    script.last.reset();
}

const std::optional<ChooseFontRequest>& KvLastChooseFontRequest() {
    return choose_font_script().last;
}

// The font is selected into the active window's DC just long enough to read its metrics and face.
// The previous object is put back before the DC is released. If selecting fails, metrics are never
// read and nothing is returned.
std::optional<FontInfo> GETFONTINFO(Handle hFont) {
    if (pf::object_type(hFont) != pf::GdiType::Font) return std::nullopt;
    const Handle hWnd = pf::get_active_window();
    const Handle hDC = pf::get_dc(hWnd);
    if (hDC == 0) return std::nullopt;
    const Handle hOld = pf::select_object(hDC, hFont);
    pf::TextMetricsInfo tm;
    const bool measured = hOld != 0 && pf::get_text_metrics(hDC, &tm);
    std::string face = pf::get_text_face(hDC);
    // The face is kept to at most 79 characters.
    if (face.size() > 79) face.resize(79);
    if (hOld) pf::select_object(hDC, hOld);
    pf::release_dc(hWnd, hDC);
    if (!measured) return std::nullopt;
    // Only a weight of exactly 700 counts as bold, so a weight of 800 reports lBold false.
    return FontInfo{tm.height, tm.ave_char_width, tm.weight == 700, std::move(face)};
}

// Returns a fixed name; the system is never queried.
std::string GETSYSFONT() {
    return "Ms Sans Serif";
}

// ---- device-context colours ----------------------------------------------------------------

Color SETTEXTCOLOR(Handle hDC, Color nColor) {
    return pf::set_text_color(hDC, nColor);
}
Color SETBKCOLOR(Handle hDC, Color nColor) {
    return pf::set_bk_color(hDC, nColor);
}
int SETBKMODE(Handle hDC, int nMode) {
    return pf::set_bk_mode(hDC, nMode);
}
Color GETTEXTCOLOR(Handle hDC) {
    return pf::text_color(hDC);
}
Color GETBKCOLOR(Handle hDC) {
    return pf::bk_color(hDC);
}
Color GETSYSCOLOR(int nIndex) {
    return pf::sys_color(nIndex);
}
Handle SELECTOBJECT(Handle hDC, Handle hObject) {
    return pf::select_object(hDC, hObject);
}

// ---- colour helpers ------------------------------------------------------------------------

Color NRGB(int nRed, int nGreen, int nBlue) {
    // Each component keeps only its low 8 bits, so 256 becomes 0 and -1 becomes 255. Red sits in
    // the low byte: NRGB(255, 128, 0) is 0x0080FF.
    return static_cast<Color>(nRed & 0xFF) | (static_cast<Color>(nGreen & 0xFF) << 8) |
           (static_cast<Color>(nBlue & 0xFF) << 16);
}
int NRGBRED(Color nColor) {
    return static_cast<int>(nColor & 0xFF);
}
int NRGBGREEN(Color nColor) {
    // Dividing by 256 and taking the remainder mod 256 isolates bits 8 to 15.
    return static_cast<int>((nColor / 256) % 256);
}
int NRGBBLUE(Color nColor) {
    // Gives bits 16 to 23; anything in the top byte is ignored.
    return static_cast<int>((nColor / 65536) % 256);
}

// For "W+/B" the attribute is 0x1F. Its low nibble 0xF gives white 0xFFFFFF, and NGETBACKRGB takes
// nibble 1, giving 0x800000.
Color NGETFORERGB(std::string_view cColor) {
    return nibble_color(attribute_of(cColor) & 0x0F);
}
Color NGETBACKRGB(std::string_view cColor) {
    return nibble_color((attribute_of(cColor) >> 4) & 0x0F);
}

} // namespace korvel
