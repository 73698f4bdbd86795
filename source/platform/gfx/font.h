// Fonts: a logical font description matched through fontconfig and rendered with FreeType.
//
// Sizes:
//   * height < 0 asks for a character (em) height of -height pixels;
//   * height > 0 asks for a cell height (ascent + descent) of height pixels;
//   * height 0 takes the default cell height of 16 pixels.
//   * width 0 keeps the face's natural proportions; any other width scales the glyphs
//     horizontally so that the average character width becomes `width` pixels.
// The average character width is the face's own average width (the OS/2 table's
// xAvgCharWidth); a face without that value uses the average advance of a-z and A-Z.
// Escapement turns the baseline counter-clockwise in tenths of a degree (900: text going up).
// A weight of 600 or more asks for a bold face, italic for an italic one; when the matched face
// has neither, the glyphs are emboldened or slanted. A face name keeps at most 31 characters.
// An empty face name asks for a sans-serif face (serif or monospace when the pitch-and-family
// byte asks for the roman family or a fixed pitch).
//
// Faces are opened once per file and shared; every font has its own size on its face and keeps
// the glyphs it has rendered (turned by its escapement): at most 256, one per character code.
// Text is 8-bit Windows-1252. Control characters (below 0x20) have no glyph and no width.
// Advances are whole pixels (hinted), without kerning, so widths add up exactly.
//
// When no face can be found (no fontconfig configuration, no font files) a font still exists:
// it is not usable, measures every text as zero and draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::gfx {

inline constexpr std::size_t kMaxFaceNameLength = 31;
inline constexpr int kDefaultCellHeight = 16;

struct LogicalFont {
    int height = 0;
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int orientation = 0; // kept, not used for drawing
    int weight = 0;      // 0 normal (400), 700 bold
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    std::uint8_t char_set = 0;
    std::uint8_t out_precision = 0;
    std::uint8_t clip_precision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitch_and_family = 0;
    std::string face_name; // cut to kMaxFaceNameLength characters by Font::create

    friend bool operator==(const LogicalFont&, const LogicalFont&) = default;
};

// Pitch and family bits reported in TextMetrics::pitch_and_family.
namespace pitch {
inline constexpr std::uint8_t VariablePitch = 0x01; // set for proportional faces
inline constexpr std::uint8_t Vector = 0x02;
inline constexpr std::uint8_t TrueType = 0x04;
inline constexpr std::uint8_t FamilyRoman = 0x10;
inline constexpr std::uint8_t FamilySwiss = 0x20;
inline constexpr std::uint8_t FamilyModern = 0x30;
} // namespace pitch

struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0; // height - character (em) height
    int external_leading = 0; // extra space the face asks for between lines
    int average_char_width = 0;
    int max_char_width = 0;
    int weight = 0;
    int overhang = 0;
    bool italic = false;
    bool underlined = false;
    bool struck_out = false;
    std::uint8_t pitch_and_family = 0;
    std::uint8_t char_set = 0;
    unsigned char first_char = 0x20;
    unsigned char last_char = 0xFF;
    unsigned char default_char = 0x1F;
    unsigned char break_char = 0x20;
};

// A rendered glyph: coverage 0..255, `left` and `top` place its first pixel relative to the pen
// position on the baseline (top counts upwards).
struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

class Font {
public:
    // Never fails: a font without a face is returned unusable.
    static std::shared_ptr<Font> create(LogicalFont lf);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const LogicalFont& logical() const { return logical_; }
    const TextMetrics& metrics() const { return metrics_; }
    bool usable() const { return size_ != nullptr; }
    // The face name as asked for, or the matched family when none was given.
    std::string face_name() const;
    // The family fontconfig matched ("" when none).
    const std::string& family() const { return family_; }

    // Advance of one character along the baseline, in pixels.
    int advance(unsigned char c) const;
    int text_width(std::string_view text) const;
    // The character's glyph turned by the escapement; nullptr when it has no pixels.
    const Glyph* glyph(unsigned char c) const;
    // Escapement in radians (counter-clockwise).
    double angle() const { return angle_; }

    // Underline: offset of its top below the baseline, and thickness (pixels).
    int underline_offset() const { return underline_offset_; }
    int underline_thickness() const { return underline_thickness_; }
    // Strike-out: offset of its top above the baseline, and thickness.
    int strikeout_offset() const { return strikeout_offset_; }
    int strikeout_thickness() const { return strikeout_thickness_; }

    struct Face; // shared FreeType face (internal)

private:
    Font() = default;
    void load(const LogicalFont& lf);

    LogicalFont logical_;
    TextMetrics metrics_;
    std::string family_;
    Face* face_ = nullptr;
    void* size_ = nullptr; // FT_Size
    bool embolden_ = false;
    bool oblique_ = false;
    double angle_ = 0;
    int embolden_strength_ = 0; // 26.6
    int underline_offset_ = 0, underline_thickness_ = 0;
    int strikeout_offset_ = 0, strikeout_thickness_ = 0;
    mutable std::vector<int> advances_;                  // 256 entries, -1 unknown
    mutable std::vector<std::unique_ptr<Glyph>> glyphs_; // 256 entries
    mutable std::vector<std::uint8_t> glyph_loaded_;     // 256 entries
};

} // namespace korvel::platform::gfx
