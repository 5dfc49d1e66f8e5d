#include "imgops/spare_pixels.hpp"

#include "imgops/image.hpp"

#include <utility>

namespace folvyn::imgops {

namespace {

// Two, because a page is often a decoded picture and the picture resampled
// from it: both come from here, and both go back.
thread_local std::vector<std::uint8_t> spare_pixels[2];

std::vector<std::uint8_t>& smaller_spare()
{
    return spare_pixels[0].capacity() <= spare_pixels[1].capacity() ? spare_pixels[0] : spare_pixels[1];
}

} // namespace

void give_back_pixels(std::vector<std::uint8_t>&& pixels)
{
    std::vector<std::uint8_t> buffer = std::move(pixels);
    std::vector<std::uint8_t>& slot = smaller_spare();
    if (buffer.capacity() <= slot.capacity())
        return;
    buffer.resize(buffer.capacity()); // so that a later resize down writes nothing
    slot = std::move(buffer);
}

std::vector<std::uint8_t> pixels_for_decode(std::size_t n)
{
    // The smaller buffer that is large enough, keeping the larger for a larger picture.
    std::vector<std::uint8_t>* slot = nullptr;
    for (std::vector<std::uint8_t>& spare : spare_pixels)
        if (spare.size() >= n && (!slot || spare.size() < slot->size()))
            slot = &spare;
    if (!slot)
        return zeroed_pixels(n); // fresh memory, on huge pages where it is large
    std::vector<std::uint8_t> out = std::exchange(*slot, {});
    out.resize(n);
    return out;
}

} // namespace folvyn::imgops
