#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace folvyn::bookzip {

// The archive limits every reader enforces.
inline constexpr std::uint64_t max_archive_entries = 10'000;
inline constexpr std::uint64_t max_entry_bytes = 268'435'456; // 256 MiB
inline constexpr std::uint64_t max_archive_bytes = 4'294'967'296; // 4 GiB
inline constexpr std::uint64_t max_json_bytes = 8'388'607; // under 8 MiB
// Pictures and fonts are already compressed: a file that deflates far
// better than this is a bomb. Files up to the free size are not judged,
// as a small run of zeros compresses just as well.
inline constexpr std::uint64_t max_compression_ratio = 100;
inline constexpr std::uint64_t ratio_free_bytes = 1'048'576; // 1 MiB
// A library import unpacks its books into at most this many times the
// archive's own size, however the books inside are packed.
inline constexpr std::uint64_t max_library_growth = max_compression_ratio;
// Room left on the disk after an import, so that it never fills the disk
// the library and the system share.
inline constexpr std::uint64_t free_space_reserve = 67'108'864; // 64 MiB

// The name itself when it is a safe entry name or manifest path: not empty,
// no "\" or ":", no leading "/", and (after trailing "/" are removed) every
// component non-empty, not "." or "..", not ending in a space or ".".
// Throws "Unsafe archive path: <name>" otherwise.
const std::string& safe_archive_path(const std::string& name);

// A page or cover picture name (or page id) of a book document: empty
// passes, and so does a name is_archive_file_name accepts; a path that
// safe_archive_path accepts is refused with "Expected an asset filename:
// <name>", any other name with "Unsafe archive path: <name>".
void check_asset_file_name(const std::string& name);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The name without its trailing "/" characters.
std::string_view without_trailing_slashes(std::string_view name);

// A symbolic link (the only kind of link on this system). Never fails.
bool is_linked(const std::filesystem::path& path);

// Deletes a folder with everything in it, ignoring every error.
void remove_temp_folder(const std::filesystem::path& folder);
// Deletes a file, ignoring every error.
void remove_file_quiet(const std::filesystem::path& file);

// A location text that a dialog returned: an absolute URL whose scheme is
// longer than one character, else a plain path (a Windows drive path stays
// a plain path).
bool is_url_location(std::string_view location);
// The display name of a URL: its last path segment, percent-decoded, or the
// whole URL when that is empty.
std::string url_display_name(std::string_view url);
// A plain path unchanged; a URL through url_display_name.
std::string location_display_text(std::string_view location);

// The file-access service of this desktop: a "file:" URL stands for its local
// path; any other scheme is refused ("unsupported location: <url>").
std::filesystem::path local_path_of_url(std::string_view url);

// Copies a finished file into a URL location; nothing for a plain path.
void copy_to_chosen_location(const std::filesystem::path& finished, std::string_view location);

} // namespace folvyn::bookzip
