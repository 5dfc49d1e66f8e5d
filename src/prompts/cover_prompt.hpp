#pragma once

// The image prompt of one cover panel, front or back, with the picture size
// the panel needs. It tells the model where lettering, the barcode and the
// sample cards will lie, in percentages of the picture, and asks for calm
// scenery there. Pure: reads no files and cannot fail.

#include "coverdraw/guide.hpp"
#include "model/project.hpp"
#include "prompts/page_prompt.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::prompts {

// The quiet corner of the back panel that the barcode covers: about 2 by
// 1.2 inches, stated as whole percentages of the panel held within these
// ranges.
inline constexpr double barcode_width_in = 2;
inline constexpr double barcode_height_in = 1.2;
inline constexpr double barcode_min_width_share = 15;
inline constexpr double barcode_max_width_share = 60;
inline constexpr double barcode_min_height_share = 8;
inline constexpr double barcode_max_height_share = 40;
// Scene words by the middle height of a lettering zone, in percent of the
// picture: above the first line sky, above the second water, else ground.
inline constexpr double high_zone_below = 36;
inline constexpr double middle_zone_below = 64;

// front_attached: the finished front cover goes with the request as a
// reference picture (only meaningful for the back panel).
ComposedPrompt build_cover_prompt(const model::Project& project, bool back, bool front_attached);

struct ScenePhrases {
    std::string zones; // each zone "from L% to R% of the width and T% to B% of the height", joined by ", and "
    std::string scene; // the scene words of the zones' heights, each once
};
ScenePhrases scene_phrases(const std::vector<coverdraw::LetteringZone>& zones);

// "a · b" of the trimmed texts, or whichever is not empty, clipped to 200 characters.
std::string join_with_middle_dot(std::string_view a, std::string_view b);

} // namespace folvyn::prompts
