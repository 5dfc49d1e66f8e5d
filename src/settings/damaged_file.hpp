#pragma once

#include <filesystem>

namespace folvyn::settings {

// Keeps a copy of a settings-side file that no longer reads ("settings.json",
// "prices.json", "styles.json") before anything can replace it, as
// "<name>.damaged-<time stamp>" (owner-only, like the file's keys need),
// with "-2", "-3" ... after the stamp when a copy of other content was kept
// in the same second. A content that already has a copy is not kept again,
// so a file that stays damaged leaves one copy and one line on standard
// error, however often it is read. Never fails: the line says when no copy
// could be made. What is not a file at all (a folder, a FIFO, a link) is
// moved aside under that name instead, so that the next save can take its place.
void keep_damaged_file(const std::filesystem::path& path) noexcept;

} // namespace folvyn::settings
