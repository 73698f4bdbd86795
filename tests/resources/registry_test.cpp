// The resource registry, its call chain and the diagnostic files.
#include "function/resources.h"
#include "platform/gdi.h"
#include "winapi/gdiobj.h"

#include "resources/resources_test_util.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace korvel;
using korvel::testing::ResourceTest;

class Registry : public ResourceTest {};

namespace {

// The registry entry of a handle, or null.
const ResourceEntry* entry_of(Handle h) {
    for (const ResourceEntry& e : KvResources())
        if (e.hHandle == h) return &e;
    return nullptr;
}

// The lines of a file, split at CR LF.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        out.push_back(text.substr(start, pos - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

const std::regex kStamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: )");

int g_create_line = 0;

// A routine that records itself on the chain and creates a brush.
Handle framed_routine(KvCallLine nCalledFrom = {}) {
    KvScope scope("FRAMED", nCalledFrom);
    g_create_line = __LINE__ + 1;
    return CREATESOLIDBRUSH(0x123456);
}

// "(n)". (Appended piece by piece: GCC 12 at -O3 takes "(" + text for an overlapping copy.)
std::string line(int n) {
    std::string s(1, '(');
    s += std::to_string(n);
    s += ')';
    return s;
}

} // namespace

TEST_F(Registry, EveryFrameShowsTheLineOfTheCallItMakes) {
    EXPECT_EQ(KvCallChain(), "");
    Handle h = 0, h2 = 0, h3 = 0;
    int outerLine = 0, callLine = 0, markLine = 0;
    {
        KvScope outer("MAIN");
        outerLine = __LINE__ - 1; // before its first call: the line of the scope
        EXPECT_EQ(KvCallChain(), "MAIN" + line(outerLine));
        {
            KvScope middle("TTEST:RUN"); // declared without a call line: MAIN stays as it is
            EXPECT_EQ(KvCallChain(), "TTEST:RUN" + line(__LINE__ - 1) + "->MAIN" + line(outerLine));
            callLine = __LINE__ + 1;
            h = framed_routine();
            // The call of a framed routine puts its caller at the line of the call.
            EXPECT_EQ(KvCallChain(), "TTEST:RUN" + line(callLine) + "->MAIN" + line(outerLine));
            // A call written outside the frame's file is a frame of its own, named after it.
            h2 = framed_routine(KvCallLine("/somewhere/else/program.cpp", 42));
            markLine = __LINE__ + 1;
            middle.At(0);
            EXPECT_EQ(KvCallChain(), "TTEST:RUN" + line(markLine) + "->MAIN" + line(outerLine));
        }
        EXPECT_EQ(KvCallChain(), "MAIN" + line(outerLine));
    }
    EXPECT_EQ(KvCallChain(), "");
    // With no frame at all, the caller is named after its file.
    const int bareLine = __LINE__ + 1;
    h3 = CREATESOLIDBRUSH(0x010101);

    const struct {
        Handle h;
        std::string chain;
    } cases[] = {
        {h, "FRAMED" + line(g_create_line) + "->TTEST:RUN" + line(callLine) + "->MAIN" +
                line(outerLine)},
        {h2, "FRAMED" + line(g_create_line) + "->program.cpp(42)->TTEST:RUN" + line(callLine) +
                 "->MAIN" + line(outerLine)},
        {h3, "registry_test.cpp" + line(bareLine)},
    };
    for (const auto& c : cases) {
        const ResourceEntry* e = entry_of(c.h);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->cType, "BRUSH");
        EXPECT_EQ(e->cChain, c.chain);
        EXPECT_TRUE(DELETEOBJECT(c.h));
        EXPECT_EQ(entry_of(c.h), nullptr);
        EXPECT_EQ(platform::object_type(c.h), platform::GdiType::None);
    }
}

TEST_F(Registry, WrappersRecordWhatTheyCreate) {
    const Handle bmp = KVBRUSHES(2);
    const Handle pattern = CREATEPATTERNBRUSH(bmp);
    const Handle hatch = CREATEHATCHBRUSH(4, 0xFF);
    const Handle font =
        CREATEFONT(LogFontDesc{-12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial"});
    const Handle pen = CREATEPEN(0, 1, 0);
    ASSERT_TRUE(bmp && pattern && hatch && font && pen);
    ASSERT_NE(entry_of(bmp), nullptr);
    EXPECT_EQ(entry_of(bmp)->cType, "BMP");
    EXPECT_EQ(entry_of(pattern)->cType, "BRUSH");
    EXPECT_EQ(entry_of(hatch)->cType, "BRUSH");
    EXPECT_EQ(entry_of(font)->cType, "FONT");
    EXPECT_EQ(entry_of(pen), nullptr); // pens are not recorded

    // Failures record nothing and bad input fails cleanly.
    const std::size_t before = KvResources().size();
    EXPECT_EQ(CREATEHATCHBRUSH(6, 0), 0u);
    EXPECT_EQ(CREATEPATTERNBRUSH(0), 0u);
    EXPECT_EQ(KVBRUSHES(0), 0u);
    EXPECT_EQ(KVBRUSHES(5), 0u);
    EXPECT_EQ(KvResources().size(), before);

    for (Handle h : {bmp, pattern, hatch, font, pen})
        EXPECT_TRUE(DELETEOBJECT(h));
    EXPECT_FALSE(DELETEOBJECT(pattern)); // already gone
    EXPECT_FALSE(DELETEOBJECT(0));
    EXPECT_FALSE(ISGDIOBJECT(pattern));
    EXPECT_TRUE(ISGDIOBJECT(GETSTOCKOBJECT(WHITE_BRUSH)));
    // Stock objects survive a delete request.
    DELETEOBJECT(GETSTOCKOBJECT(WHITE_BRUSH));
    EXPECT_TRUE(ISGDIOBJECT(GETSTOCKOBJECT(WHITE_BRUSH)));
}

TEST_F(Registry, DeleteOfZeroTouchesNothing) {
    const Handle h = CREATESOLIDBRUSH(0x010203);
    const std::size_t before = KvResources().size();
    EXPECT_FALSE(DELETEOBJECT(0));
    EXPECT_EQ(KvResources().size(), before);
    EXPECT_TRUE(DELETEOBJECT(h));
}

TEST_F(Registry, CheckResWritesOneLinePerEntryAndARule) {
    const int nativeLine = __LINE__ + 1; // outside any frame: named after the file
    KVADDRESOURCE(0x7777, "BMP -> BrightImg");
    KvScope scope("MAIN");
    const int line = __LINE__ + 1; // the line of the call
    const Handle h = CREATESOLIDBRUSH(0x0A0B0C);
    SETRESDEBUG(false); // changes nothing
    CHECKRES();
    CHECKRES();

    const std::vector<std::string> lines = crlf_lines(read_file("checkres.txt"));
    // Every entry gives its text with CR LF, after which the log line adds its tab and CR LF.
    const std::size_t entries = KvResources().size();
    ASSERT_EQ(lines.size(), 2 * (2 * entries + 1));
    bool sawBrush = false, sawNative = false;
    for (std::size_t i = 0; i < 2 * entries; i += 2) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines[i], m, kStamp)) << lines[i];
        EXPECT_EQ(m.position(0), 0);
        const std::string text = m.suffix();
        if (text == "BRUSH," + std::to_string(h) + ",MAIN(" + std::to_string(line) + ")")
            sawBrush = true;
        if (text == "BMP -> BrightImg," + std::to_string(0x7777) + ",registry_test.cpp(" +
                        std::to_string(nativeLine) + ")")
            sawNative = true;
        EXPECT_EQ(lines[i + 1], "\t");
    }
    EXPECT_TRUE(sawBrush);
    EXPECT_TRUE(sawNative);
    const std::string& rule = lines[2 * entries];
    EXPECT_TRUE(std::regex_match(rule, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: ={100}\t)")))
        << rule;

    KVDELRESOURCE(0x7777);
    EXPECT_EQ(entry_of(0x7777), nullptr);
    KVDELRESOURCE(0x7777); // absent: nothing happens
    EXPECT_TRUE(DELETEOBJECT(h));
}

TEST_F(Registry, LogLines) {
    LOGFILE("log.txt", {"text", 12, 1.5, true, Value()});
    LOGFILE("log.txt", {});
    const std::string text = read_file("log.txt");
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: text\t12\t1\.5\t\.T\.\t\t\r\n)"
                         R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: \r\n)")))
        << text;
    // A file that cannot be opened is skipped quietly.
    LOGFILE((dir_ / "missing-dir" / "log.txt").string(), {"x"});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing-dir"));
}

TEST_F(Registry, DeviceContextColours) {
    const Handle dc = platform::create_compatible_dc(0);
    EXPECT_EQ(SETTEXTCOLOR(dc, 0x0000FF), 0u); // a fresh DC: black text on white, opaque
    EXPECT_EQ(GETTEXTCOLOR(dc), 0x0000FFu);
    EXPECT_EQ(SETBKCOLOR(dc, 0x00FF00), 0xFFFFFFu);
    EXPECT_EQ(GETBKCOLOR(dc), 0x00FF00u);
    EXPECT_EQ(SETBKMODE(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SETBKMODE(dc, OPAQUE), TRANSPARENT);
    const Handle font = GETSTOCKOBJECT(ANSI_VAR_FONT);
    const Handle old = SELECTOBJECT(dc, font);
    EXPECT_NE(old, 0u);
    EXPECT_EQ(SELECTOBJECT(dc, old), font);
    EXPECT_EQ(GETSYSCOLOR(15), platform::sys_color(15));
    EXPECT_EQ(GETSYSFONT(), "Ms Sans Serif");
    platform::delete_dc(dc);
    // A bad DC fails.
    EXPECT_EQ(SETTEXTCOLOR(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SETBKMODE(0, OPAQUE), 0);
    EXPECT_EQ(SELECTOBJECT(0, font), 0u);
    EXPECT_FALSE(SETBRUSHORGEX(0, 1, 1));
}
