/*
 * Ties the JSON keys "path" and "nodeId" to the members of Placement, so that
 * load_category_catalog() can read the whole list with one from_json_value() call.
 */
#pragma once

// The description of a catalogue placement (json/record.hpp).

#include "json/record.hpp"
#include "categories/categories.hpp"

namespace folvyn {

template <>
struct RecordInfo<categories::Placement> {
    using P = categories::Placement;
    static constexpr std::string_view name = "Placement";
    static constexpr bool has_default = false;
    static constexpr std::size_t required_keys = 1;
    static constexpr auto fields = std::tuple{
        field("path", &P::path),
        field("nodeId", &P::node_id),
    };
};

} // namespace folvyn
