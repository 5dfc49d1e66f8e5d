#pragma once

// The publishing commands' work files in a book's "out" folder: the folder
// ".publishing-<uuid>" a bundle's PDFs are made in, and the one-time
// hand-off bundle ".handoff-<uuid>.zip". Both hold the book's print PDFs.
// Each goes when its command or hand-off ends; those still there when the
// program exits go then, and what a killed program left goes at the next
// start.

#include <filesystem>
#include <string_view>

namespace folvyn::publishing {

inline constexpr std::string_view work_folder_prefix = ".publishing-";
inline constexpr std::string_view handoff_bundle_prefix = ".handoff-";

// Lists the path among the work files the program removes when it exits
// (the first call registers that exit task), or takes it off the list.
void keep_work_path(const std::filesystem::path& path);
void forget_work_path(const std::filesystem::path& path);

// The exit task: removes every listed work file and folder (the hand-off
// adds its own exit task that stops an endpoint still waiting).
void remove_publishing_work_files();

// Removes the ".publishing-<uuid>" folders and ".handoff-<uuid>.zip" files
// of every book's "out" folder. Only safe while no publishing command runs:
// the program calls it at start, holding the data folder's lock. Links are
// never followed; failures are skipped. Answers how many were removed.
std::size_t clean_publishing_leftovers(const std::filesystem::path& projects);

} // namespace folvyn::publishing
