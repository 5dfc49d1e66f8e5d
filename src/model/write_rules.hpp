#pragma once

// What the writers of the document write for a cover text size that cannot
// be written as it stands.

#include "model/cover_text.hpp"

#include <cmath>

namespace folvyn::model::write_rules {

// A point size that is not finite cannot be written as a size; the layer's
// default, the fitted size, is written instead.
inline TextSize writable_size(const TextSize& size)
{
    if (size.mode == TextSizeMode::pt && !std::isfinite(size.pt))
        return TextSize::fit();
    return size;
}

} // namespace folvyn::model::write_rules
