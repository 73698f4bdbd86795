// Shared set-up of the resource tests: a headless windowing system and a scratch directory that
// becomes the current directory (the diagnostic files are written there). Every test must give
// back what it takes: the fixture checks that no graphics object, cache entry or registry entry
// is left over.
#pragma once

#include "classes/brush.h"
#include "classes/font.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/session.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace korvel::testing {

// Where tests leave the pictures they draw, for a person to look at.
inline std::string picture_path(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(KORVEL_BINARY_DIR) / "resources-pictures";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class ResourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!platform::initialized()) {
            ASSERT_TRUE(korvel_test::start_headless_session());
        }
    }

    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        char pattern[] = "/tmp/korvel-res-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        live_ = platform::live_gdi_objects();
        recorded_ = KvResources().size();
    }

    void TearDown() override {
        EXPECT_EQ(platform::live_gdi_objects(), live_) << "graphics objects left over";
        EXPECT_EQ(KvResources().size(), recorded_) << "registry entries left over";
        EXPECT_TRUE(TBrush::aBrushes().empty()) << "brushes left in the cache";
        EXPECT_TRUE(TFont::aFonts().empty()) << "fonts left in the cache";
        std::filesystem::current_path(old_dir_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The whole of a file in the scratch directory ("" when missing).
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;

private:
    std::filesystem::path old_dir_;
    std::size_t live_ = 0;
    std::size_t recorded_ = 0;
};

} // namespace korvel::testing
