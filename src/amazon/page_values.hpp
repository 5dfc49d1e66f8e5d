#pragma once

// Running a page script in a tab and reading its value as a record.

#include "amazon/page_scripts.hpp"
#include "base/error.hpp"
#include "chrome/session.hpp"
#include "json/record_value_reader.hpp"
#include "research/fields.hpp"

#include <string_view>

namespace folvyn::amazon {

// The most characters any one text of a page value keeps, as the page
// scripts keep of a description: a hostile page cannot make a report huge
// through a title or an author line.
inline constexpr std::size_t max_page_text_characters = 4000;

// Cuts every text of a page value to max_page_text_characters.
void clip_page_texts(research::RawSearch& value);
void clip_page_texts(research::RawProduct& value);

// Evaluates the script wrapped with the prelude. The session's own errors
// pass through; a value that is not a T (a missing one counts as null)
// throws "the page returned something unexpected" with the reader's error.
template <class T>
T read_page_value(chrome::CdpSession& tab, std::string_view script)
{
    const Json value = tab.evaluate_value(wrap_amazon_page_script(script));
    T read;
    try {
        read = from_json_value<T>(value);
    } catch (const std::exception&) {
        rethrow_with_context("the page returned something unexpected");
    }
    clip_page_texts(read);
    return read;
}

} // namespace folvyn::amazon
