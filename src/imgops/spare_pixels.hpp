#pragma once

// Pixel memory kept for reuse by the thread that used it. A thread that is
// done with a picture may hand its pixel memory back, so that its next decode
// or resampling fills that memory instead of fresh memory, which the system
// maps and clears page by page. Two buffers, the largest handed back, are
// kept per thread until the thread ends.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace folvyn::imgops {

void give_back_pixels(std::vector<std::uint8_t>&& pixels);

// n bytes whose contents are unspecified, for a decoder (or a resampling)
// that writes every one of them: a buffer handed back on this thread when
// one is large enough, else a new one.
std::vector<std::uint8_t> pixels_for_decode(std::size_t n);

} // namespace folvyn::imgops
