/*
 * Turns the older lettering settings into three cover text layers. A shared base layer carries
 * colour, effect and case; the title copy gains font, height and anchor, and the other two copies
 * refer to the title through its id.
 */
#include "model/lettering.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::model {

namespace {

constexpr double min_scale = 0.6;
constexpr double max_scale = 1.4;

// A scale that is not a positive finite number means "as fitted".
double effective_scale(double scale)
{
    // NaN needs the isfinite test, since it fails scale <= 0 and would get through clamp. A scale
    // of 3 gives 1.4, 0.1 gives 0.6, and -2 or infinity gives 1.
    if (!std::isfinite(scale) || scale <= 0)
        return 1;
    return std::clamp(scale, min_scale, max_scale);
}

TextEffect text_effect_of(LetteringEffect effect)
{
    switch (effect) {
    case LetteringEffect::outline:
        return TextEffect::outline;
    case LetteringEffect::shadow:
        return TextEffect::shadow;
    case LetteringEffect::none:
        break;
    }
    return TextEffect::none;
}

void place_title(CoverText& title, LetteringPosition position, double scale)
{
    // Each y goes with its matching anchor, so change them as a pair. In the middle a scale of 1.4
    // gives a height of 34 * 1.4 = 47.6.
    switch (position) {
    case LetteringPosition::top:
        title.y = 0;
        title.anchor = TextAnchor::top;
        title.h = 32 * scale;
        return;
    case LetteringPosition::middle:
        title.y = 50;
        title.anchor = TextAnchor::center;
        title.h = 34 * scale;
        return;
    case LetteringPosition::bottom:
        title.y = 100;
        title.anchor = TextAnchor::bottom;
        title.h = 32 * scale;
        return;
    }
}

} // namespace

std::vector<CoverText> lettering_cover_texts(const CoverLettering& lettering)
{
    CoverText base;
    base.color = lettering.color;
    base.effect = text_effect_of(lettering.effect);
    base.effect_color = lettering.effect_color;
    base.uppercase = lettering.uppercase;

    CoverText title = base;
    title.id = "title";
    title.role = TextRole::title;
    // Set on the title alone: the other two layers keep CoverText's own default font.
    title.font = lettering.font;
    title.order = 0;
    place_title(title, lettering.position, effective_scale(lettering.scale));

    CoverText subtitle = base;
    subtitle.id = "subtitle";
    subtitle.role = TextRole::subtitle;
    subtitle.order = 1;
    // Must equal title.id, as must the author's; the two layers differ in order.
    subtitle.stack_after = "title";

    CoverText author = base;
    author.id = "author";
    author.role = TextRole::author;
    author.order = 2;
    author.stack_after = "title";

    std::vector<CoverText> layers;
    layers.reserve(3);
    layers.push_back(std::move(title));
    layers.push_back(std::move(subtitle));
    layers.push_back(std::move(author));
    return layers;
}

} // namespace folvyn::model
