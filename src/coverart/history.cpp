/*
 * Keeps the list of cover pictures in the book document in step with the files in its "cover"
 * folder. Adding and pruning change only the project in memory; the save is handed in by the
 * caller, and files are deleted after it. Pruning relies on the newest-first order that adding
 * keeps.
 */
#include "coverart/history.hpp"

#include "imgops/decode.hpp"
#include "platform/timestamps.hpp"

#include <algorithm>
#include <array>

namespace folvyn::coverart {

namespace fs = std::filesystem;

namespace {

// A file name that stays inside the "cover" folder: one plain path element.
bool plain_file_name(const std::string& file)
{
    const fs::path p(file);
    // A name with a folder in it differs from its own filename, but "." and ".." do not, so they
    // are ruled out by name.
    return !file.empty() && p.filename() == p && file != "." && file != "..";
}

} // namespace

void set_cover_panel_image(model::Project& project, bool back, std::optional<std::string> file)
{
    (back ? project.cover.back : project.cover.front) = std::move(file);
}

void add_cover_version(model::Project& project, const fs::path& book_folder, model::CoverSide side,
    const std::string& file, const std::string& how)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (plain_file_name(file)) {
        try {
            const imgops::RgbImage size = imgops::load_image_scaled(book_folder / "cover" / file, imgops::white);
            width = size.width;
            height = size.height;
        } catch (const std::exception&) {
            // A picture that does not decode is listed without its size.
        }
    }
    auto& versions = project.cover.versions;
    // Erased first, so a file is listed once, with its latest side, time and note.
    std::erase_if(versions, [&](const model::CoverVersion& v) { return v.file == file; });
    versions.insert(versions.begin(), model::CoverVersion{side, file, platform::now_timestamp(), how, width, height});
}

std::vector<std::string> prune_cover_versions(model::Project& project)
{
    model::CoverSpec& cover = project.cover;
    const std::optional<std::string> front = cover.front;
    const std::optional<std::string> back = cover.back;
    std::array<std::size_t, 3> counts{};
    std::vector<model::CoverVersion> kept;
    std::vector<std::string> dropped;
    for (model::CoverVersion& v : cover.versions) {
        const std::size_t group = v.slot ? static_cast<std::size_t>(*v.slot) : 2;
        // Counted from 1 with the newest first, so the 13th of a group is the first to go. A
        // current picture counts too but is not dropped, so a group can keep more than twelve.
        const std::size_t count = ++counts[group];
        if (count <= cover_versions_kept || v.file == front || v.file == back)
            kept.push_back(std::move(v));
        else
            dropped.push_back(std::move(v.file));
    }
    cover.versions = std::move(kept);
    return dropped;
}

void delete_cover_files(const fs::path& book_folder, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        if (!plain_file_name(file))
            continue;
        std::error_code ignored;
        fs::remove(book_folder / "cover" / file, ignored);
    }
}

void prune_and_save_cover_versions(
    model::Project& project, const fs::path& book_folder, const std::function<void(model::Project&)>& save)
{
    const std::vector<std::string> dropped = prune_cover_versions(project);
    // If this throws, the project in memory is already pruned although the files remain.
    save(project);
    delete_cover_files(book_folder, dropped);
}

} // namespace folvyn::coverart
