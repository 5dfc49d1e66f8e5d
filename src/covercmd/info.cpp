/*
 * Each query loads the book afresh from the store and turns it into plain rows for display, so no
 * state is kept between calls. Paths are built from the book's folder and turned to text through
 * path_text. Pictures and exports are checked on disk as well as in the book's record, because a
 * file can vanish or change after it was recorded. A missing file shows up in the row as an absent
 * path, a zero size or a false flag, while a book that fails to load fails the whole call.
 */
#include "covercmd/info.hpp"

#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "clipimage/clipimage.hpp"
#include "cover/cards.hpp"
#include "cover/geometry.hpp"
#include "coverdraw/guide.hpp"
#include "imgops/decode.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"

#include <chrono>

namespace folvyn::covercmd {

namespace fs = std::filesystem;

namespace {

// What a picture file's header says, or 0 x 0 when it cannot be read.
imgops::ImageSize picture_size(const fs::path& file)
{
    try {
        return imgops::read_image_dimensions(file);
    } catch (const std::exception&) {
        return {};
    }
}

CoverVersionRow version_row(const model::Project& project, const fs::path& cover_folder, std::string slot,
    std::string file, std::string at, std::string how, std::uint32_t width, std::uint32_t height)
{
    // The strings are moved into the row here, so everything below has to read row.file and not
    // the emptied parameter.
    CoverVersionRow row{std::move(slot), std::move(file), std::move(at), std::move(how), width, height};
    // Only a plain name is joined to the cover folder. A stored name with folders in it keeps its
    // row, but gets no path and no size read from disk.
    const bool plain = is_plain_file_name(row.file);
    const fs::path path = plain ? cover_folder / row.file : fs::path();
    // Width 0 means the size was never recorded; both sides are then taken from the picture's
    // header, and stay 0 when that fails.
    if (row.width == 0) {
        const imgops::ImageSize size = plain ? picture_size(path) : imgops::ImageSize{};
        row.width = size.width;
        row.height = size.height;
    }
    if (plain && regular_file_exists(path))
        row.path = path_text(path);
    // An unset front or back equals no string, not even an empty one.
    row.current = row.file == project.cover.front || row.file == project.cover.back;
    return row;
}

std::optional<std::string> modified_at(const fs::path& path)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is compared with 1970 or printed.
    const auto system = fs::file_time_type::clock::to_sys(time);
    if (system < std::chrono::system_clock::time_point{})
        return std::nullopt;
    return utc_timestamp(std::chrono::floor<std::chrono::seconds>(system));
}

} // namespace

std::string path_text(const fs::path& path) { return to_valid_utf8(path.native()); }

CoverInfo cover_info_blocking(const fs::path& projects, std::string_view id)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const cover::CoverSize size = cover::cover_size(project);
    const cover::CoverColors colors = cover::cover_colors(project, book_folder);
    // Filled by position: width, height and spine are all doubles, so a swapped pair would still
    // compile.
    return {cover::color_text(colors.spine), cover::color_text(colors.back), size.width_in, size.height_in,
        size.spine_in, size.page_count};
}

std::optional<std::string> cover_layout_guide_blocking(
    const fs::path& projects, std::string_view id, model::CoverSide side, shell_core::Clipboard* clipboard)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const std::optional<fs::path> path = coverdraw::save_cover_guide(project, book_folder, side);
    if (!path)
        return std::nullopt;
    if (clipboard) {
        // The copy is made from the saved file, with its format told from the bytes and not from
        // the name.
        const std::vector<std::uint8_t> bytes = read_file_bytes(*path);
        const std::optional<imgops::ImageFormat> format = imgops::detect_format(bytes);
        if (!format)
            throw Error("the layout guide is not a readable image");
        clipimage::copy_image_to_clipboard(*clipboard, clipimage::to_rgba8(imgops::decode_picture(bytes, *format)));
    }
    return path_text(*path);
}

std::vector<CoverVersionRow> cover_versions(const fs::path& projects, std::string_view id)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path cover_folder = platform::project_dir(projects, id) / "cover";
    std::vector<CoverVersionRow> rows;
    for (const model::CoverVersion& version : project.cover.versions)
        rows.push_back(version_row(project, cover_folder, version.slot ? std::string(to_text(*version.slot)) : "",
            version.file, version.at, version.how, version.width, version.height));
    // Pictures in use that the history does not list get a row after it.
    for (model::CoverSide side : {model::CoverSide::front, model::CoverSide::back}) {
        const std::optional<std::string>& file =
            side == model::CoverSide::front ? project.cover.front : project.cover.back;
        // This also looks at rows added by this loop: when front and back name the same unlisted
        // file, it gets one row, under the front.
        if (!file || std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.file == *file; }))
            continue;
        rows.push_back(
            version_row(project, cover_folder, std::string(to_text(side)), *file, "", "before history", 0, 0));
    }
    return rows;
}

ExportStatus export_status_of(
    const std::optional<model::ExportRecord>& record, const fs::path& default_path, const std::string& fingerprint)
{
    fs::path chosen = default_path;
    // A recorded export that still exists wins over the default path, so one written elsewhere or
    // under an earlier book name is still found.
    if (record && path_exists(fs::path(record->path)))
        chosen = record->path;
    ExportStatus status;
    status.path = path_text(chosen);
    std::error_code error;
    const fs::file_status entry = fs::status(chosen, error);
    status.exists = !error && fs::exists(entry);
    if (status.exists && fs::is_regular_file(entry))
        status.bytes = fs::file_size(chosen, error);
    // A failed file_size returns the largest possible number, which must not be shown as a size.
    if (error)
        status.bytes = 0;
    // This can hold for a file that is gone, when the record names the default path. The recorded
    // date and sizes are then still given, but known stays false.
    const bool recorded = record && chosen.compare(fs::path(record->path)) == 0;
    if (recorded) {
        status.at = record->at;
        status.page_count = record->page_count;
        status.width_in = record->width_in;
        status.height_in = record->height_in;
    } else {
        status.at = status.exists ? modified_at(chosen) : std::nullopt;
    }
    status.known = recorded && status.exists;
    // known implies a record, so the dereference is reached only when there is one. A file without
    // a matching record is not called stale.
    status.stale = status.known && record->fingerprint != fingerprint;
    return status;
}

std::vector<ExportStatus> export_status(const fs::path& projects, std::string_view id)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path out = platform::project_dir(projects, id) / "out";
    const std::string slug = platform::slugify(project.name);
    return {export_status_of(project.last_interior, out / (slug + "-interior.pdf"), stamp::interior_stamp(project)),
        export_status_of(project.last_cover, out / (slug + "-cover.pdf"), stamp::cover_stamp(project))};
}

} // namespace folvyn::covercmd
