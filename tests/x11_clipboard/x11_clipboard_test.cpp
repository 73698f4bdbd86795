// The clipboard on X11 under a private Xvfb, against another X client (xclip): texts both ways
// in UTF-8 and Latin-1, large texts in pieces, bitmaps as BMP images.
#include "classes/clipboard.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/clipboard.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;
namespace fs = std::filesystem;

namespace {

bool have_xclip() {
    return std::system("command -v xclip >/dev/null 2>&1") == 0;
}

// Hands the window system's events their turn (it answers the other client's requests there).
void pump() {
    pf::Message m;
    while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove))
        pf::dispatch_message(m);
}

struct ClientResult {
    int exit_code = -1;
    std::string out;
};

// Runs xclip with `args` (stdin from `input` when given) and waits for it, up to 20 s, keeping
// our events flowing meanwhile.
ClientResult run_xclip(const std::vector<std::string>& args,
                       const std::optional<fs::path>& input = std::nullopt) {
    ClientResult r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int in = open(input ? input->c_str() : "/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        std::vector<char*> argv{const_cast<char*>("xclip")};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("xclip", argv.data());
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool ended = false;
    char buf[65536];
    while (std::chrono::steady_clock::now() < until) {
        pump();
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            r.out.append(buf, static_cast<std::size_t>(n));
        if (ended && n == 0) break;
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    r.exit_code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// xclip holding the clipboard in the foreground until it is killed.
class XclipOwner {
public:
    XclipOwner(const std::string& target, const fs::path& input) {
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open(input.c_str(), O_RDONLY);
            if (in >= 0) dup2(in, 0);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", target.c_str(),
                   "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~XclipOwner() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// "Привет, 日本語 שלום": Cyrillic, CJK and Hebrew.
constexpr std::string_view kWorldText =
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";

class X11Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new korvel_test::XvfbServer;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running())
            KORVEL_WITHOUT_X_SERVER("the X11 clipboard is not tested: Xvfb could not start ("
                                    << server_->error() << ")");
        if (!have_xclip())
            KORVEL_WITHOUT_X_SERVER("the X11 clipboard is not tested: xclip is not installed");
        setenv("DISPLAY", server_->display().c_str(), 1);
        pf::SessionOptions o;
        o.backend = pf::BackendKind::X11;
        std::string why;
        if (!pf::initialize(o, &why))
            KORVEL_WITHOUT_X_SERVER("the X11 backend cannot start: " << why);
        dir_ = fs::temp_directory_path() / ("korvel_x11clip_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pf::initialized()) pf::shutdown();
        fs::remove_all(dir_);
    }
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Reads our clipboard until it shows `expected` (the other client needs a moment to take
    // the selection).
    static std::string text_when(const std::string& expected) {
        std::string got;
        for (int i = 0; i < 200 && got != expected; ++i) {
            got = TClipBoard::New()->GetText();
            if (got != expected) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return got;
    }
    static korvel_test::XvfbServer* server_;
    fs::path dir_;
};

korvel_test::XvfbServer* X11Clipboard::server_ = nullptr;

} // namespace

TEST_F(X11Clipboard, TextGoesToAnotherClientInItsEncodings) {
    // "Price: 5 €, naïve Привет, 日本語 שלום".
    const std::string text = "Price: 5 \xE2\x82\xAC, na\xC3\xAFve " + std::string(kWorldText);
    ASSERT_TRUE(TClipBoard::New()->SetText(text));
    const auto utf8 = run_xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
    EXPECT_EQ(utf8.exit_code, 0);
    EXPECT_EQ(utf8.out, text);
    const auto latin1 = run_xclip({"-selection", "clipboard", "-t", "STRING", "-o"});
    // Latin-1 for old clients: what it lacks becomes '?', one per character.
    EXPECT_EQ(latin1.out, "Price: 5 ?, na\xEFve ??????, ??? ????");
    const auto targets = run_xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.out.find("UTF8_STRING"), std::string::npos) << targets.out;
    EXPECT_EQ(targets.out.find("image/bmp"), std::string::npos) << targets.out;
    // Our own reads still see our text, without asking X.
    EXPECT_EQ(TClipBoard::New()->GetText(), text);
}

TEST_F(X11Clipboard, TextComesBackFromAnotherClient) {
    const std::string text = "from xclip: \xC3\xBC \xE2\x82\xAC " + std::string(kWorldText);
    XclipOwner owner("UTF8_STRING", file("in.txt", text));
    EXPECT_EQ(text_when(text), text);
    EXPECT_FALSE(TClipBoard::New()->IsEmpty());
    EXPECT_FALSE(pf::clipboard_is_open());
    // And ours again once we set a text.
    ASSERT_TRUE(TClipBoard::New()->SetText("ours"));
    EXPECT_EQ(run_xclip({"-selection", "clipboard", "-o"}).out, "ours");
}

// A client that offers Latin-1 only: its text arrives as UTF-8.
TEST_F(X11Clipboard, Latin1TextComesBackAsUtf8) {
    XclipOwner owner("STRING", file("in.txt", "caf\xE9 \xFC"));
    EXPECT_EQ(text_when("caf\xC3\xA9 \xC3\xBC"), "caf\xC3\xA9 \xC3\xBC");
}

// A text larger than one X request goes in pieces, both ways.
TEST_F(X11Clipboard, LargeTextsGoInPieces) {
    std::string big(3 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 1000)
        big[i] = static_cast<char>('a' + (i / 1000) % 26);
    ASSERT_TRUE(TClipBoard::New()->SetText(big));
    const auto out = run_xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_TRUE(out.out == big) << "got " << out.out.size() << " bytes";

    std::string back = big;
    back[7] = 'B';
    XclipOwner owner("UTF8_STRING", file("big.txt", back));
    EXPECT_TRUE(text_when(back) == back);
}

TEST_F(X11Clipboard, BitmapsTravelAsBmpImages) {
    const int w = 5, h = 3;
    std::vector<std::uint32_t> pixels(w * h);
    for (int i = 0; i < w * h; ++i)
        pixels[static_cast<std::size_t>(i)] =
            0x00102030u + static_cast<std::uint32_t>(i) * 0x0A0B0C;
    const Handle mine = pf::create_bitmap(w, h, 1, 32, nullptr);
    ASSERT_TRUE(pf::set_bitmap_pixels(mine, pixels));
    ASSERT_TRUE(TClipBoard::New(CF_BITMAP)->SetBitmap(mine));
    const auto targets = run_xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.out.find("image/bmp"), std::string::npos) << targets.out;
    const auto bmp = run_xclip({"-selection", "clipboard", "-t", "image/bmp", "-o"});
    const std::vector<std::uint8_t> bytes(bmp.out.begin(), bmp.out.end());
    auto decoded = pf::gfx::read_bmp(bytes);
    ASSERT_TRUE(decoded) << bmp.out.size() << " bytes";
    ASSERT_EQ(decoded->pixels.width(), w);
    ASSERT_EQ(decoded->pixels.height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(decoded->pixels.row(y)[x] & 0xFFFFFFu,
                      pixels[static_cast<std::size_t>(y * w + x)])
                << x << "," << y;

    // The same image offered by the other client comes back as a bitmap of our own.
    XclipOwner owner("image/bmp", file("in.bmp", bmp.out));
    Handle back = 0;
    for (int i = 0; i < 200 && !back; ++i) {
        back = TClipBoard::New()->GetBitmap();
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(back, 0u);
    std::vector<std::uint32_t> got(w * h);
    ASSERT_TRUE(pf::get_bitmap_pixels(back, got));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i] & 0xFFFFFFu, pixels[i]) << i;
    EXPECT_NE(back, TClipBoard::New()->GetBitmap()); // a fresh copy each time
}
