// Writes the interface's types of what crosses the bridge from the back end's
// descriptions and command registrations, and the browser helper's copies of
// the hand-off tables:
// folvyn_bridge_types_ts <folder ui/src/api/generated> <folder extension>
#include "base/files.hpp"
#include "bridge_types/bridge_types.hpp"
#include "bridge_types/helper_copies.hpp"
#include "commands/dispatcher.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: folvyn_bridge_types_ts <output folder> <extension folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        folvyn::write_file_atomic(folder / "records.ts", folvyn::bridge_types::records_typescript());
        folvyn::write_file_atomic(folder / "commands.ts",
            folvyn::bridge_types::commands_typescript(folvyn::commands::build_dispatcher()));
        folvyn::write_file_atomic(folder / "events.ts", folvyn::bridge_types::events_typescript());
        folvyn::bridge_types::write_helper_copies(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
