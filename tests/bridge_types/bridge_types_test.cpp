#include "bridge_types/bridge_types.hpp"

#include "base/files.hpp"
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace folvyn::bridge_types {
namespace {

std::string generated(const char* name)
{
    return read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "ui/src/api/generated" / name);
}

constexpr const char* rewrite = "; rewrite it with `cmake --build build --target bridge_types_ts`";

TEST(BridgeTypes, TheCheckedInFilesAreCurrent)
{
    EXPECT_TRUE(generated("records.ts") == records_typescript())
        << "records.ts differs from the record descriptions" << rewrite;
    EXPECT_TRUE(generated("commands.ts") == commands_typescript(commands::build_dispatcher()))
        << "commands.ts differs from the command registrations" << rewrite;
    EXPECT_TRUE(generated("events.ts") == events_typescript()) << "events.ts differs from the event table" << rewrite;
}

} // namespace
} // namespace folvyn::bridge_types
