#pragma once

// What the store charges to print one paperback copy, and the lowest list
// price that still earns something. The rates depend on the ink (black,
// standard colour, premium colour) and on the trim's size class.

#include "model/project.hpp"

#include <cstdint>

namespace folvyn::kdp {

// The store charges more for trims wider than 6.12 in or taller than 9 in.
enum class TrimClass { regular, large };
TrimClass trim_class(const model::Trim& trim);

// The cost of printing one copy of `pages` interior pages, rounded to the
// cent; fewer than 24 pages are charged as 24.
double print_cost_usd(std::uint32_t pages, model::Paper paper, TrimClass trim);

// The lowest list price at which a copy costing `cost` earns anything: cost
// divided by the 0.6 royalty share, rounded up to the cent.
double min_list_price(double cost);

// What the author earns per copy at list price `list` for a copy costing
// `cost`, rounded to the cent.
double earning_usd(double list, double cost);

} // namespace folvyn::kdp
