#include "fonts/fonts.hpp"

#include "base/files.hpp"
#include "shell_core/embedded_assets.hpp"

#include <gtest/gtest.h>

using namespace folvyn;

// The interface is served the very files the back end draws with: every
// built-in font under "/fonts/cover/" with its licence, and the manifest.
TEST(ServedCoverFonts, SameBytesAsTheBuiltIns)
{
    const auto& table = shell_core::embedded_asset_table();
    auto manifest = table.read("/fonts/cover/manifest.json");
    ASSERT_TRUE(manifest.has_value());
    Json list = Json::parse(manifest->begin(), manifest->end());
    ASSERT_EQ(list.size(), fonts::builtin_fonts().size());
    for (const fonts::BuiltinFont& font : fonts::builtin_fonts()) {
        SCOPED_TRACE(font.family);
        auto served = table.read("/fonts/cover/" + std::string(font.file));
        ASSERT_TRUE(served.has_value());
        EXPECT_TRUE(std::equal(served->begin(), served->end(), font.bytes.begin(), font.bytes.end()));
        std::string stem(font.file.substr(0, font.file.rfind('-')));
        EXPECT_TRUE(table.contains("/fonts/cover/" + stem + "-OFL.txt"));
    }
}
