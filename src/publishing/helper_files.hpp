#pragma once

#include <filesystem>
#include <string_view>

namespace folvyn::publishing {

// Writes the whole package to a file the user chose (created or replaced;
// folders are not made) through a temporary beside it that is renamed over
// the file: a failed write leaves the earlier file as it was. A link at the
// target is replaced, never written through. Throws Error with the system's
// words alone.
void write_package(const std::filesystem::path& file, std::string_view package);

// Saves the browser helper's package at the location the user chose: a path,
// or a URL a save dialog answered (written in the temporary folder first,
// then copied there). Answers the local path it was saved at. Throws "no
// location chosen" for a blank location, the location check's refusal, or
// "saving the browser helper" / "writing the browser helper" with the cause.
std::filesystem::path save_browser_helper(std::string_view location, const std::filesystem::path& app_data);

// Writes the helper's files into its folder in the data folder (with the
// pairing key made first) and answers the folder.
std::filesystem::path prepare_browser_helper_folder(const std::filesystem::path& app_data);

} // namespace folvyn::publishing
