// Saving and loading windows, brushes and fonts: records, property files, the text form, event
// bindings, and loads of bad records that must change nothing.
#include "classes/bitmap.h"
#include "classes/brush.h"
#include "classes/button.h"
#include "classes/font.h"
#include "classes/listbox.h"
#include "classes/menu.h"
#include "classes/persist.h"
#include "classes/scrollbar.h"
#include "classes/window.h"
#include "messages/box_driver.h"
#include "platform/handles.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/bmp_file.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/menus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// Dispatches queued messages until the queue is empty or WM_QUIT appears, so destruction started
// by earlier calls completes before counts are read.
void pump_messages() {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
        if (m.message == WM_QUIT) break;
        pf::translate_message(m);
        pf::dispatch_message(m);
    }
}

// Fixture for each persistence test: a scratch directory per process, live window and
// graphics-object counts that TearDown requires back, and a method "Clicked" that records each
// call.
class Persist : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        dir = std::filesystem::temp_directory_path() /
              ("korvel_persist_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        windows_before = pf::live_handle_count(pf::ObjectKind::Window);
        gdi_before = pf::live_gdi_objects();
        // The method stores the object it was sent to and its arguments, so tests can check both
        // where a bound event went and what it passed.
        KvRegisterMethod("Clicked", [this](TObject& o, const ValueList& a) {
            calls.push_back({&o, a});
            return Value{};
        });
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump_messages();
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows_before);
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        // The scratch directory goes last, after the windows and bitmaps that used its files are
        // gone.
        std::filesystem::remove_all(dir);
    }

    // A top-level window made with New's defaults; the latest one made is the default parent,
    // which the default-parent tests rely on.
    static std::shared_ptr<TWindow> window() {
        auto w = std::make_shared<TWindow>();
        w->New();
        return w;
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Writes the bytes exactly; binary mode keeps any line ending unchanged.
    static void write(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
    std::size_t windows_before = 0;
    std::size_t gdi_before = 0;
    // One recorded call of Clicked: its target object and arguments.
    struct Call {
        TObject* target;
        ValueList args;
    };
    std::vector<Call> calls;
};

// Expected bytes of a fresh window's record; the length is passed because the text holds zero
// bytes, which would end a plain C string early.
const std::string kEmptyWindow("\x4F\x0B\x00\x07\x00TWINDOW\x00\x00", 14);
// The same record once the title is "Hi"; the explicit length again keeps the zero bytes.
const std::string kTitleHi("\x4F\x18\x00\x07\x00TWINDOW\x01\x00\x06\x00"
                           "cTitle\x43\x02\x00Hi",
                           27);

// Records built by hand: a value, an entry, the count and entries, a list.
std::string len16(std::size_t n) {
    // Two bytes, low first: 300 gives 0x2C then 0x01. A length above 65535 loses its high bits.
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)};
}
// One value: its type letter, the text's length and the text, so rec('N', "1") gives N, 0x01,
// 0x00, then 1.
std::string rec(char type, const std::string& text) {
    return type + len16(text.size()) + text;
}
// A named entry: the name's length, the name, then its value record.
std::string ent(const std::string& name, const std::string& record) {
    return len16(name.size()) + name + record;
}
// An entry list: a count, then the entries; a given count replaces the real one, to build a list
// claiming more entries than it holds.
std::string ents(const std::vector<std::string>& entries, int count = -1) {
    std::string s = len16(count < 0 ? entries.size() : static_cast<std::size_t>(count));
    for (const auto& e : entries)
        s += e;
    return s;
}
// A list value: the letter A, the body's length, then a counted list of the elements.
std::string arr(const std::vector<std::string>& elements) {
    std::string body = ents(elements);
    return 'A' + len16(body.size()) + body;
}
// An object value: the letter O and the body's length, then the class name with its length and the
// object's counted entries.
std::string obj(const std::string& cls, const std::vector<std::string>& entries) {
    std::string body = len16(cls.size()) + cls + ents(entries);
    return 'O' + len16(body.size()) + body;
}

// A record's entries (the part after the class name).
std::string entries_of(const std::string& record) {
    // Bytes 3 and 4 hold the class name's length, after the type letter and record length;
    // skipping 5 plus that length leaves the counted entries. For TWINDOW, of length 7, they start
    // at byte 12.
    const std::size_t name =
        static_cast<unsigned char>(record[3]) | (static_cast<unsigned char>(record[4]) << 8);
    return record.substr(5 + name);
}

// ---- records -------------------------------------------------------------------------------

TEST_F(Persist, AFreshWindowAndATitleGiveTheDocumentedBytes) {
    // Saving is byte-exact, and SaveFile writes the record followed by one 0x1A byte.
    auto w = window();
    EXPECT_EQ(w->Save(), kEmptyWindow);
    w->cTitle("Hi");
    EXPECT_EQ(w->Save(), kTitleHi);
    ASSERT_TRUE(w->SaveFile(path("w.kvo")));
    EXPECT_EQ(read(path("w.kvo")), kTitleHi + '\x1A');
}

// Saving must create no window handle and must not make the saved window the default parent, even
// after queued messages run.
TEST_F(Persist, SavingMakesNoWindowAndLeavesTheDefaultParentAlone) {
    auto w = window();
    auto other = window(); // the default parent now
    const std::size_t windows = pf::live_handle_count(pf::ObjectKind::Window);
    w->cTitle("x");
    ASSERT_TRUE(w->Save());
    (void)w->SaveToText();
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows);
    EXPECT_EQ(GETWNDDEFAULT(), other);
    pump_messages();
    EXPECT_EQ(GETWNDDEFAULT(), other);
}

TEST_F(Persist, ValuesAreReadByTheirTypeLetter) {
    auto w = window();
    // Loads a single entry of the given name holding a value of the given type letter and text.
    auto load = [&](const std::string& name, char type, const std::string& text) {
        return w->Load(ents({ent(name, rec(type, text))}));
    };
    const struct {
        char type;
        const char* text;
        Value cargo;
    } cases[] = {
        {'L', ".T.", true},  {'L', "T", false},     {'L', ".t.", false},
        {'N', "-2.5", -2.5}, {'C', "text", "text"},
    };
    for (const auto& c : cases) {
        // Cargo is cleared before each load so a stale value cannot pass the comparison.
        w->Cargo = Value{};
        ASSERT_TRUE(load("Cargo", c.type, c.text)) << c.text;
        EXPECT_EQ(w->Cargo, c.cargo) << c.text;
    }
    // Texts are UTF-8; one that is not was written in Windows-1252 and is read as that.
    for (const char* stored : {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"}) {
        ASSERT_TRUE(load("Cargo", 'C', stored));
        EXPECT_EQ(w->Cargo, Value("Caf\xC3\xA9 \xE2\x82\xAC")) << stored;
    }
    // A date at the top level is skipped; inside a list it is a date.
    w->Cargo = 7;
    // The load still succeeds, and Cargo keeps 7.
    ASSERT_TRUE(load("Cargo", 'D', "03/09/2024"));
    EXPECT_EQ(w->Cargo, Value(7));
    // A Z record reads as an empty Value inside the list.
    const auto list = AREAD(ents({rec('D', "03/09/2024"), rec('Z', "")}));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (ValueList{Date{2024, 3, 9}, Value{}}));
}

// A window with each kind of property set: title, name, colours, position, size, a nested list in
// Cargo, a font and an event binding.
TEST_F(Persist, ARoundTripCarriesEveryKindOfProperty) {
    auto w = window();
    w->cTitle("Main");
    w->cVarName = "oMain";
    w->SetColor(0x000080, 0x00FFFF);
    w->nTop = 40;
    w->Move(std::nullopt, std::nullopt, 300, 200);
    w->Cargo = ValueList{1, "a", true, Value{}, ValueList{2.5}};
    auto font = TFont::New("DejaVu Sans", 0, -15, false, true, std::nullopt, std::nullopt,
                           std::nullopt, true);
    w->SetFont(font);
    // The window holds its own share of the font, so the test's share can be ended here.
    font->End();
    ASSERT_TRUE(KvBindEvent(*w, "OnClick", "Clicked"));
    const auto record = w->Save();
    ASSERT_TRUE(record);

    auto v = window();
    // A second window loads the first's entries and must match it, down to saving the same bytes.
    ASSERT_TRUE(v->Load(entries_of(*record)));
    EXPECT_EQ(v->cTitle(), "Main");
    EXPECT_EQ(v->cVarName, "oMain");
    EXPECT_EQ(v->nClrText, 0x000080u);
    EXPECT_EQ(v->nClrPane, 0x00FFFFu);
    ASSERT_TRUE(v->oBrush);
    EXPECT_EQ(v->oBrush->nRGBColor, 0x00FFFFu) << "the brush follows the loaded colour";
    EXPECT_EQ(v->nTop, 40);
    EXPECT_EQ(v->nWidth(), 300);
    EXPECT_EQ(v->nHeight(), 200);
    EXPECT_EQ(v->Cargo, w->Cargo);
    ASSERT_TRUE(v->oFont);
    EXPECT_TRUE(*v->oFont == *w->oFont);
    EXPECT_EQ(v->oFont, w->oFont) << "the same description gives the shared font";
    EXPECT_EQ(KvEventMethod(*v, "OnClick"), "Clicked");
    EXPECT_EQ(v->Save(), record);
}

// A loaded OnClick binding sends Clicked, with the click's row, column and key flags, to the
// parent when the window has one and to the window itself when it stands alone.
TEST_F(Persist, AClickBindingCallsTheParentOrTheWindowItself) {
    auto parent = window();
    auto child = std::make_shared<TWindow>();
    child->New(0, 0, 20, 20, "c", WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr, parent,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    // The method is named in a C value; Load makes the binding.
    const std::string onclick = ents({ent("OnClick", rec('C', "Clicked"))});
    ASSERT_TRUE(child->Load(onclick));
    child->LButtonUp(3, 4, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, parent.get());
    EXPECT_EQ(calls[0].args, (ValueList{3, 4, 1}));

    auto alone = window();
    ASSERT_TRUE(alone->Load(onclick));
    alone->LButtonUp(5, 6, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].target, alone.get());
}

// ---- bad records change nothing --------------------------------------------------------------

TEST_F(Persist, BadRecordsAreRefusedAndChangeNothing) {
    // Each bad case puts a valid title change first, so a load that applied entries before meeting
    // the bad one would show "After" in the saved bytes; each case must be refused as a whole.
    auto w = window();
    w->cTitle("Before");
    w->Cargo = "kept";
    const auto before = w->Save();
    const std::string ok_title = ent("cTitle", rec('C', "After"));
    // The faults: an unknown name, a wrong type, bad number syntax, a number out of range, an
    // unknown class, a property given an object of the wrong class, an unbound method, a count
    // past the entries present, and a TCONTROL object inside Cargo.
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"unknown property", ents({ok_title, ent("nNoSuch", rec('N', "1"))})},
        {"text for a number", ents({ok_title, ent("nTop", rec('C', "1"))})},
        {"number that is no number", ents({ok_title, ent("nTop", rec('N', "1x"))})},
        {"number out of range", ents({ok_title, ent("nTop", rec('N', "99999999999"))})},
        {"unknown class", ents({ok_title, ent("Cargo", obj("TNOSUCH", {}))})},
        {"menu of another class", ents({ok_title, ent("oMenu", obj("TFONT", {}))})},
        {"method nobody bound", ents({ok_title, ent("OnClick", rec('C', "Gone"))})},
        {"count past the entries", ents({ok_title}, 2)},
        {"a window made by a record", ents({ok_title, ent("Cargo", obj("TCONTROL", {}))})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(w->Load(c.data)) << c.what;
        EXPECT_EQ(w->Save(), before) << c.what;
    }
    // The same title entry on its own is taken.
    ASSERT_TRUE(w->Load(ents({ok_title})));
    EXPECT_EQ(w->cTitle(), "After");
}

TEST_F(Persist, BadFilesAreRefusedAndChangeNothing) {
    auto w = window();
    w->cTitle("Before");
    const auto before = w->Save();
    auto source = window();
    source->cTitle("Loaded");
    source->nTop = 77;
    ASSERT_TRUE(source->SaveFile(path("good.kvo")));
    const std::string good = read(path("good.kvo"));
    // Every truncation of a good file, from empty up to one byte short, must be refused without
    // changing the window.
    for (std::size_t n = 0; n < good.size(); ++n) {
        write(path("bad.kvo"), good.substr(0, n));
        EXPECT_FALSE(w->LoadFile(path("bad.kvo"))) << n << " bytes";
        EXPECT_EQ(w->Save(), before);
    }
    // A second 0x1A byte after the one SaveFile wrote is refused too.
    write(path("bad.kvo"), good + '\x1A');
    EXPECT_FALSE(w->LoadFile(path("bad.kvo")));
    std::string renamed = good;
    // Bytes 5 to 11 are the class name TWINDOW; another seven-letter name keeps every length
    // right, so the unknown class is the only fault.
    renamed.replace(5, 7, "TNOSUCH");
    write(path("bad.kvo"), renamed);
    EXPECT_FALSE(w->LoadFile(path("bad.kvo")));
    EXPECT_EQ(w->Save(), before);
    // The intact file still loads.
    ASSERT_TRUE(w->LoadFile(path("good.kvo")));
    EXPECT_EQ(w->cTitle(), "Loaded");
    EXPECT_EQ(w->nTop, 77);
}

// A missing file is reported in a message box naming its path, which the driver answers.
TEST_F(Persist, AMissingFileIsToldAndLoadsNothing) {
    using namespace korvel::testing;
    auto w = window();
    BoxDriver d({[](const Seen&) { press({0x0D}); }});
    EXPECT_FALSE(w->LoadFile(path("none.kvo")));
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_NE(d.seen()[0].texts.find("File not found: " + path("none.kvo")), std::string::npos);
}

TEST_F(Persist, SaveFileAnswersFalseWhenTheRecordCannotBeWritten) {
    auto w = window();
    w->cVarName = "oMain";
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // With no name given and the scratch directory current, cVarName oMain gives the file
    // Main.kvo.
    EXPECT_TRUE(w->SaveFile()); // the default name
    EXPECT_TRUE(std::filesystem::exists(dir / "Main.kvo"));
    // The working directory is restored at once so later paths are unaffected.
    std::filesystem::current_path(cwd);
    w->Cargo = std::string(40000, 'x'); // longer than a length can say
    EXPECT_FALSE(w->Save());
    // A record that cannot be built is not written.
    EXPECT_FALSE(w->SaveFile(path("long.kvo")));
    w->Cargo = Value{};
    // A path through directories that do not exist cannot be opened.
    EXPECT_FALSE(w->SaveFile((dir / "no" / "such" / "dir.kvo").string()));
    if (std::filesystem::exists("/dev/full")) {
        // Writes to /dev/full fail for want of space, so SaveFile has to notice failure after the
        // open succeeds.
        EXPECT_FALSE(w->SaveFile("/dev/full"));
    }
}

// ---- brushes and fonts -----------------------------------------------------------------------

TEST_F(Persist, ReadingABrushOrFontNeverChangesASharedOne) {
    // The brush a brush made with no description is: the object a careless reader would
    // start from.
    auto shared = TBrush::New();
    // A brush with a style and colour, saved and then ended so only its record remains.
    auto other = TBrush::New("CROSS", 0x445566);
    const auto record = other->Save();
    ASSERT_TRUE(record);
    other->End();
    // A record of another brush, read while `shared` is in the cache.
    auto read = TBrush::Load(entries_of(*record));
    ASSERT_TRUE(read);
    EXPECT_NE(read, shared);
    EXPECT_EQ(read->cStyle, "CROSS");
    EXPECT_EQ(read->nRGBColor, 0x445566u);
    // The shared brush still has no colour and no style.
    EXPECT_FALSE(shared->nRGBColor);
    EXPECT_FALSE(shared->cStyle);
    read->End();
    // The same description gives the shared brush back, one more share.
    const auto same = TBrush::Load(entries_of(*shared->Save()));
    EXPECT_EQ(same, shared);
    EXPECT_EQ(shared->nCount, 2);
    same->End();
    shared->End();

    // The same check for fonts: a bold record read while a plain font of the same face is live.
    auto font = TFont::New("DejaVu Sans", 0, -12);
    auto bold = TFont::New("DejaVu Sans", 0, -20, false, true);
    const auto bold_record = bold->Save();
    bold->End();
    auto read_font = TFont::Load(entries_of(*bold_record));
    ASSERT_TRUE(read_font);
    EXPECT_NE(read_font, font);
    EXPECT_TRUE(read_font->lBold);
    EXPECT_EQ(read_font->nInpHeight, -20);
    EXPECT_FALSE(font->lBold);
    EXPECT_EQ(font->nInpHeight, -12);
    // The font read is the one the cache holds for its description.
    auto again = TFont::New("DejaVu Sans", 0, -20, false, true);
    EXPECT_EQ(again, read_font);
    again->End();
    read_font->End();
    font->End();
}

TEST_F(Persist, AnOldFontMemberNameIsAccepted) {
    const std::string data =
        ents({ent("n_Style", rec('N', "3")), ent("cFaceName", rec('C', "DejaVu Sans"))});
    // n_Style is taken without error beside cFaceName.
    auto f = TFont::Load(data);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cFaceName, "DejaVu Sans");
    f->End();
}

// ---- the text form ---------------------------------------------------------------------------

std::vector<std::string> lines(const std::string& text) {
    // Splits on CRLF, keeping the piece after the last break, so a text ending in CRLF gives a
    // final empty line.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    return out;
}

TEST_F(Persist, TextFormOfAWindowWithoutAName) {
    // A window with no variable name is written as noname and keeps that name afterwards.
    auto w = window();
    EXPECT_EQ(lines(w->SaveToText()), (std::vector<std::string>{
                                          "OBJECT noname AS TWINDOW",
                                          "",
                                          "   ::cVarName = \"noname\"",
                                          "",
                                          "ENDOBJECT",
                                      }));
    EXPECT_EQ(w->cVarName, "noname");
    // An indent of 3 indents the header, puts :: before the name and writes the class in mixed
    // case.
    EXPECT_EQ(lines(w->SaveToText(3))[0], "   OBJECT ::noname AS TWindow");
}

// A list box's items saved, loaded and written as text, and the text form of event bindings.
TEST_F(Persist, TextFormOfAListAndOfEvents) {
    auto w = window();
    auto list = std::make_shared<TListBox>();
    list->New(10, 10, {}, w, 100, 80);
    list->cVarName = "oList";
    // The list is written from its items, which keep their kinds of value through a load; the
    // native list shows their texts.
    const std::string items = arr({rec('N', "1"), rec('C', "a"), rec('L', ".T."), rec('U', "")});
    ASSERT_TRUE(list->Load(ents({ent("aItems", items)})));
    EXPECT_EQ(list->aItems, (std::vector<std::string>{"1", "a", ".T.", ""}));
    // aValues keeps each item's kind while aItems holds the texts, with the logical as .T. and the
    // U value as an empty text.
    EXPECT_EQ(list->aValues(), (ValueList{1, "a", true, Value{}}));
    const auto text = KvSaveObjectText(*list);
    const std::string expected_list = "   ::aItems = Array( 4 )\r\n"
                                      "\r\n"
                                      "   ::aItems[ 1 ] = 1\r\n"
                                      "   ::aItems[ 2 ] = \"a\"\r\n"
                                      "   ::aItems[ 3 ] = .T.\r\n"
                                      "   ::aItems[ 4 ] = nil\r\n"
                                      "\r\n";
    EXPECT_NE(text.find(expected_list), std::string::npos) << text;
    const auto record = list->Save();
    ASSERT_TRUE(record);
    // The saved record holds the aItems entry byte for byte as it was loaded.
    EXPECT_NE(record->find(ent("aItems", items)), std::string::npos);
    auto again = std::make_shared<TListBox>();
    again->New(100, 10, {}, w, 100, 80);
    ASSERT_TRUE(again->Load(entries_of(*record)));
    EXPECT_EQ(again->aValues(), (ValueList{1, "a", true, Value{}}));
    // Items changed as texts are texts again.
    again->Add("b");
    // Once an item is added as text, every value reads back as the text shown.
    EXPECT_EQ(again->aValues(), (ValueList{"1", "a", ".T.", "", "b"}));
    // The list form of mixed values.
    EXPECT_EQ(ATOTEXT(ValueList{1, "a", true, Value{}, ValueList{Value{}, 2}}, "aItems", 3),
              "   ::aItems[ 1 ] = 1\r\n"
              "   ::aItems[ 2 ] = \"a\"\r\n"
              "   ::aItems[ 3 ] = .T.\r\n"
              "   ::aItems[ 4 ] = nil\r\n"
              "      ::aItems[ 5 ][ 1 ] = nil\r\n"
              "      ::aItems[ 5 ][ 2 ] = 2\r\n"
              "\r\n");

    ASSERT_TRUE(KvBindEvent(*w, "OnClick", "Clicked"));
    ASSERT_TRUE(KvBindEvent(*list, "OnResize", "Clicked"));
    // A window's OnClick block takes the click's row, column and flags; a control's OnResize block
    // calls the method on its oWnd.
    EXPECT_NE(w->SaveToText().find(
                  "\r\n   ::OnClick = { | nRow, nCol, nKeyFlags |  ::Clicked( nRow, nCol, "
                  "nKeyFlags ) }\r\n"),
              std::string::npos);
    EXPECT_NE(KvSaveObjectText(*list).find("\r\n   ::OnResize = { | | ::oWnd:Clicked( ) }\r\n"),
              std::string::npos);
    // A binding replaced by code is no longer the method's: only the name is known.
    w->OnClick = nullptr;
    EXPECT_FALSE(KvEventMethod(*w, "OnClick"));
}

TEST_F(Persist, TextFormOfBrushesAndFonts) {
    auto brush = TBrush::New("CROSS", 0x0000FF);
    // Unindented, the text ends at ENDOBJECT and names the class in capitals; indented by 3 it
    // uses ::, the mixed-case class and a closing CRLF.
    EXPECT_EQ(brush->SaveToText(), "OBJECT oBrush AS TBRUSH\r\n\r\n"
                                   "   ::cStyle = \"CROSS\"\r\n"
                                   "   ::nRGBColor = 255\r\n"
                                   "\r\nENDOBJECT");
    EXPECT_EQ(brush->SaveToText(3), "   OBJECT ::oBrush AS TBrush\r\n\r\n"
                                    "      ::cStyle = \"CROSS\"\r\n"
                                    "      ::nRGBColor = 255\r\n"
                                    "\r\n   ENDOBJECT\r\n");
    brush->End();
    auto font = TFont::New("DejaVu Sans", 0, -14, false, false, std::nullopt, std::nullopt,
                           std::nullopt, true);
    EXPECT_EQ(font->SaveToText(), "OBJECT oFont AS TFONT\r\n\r\n"
                                  "   ::cFaceName = \"DejaVu Sans\"\r\n"
                                  "   ::lBold = .F.\r\n"
                                  "   ::lItalic = .T.\r\n"
                                  "   ::nInpHeight = -14\r\n"
                                  "   ::nInpWidth = 0\r\n"
                                  "\r\nENDOBJECT");
    font->End();
}

} // namespace

namespace {

// A program's own window class, known to the registry by name.
class TPanel : public TWindow {
public:
    // The class name written into records; reading one back needs a registry entry under that
    // name.
    std::string ClassName() const override { return "TPANEL"; }
    // Answers true for TPANEL and for any class TWindow answers true for.
    bool IsKindOf(const std::string& c) const override {
        return c == "TPANEL" || TWindow::IsKindOf(c);
    }
};

TEST_F(Persist, TheFactoryKnowsClassesByNameInRegistrationOrder) {
    // Class names come in registration order, the framework's first eight fixed.
    const auto names = KvClassNames();
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
              (std::vector<std::string>{"TWINDOW", "TCONTROL", "TLISTBOX", "TBUTTON", "TBRUSH",
                                        "TFONT", "TMENU", "TMENUITEM"}));
    // An unregistered subclass is described by the class it derives from, under its own name.
    auto panel = std::make_shared<TPanel>();
    panel->New();
    panel->cTitle("P");
    const auto record = panel->Save();
    ASSERT_TRUE(record);
    // The class name starts at byte 5 of the record.
    EXPECT_EQ(record->substr(5, 6), "TPANEL");
    if (!KvFindClass("TPANEL")) { // registered below, once per process
        EXPECT_FALSE(OREAD(record->substr(3))) << "TPANEL is not registered";
    }
    // Registered (lower case is accepted and kept in capitals), records make it.
    PersistClass cls = *KvFindClass("TWINDOW");
    cls.cName = "tpanel";
    cls.make = [] {
        auto p = std::make_shared<TPanel>();
        p->New();
        return std::shared_ptr<TObject>(p);
    };
    KvRegisterClass(cls);
    // The lower-case name is stored in capitals, last in the order.
    EXPECT_EQ(KvClassNames().back(), "TPANEL");
    auto read = std::dynamic_pointer_cast<TPanel>(OREAD(record->substr(3)));
    ASSERT_TRUE(read);
    // The object read is a TPanel with the saved title.
    EXPECT_EQ(read->cTitle(), "P");
}

} // namespace

namespace {

// ---- reading files -----------------------------------------------------------------------------

TEST_F(Persist, AFileWhoseReadsFailIsRefused) {
    // A per-process file reports a size of 0 and fails its first read.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    auto w = window();
    w->cTitle("Before");
    const auto before = w->Save();
    // LoadFile, KvLoadObjectFile and a directory path all fail and change nothing.
    EXPECT_FALSE(w->LoadFile("/proc/self/mem"));
    EXPECT_FALSE(KvLoadObjectFile(*w, "/proc/self/mem"));
    EXPECT_FALSE(KvLoadObjectFile(*w, dir.string())) << "a directory";
    EXPECT_EQ(w->Save(), before);
}

// ---- what loads make ---------------------------------------------------------------------------

struct Counts {
    // Live windows, menus, graphics objects and held item ids, compared as a whole.
    std::size_t windows, menus, gdi, ids;
    bool operator==(const Counts&) const = default;
};
Counts counts() {
    return {pf::live_handle_count(pf::ObjectKind::Window),
            pf::live_handle_count(pf::ObjectKind::Menu), pf::live_gdi_objects(),
            TMenuItem::KvLiveIds()};
}
// Prints the counts when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.windows << " windows, " << c.menus << " menus, " << c.gdi
              << " graphics objects, " << c.ids << " item ids";
}

// A free value holding one of each kind of object a record can make: a menu with an item that
// opens a submenu, a font, a brush and a window with a menu bar of its own.
std::string cargo_of_objects(const std::string& cTitle) {
    // A submenu with one item, Inner, opened by the item Open.
    const std::string sub = obj(
        "TMENU", {ent("aItems", arr({obj("TMENUITEM", {ent("cCaption", rec('C', "Inner"))})}))});
    const std::string item =
        obj("TMENUITEM", {ent("cCaption", rec('C', "Open")), ent("bAction", sub)});
    // The window has Open in its own menu bar and again in a menu in its Cargo; the title varies
    // so successive loads differ.
    const std::string window =
        obj("TWINDOW", {ent("cTitle", rec('C', cTitle)),
                        ent("oMenu", obj("TMENU", {ent("aItems", arr({item}))})),
                        ent("Cargo", arr({obj("TMENU", {ent("aItems", arr({item}))})}))});
    // The outer Cargo list: a menu, a font, a brush and the window.
    return ents(
        {ent("Cargo", arr({obj("TMENU", {ent("aItems", arr({item}))}),
                           obj("TFONT", {ent("cFaceName", rec('C', "DejaVu Sans")),
                                         ent("nInpHeight", rec('N', "-31"))}),
                           obj("TBRUSH", {ent("nRGBColor", rec('N', "1193046"))}), window}))});
}

TEST_F(Persist, WhatALoadPutsInCargoIsEndedWhenReplacedOrWithTheWindow) {
    const Counts start = counts();
    auto w = window();
    // A menu the program put in Cargo itself, not made by a load.
    auto program_menu = TMenu::New(true); // the program's own value in Cargo is never ended
    w->Cargo = ValueList{Value(program_menu)};
    pump_messages();
    // Counts with the program's menu but before any load.
    const Counts empty = counts();
    ASSERT_TRUE(w->Load(cargo_of_objects("Hidden")));
    pump_messages();
    const Counts loaded = counts();
    // The load makes one window, the one in the record, and new menus.
    EXPECT_EQ(loaded.windows, empty.windows + 1);
    EXPECT_GT(loaded.menus, empty.menus);
    EXPECT_TRUE(ISMENU(program_menu->hMenu)) << "the program's menu was replaced, not ended";
    // Twenty more loads must leave the counts of a single load, so each load ends what the
    // previous one put in Cargo.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(w->Load(cargo_of_objects("Hidden " + std::to_string(i))));
        pump_messages();
        ASSERT_EQ(counts(), loaded) << "load " << i;
    }
    // A load that puts something else there ends what the last one left.
    ASSERT_TRUE(w->Load(ents({ent("Cargo", rec('N', "1"))})));
    pump_messages();
    EXPECT_EQ(counts(), empty);
    // And the window's end ends what a load left there.
    ASSERT_TRUE(w->Load(cargo_of_objects("Last")));
    pump_messages();
    // Destroying the window ends what the last load left; with the program's menu ended too,
    // counts return to the start.
    pf::destroy_window(w->hWnd);
    pump_messages();
    program_menu->End();
    EXPECT_EQ(counts(), start);
}

// Windows made inside a loaded record or a read list must leave the default parent unchanged.
TEST_F(Persist, WindowsInsideARecordNeverBecomeTheDefaultParent) {
    auto main = window();
    ASSERT_EQ(GETWNDDEFAULT(), main);
    ASSERT_TRUE(main->Load(cargo_of_objects("Inner")));
    EXPECT_EQ(GETWNDDEFAULT(), main);
    ASSERT_TRUE(AREAD(ents({obj("TWINDOW", {})})));
    EXPECT_EQ(GETWNDDEFAULT(), main);
    // The object a record describes at its top does, as a window made by New.
    const std::string top = obj("TWINDOW", {ent("Cargo", arr({obj("TWINDOW", {})}))});
    // Only the object at a record's top becomes the default parent, as a window made by New does;
    // the window in its Cargo does not.
    auto made = std::dynamic_pointer_cast<TWindow>(OREAD(top.substr(3)));
    ASSERT_TRUE(made);
    EXPECT_EQ(GETWNDDEFAULT(), made);
}

TEST_F(Persist, ARecordMakesABoundedNumberOfObjects) {
    auto w = window();
    w->Cargo = "kept";
    const Counts before = counts();
    // One window past kRecordMaxWindows, in Cargo or in a read list, or one item past
    // kRecordMaxObjects, is refused with nothing made and Cargo kept.
    std::vector<std::string> windows(kRecordMaxWindows + 1, obj("TWINDOW", {}));
    EXPECT_FALSE(w->Load(ents({ent("Cargo", arr(windows))})));
    EXPECT_FALSE(AREAD(ents(windows)));
    std::vector<std::string> items(kRecordMaxObjects + 1, obj("TMENUITEM", {}));
    EXPECT_FALSE(w->Load(ents({ent("Cargo", arr(items))})));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(w->Cargo, Value("kept"));
    windows.pop_back();
    // Exactly kRecordMaxWindows windows are accepted and all of them made.
    EXPECT_TRUE(w->Load(ents({ent("Cargo", arr(windows))})));
    EXPECT_EQ(counts().windows, before.windows + kRecordMaxWindows);
}

// A list box holds only texts: objects among its items appear under their class names and are
// ended, so no handle remains.
TEST_F(Persist, ObjectsAPropertyDoesNotTakeAreEnded) {
    auto w = window();
    auto list = std::make_shared<TListBox>();
    list->New(10, 10, {}, w, 100, 80);
    const Counts before = counts();
    ASSERT_TRUE(list->Load(
        ents({ent("aItems", arr({rec('C', "a"), obj("TMENU", {}),
                                 obj("TBRUSH", {ent("nRGBColor", rec('N', "77"))})}))})));
    EXPECT_EQ(list->aItems, (std::vector<std::string>{"a", "TMENU", "TBRUSH"}));
    EXPECT_EQ(counts(), before);
}

// ---- loaded geometry ----------------------------------------------------------------------------

TEST_F(Persist, LoadedPositionsAndSizesStayWithinTheWindowSystemsRange) {
    auto w = window();
    const auto before = w->Save();
    // Positions must lie in -32768 to 32767 and sizes in 0 to 32767; a refused value leaves the
    // saved bytes unchanged.
    const struct {
        const char* name;
        const char* value;
        bool taken;
    } cases[] = {
        {"nTop", "-2147483648", false}, {"nTop", "-32769", false}, {"nLeft", "32768", false},
        {"nWidth", "-5", false},        {"nHeight", "-1", false},  {"nWidth", "32768", false},
        {"nHeight", "1e9", false},      {"nTop", "-32768", true},  {"nLeft", "32767", true},
        {"nWidth", "32767", true},      {"nHeight", "0", true},
    };
    for (const auto& c : cases) {
        const bool taken = w->Load(ents({ent(c.name, rec('N', c.value))}));
        EXPECT_EQ(taken, c.taken) << c.name << " " << c.value;
        if (!taken) {
            EXPECT_EQ(w->Save(), before) << c.name << " " << c.value;
        }
    }
    // The last accepted value of each property remains.
    EXPECT_EQ(w->nTop, -32768);
    EXPECT_EQ(w->nLeft, 32767);
    EXPECT_EQ(w->nWidth(), 32767);
    EXPECT_EQ(w->nHeight(), 0);
}

} // namespace

namespace {

// ---- the window classes ------------------------------------------------------------------------

TEST_F(Persist, EveryWindowClassOfTheFrameworkIsKnownByItsName) {
    // Each framework window class must be in the registry.
    const auto names = KvClassNames();
    for (const char* c : {"TWINDOW", "TCONTROL", "TDIALOG", "TMSGBAR", "TBITMAP", "TSCROLLBAR",
                          "TBUTTON", "TLISTBOX", "TFOLDEREX", "TSAY", "TICONCTRL", "TMULTIGET",
                          "TCHECKBOX", "TRADIO", "TRADMENU", "TGROUP"})
        EXPECT_NE(std::find(names.begin(), names.end(), c), names.end()) << c;
}

// Bitmap and scroll-bar controls save and load their own properties and refuse invalid values.
TEST_F(Persist, BitmapAndScrollBarControlsKeepTheirOwnProperties) {
    auto w = window();
    // A bitmap file 2 pixels wide in the scratch directory.
    korvel_test::Header h;
    h.width = 2;
    const korvel_test::Bytes bmp =
        korvel_test::bmp_file(korvel_test::header_bytes(h), korvel_test::Bytes(8, 0x40));
    const std::string file = path("two.bmp");
    write(file, std::string(bmp.begin(), bmp.end()));

    auto b = std::make_shared<TBitmap>();
    b->New(1, 2, 50, 40, std::nullopt, file, true, w, {}, {}, false, true, nullptr, false, {},
           true);
    // Zoom 3 must survive the round trip.
    b->Zoom(3);
    const auto picture = b->Save();
    ASSERT_TRUE(picture);
    for (const char* name : {"cBmpFile", "lStretch", "nZoom", "nTop", "nLeft"})
        EXPECT_NE(picture->find(name), std::string::npos) << name;
    auto c = std::make_shared<TBitmap>();
    c->New(0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, w);
    ASSERT_TRUE(c->Load(entries_of(*picture)));
    EXPECT_EQ(c->cBmpFile, file);
    EXPECT_NE(c->hBitmap, 0u);
    EXPECT_TRUE(c->lStretch);
    EXPECT_EQ(c->nZoom, 3);
    EXPECT_EQ(c->nTop, 1);
    EXPECT_EQ(c->nLeft, 2);
    // The qualified calls read TWindow's size, not any override in TBitmap.
    EXPECT_EQ(c->TWindow::nWidth(), 50);
    EXPECT_EQ(c->TWindow::nHeight(), 40);
    EXPECT_EQ(c->Save(), picture);
    // A zoom of 0 and a logical given as a number are refused.
    EXPECT_FALSE(c->Load(ents({ent("nZoom", rec('N', "0"))})));
    EXPECT_FALSE(c->Load(ents({ent("lStretch", rec('N', "1"))})));

    auto sb = std::make_shared<TScrollBar>();
    // A scroll bar with range -10 to 90 and page step 7.
    sb->New(5, 6, -10, 90, 7, false, w, 120, 17, {}, {}, {}, {}, {}, true);
    const auto bar = sb->Save();
    ASSERT_TRUE(bar);
    for (const char* name : {"nMin", "nMax", "nPgStep", "nOrientation"})
        EXPECT_NE(bar->find(name), std::string::npos) << name;
    auto v = std::make_shared<TScrollBar>();
    v->New(0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, w);
    ASSERT_TRUE(v->Load(entries_of(*bar)));
    EXPECT_EQ(v->GetRange(), (std::array<int, 2>{-10, 90}));
    EXPECT_EQ(v->nPgStep, 7);
    // The loaded bar reports orientation 2, as the saved one did; a page step of 0 and orientation
    // 3 are refused below.
    EXPECT_EQ(v->nOrientation(), 2);
    EXPECT_EQ(v->Save(), bar);
    for (const auto& bad : {ent("nPgStep", rec('N', "0")), ent("nOrientation", rec('N', "3"))})
        EXPECT_FALSE(v->Load(ents({bad})));
}

// Fresh controls save an empty entry list even under a window with a font set; one changed
// property gives one entry.
TEST_F(Persist, FreshControlsSaveOnlyWhatDiffersFromTheirClass) {
    auto w = window();
    auto font = TFont::New("DejaVu Sans", 0, -15);
    w->SetFont(font);
    font->End();
    auto button = std::make_shared<TButton>();
    button->New(std::nullopt, std::nullopt, std::nullopt, w);
    auto bar = std::make_shared<TScrollBar>();
    bar->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, w);
    auto picture = std::make_shared<TBitmap>();
    picture->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 false, w);
    const struct {
        const char* cls;
        TWindow* control;
    } cases[] = {{"TBUTTON", button.get()}, {"TSCROLLBAR", bar.get()}, {"TBITMAP", picture.get()}};
    for (const auto& c : cases) {
        const auto record = c.control->Save();
        ASSERT_TRUE(record) << c.cls;
        EXPECT_EQ(*record, obj(c.cls, {})) << c.cls;
    }
    // Setting the range to 0 to 50 writes only nMax, so the minimum 0 matches the class default.
    button->l3D(true);
    bar->SetRange(0, 50);
    EXPECT_EQ(*button->Save(), obj("TBUTTON", {ent("l3D", rec('L', ".T."))}));
    EXPECT_EQ(*bar->Save(), obj("TSCROLLBAR", {ent("nMax", rec('N', "50"))}));
}

} // namespace
