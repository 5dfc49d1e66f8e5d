#include "bridge_types/bridge_types.hpp"

#include "base/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace folvyn::bridge_types {
namespace {

TEST(BridgeTypes, TheCheckedInFileIsCurrent)
{
    const std::filesystem::path file = std::filesystem::path(FOLVYN_SOURCE_DIR) / "ui/src/api/generated/records.ts";
    EXPECT_TRUE(read_file_text(file) == records_typescript())
        << file.string() << " differs from the record descriptions; rewrite it with "
        << "`cmake --build build --target bridge_types_ts`";
}

} // namespace
} // namespace folvyn::bridge_types
