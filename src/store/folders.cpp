#include "store/folders.hpp"

#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace folvyn::store {

namespace fs = std::filesystem;

void create_folder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw_with_cause("cannot create " + folder.string(), system_error_text(error));
}

std::vector<std::string> book_folder_names(const fs::path& projects)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(projects, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // The entry's type comes with the listing on most file systems, so
        // a large library is not examined one lstat per folder.
        const bool folder = !it->is_symlink(error) && !error && it->is_directory(error);
        if (error)
            break;
        if (!folder)
            continue; // plain files and links, links to folders included
        std::string name = to_valid_utf8(it->path().filename().string());
        // The catalog itself, its journal and work folders begin with ".";
        // a folder whose name cannot be a book id is not a book.
        if (name.starts_with('.') || !platform::is_valid_book_id(name))
            continue;
        names.push_back(std::move(name));
    }
    if (error)
        throw_with_cause("cannot list " + projects.string(), system_error_text(error));
    return names;
}

std::string read_project_json(const fs::path& file)
{
    const std::string context = "cannot read " + file.string();
    const RegularFile opened = open_regular_file(file);
    if (opened.error != 0)
        throw_with_cause(context, system_error_text(std::error_code(opened.error, std::generic_category())));
    if (!opened)
        throw_with_cause(context, "not a regular file");
    if (opened.size > max_project_json_bytes)
        throw_with_cause(context, "larger than 8 MiB");
    std::string text(std::size_t(opened.size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(opened.fd.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw_with_cause(context, system_error_text(std::error_code(errno, std::generic_category())));
        if (got == 0)
            break; // shrank while being read
        done += std::size_t(got);
    }
    text.resize(done);
    if (!is_valid_utf8(text))
        throw_with_cause(context, "stream did not contain valid UTF-8");
    return text;
}

} // namespace folvyn::store
