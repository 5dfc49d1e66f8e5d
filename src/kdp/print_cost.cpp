#include "kdp/print_cost.hpp"

#include "kdp/kdp.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace folvyn::kdp {

namespace {

enum class Ink { black, standard_colour, premium_colour };

// One printing rate: below `per_page_from` pages a copy costs `flat`; from
// there on the fixed fee plus `per_page` for every page.
struct Rate {
    Ink ink;
    TrimClass trim;
    double flat = 0;
    std::uint32_t per_page_from = 0;
    double per_page = 0;
};

// The store's paperback printing rates in US dollars. Standard colour has no
// flat price: it is only offered from 72 pages.
constexpr std::array<Rate, 6> rates{{
    {Ink::black, TrimClass::regular, 2.30, 110, 0.012},
    {Ink::black, TrimClass::large, 2.84, 110, 0.017},
    {Ink::standard_colour, TrimClass::regular, 0, 0, 0.0255},
    {Ink::standard_colour, TrimClass::large, 0, 0, 0.0362},
    {Ink::premium_colour, TrimClass::regular, 3.65, 42, 0.070},
    {Ink::premium_colour, TrimClass::large, 4.20, 42, 0.080},
}};

constexpr double per_copy_fee = 1.00;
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

} // namespace

TrimClass trim_class(const model::Trim& trim)
{
    return trim.width > large_over_width_in || trim.height > large_over_height_in ? TrimClass::large
                                                                                  : TrimClass::regular;
}

double print_cost_usd(std::uint32_t pages, model::Paper paper, TrimClass trim)
{
    const Ink ink = ink_of(paper);
    const Rate& rate =
        *std::find_if(rates.begin(), rates.end(), [&](const Rate& r) { return r.ink == ink && r.trim == trim; });
    if (pages < rate.per_page_from)
        return rate.flat;
    const double cost = per_copy_fee + rate.per_page * std::max(pages, min_pages);
    return double(to_cents(cost)) / 100;
}

double min_list_price(double cost)
{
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
