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

// The interface's table is the whole bridge: no command is registered
// without its types.
TEST(BridgeTypes, EveryRegisteredCommandHasItsRow)
{
    const commands::Dispatcher dispatcher = commands::build_dispatcher();
    std::size_t typed = 0;
    for (const commands::TypedCommand& command : dispatcher.typed_commands())
        typed += dispatcher.contains(command.name) ? 1 : 0;
    EXPECT_EQ(typed, dispatcher.size());
}

} // namespace
} // namespace folvyn::bridge_types
