/*
 * Compares the checked-in TypeScript files and the helper parts of the extension's files with what
 * the generators return now, so a changed description without a rewritten file fails. The
 * insertion function behind the extension check is also tested on small texts, and a final count
 * matches typed commands against the dispatcher.
 */
#include "bridge_types/bridge_types.hpp"
#include "bridge_types/helper_copies.hpp"

#include "base/files.hpp"
#include "commands/dispatcher.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace folvyn::bridge_types {
namespace {

std::string generated(const char* name)
{
    return read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "ui/src/api/generated" / name);
}

constexpr const char* rewrite = "; rewrite it with `cmake --build build --target bridge_types_ts`";

TEST(BridgeTypes, TheCheckedInFilesAreCurrent)
{
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files; the message
    // names the file and the command to run.
    EXPECT_TRUE(generated("records.ts") == records_typescript())
        << "records.ts differs from the record descriptions" << rewrite;
    EXPECT_TRUE(generated("commands.ts") == commands_typescript(commands::build_dispatcher()))
        << "commands.ts differs from the command registrations" << rewrite;
    EXPECT_TRUE(generated("events.ts") == events_typescript()) << "events.ts differs from the event table" << rewrite;
    for (const HelperCopy& copy : helper_copies()) {
        const std::string text = read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "extension" / copy.file);
        // Putting the copy into a file that already holds it must give the same text back, so
        // equality means it is current.
        EXPECT_TRUE(with_helper_copy(text, copy) == text)
            << "extension/" << copy.file << " differs from the hand-off tables" << rewrite;
    }
}

TEST(BridgeTypes, TheHelperCopyGoesBetweenItsMarkers)
{
    const std::string start(helper_copy_start);
    const std::string end(helper_copy_end);
    const HelperCopy copy{"x.mjs", "const A = 1;\nconst B = 2;\n"};
    EXPECT_EQ(with_helper_copy("a\n  " + start + "\n  const OLD = 0;\n  " + end + "\nb\n", copy),
        "a\n  " + start + "\n  const A = 1;\n  const B = 2;\n  " + end + "\nb\n")
        << "the lines take the start marker's indent";
    // In order: no marker, start alone, end alone, end before start, two pairs, and both markers
    // on one line.
    const std::vector<std::string> broken{"no markers\n", start + "\n", end + "\n", end + "\n" + start + "\n",
        start + "\n" + end + "\n" + start + "\n" + end + "\n", start + " " + end + "\n"};
    for (const std::string& text : broken)
        EXPECT_EQ(test::error_of([&] { with_helper_copy(text, copy); }),
            "x.mjs has no part written from the app's hand-off tables")
            << text;
}

// The interface's table is the whole bridge: no command is registered
// without its types.
TEST(BridgeTypes, EveryRegisteredCommandHasItsRow)
{
    const commands::Dispatcher dispatcher = commands::build_dispatcher();
    // Counts typed rows whose name is registered, so a row for an unknown name cannot make up for
    // a missing one.
    std::size_t typed = 0;
    for (const commands::TypedCommand& command : dispatcher.typed_commands())
        typed += dispatcher.contains(command.name) ? 1 : 0;
    EXPECT_EQ(typed, dispatcher.size());
}

} // namespace
} // namespace folvyn::bridge_types
