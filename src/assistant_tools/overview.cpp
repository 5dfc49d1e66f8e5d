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

bool blank(std::string_view text) { return trim_white_space(text).empty(); }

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

Json geometry_of(const kdp::PrintReport& report)
{
    return Json{
        {"colourMinListUsd", finite_or_null(report.colour_min_list_usd)},
        {"coverHeightIn", finite_or_null(report.cover.height_in)},
        {"coverWidthIn", finite_or_null(report.cover.width_in)},
        {"designCount", report.design_count},
        {"gutterIn", finite_or_null(report.gutter_in)},
        {"interiorPageCount", report.interior_page_count},
        {"minListUsd", finite_or_null(report.min_list_usd)},
        {"outerMarginIn", finite_or_null(report.outer_margin_in)},
        {"printCostUsd", finite_or_null(report.print_cost_usd)},
        {"spineIn", finite_or_null(report.cover.spine_in)},
        {"warnings", report.warnings},
    };
}

// The prompt of the first page (of a placeholder page in a book without
// pages): the picture size every page prompt of the book asks for.
prompts::ComposedPrompt first_page_prompt(const std::filesystem::path& projects, const model::Project& book)
{
    if (book.pages.empty()) {
        model::Page placeholder;
        placeholder.prompt = "x";
        return prompts::build_page_prompt(book, placeholder, std::nullopt);
    }
    return prompts::compose_page_prompt(book, book.pages.front(), platform::project_dir(projects, book.id));
}

void add_art_target(Json& overview, const std::filesystem::path& projects, const model::Project& book)
{
    try {
        const prompts::ComposedPrompt prompt = first_page_prompt(projects, book);
        overview["artTarget"] = Json{{"box", prompt.target}, {"heightIn", finite_or_null(prompt.height_in)},
            {"heightPx", prompt.height_px}, {"widthIn", finite_or_null(prompt.width_in)}, {"widthPx", prompt.width_px}};
        overview["artTargetError"] = nullptr;
    } catch (const std::exception& error) {
        overview["artTarget"] = nullptr;
        overview["artTargetError"] = error.what();
    }
}

Json page_row(const model::Page& page, std::size_t position)
{
    return Json{
        {"backOf", page.back_of ? Json(*page.back_of) : Json(nullptr)},
        {"borderEnabled", page.border_enabled ? Json(*page.border_enabled) : Json(nullptr)},
        {"candidates", page.candidates.size()},
        {"hasArt", !blank(page.file)},
        {"hasText", page.has_text},
        {"id", page.id},
        {"inkDarknessSkip", page.ink_darkness_skip},
        {"monoProcessed", page.mono_processed},
        {"n", position + 1},
        {"name", page.name},
        {"prompt", page.prompt},
        {"status", to_text(page.status)},
        {"title", page.title},
    };
}

Json progress_of(const std::vector<model::Page>& pages)
{
    std::size_t drawn = 0;
    std::size_t without_prompt = 0;
    std::size_t reviewed = 0;
    std::size_t needs_refinement = 0;
    for (const model::Page& page : pages) {
        drawn += blank(page.file) ? 0 : 1;
        without_prompt += blank(page.prompt) ? 1 : 0;
        reviewed += page.status == model::PageStatus::done ? 1 : 0;
        needs_refinement += page.status == model::PageStatus::needs_refinement ? 1 : 0;
    }
    return Json{{"drawn", drawn}, {"needsRefinement", needs_refinement}, {"pages", pages.size()},
        {"reviewed", reviewed}, {"undrawn", pages.size() - drawn}, {"withoutPrompt", without_prompt}};
}

Json sources_of(const settings::AppSettings& settings)
{
    const std::string& image_model = settings.image_provider == settings::AiProvider::open_ai
        ? settings.openai_image_model
        : settings.gemini_image_model;
    return Json{{"image", to_text(settings.image_source)}, {"imageModel", image_model},
        {"text", to_text(settings.text_source)}};
}

} // namespace

Json book_overview_text(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, const model::Project& book)
{
    Json overview = Json::object();
    add_art_target(overview, projects, book);
    overview["book"] = settings_of(book);
    overview["geometry"] = geometry_of(kdp::kdp_print_report(book));
    Json rows = Json::array();
    for (std::size_t i = 0; i < book.pages.size(); ++i)
        rows.push_back(page_row(book.pages[i], i));
    overview["pages"] = std::move(rows);
    overview["progress"] = progress_of(book.pages);
    overview["sources"] = sources_of(assistant::app_settings_or_default(app_data));
    return overview;
}

ToolResult book_overview_arm(ToolCall call)
{
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    return {book_overview_text(call.context.projects, call.context.app_data, book), {}};
}

} // namespace folvyn::assistant_tools
