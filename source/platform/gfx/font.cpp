/*
 * Turns a logical font description into a sized FreeType face, its metrics, per-character advances
 * and rendered coverage bitmaps, and lays UTF-8 text out into placed glyphs. A process-wide engine
 * resolves family, weight and slant through its kept matches, a match cache and then fontconfig,
 * opens each face once per file and index, and finds fallback faces per character. Font::load
 * chooses the face, derives the metrics from the face's tables and requests the size; later
 * queries fill lazily grown tables for codes below kSimpleLimit. Layout takes a fast unshaped path
 * when the own face has every character; otherwise it picks a face per character, cuts runs by
 * face, bidi level and script, puts them in visual order and shapes each one. Faces are shared
 * between fonts of different sizes, so each use first activates the font's own FT_Size and leaves
 * no transform set.
 */
#include "platform/gfx/font.h"

#include "platform/gfx/font_match_cache.h"
#include "platform/gfx/text_libraries.h"
#include "platform/gfx/utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>

namespace korvel::platform::gfx {

// Owned by the engine's faces_ map, which never erases, so the pointers Fonts and fallbacks_ hold
// stay valid for the life of the process.
struct Font::Face {
    FT_Face face = nullptr;
    // The face's own style: a font asking for bold or italic draws the face's glyphs emboldened
    // or slanted only where the face is not already so.
    bool bold = false;
    bool italic = false;
};

// The flag comes from the matched weight being at least 600, not from the face file.
bool Font::face_is_bold(const Face* face) {
    return face->bold;
}

namespace {

using Match = FontMatch;

// The process-wide font machinery: one FreeType library, shared faces, cached matches.
class FontEngine {
public:
    // Built on first use; its destructor runs at process exit.
    static FontEngine& instance() {
        static FontEngine engine;
        return engine;
    }

    // Answers in three steps: this process's kept answers, then the match cache, then fontconfig.
    // A failure is kept in matches_ as an entry with an empty file and yields nullptr, so
    // fontconfig is asked only once per key per process; only successful answers go into the
    // cache, together with the files those answers depend on. The returned pointer points into
    // matches_ and stays valid because entries are never removed.
    const Match* match(const std::string& family, int weight, bool italic) {
        const auto key = std::make_tuple(family, weight, italic);
        if (auto it = matches_.find(key); it != matches_.end())
            return it->second.file.empty() ? nullptr : &it->second;
        std::optional<Match> m = cache_.find(family, weight, italic);
        if (!m) {
            m = find(family, weight, italic);
            if (!m->file.empty()) cache_.store(family, weight, italic, *m, configuration_files());
        }
        auto [it, inserted] = matches_.emplace(key, std::move(*m));
        return it->second.file.empty() ? nullptr : &it->second;
    }

    // Opens each file and index pair once. A face that fails to open, is not scalable or has zero
    // units per em is kept as a null entry so it is never retried; the zero-units check matters
    // because load divides by units_per_EM.
    Font::Face* face(const Match& m) {
        if (!library_) return nullptr;
        const auto key = std::make_pair(m.file, m.index);
        if (auto it = faces_.find(key); it != faces_.end())
            return it->second.face ? &it->second : nullptr;
        Font::Face f;
        f.bold = m.weight >= 600;
        f.italic = m.italic;
        if (FT_New_Face(library_, m.file.c_str(), m.index, &f.face) != 0) f.face = nullptr;
        if (f.face && (!FT_IS_SCALABLE(f.face) || f.face->units_per_EM == 0)) {
            FT_Done_Face(f.face);
            f.face = nullptr;
        }
        // With the Unicode charmap selected, FT_Get_Char_Index takes Unicode code points
        // everywhere below.
        if (f.face) FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
        auto [it, inserted] = faces_.emplace(key, f);
        return it->second.face ? &it->second : nullptr;
    }

    // The face fontconfig names for a character the font's own face lacks; nullptr when no
    // installed face has it. Kept per character, so a second lookup asks nothing of fontconfig.
    Font::Face* fallback(char32_t c, const std::string& family, int weight, bool italic) {
        // Kept per character, family, weight and slant, nullptr results included, so a character
        // no face has costs one fontconfig query.
        const auto key = std::make_tuple(c, family, weight, italic);
        if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
        Font::Face* found = nullptr;
        const Match m = find(family, weight, italic, c);
        if (!m.file.empty()) {
            found = face(m);
            // Fontconfig gives its best match even when no face covers the character, so the glyph
            // index is checked before the face is accepted.
            if (found && FT_Get_Char_Index(found->face, c) == 0) found = nullptr;
        }
        fallbacks_.emplace(key, found);
        return found;
    }

private:
    FontEngine() : cache_(FontMatchCache::default_path()) {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }

    // Fontconfig starts only when a request has no kept answer.
    bool start_fontconfig() {
        // FcInit is attempted once; a failure is remembered and makes find return an empty Match.
        if (!fontconfig_tried_) {
            fontconfig_tried_ = true;
            fontconfig_ = FcInit() == FcTrue;
        }
        return fontconfig_;
    }

    // What fontconfig's answers depend on: its configuration files, the directories that hold
    // them and the font directories.
    static std::vector<std::string> configuration_files() {
        // For each configuration file its parent directory is added first, without duplicates:
        // "/etc/fonts/fonts.conf" adds "/etc/fonts" and then the file. A file directly under the
        // root adds no parent, since slash must be past position 0.
        std::vector<std::string> out;
        auto take = [&out](FcStrList* list, bool with_parent) {
            if (!list) return;
            while (FcChar8* s = FcStrListNext(list)) {
                std::string path(reinterpret_cast<const char*>(s));
                if (with_parent) {
                    const std::size_t slash = path.rfind('/');
                    if (slash != std::string::npos && slash > 0) {
                        std::string parent = path.substr(0, slash);
                        if (std::find(out.begin(), out.end(), parent) == out.end())
                            out.push_back(std::move(parent));
                    }
                }
                out.push_back(std::move(path));
            }
            FcStrListDone(list);
        };
        take(FcConfigGetConfigFiles(nullptr), true);
        take(FcConfigGetFontDirs(nullptr), false);
        return out;
    }
    // Faces and the library live as long as the process. The font configuration is given back
    // at exit: fontconfig keeps the element arrays of a pattern as offsets from the pattern, so
    // the patterns a configuration holds (the system one rejects bitmap fonts with one) look
    // lost to a leak checker for as long as the configuration lives.
    ~FontEngine() {
        if (fontconfig_) FcFini();
    }

    // With `covering`, a face that has that character (fontconfig weighs the character set
    // above the family).
    Match find(const std::string& family, int weight, bool italic, char32_t covering = 0) {
        // An empty file in the result means no match. A zero `covering` adds no character set, so
        // U+0000 cannot be asked for.
        Match out;
        if (!start_fontconfig()) return out;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return out;
        if (covering) {
            if (FcCharSet* set = FcCharSetCreate()) {
                FcCharSetAddChar(set, covering);
                FcPatternAddCharSet(pattern, FC_CHARSET, set);
                FcCharSetDestroy(set);
            }
        }
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // The requested weight is on the OpenType 1..1000 scale and is converted to fontconfig's
        // own scale; the matched weight is converted back below.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Asks for scalable faces only, matching face(), which rejects any other.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Configuration substitution and then default substitution must run before FcFontMatch, or
        // the pattern lacks the defaults matching relies on.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found) return out;
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        // Defaults for properties the matched pattern lacks.
        int index = 0, fc_weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The strings belong to `found`, so they are copied into `out` before it is destroyed.
            out.file = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
            if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                out.family = reinterpret_cast<const char*>(fam);
            if (FcPatternGetInteger(found, FC_WEIGHT, 0, &fc_weight) == FcResultMatch)
                out.weight = FcWeightToOpenType(fc_weight);
            if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch)
                out.italic = slant != FC_SLANT_ROMAN;
        }
        FcPatternDestroy(found);
        return out;
    }

    // Null when FreeType failed to start; face() then returns nullptr and every font stays
    // unloaded.
    FT_Library library_ = nullptr;
    bool fontconfig_tried_ = false;
    bool fontconfig_ = false;
    FontMatchCache cache_;
    // Failed matches are kept here with an empty file.
    std::map<std::tuple<std::string, int, bool>, Match> matches_;
    std::map<std::pair<std::string, int>, Font::Face> faces_;
    // Pointers into faces_, or nullptr for a character no face has.
    std::map<std::tuple<char32_t, std::string, int, bool>, Font::Face*> fallbacks_;
};

// Process-wide: when false, every width and layout goes through the full shaping path.
bool simple_layout_enabled = true;

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int round_int(double v) {
    return static_cast<int>(std::lround(v));
}

// 16.16 fixed point: 1.0 gives 65536, 0.2 gives 13107.
FT_Fixed to_fixed(double v) {
    return static_cast<FT_Fixed>(std::lround(v * 65536.0));
}

} // namespace

// A name longer than kMaxFaceNameLength bytes is cut to that many characters by stepping over
// whole UTF-8 sequences, so no sequence is split; the loop also stops at the string's end.
std::shared_ptr<Font> Font::create(LogicalFont lf) {
    if (lf.face_name.size() > kMaxFaceNameLength) {
        std::size_t end = 0;
        for (std::size_t n = 0; n < kMaxFaceNameLength && end < lf.face_name.size(); ++n)
            end = next_char_start(lf.face_name, end);
        lf.face_name.resize(end);
    }
    std::shared_ptr<Font> font(new Font());
    font->load(lf);
    return font;
}

// One per face this font has laid out with. The own face reuses size_ without owning it; a
// fallback face gets its own FT_Size requested at em_x_ by em_.
struct Font::Shaper {
    Face* face = nullptr;
    FT_Size size = nullptr;
    bool own_size = false; // a fallback face's size, made for this font
    hb_font_t* font = nullptr; // nullptr without HarfBuzz: the text is then laid out unshaped
};

// Only sizes this font made are released; faces belong to the engine.
Font::~Font() {
    for (auto& s : shapers_) {
        if (s->font) harfbuzz()->font_destroy(s->font);
        if (s->own_size) FT_Done_Size(s->size);
    }
    if (size_) FT_Done_Size(static_cast<FT_Size>(size_));
}

void Font::set_simple_layout_enabled(bool enabled) {
    simple_layout_enabled = enabled;
}

// The requested name, or the matched family when none was asked for.
std::string Font::face_name() const {
    return logical_.face_name.empty() ? family_ : logical_.face_name;
}

void Font::load(const LogicalFont& lf) {
    logical_ = lf;
    // Sizes the per-code tables for the first 256 codes, which simple_width indexes directly for
    // ASCII.
    grow_tables(0x100);
    // Escapement is in tenths of a degree: 900 gives 90 degrees, pi/2 radians. A negative value
    // keeps its sign through %.
    angle_ = (lf.escapement % 3600) / 10.0 * std::numbers::pi / 180.0;

    // Zero or negative means 400; anything else is clamped to 1..1000, and 600 or more counts as
    // bold. The weight metric is set here so it holds even when load returns early.
    const int weight = lf.weight <= 0 ? 400 : std::clamp(lf.weight, 1, 1000);
    const bool bold = weight >= 600;
    metrics_.weight = bold ? 700 : 400;
    metrics_.italic = lf.italic;
    metrics_.underlined = lf.underline;
    metrics_.struck_out = lf.strike_out;
    metrics_.char_set = lf.char_set;

    std::string family = lf.face_name;
    if (family.empty()) {
        // The low two pitch bits equal to 1 mean fixed pitch.
        if ((lf.pitch_and_family & 0x03) == 1)
            family = "monospace";
        else if ((lf.pitch_and_family & 0xF0) == pitch::FamilyRoman)
            family = "serif";
        else
            family = "sans-serif";
    }
    FontEngine& engine = FontEngine::instance();
    // A bold request always asks for 700, so 600 matches the same faces as 700.
    const Match* m = engine.match(family, bold ? 700 : weight, lf.italic);
    // Each early return leaves size_ null, so every later query yields 0, false, nullptr or an
    // empty layout.
    if (!m) return;
    Face* face = engine.face(*m);
    if (!face) return;
    FT_Size size = nullptr;
    if (FT_New_Size(face->face, &size) != 0) return;
    face_ = face;
    size_ = size;
    family_ = m->family;
    bold_ = bold;
    // A bold request met by a non-bold face reports 700, since glyphs are then emboldened;
    // otherwise the face's weight rounded to the nearest hundred and clamped to 100..900: 550
    // gives 600 and 349 gives 300.
    metrics_.weight = bold && m->weight < 600 ? 700 : std::clamp((m->weight + 50) / 100 * 100, 100, 900);

    FT_Face f = face->face;
    const double units = f->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    double win_ascent = f->ascender, win_descent = -f->descender;
    // A version of 0xFFFF marks a missing OS/2 table; the Windows ascent and descent are used only
    // when present and nonzero, otherwise the face's ascender and descender.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        win_ascent = os2->usWinAscent;
        win_descent = os2->usWinDescent;
    }
    double cell = win_ascent + win_descent;
    // A face with no vertical extent falls back to a cell of one em, all of it above the baseline.
    if (cell <= 0) {
        win_ascent = units;
        win_descent = 0;
        cell = units;
    }

    double em;
    // A negative height is the em size in pixels, capped at 4096. With -16, 2048 units, winAscent
    // 1900 and winDescent 500: ascent round(14.84) = 15 and descent round(3.91) = 4.
    if (lf.height < 0) {
        em = std::min(-static_cast<double>(lf.height), 4096.0);
        metrics_.ascent = round_int(win_ascent * em / units);
        metrics_.descent = round_int(win_descent * em / units);
    } else {
        const double h = lf.height == 0 ? kDefaultCellHeight : std::min(lf.height, 4096);
        em = h * units / cell;
        metrics_.ascent = round_int(win_ascent * h / cell);
        metrics_.descent = static_cast<int>(h) - metrics_.ascent;
    }
    metrics_.height = metrics_.ascent + metrics_.descent;
    // Cell height minus the em: 19 - round(16.21) = 3.
    metrics_.internal_leading = std::max(0, metrics_.height - round_int(em));
    if (hhea) {
        // The hhea line spacing beyond the cell, scaled to pixels and never negative.
        const double line = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
        metrics_.external_leading = std::max(0, round_int((line - cell) * em / units));
    }

    // The face's own average width, or the average of the letters.
    double average_units = (os2 && os2->version != 0xFFFF) ? os2->xAvgCharWidth : 0;
    // Without an OS/2 average, the unscaled advances of the Latin letters the face has are
    // averaged; half an em is used when it has none of them.
    if (average_units <= 0) {
        double sum = 0;
        int count = 0;
        for (const char* letters : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
            for (const char* p = letters; *p; ++p) {
                FT_Fixed adv = 0;
                const FT_UInt gi = FT_Get_Char_Index(f, static_cast<FT_ULong>(*p));
                if (gi && FT_Get_Advance(f, gi, FT_LOAD_NO_SCALE, &adv) == 0) {
                    sum += static_cast<double>(adv);
                    ++count;
                }
            }
        average_units = count ? sum / count : units / 2;
    }
    double em_x = em;
    // A requested width stretches horizontally so that the average width becomes that many pixels:
    // width 8, 2048 units and average 1000 give em_x = 16.38.
    if (lf.width > 0)
        em_x = std::min(static_cast<double>(lf.width), 4096.0) * units / average_units;
    metrics_.average_char_width =
        lf.width > 0 ? std::min(lf.width, 4096) : round_int(average_units * em / units);
    metrics_.max_char_width = round_int(f->max_advance_width * em_x / units);

    // The size is activated so the request resizes this font's FT_Size and not the size of another
    // font sharing the face. Both sizes are in 26.6 and are at least one pixel.
    FT_Activate_Size(size);
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.width = static_cast<FT_Long>(std::lround(std::max(em_x, 1.0) * 64));
    request.height = static_cast<FT_Long>(std::lround(std::max(em, 1.0) * 64));
    // On failure the font is reset to unloaded, with empty metrics and a null size.
    if (FT_Request_Size(f, &request) != 0) {
        FT_Done_Size(size);
        size_ = nullptr;
        face_ = nullptr;
        metrics_ = TextMetrics{};
        return;
    }
    // Also for a font whose own face is bold: its fallback faces may not be.
    embolden_strength_ = bold ? std::max(32, static_cast<int>(std::lround(em * 64 / 24))) : 0;
    em_ = em;
    em_x_ = em_x;
    // Requires size_ to be set above, since covers returns false without it; the && chain stops
    // asking once one printable ASCII character is missing.
    ascii_covered_ = true;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        ascii_covered_ = ascii_covered_ && covers(c);

    std::uint8_t pf = pitch::TrueType | pitch::Vector;
    if (FT_IS_FIXED_WIDTH(f)) {
        pf |= pitch::FamilyModern;
    } else {
        pf |= pitch::VariablePitch;
        // Only the family name decides: one containing "Serif" but not "Sans" counts as Roman.
        const bool serif =
            family_.find("Serif") != std::string::npos && family_.find("Sans") == std::string::npos;
        pf |= serif ? pitch::FamilyRoman : pitch::FamilySwiss;
    }
    metrics_.pitch_and_family = pf;

    const double scale = em / units;
    if (post && post->underlineThickness > 0) {
        // The post table's underline position is negative below the baseline, so it is negated
        // into a downward offset.
        underline_offset_ = std::max(1, round_int(-post->underlinePosition * scale));
        underline_thickness_ = std::max(1, round_int(post->underlineThickness * scale));
    } else {
        underline_offset_ = std::max(1, metrics_.descent / 2);
        underline_thickness_ = std::max(1, round_int(em / 14));
    }
    // Keeps the underline inside the cell: with a descent of 4 the offset is at most 3, and never
    // below 1.
    underline_offset_ = std::min(underline_offset_, std::max(1, metrics_.descent - 1));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        strikeout_thickness_ = std::max(1, round_int(os2->yStrikeoutSize * scale));
        strikeout_offset_ = round_int(os2->yStrikeoutPosition * scale);
    } else {
        strikeout_thickness_ = underline_thickness_;
        // Without OS/2 strikeout data the line sits a third of the ascent up, plus its thickness.
        strikeout_offset_ = round_int(metrics_.ascent / 3.0) + strikeout_thickness_;
    }
}

// Only grows. New advances start at -1 (unknown), load and coverage flags at 0 (not yet looked
// up); const because the tables are caches.
void Font::grow_tables(std::size_t size) const {
    if (advances_.size() >= size) return;
    advances_.resize(size, -1);
    glyphs_.resize(size);
    glyph_loaded_.resize(size, 0);
    covered_.resize(size, 0);
}

// A three-state cache in which 0 means unknown. Combining marks are told apart from other present
// characters so the fast layout can reject them.
std::uint8_t Font::coverage_of(char32_t c) const {
    if (c >= advances_.size()) grow_tables(kSimpleLimit);
    std::uint8_t& slot = covered_[c];
    if (slot == 0) {
        if (FT_Get_Char_Index(face_->face, c) == 0)
            slot = kMissing;
        else
            slot = is_combining_mark(c) ? kPresentMark : kPresent;
    }
    return slot;
}

bool Font::covers(char32_t c) const {
    if (!size_) return false;
    // Codes from kSimpleLimit up are looked up every time and not cached.
    if (c < kSimpleLimit) return coverage_of(c) != kMissing;
    return FT_Get_Char_Index(face_->face, c) != 0;
}

// Controls below 0x20 have no advance. Codes from kSimpleLimit up write into a local slot and are
// not cached. The slot is set to 0 before loading, so a glyph that fails to load keeps advance 0.
int Font::advance(char32_t c) const {
    if (!size_ || c < 0x20) return 0;
    int unused = -1;
    if (c < kSimpleLimit && c >= advances_.size()) grow_tables(kSimpleLimit);
    int& slot = c < kSimpleLimit ? advances_[c] : unused;
    if (slot >= 0) return slot;
    slot = 0;
    FT_Face f = face_->face;
    // The size and transform are reset because the face is shared: the advance must come from this
    // font's size, untransformed.
    FT_Activate_Size(static_cast<FT_Size>(size_));
    FT_Set_Transform(f, nullptr, nullptr);
    const FT_UInt gi = FT_Get_Char_Index(f, c);
    if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
        slot = static_cast<int>((f->glyph->advance.x + added_advance(face_) + 32) >> 6);
    slot = std::max(slot, 0);
    return slot;
}

// True when every character below 0x20 or present in the own face, below kSimpleLimit and not a
// combining mark. When all printable ASCII is covered, ASCII bytes need no lookup.
bool Font::simple_layout(std::string_view text) const {
    if (!simple_layout_enabled || !size_) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (b >= 0x20 && !ascii_covered_ && coverage_of(b) != kPresent) return false;
            ++pos;
            continue;
        }
        const DecodedChar d = decode_utf8(text, pos);
        if (d.code >= kSimpleLimit || coverage_of(d.code) != kPresent) return false;
        pos += d.length;
    }
    return true;
}

// Applies the same conditions as simple_layout and sums the cached advances, so it yields a width
// only where the fast layout would be taken. The direct advances_[b] read relies on the 0x100
// entries load made. The sum is capped at 2^30.
std::optional<int> Font::simple_width(std::string_view text) const {
    if (!simple_layout_enabled || !size_) return std::nullopt;
    long long w = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80 && ascii_covered_) {
            const int cached = advances_[b];
            w += cached >= 0 ? cached : advance(b);
            ++pos;
            continue;
        }
        const DecodedChar d = decode_utf8(text, pos);
        if (d.code >= 0x20 && (d.code >= kSimpleLimit || coverage_of(d.code) != kPresent))
            return std::nullopt;
        w += advance(d.code);
        pos += d.length;
    }
    return static_cast<int>(std::min<long long>(w, 1 << 30));
}

int Font::text_width(std::string_view text) const {
    if (!size_) return 0;
    // Falls back to a full layout only when the fast conditions fail.
    if (const std::optional<int> w = simple_width(text)) return *w;
    return layout(text).width;
}

std::unique_ptr<Glyph> Font::render(Face* face, void* size, unsigned glyph_index) const {
    FT_Face f = face->face;
    FT_Activate_Size(static_cast<FT_Size>(size));
    // Rotation (counter-clockwise, y up) after an optional slant.
    const double cs = std::cos(angle_), sn = std::sin(angle_);
    const double shear = logical_.italic && !face->italic ? 0.2 : 0.0;
    FT_Matrix matrix;
    matrix.xx = to_fixed(cs);
    matrix.xy = to_fixed(cs * shear - sn);
    matrix.yx = to_fixed(sn);
    matrix.yy = to_fixed(sn * shear + cs);
    FT_Set_Transform(f, &matrix, nullptr);
    const FT_Error err = FT_Load_Glyph(f, glyph_index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
    // The transform is cleared at once so advance queries on the shared face see none.
    FT_Set_Transform(f, nullptr, nullptr);
    if (err != 0) return nullptr;
    FT_GlyphSlot slot = f->glyph;
    // Emboldening follows added_advance for this face, so a face already bold is not thickened
    // again.
    if (added_advance(face) > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, embolden_strength_);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
    const FT_Bitmap& bm = slot->bitmap;
    // Blank glyphs such as the space, and non-gray bitmaps, give nullptr.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return nullptr;
    auto g = std::make_unique<Glyph>();
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->coverage.resize(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->height));
    for (int y = 0; y < g->height; ++y) {
        // With a negative pitch the rows are stored bottom-up; they are copied so that coverage is
        // always top-down.
        const unsigned char* src =
            bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch
                          : bm.buffer + static_cast<std::ptrdiff_t>(g->height - 1 - y) * -bm.pitch;
        std::copy_n(src, g->width, g->coverage.data() + static_cast<std::size_t>(y) * g->width);
    }
    return g;
}

const Glyph* Font::glyph(char32_t c) const {
    if (!size_ || c < 0x20) return nullptr;
    // Codes from kSimpleLimit up share shaped_glyphs_ with layout, keyed by face and glyph index.
    if (c >= kSimpleLimit) {
        const FT_UInt gi = FT_Get_Char_Index(face_->face, c);
        auto& slot = shaped_glyphs_[{face_, gi}];
        if (!slot) slot = render(face_, size_, gi);
        return slot.get();
    }
    if (c >= glyph_loaded_.size()) grow_tables(kSimpleLimit);
    if (glyph_loaded_[c]) return glyphs_[c].get();
    // The code is marked before rendering so that a null result, such as a blank glyph, is not
    // rendered again.
    glyph_loaded_[c] = 1;
    glyphs_[c] = render(face_, size_, FT_Get_Char_Index(face_->face, c));
    return glyphs_[c].get();
}

// Linear search, one entry per face. A failed size or HarfBuzz font is not kept, so the next call
// tries again.
Font::Shaper* Font::shaper_for(Face* face) const {
    for (auto& s : shapers_)
        if (s->face == face) return s.get();
    auto s = std::make_unique<Shaper>();
    s->face = face;
    if (face == face_) {
        s->size = static_cast<FT_Size>(size_);
    } else {
        if (FT_New_Size(face->face, &s->size) != 0) return nullptr;
        s->own_size = true;
        FT_Activate_Size(s->size);
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        request.width = static_cast<FT_Long>(std::lround(std::max(em_x_, 1.0) * 64));
        request.height = static_cast<FT_Long>(std::lround(std::max(em_, 1.0) * 64));
        if (FT_Request_Size(face->face, &request) != 0) {
            FT_Done_Size(s->size);
            return nullptr;
        }
    }
    // The size is active while the HarfBuzz font is made from the face, which takes its scale from
    // the face's active size.
    FT_Activate_Size(s->size);
    if (const HarfBuzz* hb = harfbuzz()) {
        s->font = hb->ft_font_create_referenced(face->face);
        if (!s->font) {
            if (s->own_size) FT_Done_Size(s->size);
            return nullptr;
        }
        hb->ft_font_set_load_flags(s->font, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
    }
    shapers_.push_back(std::move(s));
    return shapers_.back().get();
}

// `index` is a byte offset, as clusters are. With clusters 0, 1 and 3, index 2 falls in cluster 1,
// and the result spans every glyph of that cluster. An index before the first cluster gives {0,
// 0}.
std::pair<int, int> TextLayout::extent_of(std::size_t index) const {
    // The cluster holding the character: the greatest cluster start at or before it.
    std::optional<std::uint32_t> cluster;
    for (const PlacedGlyph& g : glyphs)
        if (g.cluster <= index && (!cluster || g.cluster > *cluster)) cluster = g.cluster;
    if (!cluster) return {0, 0};
    int from = 0, to = 0;
    bool any = false;
    for (const PlacedGlyph& g : glyphs) {
        if (g.cluster != *cluster) continue;
        from = any ? std::min(from, g.x) : g.x;
        to = any ? std::max(to, g.x + g.advance) : g.x + g.advance;
        any = true;
    }
    return {from, to};
}

namespace {

struct Char {
    char32_t code;
    std::uint32_t offset; // byte offset in the text
};

// Embedding levels by the bidirectional algorithm, the paragraph's direction from its first
// strong character; all 0 when nothing in the text runs right to left.
std::vector<FriBidiLevel> bidi_levels(const std::vector<Char>& chars) {
    std::vector<FriBidiLevel> levels(chars.size(), 0);
    const FriBidi* fb = fribidi();
    if (!fb) return levels;
    std::vector<FriBidiChar> codes(chars.size());
    bool rtl = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        codes[i] = chars[i].code;
        const FriBidiCharType t = fb->get_bidi_type(codes[i]);
        rtl = rtl || FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t);
    }
    if (!rtl || chars.empty()) return levels;
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    fb->get_bidi_types(codes.data(), n, types.data());
    fb->get_bracket_types(codes.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fb->get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                        levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), 0);
    return levels;
}

// The script of each character; characters of no script of their own (spaces, digits,
// punctuation, marks) take the script of the character before them, or at the start of the text
// the first one after them.
std::vector<hb_script_t> scripts_of(const std::vector<Char>& chars) {
    std::vector<hb_script_t> scripts(chars.size(), HB_SCRIPT_COMMON);
    const HarfBuzz* hb = harfbuzz();
    if (!hb) return scripts;
    hb_unicode_funcs_t* unicode = hb->unicode_funcs_get_default();
    hb_script_t current = HB_SCRIPT_COMMON;
    std::size_t leading = chars.size(); // the end of the characters before the first script
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const hb_script_t s = hb->unicode_script(unicode, chars[i].code);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
            if (current == HB_SCRIPT_COMMON) leading = i;
            current = s;
        }
        scripts[i] = current;
    }
    for (std::size_t i = 0; i < leading && i < chars.size(); ++i)
        scripts[i] = scripts[leading < chars.size() ? leading : i];
    return scripts;
}

} // namespace

TextLayout Font::layout(std::string_view text) const {
    TextLayout out;
    if (!size_ || text.empty()) return out;
    // Every glyph sits on the baseline at the running pen, with its byte offset as the cluster.
    if (simple_layout(text)) {
        int pen = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            const DecodedChar d = decode_utf8(text, pos);
            const int a = advance(d.code);
            out.glyphs.push_back({glyph(d.code), pen, 0, a, static_cast<std::uint32_t>(pos)});
            pen += a;
            pos += d.length;
        }
        out.width = pen;
        return out;
    }

    std::vector<Char> chars;
    chars.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar d = decode_utf8(text, pos);
        chars.push_back({d.code, static_cast<std::uint32_t>(pos)});
        pos += d.length;
    }
    // The face of each character: this font's own when it has it; a mark or control character
    // stays with the character before; else the fallback face for it, kept for the characters
    // after it that the own face lacks and it has; the own face's missing glyph when none.
    FontEngine& engine = FontEngine::instance();
    // Fallback lookups need a family even when the font never loaded one.
    const std::string family = family_.empty() ? std::string("sans-serif") : family_;
    std::vector<Face*> faces(chars.size(), face_);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].code;
        Face* before = i > 0 ? faces[i - 1] : face_;
        // Controls, and marks the previous face has, stay with that face so a mark is shaped in
        // the same run as its base.
        if (c < 0x20 || (is_combining_mark(c) && FT_Get_Char_Index(before->face, c) != 0)) {
            faces[i] = before;
            continue;
        }
        if (covers(c)) continue;
        // A fallback face chosen for an earlier character is kept while it still has the glyph,
        // which keeps runs long.
        if (before != face_ && FT_Get_Char_Index(before->face, c) != 0) {
            faces[i] = before;
            continue;
        }
        // With no fallback the own face remains and draws its missing glyph.
        if (Face* fallback = engine.fallback(c, family, metrics_.weight, logical_.italic))
            faces[i] = fallback;
    }
    const std::vector<FriBidiLevel> levels = bidi_levels(chars);
    const std::vector<hb_script_t> scripts = scripts_of(chars);

    // Runs of one face, one level and one script (each script is shaped by its own rules: an
    // Arabic word beside a Hebrew one still joins), put in visual order (the highest levels
    // reversed first).
    struct Run {
        std::size_t from, to;
        Face* face;
        int level;
        hb_script_t script;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (!runs.empty() && runs.back().face == faces[i] && runs.back().level == levels[i] &&
            runs.back().script == scripts[i]) {
            runs.back().to = i + 1;
            continue;
        }
        runs.push_back({i, i + 1, faces[i], levels[i], scripts[i]});
    }
    // Reversal from the highest level down to the lowest odd one; each maximal stretch of runs at
    // or above the current level is reversed. Levels 0, 1, 2 become 0, 2, 1. With no odd level,
    // lowest_odd stays 1000 and nothing is reversed.
    int highest = 0, lowest_odd = 1000;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level % 2) lowest_odd = std::min(lowest_odd, r.level);
    }
    for (int level = highest; level >= lowest_odd; --level)
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }

    // Each run's glyphs from HarfBuzz; without it, one glyph per character at its advance.
    struct Shaped {
        unsigned glyph;
        std::uint32_t cluster;
        int x_advance, x_offset, y_offset; // 26.6
    };
    const HarfBuzz* hb = harfbuzz();
    // One buffer is cleared and reused for every run.
    hb_buffer_t* buffer = hb ? hb->buffer_create() : nullptr;
    std::vector<Shaped> shaped;
    long long pen = 0; // 26.6
    for (const Run& r : runs) {
        Shaper* shaper = shaper_for(r.face);
        if (!shaper) continue;
        // Both HarfBuzz and the unshaped path read the face's active size, which must be this
        // run's.
        FT_Activate_Size(shaper->size);
        shaped.clear();
        if (hb && shaper->font) {
            hb->buffer_clear_contents(buffer);
            hb->buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
            for (std::size_t i = r.from; i < r.to; ++i)
                hb->buffer_add(buffer, chars[i].code, chars[i].offset);
            hb->buffer_set_direction(buffer, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            // A Common run gets its script, and whatever else is unset, from the guess below.
            if (r.script != HB_SCRIPT_COMMON) hb->buffer_set_script(buffer, r.script);
            hb->buffer_guess_segment_properties(buffer);
            // Advances and offsets come back in 26.6, the scale of the FreeType-backed font.
            hb->shape(shaper->font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb->buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb->buffer_get_glyph_positions(buffer, &count);
            for (unsigned g = 0; g < count; ++g)
                shaped.push_back({info[g].codepoint, info[g].cluster, pos[g].x_advance,
                                  pos[g].x_offset, pos[g].y_offset});
        } else {
            FT_Face f = r.face->face;
            FT_Set_Transform(f, nullptr, nullptr);
            for (std::size_t k = r.from; k < r.to; ++k) {
                // A right-to-left run is read backwards so its glyphs come out in visual order, as
                // shaping would give them.
                const std::size_t i = r.level % 2 ? r.to - 1 - (k - r.from) : k;
                const FT_UInt gi = FT_Get_Char_Index(f, chars[i].code);
                int advance = 0;
                // Unshaped marks take no advance so they overlay the character before.
                if (!is_combining_mark(chars[i].code) &&
                    FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
                    advance = static_cast<int>(f->glyph->advance.x);
                shaped.push_back({gi, chars[i].offset, advance, 0, 0});
            }
        }
        for (const Shaped& g : shaped) {
            // The cluster's first byte is below 0x20 only for an ASCII control, which gets no
            // advance and no glyph.
            const bool control = static_cast<unsigned char>(text[g.cluster]) < 0x20;
            int adv26 = control ? 0 : g.x_advance;
            // Only glyphs that advance get the extra width, so zero-width marks stay zero.
            if (adv26 > 0) adv26 += added_advance(r.face);
            PlacedGlyph placed;
            placed.cluster = g.cluster;
            // The pen stays unrounded in 26.6 and each advance is the difference of rounded pen
            // positions, so the rounding error does not build up: three advances of 600 give
            // pixels 9, 19, 28 and advances 9, 10, 9.
            placed.x = static_cast<int>((pen + g.x_offset + 32) >> 6);
            placed.y = static_cast<int>((g.y_offset + 32) >> 6);
            placed.advance = static_cast<int>((pen + adv26 + 32) >> 6) - static_cast<int>((pen + 32) >> 6);
            if (!control) {
                auto& slot = shaped_glyphs_[{r.face, g.glyph}];
                // Rendered with the run's shaper size, which for the own face is size_.
                if (!slot) slot = render(r.face, shaper->size, g.glyph);
                placed.glyph = slot.get();
            }
            out.glyphs.push_back(placed);
            pen += adv26;
        }
    }
    if (buffer) hb->buffer_destroy(buffer);
    // The total is capped at 2^30 like simple_width.
    out.width = static_cast<int>(std::min<long long>((pen + 32) >> 6, 1 << 30));
    return out;
}

} // namespace korvel::platform::gfx
