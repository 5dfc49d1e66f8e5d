#include "imgops/spare_pixels.hpp"

#include "imgops/image.hpp"

#include <utility>

namespace folvyn::imgops {

namespace {

thread_local std::vector<std::uint8_t> spare_pixels;

} // namespace

void give_back_pixels(std::vector<std::uint8_t>&& pixels)
{
    std::vector<std::uint8_t> buffer = std::move(pixels);
    if (buffer.capacity() <= spare_pixels.capacity())
        return;
    buffer.resize(buffer.capacity()); // so that a later resize down writes nothing
    spare_pixels = std::move(buffer);
}

std::vector<std::uint8_t> pixels_for_decode(std::size_t n)
{
    if (spare_pixels.size() < n)
        return zeroed_pixels(n); // fresh memory, on huge pages where it is large
    std::vector<std::uint8_t> out = std::exchange(spare_pixels, {});
    out.resize(n);
    return out;
}

} // namespace folvyn::imgops
