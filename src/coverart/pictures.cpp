/*
 * Changes which pictures a cover shows: it stores generated ones, imports or clears one, copies
 * one to the clipboard, and deletes or restores a listed one. Each change takes the given edit
 * lock, loads the book, alters it in memory, saves it and returns it; copying only reads and takes
 * no lock. New files are written before the save that names them, and old ones deleted after the
 * save that drops them.
 */
#include "coverart/pictures.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "bookzip/picked.hpp"
#include "clipimage/clipimage.hpp"
#include "coverart/history.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "model/refusal.hpp"
#include "platform/book_paths.hpp"
#include "store/art_names.hpp"
#include "store/books.hpp"
#include "store/page_pictures.hpp"

namespace folvyn::coverart {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view in_use_message = "that picture is on the cover right now — swap in another one first";

bool is_back(model::CoverSide side) { return side == model::CoverSide::back; }

std::string side_name(model::CoverSide side) { return std::string(to_text(side)); }

// Files a change wrote into the "cover" folder; removed again unless the
// change was saved.
class WrittenFiles {
public:
    explicit WrittenFiles(fs::path folder)
        : m_folder(std::move(folder))
    {
    }
    // Runs on thrown errors too, so a failed change takes its new files with it.
    ~WrittenFiles()
    {
        for (const std::string& name : m_names)
            artwork::remove_file_quiet(m_folder / name);
    }
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;

    void add(std::string name) { m_names.push_back(std::move(name)); }
    // Called once the save has returned; with the list empty the destructor removes nothing.
    void keep() { m_names.clear(); }

private:
    fs::path m_folder;
    std::vector<std::string> m_names;
};

void create_cover_folder(const fs::path& folder)
{
    std::error_code error;
    // A folder that is already there is no error.
    fs::create_directories(folder, error);
    if (error)
        throw Error(system_error_text(error));
}

// Prunes, saves, then deletes what pruning dropped.
void prune_and_save(const fs::path& projects, model::Project& project, const fs::path& book_folder)
{
    prune_and_save_cover_versions(
        project, book_folder, [&](model::Project& book) { store::persist_project(projects, book); });
}

} // namespace

model::Project save_generated_cover_images_blocking(const fs::path& projects, std::string_view id,
    const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& how,
    const std::shared_ptr<std::mutex>& edit_lock, model::CoverSide side)
{
    // Held from load to save, so a second change under the same lock cannot load the old book and
    // then overwrite this one.
    std::lock_guard lock(*edit_lock);
    model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const fs::path cover_folder = book_folder / "cover";
    create_cover_folder(cover_folder);

    // Declared after the lock, so on failure the files are removed while it is still held.
    WrittenFiles written(cover_folder);
    const artwork::TakenNames taken = store::cover_names_taken(projects, project);
    std::vector<std::string> stored;
    for (const std::vector<std::uint8_t>& bytes : pictures) {
        imgops::RgbImage picture;
        // A picture that cannot be decoded is skipped and the rest go on; unreadable ones fail the
        // call only when nothing else is left.
        try {
            picture = imgops::decode_image_limited(bytes, imgops::white);
        } catch (const std::exception&) {
            continue;
        }
        const std::string name = artwork::unique_art_path(cover_folder, side_name(side), taken);
        // Stored as PNG whatever format the bytes came in; the name is noted only after the write.
        write_file_atomic(cover_folder / name, imgops::encode_png(picture));
        written.add(name);
        stored.push_back(name);
    }
    if (stored.empty())
        throw Error(std::string(no_picture_read_message));

    // add_cover_version puts each entry at the top, so the last goes in first: three pictures are
    // added as alternative 3, alternative 2 and then the plain note, which leaves the first
    // picture newest. Testing before the decrement ends the unsigned loop at 0.
    for (std::size_t i = stored.size(); i-- > 0;) {
        const std::string note = i == 0 ? how : how + " (alternative " + std::to_string(i + 1) + ")";
        add_cover_version(project, book_folder, side, stored[i], note);
    }
    // Set before pruning, which spares the current pictures. With more than twelve new ones, the
    // surplus alternatives are dropped and their files deleted right after the save.
    set_cover_panel_image(project, is_back(side), stored.front());
    prune_and_save(projects, project, book_folder);
    written.keep();
    return project;
}

model::Project store_cover_art(const app::TaskContext& context, std::string_view id,
    const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& how, model::CoverSide side)
{
    return save_generated_cover_images_blocking(context.projects, id, pictures, how, context.edit_lock, side);
}

model::Project set_cover_image_blocking(const fs::path& projects, std::string_view id, model::CoverSide side,
    const std::optional<std::string>& path, const fs::path& imports, const std::shared_ptr<std::mutex>& edit_lock)
{
    std::lock_guard lock(*edit_lock);
    model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    if (!path) {
        // A cleared picture stays in the history but is no longer spared as the current one, so
        // the pruning below may drop it and its file when twelve newer ones of its group are
        // listed.
        set_cover_panel_image(project, is_back(side), std::nullopt);
        prune_and_save(projects, project, book_folder);
        return project;
    }

    const fs::path cover_folder = book_folder / "cover";
    WrittenFiles written(cover_folder);
    std::string name;
    {
        const bookzip::PickedFileGuard picked(
            bookzip::read_picked_file(*path, imports, bookzip::max_picked_picture_bytes));
        // Decoded whole under the decoder's limits, so a picture the cover
        // cannot draw later is refused here.
        try {
            imgops::decode_image_limited(
                read_file_bytes(picked.path(), bookzip::max_picked_picture_bytes), imgops::white);
        } catch (const std::exception&) {
            // The decoder's own error stays nested inside the plain message.
            std::throw_with_nested(Error("that file is not a readable image"));
        }
        name = bookzip::import_asset_file(
            cover_folder, picked.path(), side_name(side), store::cover_names_taken(projects, project));
        // Noted at once, so a failure in the steps below removes the imported copy.
        written.add(name);
    }
    add_cover_version(project, book_folder, side, name, "imported");
    set_cover_panel_image(project, is_back(side), name);
    prune_and_save(projects, project, book_folder);
    written.keep();
    return project;
}

void copy_cover_image_blocking(
    const fs::path& projects, std::string_view id, model::CoverSide side, shell_core::Clipboard& clipboard)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const std::optional<std::string>& file = is_back(side) ? project.cover.back : project.cover.front;
    if (!file)
        throw Error("this cover panel has no image yet");
    // A picture that is away is refused by its side, with no path, as a page's is.
    if (!store::folder_holds(book_folder / "cover", *file))
        throw Error(model::refusal_text(model::Refusal::copy_cover_missing, {{"side", side_name(side)}}));
    const fs::path picture = join_plain_name(book_folder / "cover", *file);
    clipimage::copy_image_to_clipboard(clipboard, clipimage::to_rgba8(clipimage::decode_image_file(picture)));
}

model::Project delete_cover_version_blocking(const fs::path& projects, std::string_view id, const std::string& file,
    const std::shared_ptr<std::mutex>& edit_lock)
{
    std::lock_guard lock(*edit_lock);
    model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    // Worked out before the book is touched, so an error over the name changes nothing.
    const fs::path picture = join_plain_name(book_folder / "cover", file);
    // An empty side equals no name, so only a picture in use on either side is refused.
    if (file == project.cover.front || file == project.cover.back)
        throw Error(std::string(in_use_message));
    std::erase_if(project.cover.versions, [&](const model::CoverVersion& v) { return v.file == file; });
    store::persist_project(projects, project);
    // Only once the saved history no longer lists it, so a failed save
    // never leaves an entry whose file is gone.
    artwork::remove_file_quiet(picture);
    return project;
}

model::Project restore_cover_version_blocking(const fs::path& projects, std::string_view id, model::CoverSide side,
    const std::string& file, const std::shared_ptr<std::mutex>& edit_lock)
{
    std::lock_guard lock(*edit_lock);
    model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    // Matched by file name alone, so a picture listed for one side can be restored to the other.
    const bool listed = std::any_of(project.cover.versions.begin(), project.cover.versions.end(),
        [&](const model::CoverVersion& v) { return v.file == file; });
    if (!listed)
        throw Error("that picture is not in the cover history");
    if (!regular_file_exists(join_plain_name(book_folder / "cover", file)))
        throw Error("that picture's file is gone");
    set_cover_panel_image(project, is_back(side), file);
    // Saved without pruning or a new entry: the history keeps its order and times, and the
    // replaced picture's file is not deleted.
    store::persist_project(projects, project);
    return project;
}

} // namespace folvyn::coverart
