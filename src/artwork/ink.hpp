#pragma once

#include "imgops/image.hpp"
#include "model/page_parts.hpp"

#include <cstdint>
#include <optional>

namespace folvyn::artwork {

// A box as fractions of a picture's width (x, width) and height (y, height):
// the same record the page metrics store.
using InkBox = model::InkBox;

struct PixelRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

// A pixel is inked when any channel differs from the background's by more than 12.
inline constexpr int ink_tolerance = 12;

// The smallest rectangle holding every inked pixel; none when nothing is inked.
std::optional<PixelRect> ink_pixel_rect(const imgops::RgbImage& image, imgops::Color background);
// The same for a grey picture: the rectangle its RGB form would give.
std::optional<PixelRect> ink_pixel_rect(const imgops::GreyImage& image, imgops::Color background);

// ink_pixel_rect as fractions of the image size; (0, 0, 1, 1) when nothing is inked.
InkBox ink_box(const imgops::RgbImage& image, imgops::Color background);
// The same for a grey picture: the box its RGB form would give.
InkBox ink_box(const imgops::GreyImage& image, imgops::Color background);

// ink_box of the picture shrunk (Lanczos3, as imgops::shrunk_size gives)
// so its longer side is at most longest_side, the same box to the bit,
// worked out without shrinking the whole picture.
InkBox shrunk_ink_box(const imgops::RgbImage& image, imgops::Color background, std::uint32_t longest_side);
InkBox shrunk_ink_box(const imgops::GreyImage& image, imgops::Color background, std::uint32_t longest_side);

// Whether the picture carries colour: more than one in a hundred of its
// pixels inked (against the background) with channels more than 24 apart.
// Scanner tints and anti-aliasing fringes stay below. Read on a grid of at
// most longest_side samples along the longer side, as a shrunk copy would be.
bool carries_colour(const imgops::RgbImage& image, imgops::Color background, std::uint32_t longest_side);

} // namespace folvyn::artwork
