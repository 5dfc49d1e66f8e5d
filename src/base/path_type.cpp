/*
 * Sorts a path into four kinds through the error_code overloads, so that a failed lookup becomes a
 * value instead of an exception.
 */
#include "base/path_type.hpp"

namespace folvyn {

PathType path_type(const std::filesystem::path& path, Links links) noexcept
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = links == Links::follow ? fs::status(path, error) : fs::symlink_status(path, error);
    if (error)
        return PathType::missing;
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
        return PathType::missing;
    case fs::file_type::regular:
        return PathType::file;
    case fs::file_type::directory:
        return PathType::folder;
    // Sockets, FIFOs and devices end here, and with Links::own symbolic links too.
    default:
        return PathType::other;
    }
}

} // namespace folvyn
