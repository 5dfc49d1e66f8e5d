#pragma once

#include "artwork/artwork.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bookzip {

// A picked file in local form. A URL location is copied into a folder of
// the caller's choosing (`temporary` true); a plain path is used as it is.
struct PickedFile {
    std::filesystem::path path;
    bool temporary = false;
};

// Deletes a temporary copy, ignoring failures; a plain path is left alone.
void drop_temp_path(const PickedFile& picked);

// Releases the picked file when it goes out of scope.
class PickedFileGuard {
public:
    explicit PickedFileGuard(PickedFile picked)
        : m_picked(std::move(picked))
    {
    }
    ~PickedFileGuard() { drop_temp_path(m_picked); }
    PickedFileGuard(const PickedFileGuard&) = delete;
    PickedFileGuard& operator=(const PickedFileGuard&) = delete;
    const std::filesystem::path& path() const { return m_picked.path; }

private:
    PickedFile m_picked;
};

inline constexpr std::uint64_t max_plan_text_bytes = 8'388'608;

// The extension that the leading bytes of a picture file suggest ("bin" when
// none matches).
std::string_view extension_from_signature(std::span<const std::uint8_t> head);

inline constexpr std::uint64_t max_picked_picture_bytes = 1ull << 30;

// A URL location is read only when it is a regular file of at most
// max_bytes ("not a regular file", "the file is too large"): a pipe or a
// device is never read.
PickedFile read_picked_file(
    std::string_view location, const std::filesystem::path& destination, std::uint64_t max_bytes);

// The text of a picked book-plan file: at most 8 MiB, UTF-8, leading
// byte-order marks removed.
std::string read_picked_plan_text(std::string_view location, const std::filesystem::path& imports);

// A picked picture's bytes and its name: the location text for a URL copy,
// else the plain path's last component.
struct PickedBytes {
    std::vector<std::uint8_t> bytes;
    std::string name;
};
PickedBytes read_picked_file_bytes(std::string_view location, const std::filesystem::path& imports);

// Refuses a location the user chose to write to (a file, or the backup
// folder) when it lies inside the application-data folder, where it could
// overwrite the settings, the catalog, the job table or a book's files. The
// one place there that takes it is a book's "out" folder, where the exports
// go anyway. Links and ".." are resolved first, and folders are compared by
// identity, so no other name for the data folder gets through. A "file:" URL
// is judged by its path; a blank location or another URL passes, for the
// caller's own refusal.
void check_save_location(std::string_view location, const std::filesystem::path& app_data);

// Writes the text to a chosen location (a plain path, or a URL through a
// temporary file); answers the location's display text. "no location chosen"
// for a blank location.
std::string save_file_to_location(std::string_view location, std::string_view text);

// Copies a file into an asset folder under a fresh, clean name (slug of the
// preferred name or of the source's stem, its lower-case extension, "-2",
// "-3"... while the folder holds something of that name or it is among
// `taken`) and answers that name.
std::string import_asset_file(const std::filesystem::path& destination, const std::filesystem::path& source,
    const std::optional<std::string>& preferred, const artwork::TakenNames& taken);

} // namespace folvyn::bookzip
