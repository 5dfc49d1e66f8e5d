#pragma once

// The files a skill is shared as: the skill text and, when asked, the
// category catalogue and the book-plan schema, written to the system's
// temporary folder for a file-drop on the clipboard. They go into a folder
// of this user's own (mode 0700, checked on every use), and each file is
// created afresh without following links, so nobody else on the machine can
// swap a file or plant a link where a skill is about to be written.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::publishing {

// ASCII letters, digits, "-", "." and "_" stay, every other character
// becomes "-"; then "." and "-" go from both ends; "vellora.md" when
// nothing is left.
std::string skill_file_name(std::string_view name);

// "folvyn-shared-<uid>" in the temporary folder, created 0700 when missing;
// refused when it is a link, not a folder, another user's, or open to others.
std::filesystem::path private_share_folder(const std::filesystem::path& temporary_folder);

// Writes the skill (and the references) into the private folder and returns
// the files in clipboard order: skill, category catalogue, schema.
std::vector<std::filesystem::path> write_skill_files(const std::filesystem::path& temporary_folder,
    std::string_view name, std::string_view text, bool include_references);

} // namespace folvyn::publishing
