// The resource registry's call chains in a running program: every object alive while the
// program's loop runs is listed in checkres.txt with the chain from the program's MAIN to the
// routine that created it, each frame at the line of the call it was making. The lines are
// checked against the source files themselves.
#include "classes/brush.h"
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/menu.h"
#include "classes/window.h"
#include "function/resources.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korvel;
namespace fs = std::filesystem;
namespace pf = korvel::platform;

namespace {

struct Frame {
    std::string cName;
    int nLine = 0;
};

struct Entry {
    std::string cType;
    std::vector<Frame> aChain; // innermost first
    std::string cText;
};

std::vector<std::string> file_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The entries CHECKRES wrote: "<stamp>: TYPE,handle,chain" lines, up to the first rule.
std::vector<Entry> read_checkres(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    static const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: ([^,\r\n]+),(\d+),([^\r\n]*))");
    static const std::regex frame(R"(([^()]+)\((\d+)\))");
    std::vector<Entry> out;
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), line); it != std::sregex_iterator();
         ++it) {
        Entry e;
        e.cType = (*it)[1];
        e.cText = (*it)[0];
        const std::string chain = (*it)[3];
        std::size_t start = 0;
        while (start <= chain.size()) {
            const std::size_t arrow = chain.find("->", start);
            const std::string part = chain.substr(start, arrow - start);
            std::smatch m;
            if (std::regex_match(part, m, frame))
                e.aChain.push_back({m[1], std::stoi(m[2])});
            else
                e.aChain.push_back({part, -1});
            if (arrow == std::string::npos) break;
            start = arrow + 2;
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The source file of a framed routine: the one that declares its scope.
fs::path file_of(const std::string& cName) {
    static std::map<std::string, fs::path> known;
    if (auto it = known.find(cName); it != known.end()) return it->second;
    const std::string needle = "KvScope scope(\"" + cName + "\"";
    fs::path found;
    for (const auto& f : fs::recursive_directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "source"))
        if (f.path().extension() == ".cpp") {
            std::ifstream in(f.path());
            std::stringstream s;
            s << in.rdbuf();
            if (s.str().find(needle) != std::string::npos) found = f.path();
        }
    known[cName] = found;
    return found;
}

// The name a call of the frame's routine is written with: "TFolderEx:New" -> "New(".
std::string call_text(const std::string& cName) {
    const std::size_t colon = cName.find(':');
    return (colon == std::string::npos ? cName : cName.substr(colon + 1)) + "(";
}

// The functions that create the objects the registry records.
const std::vector<std::string> kCreators = {
    "CREATESOLIDBRUSH(", "CREATEHATCHBRUSH(", "CREATEPATTERNBRUSH(", "CREATEFONT(",
    "KVBRUSHES(",        "READBITMAP(",       "LOADBITMAP(",         "FNADDBITMAP(",
    "BRIGHTIMG(",        "RESIZEBITMAP(",     "GRADIENTBRUSH(",      "ReadPatternBitmap("};

// A 16 x 16 32-bit bitmap file.
std::string write_bitmap(const fs::path& dir, const std::string& name) {
    pf::gfx::Surface s = pf::gfx::Surface::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            s.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 16 + y);
    pf::gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = pf::gfx::write_bmp(s, request);
    const fs::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path.string();
}

class Chains : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        old_dir_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("korvel_chains_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        fs::remove("checkres.txt");
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        fs::current_path(old_dir_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path old_dir_;
};

// The popup of a right click on a tab, with a picture on its item; the program declares no
// frame for it.
std::shared_ptr<TMenu> POPUP(const std::string& cBmp) {
    std::shared_ptr<TMenu> oMenu = MENUBEGIN(true);
    MENUADDITEM("Popup picture", std::nullopt, std::nullopt, std::nullopt, {}, cBmp);
    MENUEND();
    return oMenu;
}

// The program: a main window with a folder of bitmap tabs, a few resources of its own, and the
// loop, in which a right click opens a popup; the registry is written out while it is open.
void MAIN(const std::string& cBmp, const std::string& cHover) {
    KvScope scope("MAIN");
    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(0, 0, 299, 499, "Chains", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
              nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
              std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    auto oFolder = std::make_shared<TFolderEx>();
    oFolder->New(0, 0, 480, 280, oWnd, Value(ValueList{Value(cBmp), Value(cBmp)}), true, false,
                 Value(ValueList{Value("One"), Value("Two")}), std::nullopt, {}, std::nullopt, {},
                 {}, {}, {}, false, std::nullopt, std::nullopt,
                 [cBmp](TFolderEx&, int) { return POPUP(cBmp); });
    oFolder->SetBrightBmp(Value(cHover), 2);
    oWnd->SetColor(0x000000, 0x123456);
    std::shared_ptr<TFont> oBold = oWnd->oFont->Bold();
    std::shared_ptr<TBrush> oBricks = TBrush::New("BRICKS");
    std::shared_ptr<TBrush> oBig = oBricks->Resized(16, 16);
    std::shared_ptr<TMenu> oMenu = MENUBEGIN(true);
    MENUADDITEM("With a picture", std::nullopt, std::nullopt, std::nullopt, {}, cBmp);
    MENUEND();

    auto steps = KvParseReplay("rclick 30 12\n", nullptr);
    KvStartReplay(*steps, {[] { CHECKRES(); }, {}});
    oWnd->Activate();

    oMenu->End();
    oBig->End();
    oBricks->End();
    oBold->End();
}

} // namespace

TEST_F(Chains, EveryChainRunsFromMainToTheCreatorAtTheLinesOfTheCalls) {
    MAIN(write_bitmap(dir_, "tab.bmp"), write_bitmap(dir_, "hover.bmp"));
    const std::vector<Entry> entries = read_checkres("checkres.txt");
    ASSERT_FALSE(entries.empty());

    const fs::path self = fs::path(KORVEL_SOURCE_DIR) / "tests" / "chains" / "chain_test.cpp";
    std::set<std::string> seen;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.cText);
        ASSERT_GE(e.aChain.size(), 2u);
        EXPECT_EQ(e.aChain.back().cName, "MAIN");
        std::string chain;
        for (const Frame& f : e.aChain)
            chain += (chain.empty() ? "" : "->") + f.cName;
        seen.insert(e.cType + " " + chain);

        for (std::size_t i = 0; i < e.aChain.size(); ++i) {
            const Frame& f = e.aChain[i];
            ASSERT_GT(f.nLine, 0) << f.cName;
            // A frame named after a file stands for code that declares no frame of its own.
            const bool anonymous = f.cName.find('.') != std::string::npos;
            fs::path file = f.cName == "MAIN" ? self : file_of(f.cName);
            if (anonymous) {
                file = f.cName == self.filename() ? self : fs::path();
                for (const auto& s :
                     fs::recursive_directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "source"))
                    if (s.path().filename() == f.cName) file = s.path();
            }
            ASSERT_FALSE(file.empty()) << "no source declares " << f.cName;
            const std::vector<std::string> lines = file_lines(file);
            ASSERT_LE(static_cast<std::size_t>(f.nLine), lines.size()) << f.cName;
            const std::string& text = lines[static_cast<std::size_t>(f.nLine - 1)];
            // The line is the call of the next frame inward, or of the creating function.
            if (i == 0) {
                bool creates = false;
                for (const std::string& c : kCreators)
                    creates |= text.find(c) != std::string::npos;
                EXPECT_TRUE(creates) << f.cName << "(" << f.nLine << "): " << text;
            } else if (e.aChain[i - 1].cName.find('.') == std::string::npos) {
                const std::string& inner = e.aChain[i - 1].cName;
                const std::string call = inner == "_KVH" ? "dispatch_message(" : call_text(inner);
                EXPECT_NE(text.find(call), std::string::npos)
                    << f.cName << "(" << f.nLine << ") does not call " << inner << ": " << text;
            }
        }
    }

    // The objects of the scene, each with the road it was made by.
    for (const char* expected : {
             "BRUSH TBrush:New->TWindow:SetColor->MAIN",
             "FONT TFont:New->TWindow:GetFont->TWindow:New->MAIN",
             "FONT TFont:New->TFont:Modify->TFont:Bold->MAIN",
             "BMP TFolderEx:LoadBitmaps->TFolderEx:New->MAIN",
             "BMP -> BrightImg TFolderEx:LoadBitmaps->TFolderEx:New->MAIN",
             "BMP TFolderEx:SetBrightBmp->MAIN",
             "BMP TBrush:New->MAIN",
             "BRUSH TBrush:New->MAIN",
             "BMP -> ResizeImg TBrush:Resized->MAIN",
             "BRUSH TBrush:New->TBrush:Resized->MAIN",
             "BMP TMenuItem:New->MENUADDITEM->MAIN",
         })
        EXPECT_TRUE(seen.count(expected)) << "no entry " << expected;
    // What the loop made while it ran was made through the message that asked for it; the
    // program's popup routine, which declares no frame, is named after its file.
    EXPECT_TRUE(seen.count("BMP TMenuItem:New->MENUADDITEM->chain_test.cpp->_KVH->WINRUN->"
                           "TWindow:Activate->MAIN"));
}
