#include "artwork/ink.hpp"

#include <algorithm>
#include <cstdlib>

namespace folvyn::artwork {

using imgops::Color;
using imgops::RgbImage;

namespace {

inline bool inked(const std::uint8_t* p, Color bg)
{
    return std::abs(int(p[0]) - bg.r) > ink_tolerance || std::abs(int(p[1]) - bg.g) > ink_tolerance ||
        std::abs(int(p[2]) - bg.b) > ink_tolerance;
}

} // namespace

std::optional<PixelRect> ink_pixel_rect(const RgbImage& image, Color background)
{
    std::uint32_t left = image.width, right = 0, top = image.height, bottom = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + std::size_t(y) * image.width * 3;
        std::uint32_t first = image.width;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (inked(row + std::size_t(x) * 3, background)) {
                first = x;
                break;
            }
        }
        if (first == image.width)
            continue;
        std::uint32_t last = first;
        for (std::uint32_t x = image.width; x-- > std::max(first, right);) {
            if (inked(row + std::size_t(x) * 3, background)) {
                last = x;
                break;
            }
        }
        any = true;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (!any)
        return std::nullopt;
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

InkBox ink_box(const RgbImage& image, Color background)
{
    const std::optional<PixelRect> rect = ink_pixel_rect(image, background);
    if (!rect)
        return {0, 0, 1, 1};
    const float w = float(image.width), h = float(image.height);
    return {float(rect->left) / w, float(rect->top) / h, float(rect->width) / w, float(rect->height) / h};
}

} // namespace folvyn::artwork
