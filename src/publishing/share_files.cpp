/*
 * Writes a skill text, and on request two reference files, as private files and answers their
 * paths. write_skill_files runs the whole job: it vets the folder, derives a plain file name from
 * the skill's name, writes each file and checks the resulting paths. It takes the parent folder as
 * an argument; share_folder_parent can supply it. File names depend on the input alone, so sharing
 * a skill of the same name again replaces the earlier file.
 */
#include "publishing/share_files.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "bookplan/plan.hpp"
#include "categories/categories.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace folvyn::publishing {

namespace {

std::string errno_text(int code) { return system_error_text(std::error_code(code, std::system_category())); }

// Replaces the file: the old name is unlinked and a new file created
// exclusively, so a link put in its place is never followed.
void write_private_file(const fs::path& file, std::string_view bytes, const std::string& failure)
{
    // A missing file is the normal first-time case, so ENOENT is no failure.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        throw_with_cause(failure, errno_text(errno));
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        throw_with_cause(failure, errno_text(errno));
    int error = 0;
    // One write may take only part of the bytes: if 4 of 10 go through, the next call offers the
    // remaining 6 from offset 4. An interrupted call (EINTR) changes nothing and is repeated.
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    // release() keeps the UniqueFd from closing the descriptor a second time. A close error counts
    // only when no write failed before it, so the first cause is the one reported.
    if (::close(fd.release()) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw_with_cause(failure, errno_text(error));
}

} // namespace

std::string skill_file_name(std::string_view name)
{
    std::string out;
    // next_code_point moves `at` on by a whole character, so a character of several bytes gives a
    // single dash: "Café plan.md" becomes "Caf--plan.md".
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = next_code_point(name, at);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_';
        out.push_back(kept ? static_cast<char>(c) : '-');
    }
    // Trimming also rules out hidden names and the special names "." and "..".
    const std::size_t first = out.find_first_not_of(".-");
    if (first == std::string::npos)
        return "vellora.md";
    // For "--My-skill.-" the first kept index is 2 and the last 9, so 8 characters remain:
    // "My-skill".
    return out.substr(first, out.find_last_not_of(".-") - first + 1);
}

fs::path share_folder_parent(const fs::path& app_data)
{
    // The runtime folder belongs to the user alone (mode 0700 by its
    // definition); a relative value is to be ignored.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty value is not absolute either, so it falls through to the data folder.
    if (runtime && fs::path(runtime).is_absolute())
        return runtime;
    return app_data;
}

fs::path private_share_folder(const fs::path& parent)
{
    const fs::path folder = parent / "folvyn-shared";
    // An existing entry is accepted only for now; the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw_with_cause("cannot create " + folder.string(), errno_text(errno));
    struct stat info {};
    // lstat describes a link itself, not its target, so a link to a good folder still fails the
    // folder test.
    if (::lstat(folder.c_str(), &info) != 0)
        throw_with_cause("cannot use " + folder.string(), errno_text(errno));
    // The mask covers the group's and others' permission bits: 0700 leaves 0 and passes, 0750
    // leaves 050 and is refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        throw Error("cannot use " + folder.string() + ": it is not a private folder of this user");
    return folder;
}

std::vector<fs::path> write_skill_files(
    const fs::path& parent, std::string_view name, std::string_view text, bool include_references)
{
    if (trim_white_space(text).empty())
        throw Error("there was nothing to copy");
    const fs::path folder = private_share_folder(parent);
    const std::string skill_name = skill_file_name(name);
    const fs::path skill = folder / skill_name;
    std::vector<fs::path> files{skill};
    if (include_references) {
        constexpr std::string_view catalogue_name = "kdp-categories-paperback.json";
        constexpr std::string_view schema_name = "book-plan.schema.json";
        // write_private_file unlinks whatever has the name, so with equal names the skill would
        // silently replace the reference.
        if (skill_name == catalogue_name)
            throw Error("skill and category reference need separate file names");
        write_private_file(folder / catalogue_name, categories::category_catalog_text(),
            "writing the category reference attachment");
        if (skill_name == schema_name)
            throw Error("skill and schema need separate file names");
        write_private_file(folder / schema_name, bookplan::book_plan_schema_text(), "writing the JSON Schema attachment");
        files.push_back(folder / catalogue_name);
        files.push_back(folder / schema_name);
    }
    // The skill goes last, so a reference that fails to write stops the call before an earlier
    // skill file is touched.
    write_private_file(skill, text, "writing " + skill.string());
    for (const fs::path& file : files) {
        // The file names are pure ASCII by now, so only the parent folder's path can fail this.
        if (!is_valid_utf8(file.string()))
            throw Error("the temporary file's path is not valid UTF-8");
    }
    return files;
}

} // namespace folvyn::publishing
