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
// the glyphs it has rendered (turned by its escapement).
//
// Text is UTF-8 (a bad byte shows as U+FFFD). Control characters (below 0x20) have no glyph and
// no width. Text that the face covers with characters below U+0590 (Latin, Greek, Cyrillic,
// Armenian) and no combining marks is laid out simply: one
// glyph per character, whole-pixel hinted advances, no kerning, so widths add up exactly. Any
// other text is shaped with HarfBuzz (combining marks, ligatures, joining), in visual order
// after the bidirectional algorithm (the paragraph's direction from its first strong
// character). A character the face lacks comes from the fallback face fontconfig names for it;
// only when no installed face has it does the face's missing-glyph box show. Measuring and
// drawing use the same layout, so a width measured is the width drawn.
//
// When no face can be found (no fontconfig configuration, no font files) a font still exists:
// it is not usable, measures every text as zero and draws nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

struct Glyph;

// A glyph placed by the layout of a text, in visual order (left to right along the baseline).
struct PlacedGlyph {
    const Glyph* glyph = nullptr; // nullptr: no pixels
    int x = 0;                    // pen position along the baseline, pixels from the text's start
    int y = 0;                    // offset across the baseline, pixels upwards
    int advance = 0;              // pixels
    std::uint32_t cluster = 0;    // byte offset of the first character the glyph shows
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
    // The extent [from, to) along the baseline of the glyphs showing the character that starts
    // at byte `index` (all of its cluster); empty when nothing shows it.
    std::pair<int, int> extent_of(std::size_t index) const;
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

    // Advance of one character of this face along the baseline, in pixels (unshaped).
    int advance(char32_t c) const;
    // Width of a text as laid out (shaped when it needs it).
    int text_width(std::string_view text) const;
    // The character's glyph from this face turned by the escapement; nullptr when it has no
    // pixels.
    const Glyph* glyph(char32_t c) const;
    // True when the text takes the simple layout (see above); the characters' advances and
    // glyphs are then those of advance() and glyph().
    bool simple_layout(std::string_view text) const;
    // The text's width when it takes the simple layout, in one pass; nothing when it does not.
    std::optional<int> simple_width(std::string_view text) const;
    // The text's glyphs, shaped, from fallback faces where needed, in visual order.
    TextLayout layout(std::string_view text) const;
    // Whether the simple layout is taken at all (on by default; off shapes every text, for
    // measuring what the simple layout saves).
    static void set_simple_layout_enabled(bool enabled);

    struct Shaper; // a face at this font's size, ready for HarfBuzz (internal)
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
    // What emboldening adds to a glyph's advance from `face` (26.6): nothing unless bold is
    // asked for and the face is not bold itself.
    int added_advance(const Face* face) const {
        return bold_ && face && !face_is_bold(face) ? embolden_strength_ : 0;
    }
    static bool face_is_bold(const Face* face);

    LogicalFont logical_;
    TextMetrics metrics_;
    std::string family_;
    Face* face_ = nullptr;
    void* size_ = nullptr; // FT_Size
    bool bold_ = false; // bold asked for
    double angle_ = 0;
    int embolden_strength_ = 0; // 26.6
    int underline_offset_ = 0, underline_thickness_ = 0;
    int strikeout_offset_ = 0, strikeout_thickness_ = 0;
    double em_ = 0, em_x_ = 0; // the size asked of the face, for fallback faces too
    // Characters below kSimpleLimit: advance (-1 unknown), glyph, and whether the face has them
    // (0 unknown, else one of the three below). The tables cover Latin-1 until a character past
    // it is asked for.
    static constexpr char32_t kSimpleLimit = 0x590;
    static constexpr std::uint8_t kPresent = 1, kMissing = 2, kPresentMark = 3;
    mutable std::vector<int> advances_;
    mutable std::vector<std::unique_ptr<Glyph>> glyphs_;
    mutable std::vector<std::uint8_t> glyph_loaded_;
    mutable std::vector<std::uint8_t> covered_;
    bool ascii_covered_ = false;
    // Shaping: one shaper per face used (the first is this font's own face), and the rendered
    // glyphs of shaped text by face and glyph index.
    mutable std::vector<std::unique_ptr<Shaper>> shapers_;
    mutable std::map<std::pair<const Face*, unsigned>, std::unique_ptr<Glyph>> shaped_glyphs_;

    bool covers(char32_t c) const;
    std::uint8_t coverage_of(char32_t c) const; // c < kSimpleLimit
    void grow_tables(std::size_t size) const;
    Shaper* shaper_for(Face* face) const;
    std::unique_ptr<Glyph> render(Face* face, void* size, unsigned glyph_index) const;
};

} // namespace korvel::platform::gfx
