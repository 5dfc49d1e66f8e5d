/*
 * Turns a width-to-height ratio into one of nine fixed labels: near-square or unusable input gives
 * 1:1, other ratios the nearest table entry.
 */
#include "imgops/aspect.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace folvyn::imgops {

namespace {

struct AspectEntry {
    std::string_view label;
    double ratio;
};
constexpr std::array<AspectEntry, 9> aspect_table{{
    {"1:1", 1.0},
    {"4:5", 0.8},
    {"3:4", 0.75},
    {"2:3", 2.0 / 3.0},
    {"9:16", 0.5625},
    {"5:4", 1.25},
    {"4:3", 4.0 / 3.0},
    {"3:2", 1.5},
    {"16:9", 16.0 / 9.0},
}};

} // namespace

Aspect aspect_for_ratio(double ratio)
{
    double r = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
    if (r >= 0.9 && r <= 1.1)
        return {"SQUARE", "1:1"};
    const bool portrait = r < 0.9;
    std::size_t best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < aspect_table.size(); ++i) {
        // Logarithms compare by proportion, so ratios 2 and 0.5 lie equally far from 1.
        double distance = std::abs(std::log(aspect_table[i].ratio / r));
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    std::string_view label = aspect_table[best].label;
    // Just outside the square band 1:1 can still be nearest: 1.11 is closer to 1 than to 1.25, and
    // becomes 5:4.
    if (label == "1:1")
        label = portrait ? "4:5" : "5:4";
    return {portrait ? "PORTRAIT" : "LANDSCAPE", label};
}

} // namespace folvyn::imgops
