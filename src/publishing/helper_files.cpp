/*
 * Puts the browser helper where it can be installed from: as one package at a location the user
 * chose, or as loose files in the data folder. For a package, save_browser_helper checks the
 * location, then either replaces a plain path directly or, for a URL, writes a private temporary,
 * copies it over and removes it. Both routes write through write_whole, which cuts an error down
 * to its innermost text so that the caller can put its own context around it.
 */
#include "publishing/helper_files.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "helper/helper.hpp"

#include <fcntl.h>

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace folvyn::publishing {

namespace {

// The innermost cause of an error: the system's own words under the writer's
// context.
std::string innermost_text(const std::exception& error)
{
    try {
        // Throws only when the error carries a nested one, so the recursion ends at the first
        // error without a cause.
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        return innermost_text(cause);
    }
    return error.what();
}

void write_whole(const fs::path& file, std::string_view package, std::optional<unsigned> mode)
{
    try {
        AtomicFile out(file, mode);
        out.write(package);
        out.commit();
    } catch (const Error& error) {
        // The save has always answered with the system's words alone: the
        // temporary's name would only puzzle the user.
        throw Error(innermost_text(error));
    }
}

} // namespace

void write_package(const fs::path& file, std::string_view package) { write_whole(file, package, std::nullopt); }

fs::path save_browser_helper(std::string_view location, const fs::path& app_data)
{
    const std::string target(trim_white_space(location));
    // Tested after trimming, so a location of spaces alone is refused too.
    if (target.empty())
        throw Error("no location chosen");
    // Comes before either route, so a refused location leaves nothing written.
    bookzip::check_save_location(target, app_data);
    if (!bookzip::is_url_location(target)) {
        try {
            write_package(target, helper::helper_package());
        } catch (...) {
            rethrow_with_context("saving the browser helper");
        }
        return target;
    }
    const fs::path temporary = fs::temp_directory_path() / ("vellora-helper-" + uuid_v4() + ".crx");
    try {
        // A fresh random name, created exclusively: never through a link.
        UniqueFd created(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        // The empty file only claims the name. write_whole then puts another file in its place,
        // which is why the mode 0600 is given there again.
        if (!created)
            throw Error(system_error_text(std::error_code(errno, std::system_category())));
        // Private while it waits in the shared temporary folder.
        write_whole(temporary, helper::helper_package(), 0600);
    } catch (...) {
        bookzip::remove_file_quiet(temporary);
        rethrow_with_context("writing the browser helper");
    }
    try {
        bookzip::copy_to_chosen_location(temporary, target);
    } catch (...) {
        // The copy's own error goes on unchanged, once the temporary is gone.
        bookzip::remove_file_quiet(temporary);
        throw;
    }
    bookzip::remove_file_quiet(temporary);
    return bookzip::local_path_of_url(target);
}

fs::path prepare_browser_helper_folder(const fs::path& app_data)
{
    const fs::path folder = helper::helper_folder(app_data);
    helper::ensure_pairing_key(folder);
    for (const helper::HelperFile& file : helper::helper_files()) {
        const fs::path path = folder / std::string(file.name);
        std::error_code error;
        // A name with a folder in it, such as "a/b.js", needs that folder first; one that already
        // exists is no error.
        fs::create_directories(path.parent_path(), error);
        if (error)
            throw Error(system_error_text(error));
        try {
            // Files are replaced one by one, so a failure leaves the earlier ones new and the
            // later ones as they were.
            write_file_atomic(path, file.bytes);
        } catch (...) {
            rethrow_with_context("Could not prepare helper file " + std::string(file.name));
        }
    }
    return folder;
}

} // namespace folvyn::publishing
