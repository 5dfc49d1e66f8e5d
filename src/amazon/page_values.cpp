/*
 * Shortens the texts of a search or product record in place to one shared limit, which
 * read_page_value does right after it has parsed the page's value.
 */
#include "amazon/page_values.hpp"

#include "base/unicode.hpp"

#include <initializer_list>

namespace folvyn::amazon {

namespace {

void clip(std::initializer_list<std::string*> texts)
{
    for (std::string* text : texts) {
        // size() counts bytes, and a character takes at least one byte, so a text of at most 4000
        // bytes cannot exceed the character limit and is left alone.
        if (text->size() > max_page_text_characters)
            *text = first_characters(*text, max_page_text_characters);
    }
}

} // namespace

void clip_page_texts(research::RawSearch& value)
{
    clip({&value.note});
    for (research::Hit& hit : value.hits) {
        clip({&hit.asin, &hit.title, &hit.author, &hit.binding, &hit.published, &hit.price_text, &hit.image,
            &hit.badge, &hit.url});
    }
}

void clip_page_texts(research::RawProduct& value)
{
    clip({&value.note, &value.title, &value.author, &value.binding, &value.price_text, &value.publication_date,
        &value.publisher, &value.description, &value.cover_image});
    for (research::Rank& rank : value.ranks)
        clip({&rank.category});
    for (research::Detail& detail : value.details)
        clip({&detail.label, &detail.value});
    for (std::string& image : value.images)
        clip({&image});
}

} // namespace folvyn::amazon
