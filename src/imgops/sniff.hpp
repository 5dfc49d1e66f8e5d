#pragma once

#include <cstdint>
#include <span>

namespace folvyn::imgops {

// Whether fetched bytes can be a picture: at least 128 bytes that begin with
// the signature of PNG, JPEG, BMP, GIF or WebP (RIFF with "WEBP" at byte 8).
// A cheap first test for pictures from outside; decoding is the real one.
bool looks_like_image(std::span<const std::uint8_t> bytes);

} // namespace folvyn::imgops
