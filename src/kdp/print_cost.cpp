#include "kdp/print_cost.hpp"

#include "kdp/kdp.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace folvyn::kdp {

namespace {

enum class Ink { black, standard_colour, premium_colour };

// One printing rate and the pages printed with it: below `per_page_from`
// pages a copy costs `flat`; from there on the fixed fee plus `per_page`
// for every page. Money is in hundredths of a cent, so that a cost like
// 15.025 is a whole number and rounds as the store rounds it. `white_max`
// and `cream_max` are the highest page counts on each paper (colour inks
// print on white only, so both are the same).
struct Rate {
    Ink ink;
    TrimClass trim;
    long long flat = 0;
    std::uint32_t per_page_from = 0;
    long long per_page = 0;
    std::uint32_t fewest = 0;
    std::uint32_t white_max = 0;
    std::uint32_t cream_max = 0;
};

// The store's paperback printing rates and page ranges. Standard colour has
// no flat price: it is only offered for 72–600 pages.
constexpr std::array<Rate, 6> rates{{
    {Ink::black, TrimClass::regular, 23000, 110, 120, 24, 828, 776},
    {Ink::black, TrimClass::large, 28400, 110, 170, 24, 590, 550},
    {Ink::standard_colour, TrimClass::regular, 0, 0, 255, 72, 600, 600},
    {Ink::standard_colour, TrimClass::large, 0, 0, 362, 72, 600, 600},
    {Ink::premium_colour, TrimClass::regular, 36500, 42, 700, 24, 828, 828},
    {Ink::premium_colour, TrimClass::large, 42000, 42, 800, 24, 590, 590},
}};

constexpr long long per_copy_fee = 10000;
constexpr double large_over_width_in = 6.12;
constexpr double large_over_height_in = 9;
// Of a list price the author keeps 60 %: 3/5, worked out in whole cents so
// that a price like 4.20 / 0.6 cannot round up to 7.01.
constexpr long long share_numerator = 3;
constexpr long long share_denominator = 5;

Ink ink_of(model::Paper paper)
{
    switch (paper) {
    case model::Paper::white:
    case model::Paper::cream:
        return Ink::black;
    case model::Paper::standard_color:
        return Ink::standard_colour;
    case model::Paper::premium_color:
        return Ink::premium_colour;
    }
    return Ink::black;
}

long long to_cents(double usd) { return std::llround(usd * 100); }

const Rate& rate_of(model::Paper paper, TrimClass trim)
{
    const Ink ink = ink_of(paper);
    return *std::find_if(rates.begin(), rates.end(), [&](const Rate& r) { return r.ink == ink && r.trim == trim; });
}

} // namespace

TrimClass trim_class(const model::Trim& trim)
{
    return trim.width > large_over_width_in || trim.height > large_over_height_in ? TrimClass::large
                                                                                  : TrimClass::regular;
}

PageRange page_range(model::Paper paper, TrimClass trim)
{
    const Rate& rate = rate_of(paper, trim);
    return {rate.fewest, paper == model::Paper::cream ? rate.cream_max : rate.white_max};
}

double print_cost_usd(std::uint32_t pages, model::Paper paper, TrimClass trim)
{
    const Rate& rate = rate_of(paper, trim);
    if (rate.flat == 0 && !page_range(paper, trim).contains(pages))
        return std::nan("");
    const long long cost =
        pages < rate.per_page_from ? rate.flat : per_copy_fee + rate.per_page * std::max(pages, min_pages);
    // Hundredths of a cent to cents, halves away from zero (costs are positive).
    return double((cost + 50) / 100) / 100;
}

double min_list_price(double cost)
{
    if (!std::isfinite(cost))
        return std::nan("");
    // The smallest whole number of cents whose share covers the cost.
    const long long cents = to_cents(cost);
    const long long list = (cents * share_denominator + share_numerator - 1) / share_numerator;
    return double(list) / 100;
}

double earning_usd(double list, double cost)
{
    // In fifths of a cent the share is exact; no half can occur when dividing
    // by five, and llround never gives a negative zero.
    const long long fifths = to_cents(list) * share_numerator - to_cents(cost) * share_denominator;
    return double(std::llround(double(fifths) / double(share_denominator))) / 100;
}

} // namespace folvyn::kdp
