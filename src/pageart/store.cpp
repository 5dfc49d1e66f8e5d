/*
 * Turns pictures returned by a model into art files of a page and updates the page record to
 * match. Each public function runs as one change through edit_book_locked, so the lock, the load,
 * the save and the clean-up of files lie outside the lambdas here. Inside, a picture is decoded,
 * written under a free name and noted in FileChanges; then the page is made to name it, as its art
 * or among its earlier drawings. An exception leaves the stored book as it was.
 */
#include "pageart/pageart.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "platform/slug.hpp"
#include "platform/timestamps.hpp"
#include "store/art_names.hpp"

namespace folvyn::pageart {

namespace {

constexpr imgops::Color white{};

// Searches with model::find_page_mut, not just book.pages, so the blank-page replacement page can
// take art too. The reference points into the book and must not outlive the change that received
// it.
model::Page& page_for_change(model::Project& book, std::string_view page_id)
{
    model::Page* page = model::find_page_mut(book, page_id);
    if (!page)
        throw Error("page not found");
    return *page;
}

// Writes the picture as a PNG under a name made from the stem that is free
// on disk and not taken by the book (store::art_names_taken).
std::string write_new_art(const std::filesystem::path& book_folder, std::string_view stem,
    const artwork::TakenNames& taken, const imgops::RgbImage& image, FileChanges& files)
{
    const std::filesystem::path folder = book_folder / "art";
    std::filesystem::create_directories(folder);
    const std::string name = artwork::unique_art_path(folder, stem, taken);
    // Encoded before the path is noted, and noted before it is written: a failed encode leaves
    // nothing to delete, while a write that fails is still covered by the roll back.
    const std::vector<std::uint8_t> png = imgops::encode_png(image);
    files.created(folder / name);
    write_file_atomic(folder / name, png);
    return name;
}

// What every new picture of a page brings: a pruned history, a fresh review,
// no trace and new metrics.
void settle_new_art(
    model::Project& book, const std::filesystem::path& book_folder, model::Page& page, FileChanges& files)
{
    prune_history(page, files);
    page.status = model::PageStatus::unreviewed;
    // Must come before the measuring: measure_or_none leaves out the monochrome ink box only when
    // the page has no trace on record.
    drop_trace(page, files);
    page.metrics = measure_or_none(book, book_folder, page);
}

struct NewArt {
    std::string file;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes a picture a model returned and writes it as the page's next art file.
NewArt write_model_picture(const std::filesystem::path& folder, const artwork::TakenNames& taken,
    const model::Page& page, std::span<const std::uint8_t> picture, FileChanges& files)
{
    imgops::RgbImage image;
    try {
        image = imgops::decode_image_limited(picture, white);
    } catch (...) {
        std::throw_with_nested(Error("the model returned something that is not a readable image"));
    }
    return {write_new_art(folder, platform::slugify(page.name), taken, image, files), image.width, image.height};
}

// The picture becomes the page's art; the replaced drawing goes to the front
// of its history with the note.
void take_as_art(model::Project& book, const std::filesystem::path& folder, const artwork::TakenNames& taken,
    FileChanges& files, model::Page& page, std::span<const std::uint8_t> picture, std::string_view note)
{
    // Written first, so a picture that cannot be decoded throws before the page changes. The
    // history entry is then made while page.file still names the old drawing; after the assignment
    // that name would be lost.
    std::string name = write_model_picture(folder, taken, page, picture, files).file;
    artwork::record_page_version(page, note);
    page.file = std::move(name);
    settle_new_art(book, folder, page, files);
}

// The picture joins the page's earlier drawings, newest first.
void add_version(const std::filesystem::path& folder, const artwork::TakenNames& taken, FileChanges& files,
    model::Page& page, std::span<const std::uint8_t> picture, std::string_view how)
{
    const NewArt art = write_model_picture(folder, taken, page, picture, files);
    model::PageVersion version;
    version.file = art.file;
    version.at = platform::now_timestamp();
    version.how = std::string(how);
    version.width = art.width;
    version.height = art.height;
    // The new entry goes in front because pruning keeps the newest: with 30 entries already there
    // it makes 31, and the oldest is dropped. The page's file, status, trace and metrics stay, as
    // the drawing in use has not changed.
    page.history.insert(page.history.begin(), std::move(version));
    prune_history(page, files);
}

} // namespace

model::Project store_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, std::string_view note)
{
    return edit_book_locked(context.projects, *context.edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, FileChanges& files) {
            model::Page& page = page_for_change(book, page_id);
            take_as_art(book, folder, store::art_names_taken(context.projects, book), files, page, picture, note);
        });
}

StoredAfterStop store_after_stop(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, std::string_view note, std::string_view how)
{
    bool took = false;
    model::Project book = edit_book_locked(context.projects, *context.edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, FileChanges& files) {
            model::Page& page = page_for_change(book, page_id);
            const artwork::TakenNames taken = store::art_names_taken(context.projects, book);
            // A name of nothing but white space counts as no art. The answer is set inside the
            // change and returned after the save, so it tells which branch the saved book went
            // through.
            took = trim_white_space(page.file).empty();
            if (took)
                take_as_art(book, folder, taken, files, page, picture, note);
            else
                add_version(folder, taken, files, page, picture, how);
        });
    return {std::move(book), took};
}

model::Project store_page_candidates(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    const std::vector<std::vector<std::uint8_t>>& pictures, std::string_view note)
{
    return edit_book_locked(context.projects, *context.edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, FileChanges& files) {
            model::Page& page = page_for_change(book, page_id);
            const std::string stem = platform::slugify(page.name);
            // One set serves all the pictures: each is on disk before the next name is chosen, and
            // a name must also be free on disk.
            const artwork::TakenNames taken = store::art_names_taken(context.projects, book);
            std::vector<std::string> stored;
            for (const std::vector<std::uint8_t>& picture : pictures) {
                imgops::RgbImage image;
                try {
                    image = imgops::decode_image_limited(picture, white);
                } catch (const std::exception&) {
                    continue; // an unreadable alternative is left out
                }
                stored.push_back(write_new_art(folder, stem, taken, image, files));
            }
            if (stored.empty())
                throw Error("none of the returned images could be read");
            artwork::record_page_version(page, note);
            // The previous alternatives go unless the history still names them.
            for (std::string& old : page.candidates)
                files.art_unneeded(std::move(old));
            page.candidates.clear();
            // Copied out before stored is moved away below. Of three pictures with the second
            // unreadable, two are stored: the first becomes the art and both become candidates. A
            // single readable one leaves the list empty.
            page.file = stored.front();
            if (stored.size() >= 2)
                page.candidates = std::move(stored);
            settle_new_art(book, folder, page, files);
        });
}

} // namespace folvyn::pageart
