// TFont: sharing, stock faces, derived fonts, sizes, activation, the font dialog.
#include "classes/font.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "winapi/gdiobj.h"

#include "resources/resources_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

using namespace korvel;
using korvel::testing::ResourceTest;

class Fonts : public ResourceTest {};
namespace pf = korvel::platform;

namespace {

// True while the font is in TFont::aFonts(), the list New searches for a matching font; the tests
// use it to see when End has dropped a font.
bool cached(const std::shared_ptr<TFont>& f) {
    const auto& c = TFont::aFonts();
    return std::find(c.begin(), c.end(), f) != c.end();
}

std::shared_ptr<TFont> arial(int height) {
    return TFont::New("Arial", 0, height);
}

// Clears the scripted dialog reply before the base teardown, so a reply set in one test cannot
// answer a CHOOSEFONT in a later one.
class FontDialog : public Fonts {
protected:
    void TearDown() override {
        KvSetChooseFontReply(std::nullopt);
        Fonts::TearDown();
    }
};

} // namespace

// Each New with the same description returns the same object and raises nCount. The GDI font lives
// until the count reaches zero: after the first End it is still a font and still cached, and after
// the second it is deleted, dropped from the cache and hFont is zeroed.
TEST_F(Fonts, SameDescriptionSharesOneFont) {
    auto a = arial(-12);
    auto b = arial(-12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->nCount, 2);
    EXPECT_TRUE(a->lNew == false); // the second New handed out the cached font
    EXPECT_TRUE(a->lDestroy);
    const Handle h = a->hFont;
    EXPECT_EQ(pf::font_info(h)->face_name, "Arial");
    EXPECT_EQ(pf::font_info(h)->height, -12);
    a->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::Font);
    EXPECT_TRUE(cached(a));
    b->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
    EXPECT_FALSE(cached(a));
    EXPECT_EQ(a->hFont, 0u);

    // Face names are case-sensitive in the key.
    auto upper = TFont::New("ARIAL", 0, -12);
    auto lower = TFont::New("arial", 0, -12);
    // The two spellings are separate fonts, so each needs its own End.
    EXPECT_NE(upper, lower);
    upper->End();
    lower->End();
}

TEST_F(Fonts, ConstructorRules) {
    struct Case {
        const char* face;
        int height;
        const char* expectFace;
        int expectHeight;
    };
    // A face starting with "sys", in any case, becomes TAHOMA. Its height -8 is raised to -12,
    // while -14 and a positive 8 are kept; a plain Tahoma keeps -8.
    const Case cases[] = {{"systahoma", -8, "TAHOMA", -12},
                          {"SysTahoma", -14, "TAHOMA", -14},
                          {"SYSTAHOMA", 8, "TAHOMA", 8},
                          {"Tahoma", -8, "Tahoma", -8}};
    for (const Case& c : cases) {
        auto f = TFont::New(c.face, 0, c.height);
        EXPECT_EQ(f->cFaceName, c.expectFace);
        EXPECT_EQ(f->nInpHeight, c.expectHeight);
        f->End();
    }
    // Bold adds 700 to the weight asked for; Bold() asks for 700 since Modify passes no weight.
    auto heavy = TFont::New("Arial", 0, -12, false, true, 0, 0, 400);
    // The weight 956 shows up both in the object and in the created font. Every font handed back
    // below is a separate share that needs its own End.
    EXPECT_EQ(heavy->nWeight, 956);
    EXPECT_EQ(pf::font_info(heavy->hFont)->weight, 956);
    auto bold = heavy->Bold();
    EXPECT_EQ(bold->nWeight, 700);
    EXPECT_TRUE(bold->lBold);
    auto plain = bold->Bold(false);
    EXPECT_EQ(plain->nWeight, 0);
    EXPECT_FALSE(plain->lBold);
    for (const auto& f : {heavy, bold, plain})
        f->End();

    // Defaults: the system font face, height 14.
    auto def = TFont::New();
    EXPECT_EQ(def->cFaceName, "SYSTEM_FONT");
    def->End();
}

TEST_F(Fonts, StockFacesTakeTheirMetrics) {
    // Stock face names match in any case and give the stock handle instead of a new font. The
    // width 5 and height -30 asked for are replaced by the stock font's own metrics.
    const std::pair<const char*, int> cases[] = {{"ansi_var_font", ANSI_VAR_FONT},
                                                 {"OEM_FIXED_FONT", OEM_FIXED_FONT},
                                                 {"ANSI_FIXED_FONT", ANSI_FIXED_FONT},
                                                 {"SYSTEM_FONT", SYSTEM_FONT},
                                                 {"Device_Default_Font", DEVICE_DEFAULT_FONT},
                                                 {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT}};
    for (auto [face, index] : cases) {
        SCOPED_TRACE(face);
        auto f = TFont::New(face, 5, -30);
        EXPECT_EQ(f->hFont, GETSTOCKOBJECT(index));
        const auto info = GETFONTINFO(f->hFont);
        ASSERT_TRUE(info);
        EXPECT_GT(info->nHeight, 0);
        EXPECT_EQ(f->nInpHeight, info->nHeight);
        EXPECT_EQ(f->nInpWidth, info->nWidth);
        EXPECT_EQ(f->lBold, info->lBold);
        // lDestroy is false and the font is not cached, so End never deletes the stock object, as
        // the check after End confirms.
        EXPECT_FALSE(f->lDestroy);
        EXPECT_TRUE(f->lNew);
        EXPECT_FALSE(cached(f));
        f->End();
        EXPECT_EQ(pf::object_type(GETSTOCKOBJECT(index)), pf::GdiType::Font);
    }
    // GETFONTINFO gives nothing for 0 or for a handle that is not a font.
    EXPECT_TRUE(GETFONTINFO(GETSTOCKOBJECT(SYSTEM_FONT))->lBold);
    EXPECT_FALSE(GETFONTINFO(0));
    EXPECT_FALSE(GETFONTINFO(GETSTOCKOBJECT(WHITE_BRUSH)));
}

TEST_F(Fonts, PointSizes) {
    // These pairs pin the height-to-points conversion exactly. For example -16 gives 12, -14 gives
    // 10.75 while -13 gives 10, and a positive 16 gives a negative -12.
    const std::pair<int, double> cases[] = {{-16, 12}, {-15, 11}, {-13, 10}, {-14, 10.75}, {-12, 9},
                                            {-8, 6},   {0, 0},    {-11, 8},  {16, -12}};
    for (auto [height, size] : cases) {
        TFont f;
        f.nInpHeight = height;
        EXPECT_DOUBLE_EQ(f.nSize(), size) << height;
    }
    TFont f;
    EXPECT_EQ(f.nHeight(), 0); // absent height
    f.nInpHeight = -25;
    // nHeight() reports the size of the height without its sign: -25 gives 25.
    EXPECT_EQ(f.nHeight(), 25);
    EXPECT_EQ(f.nWidth(), 11); // 25 x 0.44
    f.nInpWidth = 7;
    // A width that is set replaces the estimate taken from the height.
    EXPECT_EQ(f.nWidth(), 7);
}

// Because another holder shares f, the setters hand back a different font built from f's
// description with one value changed, leaving f's key, handle and GDI height as they were.
TEST_F(Fonts, SettersGiveBackANewFont) {
    auto f = arial(-12);
    auto other = arial(-12); // a second user of the same font
    const Handle h = f->hFont;
    auto taller = f->nHeight(-20);
    auto wider = f->nWidth(9);
    EXPECT_NE(taller, f);
    EXPECT_NE(wider, f);
    // The shared font is untouched: its key still matches its handle.
    EXPECT_EQ(f->nInpHeight, -12);
    EXPECT_EQ(f->nInpWidth, 0);
    EXPECT_EQ(f->hFont, h);
    EXPECT_EQ(pf::font_info(h)->height, -12);
    EXPECT_EQ(taller->nInpHeight, -20);
    EXPECT_EQ(pf::font_info(taller->hFont)->height, -20);
    EXPECT_EQ(wider->nInpWidth, 9);
    EXPECT_EQ(wider->nInpHeight, -12);
    EXPECT_EQ(pf::font_info(wider->hFont)->width, 9);
    EXPECT_EQ(arial(-12), f);
    // f, other and the call just above hold three shares, which is why f is ended twice in the
    // loop.
    EXPECT_EQ(f->nCount, 3);
    for (const auto& x : {f, other, f, taller, wider})
        x->End();
}

TEST_F(Fonts, FontsForADeviceScaleByItsResolution) {
    // The height is in points: height x (pixels per inch / 72), truncated, before the cache is
    // searched, so a font for a device is another font than the same one for the screen.
    auto printer = std::make_shared<TDevice>();
    printer->nLogPixelY = 600;
    auto screen = std::make_shared<TDevice>(); // 96: 12 points are 16 pixels, exactly
    auto plain = std::make_shared<TDevice>();
    plain->nLogPixelY = 72; // one pixel a point: the screen font itself
    auto f = arial(-12);
    auto p = TFont::New("Arial", 0, -12, false, false, 0, 0, 0, false, false, false, 0, 0, 0, 0,
                        printer);
    auto s =
        TFont::New("Arial", 0, -12, false, false, 0, 0, 0, false, false, false, 0, 0, 0, 0, screen);
    auto same =
        TFont::New("Arial", 0, -12, false, false, 0, 0, 0, false, false, false, 0, 0, 0, 0, plain);
    // 12 points on a 600-pixel-per-inch device: -12 x 600 / 72 = -100 exactly.
    EXPECT_EQ(p->nInpHeight, -100);
    EXPECT_EQ(pf::font_info(p->hFont)->height, -100);
    EXPECT_EQ(s->nInpHeight, -16);
    EXPECT_NE(p, f);
    EXPECT_NE(s, f);
    // At 72 pixels per inch the scaled height stays -12, the same key as f, so the cached font is
    // returned and f's count becomes 2.
    EXPECT_EQ(same, f);
    EXPECT_EQ(f->nCount, 2);
    for (const auto& x : {f, p, s, same})
        x->End();
}

TEST_F(Fonts, DerivedFonts) {
    auto f = TFont::New("Tahoma", 0, -11, false, false, 450);
    struct Case {
        std::shared_ptr<TFont> font;
        int escapement;
    };
    // Rotate with no argument adds 900 and results are brought into 0..3599: 450 + 900 = 1350, 450
    // - 900 = -450 becomes 3150, 450 - 5000 = -4550 becomes 2650, and 450 + 3150 = 3600 becomes 0.
    // Escapement(4000) gives 400, and Escapement() keeps 450.
    const Case cases[] = {{f->Rotate(), 1350},      {f->Rotate(-900), 3150},
                          {f->Rotate(-5000), 2650}, {f->Escapement(4000), 400},
                          {f->Escapement(), 450},   {f->Rotate(3150), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.font->nEscapement, c.escapement);
        EXPECT_EQ(c.font->cFaceName, "Tahoma");
        EXPECT_EQ(c.font->nInpHeight, -11);
        c.font->End();
    }
    // The intermediate italic font is left unended here, so the cached italic font still holds a
    // share.
    auto styled = f->Italic()->Underline();
    // Italic() gave a font the caller owns; here it is only a stepping stone.
    auto italic = f->Italic();
    EXPECT_TRUE(italic->lItalic);
    EXPECT_EQ(italic->nCount, 2); // the stepping stone and this one
    // Two Ends, one for the intermediate font and one for this call, give back both shares.
    italic->End();
    italic->End();
    EXPECT_TRUE(styled->lItalic && styled->lUnderline && !styled->lStrikeOut);
    auto struck = styled->StrikeOut();
    EXPECT_TRUE(pf::font_info(struck->hFont)->strike_out);
    // Modify changes only the height; the strike-out carried in from struck stays set.
    auto small = struck->Modify(-8);
    EXPECT_EQ(small->nInpHeight, -8);
    EXPECT_TRUE(small->lStrikeOut);
    EXPECT_EQ(f->nEscapement, 450); // the receiver never changes
    EXPECT_FALSE(f->lItalic);
    for (const auto& x : {small, struck, styled, f})
        x->End();
}

// Each Activate selects the font into a DC and remembers that DC's previous font. DeActivate puts
// back the font recorded for that same DC, so the order of deactivation across DCs does not
// matter, and nothing is left recorded afterwards.
TEST_F(Fonts, NestedActivationsRestoreTheirOwnFont) {
    auto f = arial(-12);
    const Handle dc1 = pf::create_compatible_dc(0);
    const Handle dc2 = pf::create_compatible_dc(0);
    const Handle first = GETSTOCKOBJECT(ANSI_VAR_FONT);
    const Handle second = GETSTOCKOBJECT(SYSTEM_FIXED_FONT);
    pf::select_object(dc1, first);
    pf::select_object(dc2, second);

    f->Activate(dc1);
    f->Activate(dc2);
    EXPECT_EQ(pf::current_object(dc1, pf::GdiType::Font), f->hFont);
    EXPECT_EQ(pf::current_object(dc2, pf::GdiType::Font), f->hFont);
    f->DeActivate(dc1);
    EXPECT_EQ(pf::current_object(dc1, pf::GdiType::Font), first);
    f->DeActivate(dc2);
    EXPECT_EQ(pf::current_object(dc2, pf::GdiType::Font), second);
    EXPECT_EQ(f->hFontOld, 0u);

    // Twice on one DC unwinds in order; a DeActivate without Activate does nothing.
    f->Activate(dc1);
    auto g = arial(-20);
    // g is stacked on top of f on dc1, so its DeActivate brings back f, and its second, unmatched
    // DeActivate leaves f selected.
    g->Activate(dc1);
    g->DeActivate(dc1);
    EXPECT_EQ(pf::current_object(dc1, pf::GdiType::Font), f->hFont);
    g->DeActivate(dc1);
    EXPECT_EQ(pf::current_object(dc1, pf::GdiType::Font), f->hFont);
    f->DeActivate(dc1);
    EXPECT_EQ(pf::current_object(dc1, pf::GdiType::Font), first);
    f->Activate(0); // a bad DC is refused
    f->DeActivate(0);

    pf::delete_dc(dc1);
    pf::delete_dc(dc2);
    g->End();
    f->End();
}

TEST_F(Fonts, LongFaceNamesAreCut) {
    const std::string longFace(200, 'Q');
    LogFontDesc d;
    d.nHeight = -12;
    d.cFaceName = longFace;
    // CREATEFONT keeps only the first 31 characters of a 200-character face name.
    const Handle h = CREATEFONT(d);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pf::font_info(h)->face_name, std::string(31, 'Q'));
    EXPECT_TRUE(DELETEOBJECT(h));

    // A 45-character face passed to New still yields a font whose name is cut to 31. The text from
    // GETFONTINFO is checked only for being at most 79 characters.
    auto f = TFont::New(std::string(40, 'Z') + "Arial", 0, -12);
    ASSERT_NE(f->hFont, 0u);
    EXPECT_EQ(pf::font_info(f->hFont)->face_name.size(), 31u);
    const auto info = GETFONTINFO(f->hFont);
    ASSERT_TRUE(info);
    EXPECT_LE(info->cFaceName.size(), 79u);
    f->End();
}

TEST_F(Fonts, FailedDeleteKeepsTheFontCached) {
    auto f = arial(-17);
    const Handle h = f->hFont;
    const Handle dc = pf::create_compatible_dc(0);
    // Selecting the font into a DC makes its deletion fail when End runs.
    const Handle old = pf::select_object(dc, h);
    f->End();
    // When the delete fails the handle is kept, the count is 0, and the font stays cached. One
    // line goes to resources.txt: stamp, message, then handle, 0 and .T. separated by tabs, ending
    // in CR LF.
    EXPECT_EQ(f->hFont, h);
    EXPECT_EQ(f->nCount, 0);
    EXPECT_TRUE(cached(f));
    EXPECT_TRUE(std::regex_match(
        read_file("resources.txt"),
        std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: DeleteObject\( ::hFont \) failed from )"
                   R"(TFont:End\(\)\t)" +
                   std::to_string(h) + R"(\t0\t\.T\.\t\r\n)")))
        << read_file("resources.txt");
    // Handed out again, then deleted once it is free.
    EXPECT_EQ(arial(-17), f);
    // The cached font is handed out again with one share. Once the DC lets go of it, the next End
    // deletes it and removes it from the cache.
    EXPECT_EQ(f->nCount, 1);
    pf::select_object(dc, old);
    pf::delete_dc(dc);
    f->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
    EXPECT_FALSE(cached(f));
}

TEST_F(Fonts, EqualityAndWrapping) {
    auto a = arial(-12);
    TFont copy = *a;
    // The copy compares equal until a single field such as lUnderline differs.
    EXPECT_TRUE(copy == *a);
    copy.lUnderline = true;
    EXPECT_FALSE(copy == *a);

    const Handle native =
        CREATEFONT(LogFontDesc{-15, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 0, "Tahoma"});
    // Wrap takes an existing handle and reads bold, face and a positive height from it. It starts
    // with one share and lDestroy false, and stays out of the cache, so End leaves the handle for
    // its owner to delete.
    auto w = TFont::Wrap(native);
    EXPECT_EQ(w->hFont, native);
    EXPECT_EQ(w->nCount, 1);
    EXPECT_FALSE(w->lDestroy);
    EXPECT_TRUE(w->lBold);
    EXPECT_EQ(w->cFaceName, "Tahoma");
    EXPECT_GT(w->nInpHeight.value_or(0), 0);
    EXPECT_FALSE(cached(w));
    w->End();
    EXPECT_EQ(pf::object_type(native), pf::GdiType::Font); // not the wrapper's to delete
    EXPECT_TRUE(DELETEOBJECT(native));
    a->End();
}

TEST_F(Fonts, SourceText) {
    auto f = TFont::New("Arial", 0, -12, false, true);
    // With the default variable oFont the text uses the DEFINE FONT form. It has two spaces after
    // the quoted name and a clause only for options that are set, here BOLD.
    EXPECT_EQ(f->cGenPrg(), "DEFINE FONT oFont NAME 'Arial'  SIZE 0,-12 BOLD");
    auto g = TFont::New("Arial", 6, -12, false, false, 900, 0, 300, true);
    EXPECT_EQ(g->cGenPrg("oF"),
              "DEFINE FONT oF NAME 'Arial'  SIZE 6,-12 ITALIC WEIGHT 300 ESCAPEMENT 900");
    auto h = TFont::New("Arial", 0, -12, false, false, 0, 0, 0, false, false, true);
    // With the eleventh argument set, the DEFINE FONT form is not used and the text is a full New
    // call listing every argument.
    EXPECT_EQ(h->cGenPrg(), "oFont := TFont():New( 'Arial', 0, -12, .F., .F., 0, 0, 0, .F., .F., "
                            ".T., 0, 0, 0, 0, nil, 0 )");
    for (const auto& x : {f, g, h})
        x->End();
}

TEST_F(FontDialog, RequestFlagsAndColour) {
    const LogFontDesc reply{-19,   4, 0, 0, 400, true, false,
                            false, 0, 0, 0, 0,   0,    "Verdana" + std::string(40, 'x')};
    struct Case {
        bool withFont;
        bool withColor;
        Handle printer;
        std::uint32_t flags;
        std::uint32_t expectFlags;
        bool colorWritten;
    };
    // With no caller flags the base is 0x09; an initial font adds 0x40 and a colour adds 0x100. A
    // printer DC gives 0x14B whether or not a colour is passed, and the colour is then not written
    // back. Caller flags of 0x4000 are used as they are, and the colour is not written back
    // either.
    const Case cases[] = {
        {false, false, 0, 0, 0x09, false},      {true, false, 0, 0, 0x49, false},
        {false, true, 0, 0, 0x109, true},       {true, true, 0, 0, 0x149, true},
        {true, true, 0x1234, 0, 0x14B, false},  {true, false, 0x1234, 0, 0x14B, false},
        {true, true, 0, 0x4000, 0x4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectFlags);
        KvSetChooseFontReply(reply, 0x00ABCDEF);
        LogFontDesc initial;
        initial.cFaceName = std::string(50, 'F');
        Color color = 0x112233;
        const auto got = CHOOSEFONT(c.withFont ? std::optional(initial) : std::nullopt,
                                    c.withColor ? &color : nullptr, c.printer, c.flags);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->nHeight, -19);
        // The reply face is cut to 31 characters, as is the initial face in the request.
        EXPECT_EQ(got->cFaceName, ("Verdana" + std::string(40, 'x')).substr(0, 31));
        const auto& req = KvLastChooseFontRequest();
        ASSERT_TRUE(req);
        EXPECT_EQ(req->nFlags, c.expectFlags);
        EXPECT_EQ(req->nColor, c.withColor ? 0x112233u : 0u);
        EXPECT_EQ(req->hPrinterDC, c.printer);
        if (c.withFont) {
            EXPECT_EQ(req->aFont.cFaceName, std::string(31, 'F'));
        }
        EXPECT_EQ(color, c.colorWritten ? 0x00ABCDEFu : 0x112233u);
    }
    KvSetChooseFontReply(std::nullopt);
    EXPECT_FALSE(KvLastChooseFontRequest());
    Color color = 5;
    // A cancel returns nothing, but the request is still recorded.
    EXPECT_FALSE(CHOOSEFONT(std::nullopt, &color));
    EXPECT_EQ(color, 5u); // a cancel leaves the colour alone
    EXPECT_TRUE(KvLastChooseFontRequest());
}

TEST_F(FontDialog, NewFromTheUser) {
    KvSetChooseFontReply(
        LogFontDesc{-21, 0, 0, 0, 700, false, true, false, 0, 0, 0, 0, 0, "Tahoma"});
    // A true fourth argument opens the dialog first. The reply's face, height, bold and underline
    // replace the arguments.
    auto f = TFont::New("Arial", 0, -12, true);
    EXPECT_EQ(f->cFaceName, "Tahoma");
    EXPECT_EQ(f->nInpHeight, -21);
    EXPECT_TRUE(f->lBold);
    EXPECT_TRUE(f->lUnderline);
    EXPECT_EQ(KvLastChooseFontRequest()->nFlags, 0x109u); // no initial font, colour present
    f->End();

    // Weight 400 is the only one that is not bold.
    KvSetChooseFontReply(
        LogFontDesc{-21, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Tahoma"});
    auto normal = TFont::New("Arial", 0, -12, true);
    EXPECT_FALSE(normal->lBold);
    normal->End();

    // Cancelled, or an empty face: the arguments stand.
    for (auto reply : {std::optional<LogFontDesc>{}, std::optional<LogFontDesc>{LogFontDesc{}}}) {
        KvSetChooseFontReply(reply);
        auto g = TFont::New("Arial", 0, -12, true);
        EXPECT_EQ(g->cFaceName, "Arial");
        EXPECT_EQ(g->nInpHeight, -12);
        // The dialog is asked even when its answer is ignored.
        EXPECT_TRUE(KvLastChooseFontRequest());
        g->End();
    }
}

TEST_F(FontDialog, Choose) {
    auto f = TFont::New("Arial", 5, -12, false, false, 0, 0, 0, true);
    // keep has the description the accepted reply below leads to, so Choose can return it from the
    // cache.
    auto keep = TFont::New("Arial", 0, -13, false, false, 0, 0, 400);

    KvSetChooseFontReply(std::nullopt);
    Color color = 0x10;
    EXPECT_EQ(f->Choose(&color), f); // cancelled: the same font, still alive
    EXPECT_EQ(f->nCount, 1);
    const auto& req = KvLastChooseFontRequest();
    ASSERT_TRUE(req);
    // 0x149 is 0x09 with 0x40 for the font passed as the initial choice and 0x100 for the colour.
    // The request carries f's height, width, italic and face.
    EXPECT_EQ(req->nFlags, 0x149u);
    EXPECT_EQ(req->aFont.nHeight, -12);
    EXPECT_EQ(req->aFont.nWidth, 5);
    EXPECT_TRUE(req->aFont.lItalic);
    EXPECT_EQ(req->aFont.cFaceName, "Arial");

    KvSetChooseFontReply(
        LogFontDesc{-13, 9, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial"}, 0x0000FF);
    const Handle old = f->hFont;
    auto chosen = f->Choose(&color);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(chosen, keep); // the chosen width is not carried over, so it is the cached font
    EXPECT_EQ(chosen->nCount, 2);
    // f held its only share, so giving it back deleted its handle.
    EXPECT_EQ(pf::object_type(old), pf::GdiType::None); // this font's share was given back

    // Without a colour the request has no effects flag.
    KvSetChooseFontReply(std::nullopt);
    EXPECT_EQ(chosen->Choose(), chosen);
    EXPECT_EQ(KvLastChooseFontRequest()->nFlags, 0x49u);
    chosen->End();
    keep->End();
}
