/*
 * Gives the record layer the name and the field list of PageVersionRow.
 */
#pragma once

// The description of the page list replies (json/record.hpp).

#include "json/record.hpp"
#include "pages/pages.hpp"

namespace folvyn {

template <>
struct RecordInfo<pages::PageVersionRow> {
    using R = pages::PageVersionRow;
    static constexpr std::string_view name = "PageVersionRow";
    // Each entry ties a written name to a member pointer, so renaming a member does not change the
    // name in the string beside it.
    static constexpr auto fields = std::tuple{
        field("file", &R::file),
        field("at", &R::at),
        field("how", &R::how),
        field("width", &R::width),
        field("height", &R::height),
        field("dpi", &R::dpi),
        field("resolution", &R::resolution),
        field("path", &R::path),
        field("current", &R::current),
    };
};

} // namespace folvyn
