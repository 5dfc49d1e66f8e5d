#pragma once

#include "model/project.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace folvyn::page_numbers {

// One position of the printed interior: a page of the book (its index in
// `pages`) or an automatic blank.
struct InteriorSlot {
    std::optional<std::size_t> page;
    bool is_blank() const { return !page.has_value(); }
    bool operator==(const InteriorSlot&) const = default;
};

// The interior in print order: each page, then an automatic blank after it
// when blank pages between are on, it is not the last page and it does not
// skip its blank; one blank after the last page when asked; one more blank
// when padding to an even count and the count is odd.
std::vector<InteriorSlot> interior_slots(const model::Project& project);

// The number of interior slots; for a book without pages, its page-count
// override, else 24.
std::uint32_t interior_page_count(const model::Project& project);

// The page that the automatic blank in slot i shows, or none.
const model::Page* blank_replacement_for_slot(
    const model::Project& project, const std::vector<InteriorSlot>& slots, std::size_t i);

} // namespace folvyn::page_numbers
