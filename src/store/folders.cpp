#include "store/folders.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"

namespace folvyn::store {

namespace fs = std::filesystem;

void create_folder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw_with_cause("cannot create " + folder.string(), system_error_text(error));
}

bool regular_file_exists(const fs::path& path)
{
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::regular && !error;
}

std::vector<std::string> book_folder_names(const fs::path& projects)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(projects, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (status.type() != fs::file_type::directory)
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

} // namespace folvyn::store
