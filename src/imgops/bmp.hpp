#pragma once

#include "imgops/decode.hpp"

#include <cstdint>
#include <span>

namespace folvyn::imgops {

// A device-independent bitmap without the 14-byte file header (what the
// clipboard carries): the info header, optional colour masks, the palette,
// then the pixels. Decoded to 8-bit RGB, or RGBA when the masks name an
// alpha channel. Header sizes 12 and 40..124; 1, 4, 8, 16, 24 and 32 bits;
// uncompressed, RLE8, RLE4 and bit fields.
DecodedPicture decode_dib(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = image_decoding_limits);

} // namespace folvyn::imgops
