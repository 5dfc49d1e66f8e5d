/*
 * Builds the ebook PDF by handing an altered copy of the project to the writer of the print
 * interior. Pages outside the ebook are erased from the copy, and margins, automatic blanks, the
 * alternating gutter and page numbers are switched off, so the stored book keeps its print
 * settings. The finished file is copied to a chosen location last.
 */
#include "base/error.hpp"
#include "bookzip/paths.hpp"
#include "exports/interior.hpp"
#include "model/refusal.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"

namespace folvyn::exports {

namespace {

bool in_ebook(const model::Page& page)
{
    // A set ebook_excluded decides both ways: false keeps even a blank page or one with back_of.
    if (page.ebook_excluded)
        return !*page.ebook_excluded;
    return page.kind != model::PageKind::blank && !page.back_of;
}

} // namespace

ExportResult export_ebook_pdf_blocking(const std::filesystem::path& projects, std::string_view id,
    const std::optional<std::string>& out_path, const ProgressSink& progress)
{
    const model::Project project = store::load_book(projects, id);
    const std::filesystem::path book_folder = platform::project_dir(projects, id);
    const OutputTarget target = resolve_output_target(out_path, book_folder / "out", project.name, "ebook");

    model::Project copy = project;
    std::erase_if(copy.pages, [](const model::Page& page) { return !in_ebook(page); });
    if (copy.pages.empty())
        throw Error(model::refusal_text(model::Refusal::ebook_no_pages));
    copy.pdf.no_margins = true;
    copy.pdf.blank_replacement.enabled = false;
    copy.pdf.blank_page_between = false;
    copy.pdf.blank_after_last = false;
    copy.pdf.pad_to_even = false;
    copy.pdf.alternate_gutter = false;
    copy.border.page_numbers = false;

    // With false here, a kept page without artwork refuses the export instead of being left out.
    ExportResult result = write_interior_pdf(copy, book_folder, target.file, false, progress);
    for (const model::Page& page : project.pages) {
        if (in_ebook(page) && page.kind == model::PageKind::artwork && page.has_text && page.texts.empty() &&
            page.title.empty()) {
            // One such page is enough for the warning, so the loop ends here.
            result.warnings.emplace_back(ebook_text_warning);
            result.checks.push_back({"ebook-text-in-images", {}, std::string(ebook_text_warning)});
            break;
        }
    }
    if (target.chosen_location)
        bookzip::copy_to_chosen_location(target.file, *target.chosen_location);
    return result;
}

} // namespace folvyn::exports
