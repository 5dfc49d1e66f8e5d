// Writes the interface's types of what crosses the bridge from the back end's
// descriptions and command registrations:
// folvyn_bridge_types_ts <folder ui/src/api/generated>
#include "base/files.hpp"
#include "bridge_types/bridge_types.hpp"
#include "commands/dispatcher.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: folvyn_bridge_types_ts <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        folvyn::write_file_atomic(folder / "records.ts", folvyn::bridge_types::records_typescript());
        folvyn::write_file_atomic(folder / "commands.ts",
            folvyn::bridge_types::commands_typescript(folvyn::commands::build_dispatcher()));
        folvyn::write_file_atomic(folder / "events.ts", folvyn::bridge_types::events_typescript());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
