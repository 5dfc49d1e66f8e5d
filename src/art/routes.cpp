/*
 * Builds title and label strings for a book's page and its image provider, and switches a copy of
 * the settings to a chosen provider.
 */
#include "art/art.hpp"

#include "base/unicode.hpp"
#include "prompts/cover_prompt.hpp"

#include <algorithm>

namespace folvyn::art {

std::string cindral_page_title(const model::Project& book, std::string_view page_id, std::string_view prefix)
{
    std::string part;
    if (!prefix.empty())
        part = std::string(prefix) + " ";
    part += "page";
    const auto at =
        std::find_if(book.pages.begin(), book.pages.end(), [&](const model::Page& page) { return page.id == page_id; });
    // Counted from 1 in book order, so the third page gives "page 3"; an id the book does not hold
    // leaves just "page".
    if (at != book.pages.end())
        part += " " + std::to_string(at - book.pages.begin() + 1);
    if (const model::Page* page = model::find_page(book, page_id)) {
        std::string_view name = trim_white_space(page->name);
        if (!name.empty())
            part += " \u00b7 " + std::string(name);
    }
    return prompts::join_with_middle_dot(book.name, part);
}

std::string cindral_model_label(const settings::AppSettings& settings)
{
    std::string_view provider = trim_white_space(settings.cindral_provider);
    return provider.empty() ? std::string("cindral") : "cindral/" + std::string(provider);
}

settings::AppSettings settings_with_cindral_provider(
    settings::AppSettings settings, std::optional<jobs::CindralProvider> provider)
{
    if (!provider)
        return settings;
    settings.image_source = settings::ImageSource::cindral;
    settings.cindral_provider = std::string(jobs::cindral_provider_text(*provider));
    // Model and tool are emptied with the switch, so values stored beside the earlier provider do
    // not carry over to the new one.
    settings.cindral_model.clear();
    settings.cindral_tool.clear();
    return settings;
}

} // namespace folvyn::art
