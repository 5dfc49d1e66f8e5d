/*
 * Checks that a width-to-height ratio maps to the expected orientation and named aspect, running
 * one table of cases through aspect_for_ratio.
 */
#include "imgops/aspect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace folvyn::imgops;

TEST(ImageSizes, AspectTable)
{
    // Both ends of the square band, 0.9 and 1.1, count as square; zero, negative and non-finite
    // ratios fall back to it.
    const std::pair<double, Aspect> cases[] = {
        {1.0, {"SQUARE", "1:1"}},
        {0.9, {"SQUARE", "1:1"}},
        {1.1, {"SQUARE", "1:1"}},
        {0.895, {"PORTRAIT", "4:5"}},
        {1.105, {"LANDSCAPE", "5:4"}},
        {8.5 / 11, {"PORTRAIT", "3:4"}},
        {0.7, {"PORTRAIT", "2:3"}},
        {0.5, {"PORTRAIT", "9:16"}},
        {1.2, {"LANDSCAPE", "5:4"}},
        {1.4, {"LANDSCAPE", "4:3"}},
        {1.65, {"LANDSCAPE", "16:9"}},
        {3.0, {"LANDSCAPE", "16:9"}},
        {0.0, {"SQUARE", "1:1"}},
        {-2.0, {"SQUARE", "1:1"}},
        {INFINITY, {"SQUARE", "1:1"}},
        {NAN, {"SQUARE", "1:1"}},
    };
    // EXPECT_EQ doesn't stop the loop, so the streamed ratio identifies each failing row.
    for (const auto& [ratio, aspect] : cases)
        EXPECT_EQ(aspect_for_ratio(ratio), aspect) << ratio;
}
