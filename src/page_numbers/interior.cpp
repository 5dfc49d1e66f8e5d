/*
 * Lays out the printed interior as a list of page and blank slots, and answers questions from that
 * list. Page counts and the choice of replacement page follow the same slot order, so a new blank
 * rule belongs in interior_slots.
 */
#include "page_numbers/interior.hpp"

namespace folvyn::page_numbers {

namespace {

constexpr std::uint32_t default_page_count = 24;

} // namespace

std::vector<InteriorSlot> interior_slots(const model::Project& project)
{
    const model::PdfOptions& pdf = project.pdf;
    const std::size_t count = project.pages.size();
    std::vector<InteriorSlot> slots;
    // An upper bound: two slots per page at most, plus the blank after the last page and the
    // padding blank.
    slots.reserve(count * (pdf.blank_page_between ? 2 : 1) + 2);
    for (std::size_t i = 0; i < count; ++i) {
        slots.push_back({i});
        if (pdf.blank_page_between && i + 1 < count && !project.pages[i].skip_blank_after)
            slots.push_back({});
    }
    if (pdf.blank_after_last && count > 0)
        slots.push_back({});
    // Has to come last, as it counts the blanks added above: 3 pages with a blank after the last
    // make 4 slots and need no padding.
    if (pdf.pad_to_even && slots.size() % 2 == 1)
        slots.push_back({});
    return slots;
}

std::uint32_t interior_page_count(const model::Project& project)
{
    if (project.pages.empty())
        return project.page_count_override.value_or(default_page_count);
    return static_cast<std::uint32_t>(interior_slots(project).size());
}

const model::Page* blank_replacement_for_slot(
    const model::Project& project, const std::vector<InteriorSlot>& slots, std::size_t i)
{
    // Only a blank directly after a page can show the replacement, so the second of two blanks in
    // a row stays empty.
    if (i >= slots.size() || i == 0 || !project.pdf.blank_replacement.enabled || !slots[i].is_blank() ||
        slots[i - 1].is_blank())
        return nullptr;
    const std::size_t p = *slots[i - 1].page;
    const model::Page* replacement = &project.pdf.blank_replacement.page;
    // After the last page the blank may be there only as padding, and a padding blank shows
    // nothing.
    if (p + 1 == project.pages.size())
        return project.pdf.blank_after_last ? replacement : nullptr;
    if (!project.pdf.blank_page_between || project.pages[p].skip_blank_after)
        return nullptr;
    return replacement;
}

} // namespace folvyn::page_numbers
