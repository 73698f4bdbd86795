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

Handle inner_routine() {
    KvScope scope("INNER");
    return CREATESOLIDBRUSH(0x123456);
}

} // namespace

TEST_F(Registry, ChainNamesTheCallersInnermostFirst) {
    EXPECT_EQ(KvCallChain(), "");
    Handle h = 0;
    int outerLine = 0;
    {
        KvScope outer("MAIN");
        outerLine = __LINE__ - 1; // the line of the scope
        {
            KvScope middle("TTEST:RUN");
            const int middleLine = __LINE__ - 1;
            EXPECT_EQ(KvCallChain(), "TTEST:RUN(" + std::to_string(middleLine) + ")->MAIN(" +
                                         std::to_string(outerLine) + ")");
            h = inner_routine();
        }
        EXPECT_EQ(KvCallChain(), "MAIN(" + std::to_string(outerLine) + ")");
    }
    EXPECT_EQ(KvCallChain(), "");

    const ResourceEntry* e = entry_of(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cType, "BRUSH");
    EXPECT_TRUE(
        std::regex_match(e->cChain, std::regex(R"(INNER\(\d+\)->TTEST:RUN\(\d+\)->MAIN\(\d+\))")))
        << e->cChain;

    EXPECT_TRUE(DELETEOBJECT(h));
    EXPECT_EQ(entry_of(h), nullptr);
    EXPECT_EQ(platform::object_type(h), platform::GdiType::None);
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
    KVADDRESOURCE(0x7777, "BMP -> BrightImg");
    KvScope scope("MAIN");
    const int line = __LINE__ - 1;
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
        if (text == "BMP -> BrightImg," + std::to_string(0x7777) + ",") sawNative = true;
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
