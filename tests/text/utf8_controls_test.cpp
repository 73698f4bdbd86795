// UTF-8 text through the framework's controls: static texts, window titles, menu bars and folder
// tabs show every script with the glyphs of the face the font matching chose (checked against
// FreeType's own rendering of that face, fallback faces included), draw a text as wide as they
// measure it, never cut a character or a cluster at a word break or an ellipsis, and order a
// mixed right-to-left line for display. Old settings and property files written in
// Windows-1252 read back.
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/ini.h"
#include "classes/menu.h"
#include "classes/say.h"
#include "classes/window.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

namespace {

struct Sample {
    const char* what;
    std::string text;
};

// A line in each script, and the texts a program may get wrong.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"latin accents", "Caf\xC3\xA9"},
        {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"greek", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {"combining mark", "e\xCC\x81"},
        {"invalid bytes", "A\xFF"},
    };
    return all;
}

// ---- FreeType's own rendering -------------------------------------------------------------------

struct RefGlyph {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
    int inked() const {
        return static_cast<int>(std::count_if(coverage.begin(), coverage.end(),
                                              [](std::uint8_t c) { return c > 128; }));
    }
};

// The faces fontconfig names (under the suite's font configuration), opened with FreeType apart
// from the framework, and the glyphs HarfBuzz picks from them.
class Reference {
public:
    Reference() { FT_Init_FreeType(&library_); }
    ~Reference() {
        for (auto& [file, face] : faces_)
            FT_Done_Face(face);
        FT_Done_FreeType(library_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // The face for the text in `family`: the family's own when it has the text's first
    // character, else the face fontconfig names for that character.
    FT_Face face_for(const std::string& family, bool bold, std::string_view text) {
        const char32_t first = first_char(text);
        FT_Face own = open(match(family, bold, 0));
        if (!own || FT_Get_Char_Index(own, first) != 0) return own;
        return open(match(family, bold, first));
    }

    // The glyphs of a single-face text at `em` pixels, shaped, in visual order, rendered; with
    // `bold` from a face that has no bold of its own, emboldened by a 24th of the size (at
    // least half a pixel), as bold is drawn from such faces.
    std::vector<RefGlyph> glyphs(FT_Face face, int em, std::string_view text, bool bold = false) {
        std::vector<RefGlyph> out;
        if (!face || FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em)))
            return out;
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                           static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < count; ++i)
            ids.push_back(info[i].codepoint);
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        for (unsigned id : ids)
            out.push_back(render(face, em, id, bold));
        return out;
    }

    RefGlyph render(FT_Face face, int em, unsigned id, bool bold = false) {
        RefGlyph g;
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em));
        if (FT_Load_Glyph(face, id, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
        if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD) &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&face->glyph->outline,
                                std::max(32L, std::lround(em * 64 / 24.0)));
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage.push_back(bm.buffer[y * bm.pitch + x]);
        return g;
    }

    std::string file_of(FT_Face face) const {
        for (const auto& [file, f] : faces_)
            if (f == face) return file;
        return "";
    }

    static char32_t first_char(std::string_view text) {
        const auto b = static_cast<unsigned char>(text[0]);
        if (b < 0x80) return b;
        int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (n == 0 || static_cast<std::size_t>(n) >= text.size()) return 0xFFFD;
        char32_t c = b & (0x3F >> n);
        for (int i = 1; i <= n; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0x3F);
        return c;
    }

private:
    static std::string match(const std::string& family, bool bold, char32_t covering) {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(p, FC_SCALABLE, FcTrue);
        if (covering) {
            FcCharSet* set = FcCharSetCreate();
            FcCharSetAddChar(set, covering);
            FcPatternAddCharSet(p, FC_CHARSET, set);
            FcCharSetDestroy(set);
        }
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, p, &result);
        FcPatternDestroy(p);
        std::string file;
        FcChar8* name = nullptr;
        if (found && FcPatternGetString(found, FC_FILE, 0, &name) == FcResultMatch && name)
            file = reinterpret_cast<const char*>(name);
        if (found) FcPatternDestroy(found);
        return file;
    }

    FT_Face open(const std::string& file) {
        if (file.empty()) return nullptr;
        if (auto it = faces_.find(file); it != faces_.end()) return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(library_, file.c_str(), 0, &f) != 0) f = nullptr;
        if (f) FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        faces_[file] = f;
        return f;
    }

    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

// ---- finding a glyph in a picture ---------------------------------------------------------------

int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// The glyph's pixels as the text colour laid over the background at its coverage.
std::uint32_t blended(std::uint32_t back, Color ink, int coverage) {
    const std::uint32_t fg = gfx::pixel_from_color(ink);
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int b = channel(back, shift), f = channel(fg, shift);
        out |= static_cast<std::uint32_t>(b + ((f - b) * coverage + 127 * ((f - b) >= 0 ? 1 : -1)) /
                                                  255)
               << shift;
    }
    return out;
}

// The top-left corners within `area` where the glyph shows, drawn in `ink` over `back` (a
// picture of the same place without the text): the pixels of its box within 2 of the blend,
// but for a few, and a few more where a neighbouring glyph overlaps the box and adds ink.
std::vector<pf::Point> find_glyph(const gfx::Surface& shot, const gfx::Surface& back,
                                  const RefGlyph& g, Color ink, pf::Rect area) {
    std::vector<pf::Point> found;
    if (g.width == 0 || g.height == 0) return found;
    const int box = g.width * g.height;
    const int wrong_allowed = std::max(1, box / 40), extra_allowed = std::max(2, box / 6);
    const std::uint32_t fg = gfx::pixel_from_color(ink);
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
        return d;
    };
    for (int y = area.top; y + g.height <= area.bottom; ++y)
        for (int x = area.left; x + g.width <= area.right; ++x) {
            int wrong = 0, extra = 0;
            for (int gy = 0; gy < g.height && wrong <= wrong_allowed && extra <= extra_allowed;
                 ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    const int cov = g.coverage[static_cast<std::size_t>(gy * g.width + gx)];
                    const std::uint32_t want = blended(back.pixel(x + gx, y + gy), ink, cov);
                    const std::uint32_t have = shot.pixel(x + gx, y + gy);
                    if (distance(want, have) <= 2) continue;
                    if (distance(have, fg) < distance(want, fg))
                        ++extra;
                    else
                        ++wrong;
                }
            if (wrong <= wrong_allowed && extra <= extra_allowed) found.push_back({x, y});
        }
    return found;
}

// Columns holding pixels unlike the background, [from, to); {0, 0} when none.
std::pair<int, int> ink_columns(const gfx::Surface& s, std::uint32_t background) {
    int from = s.width(), to = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if ((s.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                from = std::min(from, x);
                to = std::max(to, x + 1);
            }
    return from < to ? std::pair{from, to} : std::pair{0, 0};
}

gfx::Surface filled(int w, int h, Color c) {
    gfx::Surface s = gfx::Surface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = gfx::pixel_from_color(c);
    return s;
}

std::string output_path(const std::string& name) {
    std::string path = KORVEL_BINARY_DIR;
    path += "/tests/";
    path += name;
    return path;
}

// UTF-8 boundaries: the start of every character, and whether a combining mark (U+0300..U+036F,
// all this file uses) starts there.
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
}
bool mark_at(std::string_view s, std::size_t i) {
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xCC &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80;
}

class Utf8Controls : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        font = TFont::New("DejaVu Sans", 0, -kEm);
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        if (font) font->End();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }

    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    // A borderless white window of the given size.
    static std::shared_ptr<TWindow> plain_window(int width, int height) {
        auto w = std::make_shared<TWindow>();
        w->New({.nTop = 0,
                .nLeft = 0,
                .nBottom = height - 1,
                .nRight = width - 1,
                .cTitle = "Plain",
                .nStyle = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                .nClrFore = 0,
                .nClrBack = 0x00FFFFFF,
                .lPixel = true});
        return w;
    }

    std::shared_ptr<TSay> say(const std::shared_ptr<TWindow>& w, int top, const std::string& text,
                              int width, int height, bool right = false) {
        auto s = std::make_shared<TSay>();
        s->New({.nRow = top,
                .nCol = 0,
                .bText = [text] { return text; },
                .oWnd = w,
                .oFont = font,
                .lRight = right,
                .lPixels = true,
                .nClrText = 0,
                .nClrBack = 0x00FFFFFF,
                .nWidth = width,
                .nHeight = height});
        return s;
    }

    static constexpr int kEm = 20;
    std::shared_ptr<TFont> font;
    Reference ref;
};

// Each script in a static text: the first glyph on the screen is the one FreeType renders from
// the face fontconfig chose for it (a fallback face for CJK), and the text is drawn as wide as
// it measures (right alignment moves it by the control's width less the measured width).
TEST_F(Utf8Controls, SayShowsEveryScriptInTheChosenFaceAsWideAsItMeasures) {
    constexpr int kWidth = 300, kHeight = 30;
    auto w = plain_window(kWidth, kHeight * 2 * static_cast<int>(samples().size()));
    std::vector<std::shared_ptr<TSay>> says;
    int top = 0;
    for (const Sample& s : samples()) {
        says.push_back(say(w, top, s.text, kWidth, kHeight));
        says.push_back(say(w, top + kHeight, s.text, kWidth, kHeight, true));
        top += 2 * kHeight;
    }
    pump();
    gfx::write_png(pf::snapshot_window(w->hWnd), output_path("utf8_says.png"));
    const Handle dc = pf::get_dc(w->hWnd);
    const Handle old = pf::select_object(dc, font->hFont);
    for (std::size_t i = 0; i < samples().size(); ++i) {
        const Sample& s = samples()[i];
        SCOPED_TRACE(s.what);
        const auto& left = says[2 * i];
        const auto& right = says[2 * i + 1];
        EXPECT_EQ(left->GetText(), s.text);
        const gfx::Surface shot = pf::snapshot_window(left->hWnd);
        const gfx::Surface white = filled(shot.width(), shot.height(), 0x00FFFFFF);

        FT_Face face = ref.face_for("DejaVu Sans", false, s.text);
        ASSERT_NE(face, nullptr);
        const std::vector<RefGlyph> glyphs = ref.glyphs(face, kEm, s.text);
        ASSERT_FALSE(glyphs.empty());
        ASSERT_GT(glyphs.front().inked(), 3);
        const auto at = find_glyph(shot, white, glyphs.front(), 0, {0, 0, 40, kHeight});
        EXPECT_FALSE(at.empty()) << "the first glyph of " << ref.file_of(face)
                                 << " is not on the screen";
        // And every other glyph somewhere on the line (U+FFFD for the bad byte, the accent
        // over its letter, the joined forms of the Arabic word).
        for (std::size_t g = 1; g < glyphs.size(); ++g)
            EXPECT_FALSE(find_glyph(shot, white, glyphs[g], 0, {0, 0, kWidth, kHeight}).empty())
                << "glyph " << g << " of " << ref.file_of(face) << " is not on the screen";

        pf::Size measured{};
        ASSERT_TRUE(pf::get_text_extent(dc, s.text, &measured));
        EXPECT_GT(measured.width, 0);
        const auto l = ink_columns(shot, 0x00FFFFFF);
        const auto r = ink_columns(pf::snapshot_window(right->hWnd), 0x00FFFFFF);
        ASSERT_LT(l.first, l.second);
        EXPECT_EQ(r.first - l.first, kWidth - measured.width);
        EXPECT_EQ(r.second - l.second, kWidth - measured.width);
    }
    pf::select_object(dc, old);
    pf::release_dc(w->hWnd, dc);
}

// The caption of a window shows the title in every script, and the title reads back unchanged.
TEST_F(Utf8Controls, TitlesShowInTheCaptionAndReadBack) {
    auto w = std::make_shared<TWindow>();
    w->New({.nTop = 10, .nLeft = 10, .nBottom = 209, .nRight = 409, .cTitle = "", .lPixel = true});
    pf::show_window(w->hWnd, SW_SHOWNORMAL);
    pump();
    const gfx::Surface back = pf::snapshot_window(w->hWnd);
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.what);
        w->cTitle(s.text);
        pump();
        EXPECT_EQ(w->cTitle(), s.text);
        const gfx::Surface shot = pf::snapshot_window(w->hWnd);
        if (std::string(s.what) == "cyrillic") gfx::write_png(shot, output_path("utf8_title.png"));
        // The caption's title is bold "Tahoma" at 11 pixels, DejaVu Sans Bold here.
        FT_Face face = ref.face_for("DejaVu Sans", true, s.text);
        const std::vector<RefGlyph> glyphs = ref.glyphs(face, 11, s.text, true);
        ASSERT_FALSE(glyphs.empty());
        bool seen = false;
        for (int colour : {9, 19}) // active or inactive caption text
            seen = seen ||
                   !find_glyph(shot, back, glyphs.front(), pf::sys_color(colour), {0, 0, 80, 30})
                        .empty();
        EXPECT_TRUE(seen) << "the first glyph of " << ref.file_of(face) << " is not in the caption";
    }
}

// A title too long for its caption ends in "..." after whole characters, a base letter never
// parted from its mark: the caption shows exactly what a title of that prefix and "..." shows.
TEST_F(Utf8Controls, ACaptionEllipsisCutsBetweenClusters) {
    const std::string title = "Ke\xCC\x81\xCC\x81 \xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C "
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "e\xCC\x81"
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC";
    for (int width = 110; width <= 250; width += 10) {
        SCOPED_TRACE(width);
        auto w = std::make_shared<TWindow>();
        w->New({.nTop = 10,
                .nLeft = 10,
                .nBottom = 109,
                .nRight = 10 + width - 1,
                .cTitle = title,
                .lPixel = true});
        pf::show_window(w->hWnd, SW_SHOWNORMAL);
        pump();
        const gfx::Surface shot = pf::snapshot_window(w->hWnd);
        std::vector<std::size_t> matches;
        for (std::size_t cut : char_starts(title)) {
            if (cut == 0 || cut == title.size()) continue;
            w->cTitle(title.substr(0, cut) + "...");
            pump();
            const gfx::Surface candidate = pf::snapshot_window(w->hWnd);
            bool same = true;
            for (int y = 0; y < 22 && same; ++y)
                for (int x = 0; x < shot.width() && same; ++x)
                    same = shot.pixel(x, y) == candidate.pixel(x, y);
            if (same) matches.push_back(cut);
        }
        // A longer prefix is cut again to the same, so the shortest one that matches is the cut.
        ASSERT_FALSE(matches.empty()) << "no prefix and \"...\" looks like the caption";
        EXPECT_FALSE(mark_at(title, matches.front()))
            << "cut before a mark at byte " << matches.front();
        pf::destroy_window(w->hWnd);
        pump();
    }
}

// Word breaks in a static text fall between words: every line shows a run of whole words.
TEST_F(Utf8Controls, WordBreaksKeepWordsWhole) {
    const std::vector<std::string> words = {
        "Ke\xCC\x81\xCC\x81",
        "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C",
        "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
        "e\xCC\x81t\xC3\xA9",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
        "na\xCC\x88ive"};
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    constexpr int kWidth = 130, kLine = 30;
    auto w = plain_window(1000, 400);
    auto all = say(w, 0, text, kWidth, 400);
    pump();
    const gfx::Surface shot = pf::snapshot_window(all->hWnd);
    gfx::write_png(shot, output_path("utf8_word_breaks.png"));
    // The font's cell height: the static text draws one line per cell.
    const Handle dc = pf::get_dc(w->hWnd);
    const Handle old = pf::select_object(dc, font->hFont);
    pf::Size cell{};
    pf::get_text_extent(dc, "x", &cell);
    pf::select_object(dc, old);
    pf::release_dc(w->hWnd, dc);
    ASSERT_GT(cell.height, 0);
    ASSERT_LE(cell.height, kLine);

    // Lines drawn alone, wide enough never to break.
    auto probe = say(w, 0, "", 1000, cell.height);
    std::size_t next = 0;
    int lines = 0;
    for (int y = 0; next < words.size(); y += cell.height, ++lines) {
        ASSERT_LT(y + cell.height, shot.height()) << "words left over";
        // The longest run of whole words starting at `next` that this line shows.
        std::optional<std::size_t> shown;
        std::string run;
        for (std::size_t j = next; j < words.size(); ++j) {
            run += (j == next ? "" : " ") + words[j];
            probe->SetText(run);
            pump();
            const gfx::Surface p = pf::snapshot_window(probe->hWnd);
            bool same = true;
            for (int py = 0; py < cell.height && same; ++py)
                for (int x = 0; x < p.width() && same; ++x)
                    same = (p.pixel(x, py) & 0xFFFFFF) ==
                           (x < kWidth ? shot.pixel(x, y + py) & 0xFFFFFF : 0xFFFFFFu);
            if (same) shown = j + 1;
        }
        ASSERT_TRUE(shown) << "line " << lines << " is no run of whole words";
        next = *shown;
    }
    EXPECT_GT(lines, 2);
}

// A right-to-left line mixing Hebrew, a Latin word and a number: the paragraph runs right to
// left (its first strong character is Hebrew), the Hebrew words read right to left, the Latin
// word and the number keep their own order, left of the first Hebrew word.
TEST_F(Utf8Controls, AMixedLineIsOrderedForDisplay) {
    const std::string text = "\xD7\xA9\xD7\x9C\xD7\x9D abc 123 \xD7\x90\xD7\x91\xD7\x92";
    auto w = plain_window(400, 40);
    auto s = say(w, 0, text, 400, 30);
    pump();
    const gfx::Surface shot = pf::snapshot_window(s->hWnd);
    gfx::write_png(shot, output_path("utf8_bidi.png"));
    const gfx::Surface white = filled(shot.width(), shot.height(), 0x00FFFFFF);
    FT_Face face = ref.face_for("DejaVu Sans", false, "a");
    auto x_of = [&](const char* ch) {
        const std::vector<RefGlyph> g = ref.glyphs(face, kEm, ch);
        if (g.size() != 1) return -1;
        const auto at = find_glyph(shot, white, g[0], 0, {0, 0, 400, 30});
        EXPECT_EQ(at.size(), 1u) << "where is " << ch;
        return at.empty() ? -1 : at[0].x - g[0].left;
    };
    const int shin = x_of("\xD7\xA9"), lamed = x_of("\xD7\x9C"), mem = x_of("\xD7\x9D");
    const int a = x_of("a"), b = x_of("b"), c = x_of("c");
    const int one = x_of("1"), two = x_of("2"), three = x_of("3");
    const int alef = x_of("\xD7\x90"), bet = x_of("\xD7\x91"), gimel = x_of("\xD7\x92");
    for (int x : {shin, lamed, mem, a, b, c, one, two, three, alef, bet, gimel})
        ASSERT_GE(x, 0);
    EXPECT_GT(shin, lamed);
    EXPECT_GT(lamed, mem);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_LT(c, one);     // "abc 123" in its own order
    EXPECT_LT(three, mem); // left of the first Hebrew word
    EXPECT_GT(alef, bet);
    EXPECT_GT(bet, gimel);
    EXPECT_LT(alef, a); // the last Hebrew word leftmost
}

// Hebrew and Arabic on one line, one face and one direction: the Arabic word is still joined
// as Arabic (its letters take their connected forms), as it is alone.
TEST_F(Utf8Controls, ArabicBesideHebrewIsJoined) {
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    auto w = plain_window(400, 40);
    auto s = say(w, 0, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " + arabic, 400, 30);
    pump();
    const gfx::Surface shot = pf::snapshot_window(s->hWnd);
    const gfx::Surface white = filled(shot.width(), shot.height(), 0x00FFFFFF);
    FT_Face face = ref.face_for("DejaVu Sans", false, arabic);
    const std::vector<RefGlyph> joined = ref.glyphs(face, kEm, arabic);
    ASSERT_EQ(joined.size(), 5u);
    for (std::size_t i = 0; i < joined.size(); ++i)
        EXPECT_FALSE(find_glyph(shot, white, joined[i], 0, {0, 0, 400, 30}).empty())
            << "glyph " << i << " of the joined word";
}

// A menu bar entry in every script, drawn by the menu code in its own font ("Tahoma" at 11
// pixels, DejaVu Sans here).
TEST_F(Utf8Controls, MenuBarEntriesShowEveryScript) {
    auto w = std::make_shared<TWindow>();
    w->New({.nTop = 10,
            .nLeft = 10,
            .nBottom = 209,
            .nRight = 509,
            .cTitle = "Menus",
            .lPixel = true});
    pf::show_window(w->hWnd, SW_SHOWNORMAL);
    auto bar_of = [](const std::string& prompt) {
        MENUBEGIN();
        MENUADDITEM(prompt);
        return MENUEND();
    };
    w->SetMenu(bar_of(""));
    pump();
    const gfx::Surface back = pf::snapshot_window(w->hWnd);
    const pf::Point client = pf::client_to_screen(w->hWnd, {0, 0});
    const pf::Rect outer = pf::window_rect(w->hWnd);
    const int bar_top = client.y - outer.top - 20;
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.what);
        w->SetMenu(bar_of(s.text));
        pump();
        const gfx::Surface shot = pf::snapshot_window(w->hWnd);
        if (std::string(s.what) == "cjk") gfx::write_png(shot, output_path("utf8_menu.png"));
        FT_Face face = ref.face_for("DejaVu Sans", false, s.text);
        const std::vector<RefGlyph> glyphs = ref.glyphs(face, 11, s.text);
        ASSERT_FALSE(glyphs.empty());
        EXPECT_FALSE(find_glyph(shot, back, glyphs.front(), pf::sys_color(7),
                                {0, std::max(0, bar_top), 80, client.y - outer.top})
                         .empty())
            << "the first glyph of " << ref.file_of(face) << " is not in the menu bar";
    }
}

// A folder's tab prompts in every script, in the folder's font (the GUI font, "Tahoma" at 11
// pixels: DejaVu Sans here).
TEST_F(Utf8Controls, FolderTabsShowEveryScript) {
    constexpr Color kInk = 0x00800000;
    auto w = plain_window(900, 200);
    auto make = [&](const std::string& prompt) {
        auto f = std::make_shared<TFolderEx>();
        f->New({.nRow = 0,
                .nCol = 0,
                .nWidth = 200,
                .nHeight = 150,
                .oWnd = w,
                .lPixel = true,
                .aPrompts = Value(ValueList{Value(prompt)}),
                .bClrText = [](TFolderEx&, int) { return static_cast<int>(kInk); }});
        pump();
        return f;
    };
    auto empty = make("");
    const gfx::Surface back = pf::snapshot_window(empty->hWnd);
    pf::destroy_window(empty->hWnd);
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.what);
        auto f = make(s.text);
        const gfx::Surface shot = pf::snapshot_window(f->hWnd);
        if (std::string(s.what) == "arabic") gfx::write_png(shot, output_path("utf8_tab.png"));
        FT_Face face = ref.face_for("DejaVu Sans", false, s.text);
        const std::vector<RefGlyph> glyphs = ref.glyphs(face, 11, s.text);
        ASSERT_FALSE(glyphs.empty());
        EXPECT_FALSE(
            find_glyph(shot, back, glyphs.front(), kInk, {0, 0, 200, f->nFolderHeight + 4}).empty())
            << "the first glyph of " << ref.file_of(face) << " is not on the tab";
        pf::destroy_window(f->hWnd);
        pump();
    }
}

// ---- old files ----------------------------------------------------------------------------------

class OldFiles : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        dir =
            std::filesystem::temp_directory_path() / ("korvel_utf8_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        std::filesystem::remove_all(dir);
    }
    static void write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

// An INI file an earlier version wrote holds Windows-1252 bytes in its section names, keys and
// values: they are found by their UTF-8 names, listed and read in UTF-8, and an edit goes into
// the old section instead of a second one.
TEST_F(OldFiles, AWindows1252IniFileReadsBackInUtf8) {
    const std::string file = (dir / "old.ini").string();
    write(file, "[R\xE9glages]\r\nCl\xE9=Caf\xE9 \x80\r\nWidth=640\r\n");
    auto ini = TIni::New(file);
    ini->lAutoSet = false;
    const std::string section = "R\xC3\xA9glages", key = "Cl\xC3\xA9";
    EXPECT_EQ(ini->Get(section, key, ""), Value("Caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(ini->Get("r\xC3\xA9GLAGES", "width", 0), Value(640));
    EXPECT_EQ(ini->Sections(), std::vector<std::string>{section});
    ASSERT_TRUE(ini->Set(section, "Height", 480));
    ASSERT_TRUE(ini->Set(section, "Note", "\xD0\x96"));
    EXPECT_EQ(read(file), "[R\xE9glages]\r\nCl\xE9=Caf\xE9 \x80\r\nWidth=640\r\nHeight=480\r\n"
                          "Note=\xD0\x96\r\n");
    EXPECT_EQ(ini->Get(section, "Note", ""), Value("\xD0\x96"));
}

// A property file an earlier version wrote with a Windows-1252 title loads with the title in
// UTF-8, and is saved again in UTF-8.
TEST_F(OldFiles, AWindows1252PropertyFileLoadsAndSavesInUtf8) {
    auto rec16 = [](std::size_t n) {
        return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
    };
    const std::string title = "Caf\xE9 \x80";
    const std::string entry = rec16(6) + "cTitle" + "C" + rec16(title.size()) + title;
    const std::string body = rec16(7) + "TWINDOW" + rec16(1) + entry;
    const std::string record = "O" + rec16(body.size()) + body + "\x1A";
    const std::string file = (dir / "old.kvo").string();
    write(file, record);
    auto w = std::make_shared<TWindow>();
    w->New({.nTop = 0, .nLeft = 0, .nBottom = 99, .nRight = 99, .cTitle = "New", .lPixel = true});
    ASSERT_TRUE(w->LoadFile(file));
    EXPECT_EQ(w->cTitle(), "Caf\xC3\xA9 \xE2\x82\xAC");
    const std::string again = (dir / "new.kvo").string();
    ASSERT_TRUE(w->SaveFile(again));
    EXPECT_NE(read(again).find("Caf\xC3\xA9 \xE2\x82\xAC"), std::string::npos);
    EXPECT_EQ(read(again).find(title), std::string::npos);
}

} // namespace
