/*
 * Builds the snapshot of a book that the model works from: its settable settings, print geometry,
 * a row per page, progress counts and the sources in use. Each part is computed by its own helper
 * from an already loaded book and put into one record, which is then turned into JSON. Only the
 * picture size is allowed to fail, in which case its error text takes its place. Nothing here
 * changes the book.
 */
#include "assistant_tools/briefing.hpp"

#include "assistant/edits.hpp"
#include "assistant_tools/arms.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "json/record_value_writer.hpp"
#include "kdp/kdp.hpp"
#include "model/fields.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "store/books.hpp"

#include <optional>

namespace folvyn::assistant_tools {

namespace {

// Goes through the book's JSON and picks keys from the same list update_settings accepts, so what
// the model sees here and what it may set have the same names.
Json settings_of(const model::Project& book)
{
    const Json document = to_json_value(book);
    Json settings = Json::object();
    for (std::string_view key : settable_keys) {
        const auto found = document.find(key);
        settings[std::string(key)] = found == document.end() ? Json(nullptr) : *found;
    }
    return settings;
}

// PrintGeometry is filled by position, so the order here must follow its members. Two figures
// swapped would still compile. The report is taken by value so that its warnings can be moved out.
PrintGeometry geometry_of(kdp::PrintReport report)
{
    return PrintGeometry{report.colour_min_list_usd, report.cover.height_in, report.cover.width_in, report.design_count,
        report.gutter_in, report.interior_page_count, report.min_list_usd, report.outer_margin_in,
        report.print_cost_usd, report.cover.spine_in, std::move(report.warnings)};
}

// The prompt of the first page (of a placeholder page in a book without
// pages): the picture size every page prompt of the book asks for.
prompts::ComposedPrompt first_page_prompt(const std::filesystem::path& projects, const model::Project& book)
{
    if (book.pages.empty()) {
        model::Page placeholder;
        // Some subject for the composer to work with; the caller takes only the target and the
        // sizes from the result, so this text does not reach the overview.
        placeholder.prompt = "x";
        return prompts::build_page_prompt(book, placeholder, std::nullopt);
    }
    return prompts::compose_page_prompt(book, book.pages.front(), platform::project_dir(projects, book.id));
}

void add_art_target(BookOverview& overview, const std::filesystem::path& projects, const model::Project& book)
{
    // Exactly one of art_target and art_target_error is set. A book whose picture size cannot be
    // worked out still gets the rest of its overview.
    try {
        const prompts::ComposedPrompt prompt = first_page_prompt(projects, book);
        overview.art_target =
            ArtTarget{prompt.target, prompt.height_in, prompt.height_px, prompt.width_in, prompt.width_px};
    } catch (const std::exception& error) {
        overview.art_target_error = error.what();
    }
}

PageRow page_row(const model::Page& page, std::size_t position)
{
    // Filled by position, like the geometry. A page counts as having art when its file name is not
    // blank; the file itself is not opened.
    return PageRow{page.back_of, page.border_enabled, page.candidates.size(), !is_blank(page.file), page.has_text,
        page.id, page.ink_darkness_skip, page.mono_processed, position + 1, page.name, page.prompt,
        std::string(to_text(page.status)), page.title};
}

// The counts overlap, as a page can be both drawn and reviewed. Only drawn and undrawn add up to
// the total: 10 pages of which 7 have a file give 3 undrawn.
Progress progress_of(const std::vector<model::Page>& pages)
{
    Progress progress;
    progress.pages = pages.size();
    for (const model::Page& page : pages) {
        progress.drawn += is_blank(page.file) ? 0 : 1;
        progress.without_prompt += is_blank(page.prompt) ? 1 : 0;
        progress.reviewed += page.status == model::PageStatus::done ? 1 : 0;
        progress.needs_refinement += page.status == model::PageStatus::needs_refinement ? 1 : 0;
    }
    progress.undrawn = progress.pages - progress.drawn;
    return progress;
}

Sources sources_of(const settings::AppSettings& settings)
{
    // Follows the chosen image provider even when the image source is something else, so the model
    // name alone does not say where pictures are drawn.
    const std::string& image_model = settings.image_provider == settings::AiProvider::open_ai
        ? settings.openai_image_model
        : settings.gemini_image_model;
    return Sources{
        std::string(to_text(settings.image_source)), image_model, std::string(to_text(settings.text_source))};
}

} // namespace

// Takes the book from the caller instead of loading it, so one loaded copy serves all parts.
Json book_overview_text(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, const model::Project& book)
{
    BookOverview overview;
    add_art_target(overview, projects, book);
    overview.book = settings_of(book);
    overview.geometry = geometry_of(kdp::kdp_print_report(book));
    for (std::size_t i = 0; i < book.pages.size(); ++i)
        overview.pages.push_back(page_row(book.pages[i], i));
    overview.progress = progress_of(book.pages);
    overview.sources = sources_of(assistant::app_settings_or_default(app_data));
    return to_json_value(overview);
}

ToolResult book_overview_arm(ToolCall call)
{
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    return {book_overview_text(call.context.projects, call.context.app_data, book), {}};
}

} // namespace folvyn::assistant_tools
