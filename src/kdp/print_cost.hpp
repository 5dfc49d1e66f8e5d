#pragma once

// What the store charges to print one paperback copy, the page counts it
// prints, and the lowest list price that still earns something. The rates
// and page ranges depend on the ink (black, standard colour, premium
// colour), on the paper and on the trim's size class.

#include "model/project.hpp"

#include <cstdint>

namespace folvyn::kdp {

// The store charges more, and prints fewer pages, for trims wider than
// 6.12 in or taller than 9 in.
enum class TrimClass { regular, large };
TrimClass trim_class(const model::Trim& trim);

// The interior page counts the store prints on a paper at a trim class,
// both ends inclusive.
struct PageRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    bool contains(std::uint32_t pages) const { return pages >= min && pages <= max; }
};
PageRange page_range(model::Paper paper, TrimClass trim);

// The cost of printing one copy of `pages` interior pages, rounded to the
// cent with halves away from zero; fewer than 24 pages are charged as 24.
// Not a number where the ink has no price for that count: standard colour
// outside its range, at either end, is not offered.
double print_cost_usd(std::uint32_t pages, model::Paper paper, TrimClass trim);

// The lowest list price at which a copy costing `cost` earns anything: cost
// divided by the 0.6 royalty share, rounded up to the cent. Not a number
// for a cost that is not one.
double min_list_price(double cost);

// What the author earns per copy at list price `list` for a copy costing
// `cost`, rounded to the cent.
double earning_usd(double list, double cost);

} // namespace folvyn::kdp
