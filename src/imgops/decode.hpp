#pragma once

#include "base/cptr.hpp"
#include "base/error.hpp"
#include "imgops/image.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace folvyn::imgops {

// Every decode refuses a side over max_side pixels and decoded pixel data
// over max_bytes before it allocates the pixels; what the pixels leave of
// max_bytes is the decoder's own working-memory budget.
struct DecodeLimits {
    std::uint32_t max_side = max_raster_side;
    std::uint64_t max_bytes = max_raster_bytes;
};

inline constexpr DecodeLimits image_decoding_limits{};

// A decode refused for the picture's size: a side or its pixel data over the
// limits, or more working memory than the pixels leave. The message is the
// sentence that says which.
class TooLargeError : public Error {
public:
    using Error::Error;
};

// The message of the TooLargeError among `error` and its nested causes, if one is there.
std::optional<std::string> too_large_reason(std::exception_ptr error);

enum class ImageFormat { png, jpeg, webp, tiff, bmp };

enum class SampleType { u8, u16, f32 };

// What a decoder yields before flattening: 1 (grey), 2 (grey + alpha),
// 3 (RGB) or 4 (RGBA) interleaved channels of one sample type, rows from the
// top, native byte order for u16 and f32, no row padding.
struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 3;
    SampleType sample = SampleType::u8;
    std::vector<std::uint8_t> data;
};

// The format named by the first bytes (up to 16 are looked at), if any.
std::optional<ImageFormat> detect_format(std::span<const std::uint8_t> head);

// The format named by a file-name extension (.png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp; any case).
std::optional<ImageFormat> format_from_extension(const std::filesystem::path& path);

// The extension (without the dot) a file of picture bytes should carry: the
// given one when it names the bytes' real format (so "jpeg" and "TIF" stay),
// else that format's own ("png", "jpg", "webp", "tif", "bmp"); the given one
// too when the first bytes name no format.
std::string extension_for_picture(std::span<const std::uint8_t> bytes, std::string_view given);

// A picture file opened for reading, its format recognised from its first
// bytes or else its extension (none when neither names one).
struct ImageFile {
    std::filesystem::path path;
    CPtr<std::FILE, std::fclose> file;
    std::optional<ImageFormat> format;
    DecodeLimits limits;
};

// Fails with "cannot open PATH" or "cannot read PATH".
ImageFile open_image_file(const std::filesystem::path& path);

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// Width and height from the header alone; no pixels are decoded.
ImageSize read_image_dimensions(const std::filesystem::path& path);

// Decodes a picture file onto a background colour and, when longest_side is
// given and smaller than the picture's longer side, shrinks it (Lanczos3).
RgbImage load_image_scaled(
    const std::filesystem::path& path, Color background, std::optional<std::uint32_t> longest_side = std::nullopt);

// A picture file decoded once: as grey when it holds grey samples without
// alpha, or when its colours are all grey once flattened onto the
// background; as RGB otherwise. The grey form is what load_image_scaled
// would give, one sample a pixel.
std::variant<GreyImage, RgbImage> load_image_grey_or_rgb(const std::filesystem::path& path, Color background);

// Decodes picture bytes (format from the signature only) onto a background colour.
RgbImage decode_image_limited(std::span<const std::uint8_t> bytes, Color background);

// Decoding without flattening, for callers that need the alpha channel.
DecodedPicture decode_picture(
    std::span<const std::uint8_t> bytes, ImageFormat format, const DecodeLimits& limits = image_decoding_limits);

// Any decoded picture to 8-bit RGB; alpha is composited onto the background
// as (c * a + b * (255 - a)) / 255, truncated.
RgbImage flatten_on_background(const DecodedPicture& picture, Color background);
RgbImage flatten_on_background(DecodedPicture&& picture, Color background);

// The size a picture is shrunk to so that its longer side is at most
// longest_side; the same size when it already fits.
ImageSize shrunk_size(ImageSize size, std::uint32_t longest_side);

} // namespace folvyn::imgops
