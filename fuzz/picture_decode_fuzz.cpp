// libFuzzer target for one picture decoder (FOLVYN_FUZZ_FORMAT: png, jpeg,
// webp, tiff or bmp), under limits small enough that the fuzzer keeps its
// pace. Every input must end in a picture or in an Error. A picture must be
// what the rest of the program relies on: sides within the limits and equal
// to what the header alone reports, and exactly width x height x channels
// samples, which flattening turns into width x height RGB pixels. A PNG
// taken grey where it has no colour shows the same pixels. For BMP the
// bytes after the file header also go through the clipboard's DIB reader.
#include "base/error.hpp"
#include "imgops/bmp.hpp"
#include "imgops/codecs.hpp"
#include "imgops/decode.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

using namespace folvyn::imgops;

constexpr ImageFormat format = ImageFormat::FOLVYN_FUZZ_FORMAT;
constexpr DecodeLimits limits{1024, 4u << 20};

std::optional<detail::HeaderInfo> header_of(std::span<const std::uint8_t> bytes)
{
    try {
        return detail::header_for(format, bytes, limits);
    } catch (const folvyn::Error&) {
        return std::nullopt;
    }
}

std::size_t sample_bytes(SampleType sample)
{
    switch (sample) {
    case SampleType::u8:
        return 1;
    case SampleType::u16:
        return 2;
    case SampleType::f32:
        return 4;
    }
    std::abort();
}

void check_picture(const DecodedPicture& picture, const std::optional<detail::HeaderInfo>& header)
{
    if (picture.width == 0 || picture.height == 0 || picture.width > limits.max_side ||
        picture.height > limits.max_side || picture.channels == 0 || picture.channels > 4)
        std::abort();
    const std::size_t samples = std::size_t(picture.width) * picture.height * picture.channels;
    if (picture.data.size() != samples * sample_bytes(picture.sample) || picture.data.size() > limits.max_bytes)
        std::abort();
    if (header && (header->width != picture.width || header->height != picture.height))
        std::abort();
    const RgbImage flat = flatten_on_background(picture, {12, 34, 56});
    if (flat.width != picture.width || flat.height != picture.height ||
        flat.pixels.size() != std::size_t(flat.width) * flat.height * 3)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<detail::HeaderInfo> header = header_of(bytes);
    try {
        check_picture(decode_picture(bytes, format, limits), header);
    } catch (const folvyn::Error&) {
    }
    if (format == ImageFormat::png) {
        // Taken grey where it has no colour, a picture shows what it shows
        // decoded as stored, and fails where that fails.
        std::optional<RgbImage> stored;
        try {
            stored = flatten_on_background(decode_picture(bytes, format, limits), {12, 34, 56});
        } catch (const folvyn::Error&) {
        }
        try {
            const DecodedPicture grey = detail::png_decode(bytes, limits, detail::GreyRgb::as_grey);
            check_picture(grey, header);
            if (!stored || flatten_on_background(grey, {12, 34, 56}) != *stored)
                std::abort();
        } catch (const folvyn::Error&) {
            if (stored)
                std::abort();
        }
    }
    if (format == ImageFormat::bmp && size > 14) {
        try {
            check_picture(decode_dib(bytes.subspan(14), limits), std::nullopt);
        } catch (const folvyn::Error&) {
        }
    }
    return 0;
}
