/*
 * Ties a book id to its folder under the projects folder and reads file details from the system.
 * Both functions that take an id check it with is_valid_book_id before it becomes part of a path;
 * project_dir throws on a bad id, while project_json_modified_ms answers 0. path_metadata works on
 * any path and reports failures by throwing.
 */
#include "platform/book_paths.hpp"

#include "base/error.hpp"
#include "base/files.hpp"

#include <chrono>
#include <sys/stat.h>

namespace folvyn::platform {

namespace {

constexpr std::size_t max_book_id_bytes = 64;

bool is_book_id_char(char c)
{
    // Neither '.' nor '/' is in the set, so an id cannot be ".." or reach into another folder.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

bool is_valid_book_id(std::string_view id)
{
    if (id.empty() || id.size() > max_book_id_bytes)
        return false;
    for (char c : id) {
        if (!is_book_id_char(c))
            return false;
    }
    return true;
}

std::filesystem::path project_dir(const std::filesystem::path& projects, std::string_view id)
{
    if (!is_valid_book_id(id))
        throw Error("invalid project id");
    return projects / std::string(id);
}

std::uint64_t project_json_modified_ms(const std::filesystem::path& projects, std::string_view id)
{
    if (!is_valid_book_id(id))
        return 0;
    std::filesystem::path file = projects / std::string(id) / "project.json";
    struct stat info { };
    // stat gives the time since the epoch directly, without the clock
    // conversion of file_time_type.
    if (::stat(file.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0)
        return 0;
    // The seconds are not negative here, so the cast keeps their value. Parts of a millisecond are
    // cut: 5 s and 1'999'999 ns give 5001.
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000u +
        static_cast<std::uint64_t>(info.st_mtim.tv_nsec / 1'000'000);
}

PathMetadata path_metadata(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || status.type() == std::filesystem::file_type::not_found) {
        // A missing path can arrive as the type not_found with no error set; the code is filled in
        // so that the message still has a cause.
        if (!error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        throw_with_cause("cannot read " + path.string(), system_error_text(error));
    }
    PathMetadata metadata;
    if (status.type() == std::filesystem::file_type::regular) {
        metadata.kind = PathKind::file;
        metadata.size = std::filesystem::file_size(path, error);
    } else if (status.type() == std::filesystem::file_type::directory) {
        metadata.kind = PathKind::directory;
    }
    // A failed file_size leaves its error set, which skips this read and reaches the throw below.
    if (!error)
        metadata.modified = std::filesystem::last_write_time(path, error);
    if (error)
        throw_with_cause("cannot read " + path.string(), system_error_text(error));
    return metadata;
}

} // namespace folvyn::platform
