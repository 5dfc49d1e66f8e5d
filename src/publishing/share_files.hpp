#pragma once

// The files a skill is shared as: the skill text and, when asked, the
// category catalogue and the book-plan schema, written for a file-drop on
// the clipboard. They go into a folder of this user's own under the user's
// runtime or data folder (mode 0700, checked on every use), never into the
// shared temporary folder, where another user could take the name first;
// and each file is created afresh without following links, so nobody else
// on the machine can swap a file or plant a link where a skill is about to
// be written.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::publishing {

// ASCII letters, digits, "-", "." and "_" stay, every other character
// becomes "-"; then "." and "-" go from both ends; "vellora.md" when
// nothing is left.
std::string skill_file_name(std::string_view name);

// Where the share folder goes: the runtime folder $XDG_RUNTIME_DIR when it
// is set to an absolute path, else the program's data folder.
std::filesystem::path share_folder_parent(const std::filesystem::path& app_data);

// "folvyn-shared" in `parent`, created 0700 when missing; refused when it is
// a link, not a folder, another user's, or open to others.
std::filesystem::path private_share_folder(const std::filesystem::path& parent);

// Writes the skill (and the references) into the private folder under
// `parent` and returns the files in clipboard order: skill, category
// catalogue, schema.
std::vector<std::filesystem::path> write_skill_files(
    const std::filesystem::path& parent, std::string_view name, std::string_view text, bool include_references);

} // namespace folvyn::publishing
