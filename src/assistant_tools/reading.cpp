/*
 * Answers the tools that only report: a page's composed prompt, the style library, fonts, costs
 * and earlier drawings. The arms load what they need, let another module do the work and wrap its
 * result in a record or carry its JSON. The cost estimate differs in that keys are added to
 * finished JSON, depending on whether images are paid for. It also relies on the page size
 * function here, which composes a page's prompt just to learn its pixels.
 */
#include "assistant_tools/arms.hpp"

#include "assistant/edits.hpp"
#include "assistant_tools/args.hpp"
#include "base/unicode.hpp"
#include "fonts/fonts.hpp"
#include "json/record_value_writer.hpp"
#include "pages/fields.hpp"
#include "pages/pages.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "settings/estimate.hpp"
#include "settings/fields.hpp"
#include "settings/styles.hpp"
#include "store/books.hpp"

namespace folvyn::assistant_tools {

namespace {

// Sent with the estimate so that the model does not present its figures as money owed.
constexpr std::string_view not_billed_note =
    "Images are drawn through a chat app in the browser, so NOTHING is billed per image — the figures here are what "
    "an image API would have cost, kept for comparison. Do not quote them as a price. The real cost is time: "
    "minutes per page, one page at a time.";

} // namespace

// Handed to estimate_book_cost as a callback. It uses the same composer as page_prompt, so the
// sizes priced are the ones the page prompts ask for.
settings::PixelSize page_picture_size(
    const model::Project& book, const model::Page& page, const std::filesystem::path& folder)
{
    const prompts::ComposedPrompt composed = prompts::compose_page_prompt(book, page, folder);
    return settings::PixelSize{composed.width_px, composed.height_px};
}

ToolResult page_prompt_arm(ToolCall call)
{
    const PageArg arg = read_tool_args<PageArg>("page_prompt", std::move(call.arguments));
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.page)];
    const prompts::ComposedPrompt prompt =
        prompts::compose_page_prompt(book, page, platform::project_dir(call.context.projects, call.book_id));
    // Returns both the composed text and the page's own prompt. A prompt of white space alone is
    // passed on as it is, with has_subject false.
    return answer(PagePromptResult{prompt.text, !trim_white_space(page.prompt).empty(), prompt.height_px, page.id,
        page.name, page.prompt, prompt.target, prompt.width_px});
}

ToolResult style_library_arm(ToolCall call)
{
    const std::vector<settings::Style> styles = settings::load_styles(call.context.app_data);
    return answer(StyleLibraryResult{assistant::style_list_to_value(styles)});
}

ToolResult search_fonts_arm(ToolCall call)
{
    const QueryArg arg = read_tool_args<QueryArg>("search_fonts", std::move(call.arguments));
    // The catalogue is loaded with the book's folder as well as the query, so a search belongs to
    // a book even though its answer names none.
    const std::vector<fonts::WebFontEntry> found =
        fonts::load_web_font_catalogue(platform::project_dir(call.context.projects, call.book_id), arg.query);
    return answer(FontSearchResult{assistant::font_list_to_value(found)});
}

ToolResult cost_estimate_arm(ToolCall call)
{
    // Turned into JSON at once because the two keys added below are not part of the estimate's own
    // record.
    Json value = to_json_value(
        settings::estimate_book_cost(call.context.projects, call.context.app_data, call.book_id, page_picture_size));
    const settings::AppSettings settings = assistant::app_settings_or_default(call.context.app_data);
    // Only the provider source charges per image; any other image source gets the note.
    const bool billed = settings.image_source == settings::ImageSource::provider;
    value["billedPerImage"] = billed;
    // The note key exists only in the unbilled case, so a billed estimate carries no such key at
    // all.
    if (!billed)
        value["note"] = not_billed_note;
    return {std::move(value), {}};
}

ToolResult page_versions_arm(ToolCall call)
{
    const PageArg arg = read_tool_args<PageArg>("page_versions", std::move(call.arguments));
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.page)];
    // The versions are looked up by the page's id, while the answer gives its name.
    return answer(PageVersionsResult{
        page.name, to_json_value(pages::list_page_versions(call.context.projects, call.book_id, page.id))});
}

} // namespace folvyn::assistant_tools
