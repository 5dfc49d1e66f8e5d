#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::shell_core {

// One entry of a path list: a folder and whether the entry covers what lies
// below it at any depth ("folder/**") or the folder itself only ("folder").
struct PathRule {
    std::filesystem::path folder;
    bool below = true;
};

// The folders the path variables stand for.
struct UserFolders {
    std::filesystem::path app_data; // $APPDATA
    std::filesystem::path desktop; // $DESKTOP
    std::filesystem::path documents; // $DOCUMENT
    std::filesystem::path downloads; // $DOWNLOAD
    std::filesystem::path home; // $HOME
};

// Paths the interface may open with the system: "$APPDATA/projects/**",
// "$APPDATA/browser-helper/**", "$DESKTOP/**", "$DOCUMENT/**",
// "$DOWNLOAD/**", "$HOME/**". Entries whose folder is unknown (empty) are
// left out.
std::vector<PathRule> open_path_rules(const UserFolders& folders);

// Paths the asset protocol serves: "$APPDATA/projects/**" and "$APPDATA/inspiration/**".
std::vector<PathRule> asset_path_rules(const std::filesystem::path& app_data);

// The path made canonical (symbolic links resolved in the part that exists,
// "." and ".." removed) when it is absolute and matches a rule after both
// sides are made canonical; nullopt otherwise. Relative paths never match.
std::optional<std::filesystem::path> path_in_scope(
    const std::filesystem::path& path, const std::vector<PathRule>& rules);

} // namespace folvyn::shell_core
