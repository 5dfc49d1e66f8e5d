#include "pages/pages.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "bookzip/picked.hpp"
#include "imgops/decode.hpp"
#include "store/art_names.hpp"
#include "store/books.hpp"

namespace folvyn::pages {

namespace {

constexpr std::uintmax_t max_picture_file_bytes = 1ull << 30;

// Throws "cannot open PATH", "cannot read PATH (too large to decode: REASON)"
// or "cannot read PATH (unsupported or corrupt image)". The warning shows
// only this message, so a picture refused for its size says so here.
void check_image_file(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_file_bytes(path, max_picture_file_bytes);
    } catch (...) {
        std::throw_with_nested(Error("cannot open " + path.string()));
    }
    try {
        imgops::decode_image_limited(bytes, imgops::Color{});
    } catch (...) {
        if (const std::optional<std::string> reason = imgops::too_large_reason(std::current_exception()))
            std::throw_with_nested(Error("cannot read " + path.string() + " (too large to decode: " + *reason + ")"));
        std::throw_with_nested(Error("cannot read " + path.string() + " (unsupported or corrupt image)"));
    }
}

// The picked file's name as a page name: a file may be named with anything
// but "/" and NUL, so its name is kept as a page keeps a name (without
// direction controls, say).
std::string page_name_of(const bookzip::PickedFile& picked)
{
    const std::string name = picked.temporary ? std::string() : store::kept_page_name(picked.path.stem().string());
    return name.empty() ? "Page" : name;
}

} // namespace

AddedPages add_pages(const std::filesystem::path& projects,
    const std::filesystem::path& imports, std::mutex& edit_lock, std::string_view id,
    const std::vector<std::string>& locations)
{
    std::vector<std::string> warnings;
    std::set<std::string> added;
    model::Project saved = pageart::edit_book_locked(projects, edit_lock, id,
        [&](model::Project& book, const std::filesystem::path& folder, pageart::FileChanges& files) {
            // Taken once for the whole import: the pictures it copies are on
            // disk, so none takes the name of another.
            const artwork::TakenNames taken = store::art_names_taken(projects, book);
            for (const std::string& location : locations) {
                bookzip::PickedFile picked;
                try {
                    picked = bookzip::read_picked_file(location, imports, bookzip::max_picked_picture_bytes);
                } catch (const std::exception& e) {
                    warnings.push_back(location + ": " + e.what());
                    continue;
                }
                bookzip::PickedFileGuard guard(picked);
                model::Page page = new_page_record(model::PageKind::artwork, page_name_of(picked));
                const std::string shown = picked.temporary ? location : picked.path.string();
                try {
                    check_image_file(picked.path);
                } catch (const std::exception& e) {
                    warnings.push_back(shown + ": " + e.what());
                    continue;
                }
                // A copy the art folder does not take says why (a read-only
                // disk, a full one), in the system's words.
                try {
                    page.file = bookzip::import_asset_file(folder / "art", picked.path, page.name, taken);
                    files.created(folder / "art" / page.file);
                } catch (const std::exception& e) {
                    warnings.push_back(shown + ": " + error_chain_text(e));
                    continue;
                }
                added.insert(page.id);
                book.pages.push_back(std::move(page));
            }
        });
    return {std::move(saved), std::move(warnings), std::move(added)};
}

} // namespace folvyn::pages
