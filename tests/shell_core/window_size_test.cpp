#include "shell_core/config.hpp"

#include <gtest/gtest.h>

using namespace folvyn::shell_core;

TEST(FirstWindowSize, FitsTheWorkArea)
{
    WindowConfig config; // 1440 x 940, at least 1000 x 680
    struct Case {
        int area_width, area_height;
        int width, height;
        bool fills;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1920, 1080, 1440, 940, false}, // room to spare: the configured size
             {1440, 940, 1440, 940, false},  // exactly the work area
             {1400, 900, 1400, 900, true},   // a 1400 x 900 screen: the Jobs button stays on it
             {1920, 870, 1440, 870, true},   // a tall panel takes height only
             {800, 600, 1000, 680, true},    // never below the smallest size the window allows
             {0, 0, 1440, 940, false},       // no monitor known
         }) {
        WindowSize size = first_window_size(config, c.area_width, c.area_height);
        EXPECT_EQ(size.width, c.width) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(size.height, c.height) << c.area_width << "x" << c.area_height;
        EXPECT_EQ(size.fills_area, c.fills) << c.area_width << "x" << c.area_height;
    }
}
