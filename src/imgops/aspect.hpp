#pragma once

// The aspect label an image model is asked for: the nearest of the ratios
// the services take, as a label and an orientation.

#include <string_view>

namespace folvyn::imgops {

struct Aspect {
    std::string_view orientation; // "PORTRAIT", "LANDSCAPE" or "SQUARE"
    std::string_view label; // "1:1", "4:5", "3:4", "2:3", "9:16", "5:4", "4:3", "3:2", "16:9"
    bool operator==(const Aspect&) const = default;
};
Aspect aspect_for_ratio(double ratio);

} // namespace folvyn::imgops
