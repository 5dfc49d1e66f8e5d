#include "model/cover_text.hpp"

namespace folvyn::model {

CoverText clone_cover_text(const CoverText& layer)
{
    // std::string copies own their bytes, so a member-wise copy shares nothing.
    return layer;
}

} // namespace folvyn::model
