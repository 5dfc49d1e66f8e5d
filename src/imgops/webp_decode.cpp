// WebP decoding through libwebp (still pictures; animations are refused).

#include "imgops/codecs.hpp"

#include "base/error.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <string>

namespace folvyn::imgops::detail {

namespace {

std::string status_text(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "the WebP bitstream is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "the WebP uses an unsupported feature";
    case VP8_STATUS_SUSPENDED:
        return "WebP decoding was suspended";
    case VP8_STATUS_USER_ABORT:
        return "WebP decoding was aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the WebP data is truncated";
    default:
        return "WebP decoding failed";
    }
}

WebPBitstreamFeatures read_features(std::span<const std::uint8_t> bytes)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK)
        throw Error(status_text(status));
    if (features.width <= 0 || features.height <= 0)
        throw Error("the WebP has no pixels");
    return features;
}

// Whether the alpha plane of an extended lossy file is stored raw (an ALPH
// chunk with compression method 0). Compressed alpha, or an ALPH chunk that
// cannot be found, counts as compressed.
bool alpha_stored_raw(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t size = le_u32(bytes.data() + at + 4);
        if (std::equal(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4), "ALPH"))
            return size > 0 && at + 8 < bytes.size() && (bytes[at + 8] & 3) == 0;
        if (std::equal(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4), "VP8 "))
            return false;
        at += 8 + size + (size & 1);
    }
    return false;
}

// What libwebp allocates besides the output pixels. The lossless decoder
// keeps a whole ARGB copy of the picture plus 17 rows of cache; a lossy one
// with alpha keeps a whole alpha plane and, when that plane is compressed
// losslessly, the same ARGB buffer for decoding it.
std::uint64_t working_bytes(const WebPBitstreamFeatures& features, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t width = std::uint64_t(features.width);
    const std::uint64_t pixels = width * std::uint64_t(features.height);
    const std::uint64_t argb = 4 * (pixels + 17 * width);
    if (features.format == 2)
        return argb;
    if (!features.has_alpha)
        return 0;
    return pixels + (alpha_stored_raw(bytes) ? 0 : argb);
}

HeaderInfo header_of(const WebPBitstreamFeatures& features)
{
    return {std::uint32_t(features.width), std::uint32_t(features.height), features.has_alpha ? 4u : 3u, 1};
}

} // namespace

HeaderInfo webp_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const HeaderInfo header = header_of(read_features(bytes));
    check_side_limits(header, limits);
    return header;
}

DecodedPicture webp_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const WebPBitstreamFeatures features = read_features(bytes);
    const HeaderInfo header = header_of(features);
    const std::uint64_t budget = check_decode_limits(header, limits);
    const std::uint64_t working = working_bytes(features, bytes);
    if (working > budget)
        throw Error("decoding the WebP would need " + std::to_string(working) +
            " bytes of working memory beyond its pixels; the limit leaves " + std::to_string(budget));
    if (features.has_animation)
        throw Error("animated WebP pictures are not supported");

    DecodedPicture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.channels = header.channels;
    const std::size_t stride = std::size_t(header.width) * header.channels;
    picture.data.resize(stride * header.height);
    const std::uint8_t* done = header.channels == 4
        ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), picture.data.data(), picture.data.size(), int(stride))
        : WebPDecodeRGBInto(bytes.data(), bytes.size(), picture.data.data(), picture.data.size(), int(stride));
    if (!done)
        throw Error("the WebP bitstream is damaged");
    return picture;
}

} // namespace folvyn::imgops::detail
