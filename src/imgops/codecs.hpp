#pragma once

// The per-format decoders behind decode.hpp. Each reads its header first,
// checks it against the limits, and only then allocates the pixels.

#include "imgops/decode.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace folvyn::imgops::detail {

struct HeaderInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0; // as stored: 1 grey, 2 grey+alpha, 3 colour, 4 colour+alpha
    std::uint32_t bytes_per_sample = 1; // as stored, 1-bit samples count as 1
};

// Throws TooLargeError when a side or the decoded size is over the limits; returns
// the bytes left of the budget for the decoder's own memory. The decoded size
// is the larger of the samples as stored and the buffer the decoder really
// fills (output_bytes_per_pixel per pixel: a grey or palette picture that is
// expanded to RGB takes three bytes a pixel, not one).
std::uint64_t check_decode_limits(
    const HeaderInfo& header, const DecodeLimits& limits, std::uint32_t output_bytes_per_pixel = 0);

// What a library's failure message means, for the sentence a user reads.
enum class Trouble { truncated, corrupt, memory, other };

// "the JPEG data is corrupt" and the like; `other` keeps the library's own
// words in brackets after a plain sentence.
std::string library_failure_text(std::string_view format, Trouble trouble, std::string_view message);

// Throws that sentence: as a TooLargeError for `memory`, as an Error otherwise.
[[noreturn]] void throw_library_failure(std::string_view format, Trouble trouble, std::string_view message);

// The budget as handed to libpng, libjpeg and libtiff, which all read a
// limit of 0 as "no limit": a budget used up to the last byte becomes 1.
inline std::uint64_t library_memory_limit(std::uint64_t budget) { return budget == 0 ? 1 : budget; }

// Throws TooLargeError when a side is over the limit (what reading the size alone checks).
void check_side_limits(const HeaderInfo& header, const DecodeLimits& limits);

// A little-endian unsigned 32-bit number at p (RIFF chunk sizes, DIB header fields).
inline std::uint32_t le_u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

HeaderInfo png_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
// Whether an 8-bit RGB picture whose every pixel is grey may come back as
// one sample a pixel (channels 1), for a caller that wants grey: it is
// unfiltered with a third of the work. Colour, or a picture past the
// decoder's fast road, comes back as RGB either way.
enum class GreyRgb : std::uint8_t { keep_rgb, as_grey };

DecodedPicture png_decode(
    std::span<const std::uint8_t> bytes, const DecodeLimits& limits, GreyRgb grey = GreyRgb::keep_rgb);

HeaderInfo jpeg_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture jpeg_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

HeaderInfo webp_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture webp_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

HeaderInfo tiff_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture tiff_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

HeaderInfo bmp_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
DecodedPicture bmp_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// The header reader of the given format.
HeaderInfo header_for(ImageFormat format, std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

} // namespace folvyn::imgops::detail
