// Writes the interface's record types from the back end's descriptions:
// folvyn_bridge_types_ts <path of ui/src/api/generated/records.ts>
#include "base/files.hpp"
#include "bridge_types/bridge_types.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: folvyn_bridge_types_ts <output file>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out.parent_path());
        folvyn::write_file_atomic(out, folvyn::bridge_types::records_typescript());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
