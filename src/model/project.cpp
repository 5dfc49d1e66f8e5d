/*
 * Builds default records, strips direction controls from a book's texts and finds pages by id. The
 * lookups return pointers into the project itself, which stop being valid when its page list
 * reallocates or the project goes away.
 */
#include "model/project.hpp"

#include "base/unicode.hpp"

namespace folvyn::model {

Page default_blank_replacement_page()
{
    Page page;
    page.id = "blank-replacement";
    page.name = "Blank-page artwork";
    page.ink_darkness_skip = true;
    page.mono_skip = true;
    // Set to false, not left unset: an empty optional is a different value here.
    page.border_enabled = false;
    return page;
}

CoverSpec default_cover_spec() { return CoverSpec{}; }

Project default_project() { return Project{}; }

void keep_book_texts(Project& project)
{
    const auto keep = [](std::string& text) {
        // A text without such controls is not assigned to at all.
        if (has_direction_controls(text))
            text = without_direction_controls(text);
    };
    keep(project.name);
    keep(project.subtitle);
    keep(project.author);
    keep(project.cover.title);
    keep(project.cover.author);
    for (CoverText& layer : project.cover.texts)
        keep(layer.text);
}

const Page* find_page(const Project& project, std::string_view id)
{
    for (const Page& page : project.pages) {
        if (page.id == id)
            return &page;
    }
    // A listed page that shares this id wins here, while find_page_mut would return the
    // replacement.
    const Page& replacement = project.pdf.blank_replacement.page;
    return replacement.id == id ? &replacement : nullptr;
}

Page* find_page_mut(Project& project, std::string_view id)
{
    // The replacement page comes first here: the art commands that store
    // artwork address it by its reserved id.
    Page& replacement = project.pdf.blank_replacement.page;
    if (replacement.id == id)
        return &replacement;
    for (Page& page : project.pages) {
        if (page.id == id)
            return &page;
    }
    return nullptr;
}

} // namespace folvyn::model
