/*
 * Opens picture files, works out their format, has the matching decoder turn the bytes into
 * samples, and flattens those to 8-bit RGB, or grey where possible, on a background colour. A file
 * goes through open_image_file, which leaves it at its start with the format noted, then
 * read_whole, decode_picture and flatten_on_background, with an optional resize last. Reading only
 * the size stops at the header and tries a short prefix first. The limit checks and failure
 * sentences the format decoders share also live here. Failures of the path-based loaders name the
 * file, and too_large_reason looks through nested errors for a refusal by size.
 */
#include "imgops/decode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/fd.hpp"
#include "imgops/codecs.hpp"
#include "imgops/resize.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace folvyn::imgops {

namespace {

// Compressed data is never legitimately much larger than the pixels it
// holds, so a file past this size is refused before it is read into memory.
constexpr std::uint64_t max_file_bytes = 1ull << 30;
// Enough for the header of every format unless a JPEG carries large
// metadata segments or a TIFF keeps its directory at the end; then the
// whole file is read.
constexpr std::size_t header_probe_bytes = 256 * 1024;

// Asks the open descriptor and not the path, so the size belongs to the very file being read even
// if the name now points elsewhere.
std::uint64_t file_size(std::FILE* file)
{
    struct stat info { };
    if (::fstat(::fileno(file), &info) != 0)
        throw Error(std::strerror(errno));
    return std::uint64_t(info.st_size);
}

// Rewinds first, so it can be called repeatedly on one file, as read_image_dimensions does. The
// result may be shorter than max_bytes: a small file gives its own size, and one that shrank after
// the size was taken gives what was really read.
std::vector<std::uint8_t> read_from_start(ImageFile& image, std::uint64_t max_bytes)
{
    if (std::fseek(image.file.get(), 0, SEEK_SET) != 0)
        throw Error(std::strerror(errno));
    const std::uint64_t size = file_size(image.file.get());
    const std::size_t wanted = std::size_t(std::min(size, max_bytes));
    std::vector<std::uint8_t> bytes(wanted);
    const std::size_t got = std::fread(bytes.data(), 1, wanted, image.file.get());
    if (got != wanted && std::ferror(image.file.get()))
        throw Error("read error");
    bytes.resize(got);
    return bytes;
}

std::vector<std::uint8_t> read_whole(ImageFile& image)
{
    // The size has to be tested here because read_from_start would quietly cut a larger file at
    // the limit, and the decoder would then see a truncated picture.
    if (file_size(image.file.get()) > max_file_bytes)
        throw Error("the file is larger than 1 GiB");
    return read_from_start(image, max_file_bytes);
}

// The format is empty when neither the leading bytes nor the extension were recognised. Calling
// this inside the try blocks gives that failure the same context as a decoding error.
ImageFormat require_format(const ImageFile& image)
{
    if (!image.format)
        throw Error("unsupported image format");
    return *image.format;
}

template <class Sample>
std::uint8_t to_u8(Sample value)
{
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
        return value;
    } else if constexpr (std::is_same_v<Sample, std::uint16_t>) {
        // Rounds to the nearest step by adding half the divisor: 32768 becomes 128. The largest
        // product, 65535 * 255, fits easily in 32 bits.
        return std::uint8_t((std::uint32_t(value) * 255 + 32767) / 65535);
    } else {
        // Written as a negated comparison so that NaN also becomes 0. Values of 1 and above become
        // 255, which keeps the rounding below inside a byte: 0.5 gives 128.
        if (!(value > 0.0f))
            return 0;
        if (value >= 1.0f)
            return 255;
        return std::uint8_t(std::lround(value * 255.0f));
    }
}

// One pixel of n channels onto the background, as flatten_on_background
// describes; the input is read whole before anything is written.
template <class Sample>
void flatten_pixel(const Sample* in, std::uint32_t n, const std::uint8_t* bg, std::uint8_t* dst)
{
    std::uint8_t rgb[3];
    if (n <= 2) {
        rgb[0] = rgb[1] = rgb[2] = to_u8(in[0]);
    } else {
        rgb[0] = to_u8(in[0]);
        rgb[1] = to_u8(in[1]);
        rgb[2] = to_u8(in[2]);
    }
    // Two and four channels carry alpha last. The mix is a weighted mean with the fraction
    // dropped: 200 at alpha 128 over 255 gives (200 * 128 + 255 * 127) / 255 = 227. Alpha 255
    // returns the colour exactly, and alpha 0 the background.
    if (n == 2 || n == 4) {
        const std::uint32_t a = to_u8(in[n - 1]);
        for (int c = 0; c < 3; ++c)
            dst[c] = a == 0 ? bg[c] : std::uint8_t((rgb[c] * a + bg[c] * (255 - a)) / 255);
    } else {
        dst[0] = rgb[0];
        dst[1] = rgb[1];
        dst[2] = rgb[2];
    }
}

template <class Sample>
RgbImage flatten_samples(const DecodedPicture& picture, Color background)
{
    RgbImage out;
    out.width = picture.width;
    out.height = picture.height;
    const std::size_t count = std::size_t(picture.width) * picture.height;
    // The loop trusts width, height and channels for its reads, so the buffer is measured against
    // them in bytes first; a 16-bit sample counts twice.
    if (picture.data.size() < count * picture.channels * sizeof(Sample))
        throw Error("decoded picture data is shorter than its size");
    out.pixels = zeroed_pixels(count * 3);
    const auto* in = reinterpret_cast<const Sample*>(picture.data.data());
    std::uint8_t* dst = out.pixels.data();
    const std::uint32_t n = picture.channels;
    const std::uint8_t bg[3] = {background.r, background.g, background.b};
    for (std::size_t i = 0; i < count; ++i, in += n, dst += 3)
        flatten_pixel(in, n, bg, dst);
    return out;
}

// 8-bit samples flattened in the decoded picture's own memory: pixel i's
// three bytes go to 3i, so fewer channels are written from the last pixel
// back and four from the first on, and no pixel is overwritten before it is
// read. False, touching nothing, when the memory cannot hold the result.
bool flatten_u8_in_place(DecodedPicture& picture, Color background)
{
    const std::size_t count = std::size_t(picture.width) * picture.height;
    const std::uint32_t n = picture.channels;
    // The capacity test comes before anything is changed, so on false the caller still holds an
    // intact picture for the copying route.
    if (n < 1 || n > 4 || picture.data.size() < count * n || picture.data.capacity() < count * 3)
        return false;
    // Growth stays within the capacity just tested, so the samples are not moved to new memory.
    // The data pointer is taken only afterwards.
    if (picture.data.size() < count * 3)
        picture.data.resize(count * 3);
    std::uint8_t* data = picture.data.data();
    const std::uint8_t bg[3] = {background.r, background.g, background.b};
    if (n == 1) {
        for (std::size_t i = count; i-- > 0;) {
            // Copied out first because pixel 0 writes over its own sample.
            const std::uint8_t v = data[i];
            data[i * 3] = data[i * 3 + 1] = data[i * 3 + 2] = v;
        }
    } else if (n == 2) {
        // Going backwards, pixel 1 reads bytes 2 and 3 and writes 3 to 5, while pixel 0's bytes 0
        // and 1 stay untouched until their turn.
        for (std::size_t i = count; i-- > 0;)
            flatten_pixel(data + i * n, n, bg, data + i * 3);
    } else if (n == 4) {
        // Going forwards, pixel 1 reads bytes 4 to 7 and writes 3 to 5, short of pixel 2 at byte
        // 8. Three channels need no pass, as they are in place already.
        for (std::size_t i = 0; i < count; ++i)
            flatten_pixel(data + i * n, n, bg, data + i * 3);
    }
    picture.data.resize(count * 3);
    return true;
}

// Grey with alpha on a grey background is grey: each pixel flattened as
// flatten_pixel does, its one sample written to i, forwards, over the two
// read from 2i. Spares the RGB picture, and its page-sized memory, that
// flattening and then finding it grey would take.
void flatten_grey_alpha_to_grey(DecodedPicture& picture, Color background)
{
    // Relies on the caller having checked for two 8-bit channels, enough data and a grey
    // background; the loop tests none of these.
    const std::size_t count = std::size_t(picture.width) * picture.height;
    std::uint8_t* data = picture.data.data();
    const std::uint8_t bg[3] = {background.r, background.g, background.b};
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t rgb[3];
        flatten_pixel(data + i * 2, 2, bg, rgb);
        // The background's three parts are equal, so the three results are too and the first one
        // serves.
        data[i] = rgb[0];
    }
    picture.data.resize(count);
    picture.channels = 1;
}

} // namespace

namespace detail {

void check_side_limits(const HeaderInfo& header, const DecodeLimits& limits)
{
    if (header.width > limits.max_side || header.height > limits.max_side)
        throw TooLargeError("the image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
            " px; at most " + std::to_string(limits.max_side) + " px per side can be decoded");
}

std::uint64_t check_decode_limits(
    const HeaderInfo& header, const DecodeLimits& limits, std::uint32_t output_bytes_per_pixel)
{
    // Comes first so that an over-long side is reported in pixels, before the byte count is worked
    // out.
    check_side_limits(header, limits);
    // Takes the larger of stored and produced bytes. A 1000 x 1000 grey picture that a decoder
    // expands to RGB counts as 3,000,000 bytes, not 1,000,000.
    const std::uint64_t per_pixel =
        std::max<std::uint64_t>(std::uint64_t(header.channels) * header.bytes_per_sample, output_bytes_per_pixel);
    const std::uint64_t bytes = std::uint64_t(header.width) * header.height * per_pixel;
    if (bytes > limits.max_bytes)
        throw TooLargeError("the image would need " + std::to_string(bytes) + " bytes of pixel data; at most " +
            std::to_string(limits.max_bytes) + " bytes can be decoded");
    // A picture exactly at the limit passes and leaves 0 for working memory.
    return limits.max_bytes - bytes;
}

std::string library_failure_text(std::string_view format, Trouble trouble, std::string_view message)
{
    const std::string name(format);
    switch (trouble) {
    case Trouble::truncated:
        return "the " + name + " data ends before the picture is complete (the file is cut short)";
    case Trouble::corrupt:
        return "the " + name + " data is corrupt";
    case Trouble::memory:
        return "decoding the " + name + " needs more working memory than the decoding limit leaves";
    case Trouble::other:
        break;
    }
    if (message.empty())
        return "the " + name + " file is damaged";
    return "the " + name + " file is damaged (" + std::string(message) + ")";
}

void throw_library_failure(std::string_view format, Trouble trouble, std::string_view message)
{
    // Memory trouble gets its own type so that too_large_reason can tell it from a damaged file.
    if (trouble == Trouble::memory)
        throw TooLargeError(library_failure_text(format, trouble, message));
    throw Error(library_failure_text(format, trouble, message));
}

} // namespace detail

// Walks from the outer error inwards and returns the message of the first TooLargeError, so
// context wrapped around a refusal does not hide it. The pointer must hold an exception, since
// rethrowing a null one is undefined.
std::optional<std::string> too_large_reason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TooLargeError& refused) {
        return refused.what();
    } catch (const std::exception& other) {
        try {
            // Throws the nested error if there is one, and the handler below starts again with it.
            // Without one it returns, and the search ends with nullopt.
            std::rethrow_if_nested(other);
        } catch (...) {
            return too_large_reason(std::current_exception());
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<ImageFormat> detect_format(std::span<const std::uint8_t> head)
{
    auto starts = [&](std::initializer_list<std::uint8_t> sig, std::size_t at = 0) {
        // A head too short for a signature simply does not match, so empty input ends as nullopt.
        if (head.size() < at + sig.size())
            return false;
        return std::equal(sig.begin(), sig.end(), head.begin() + at);
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return ImageFormat::png;
    if (starts({0xFF, 0xD8, 0xFF}))
        return ImageFormat::jpeg;
    // RIFF is a container that other kinds of file use too, so the WEBP tag at byte 8 is also
    // needed; the four bytes between hold a length.
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8))
        return ImageFormat::webp;
    // The two TIFF byte orders, each with the number 42 stored in its own order.
    if (starts({'M', 'M', 0x00, 0x2A}) || starts({'I', 'I', 0x2A, 0x00}))
        return ImageFormat::tiff;
    if (starts({'B', 'M'}))
        return ImageFormat::bmp;
    return std::nullopt;
}

std::optional<ImageFormat> format_from_extension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can give for non-ASCII names.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png")
        return ImageFormat::png;
    if (ext == ".jpg" || ext == ".jpeg")
        return ImageFormat::jpeg;
    if (ext == ".webp")
        return ImageFormat::webp;
    if (ext == ".tif" || ext == ".tiff")
        return ImageFormat::tiff;
    if (ext == ".bmp")
        return ImageFormat::bmp;
    return std::nullopt;
}

std::string extension_for_picture(std::span<const std::uint8_t> bytes, std::string_view given)
{
    const std::optional<ImageFormat> real = detect_format(bytes);
    // The given extension stays when the bytes are unknown or when it already names their format,
    // so "jpeg" is not rewritten to "jpg". JPEG bytes given as "png" do become "jpg".
    if (!real || format_from_extension("picture." + std::string(given)) == real)
        return std::string(given);
    switch (*real) {
    case ImageFormat::png:
        return "png";
    case ImageFormat::jpeg:
        return "jpg";
    case ImageFormat::webp:
        return "webp";
    case ImageFormat::tiff:
        return "tif";
    case ImageFormat::bmp:
        return "bmp";
    }
    return std::string(given);
}

// On return the file stands at its start, and its format may still be empty; the callers turn that
// into an error later.
ImageFile open_image_file(const std::filesystem::path& path)
{
    ImageFile image;
    image.path = path;
    // Checked to be a regular file first: a FIFO or a device under a
    // picture's name must fail at once, not hang or stream.
    RegularFile opened = open_regular_file(path);
    if (opened.is_directory) // the system's own words, as reading it would give
        throw_with_cause("cannot read " + path.string(), std::strerror(EISDIR));
    if (!opened)
        throw_with_cause(
            "cannot open " + path.string(), opened.error != 0 ? std::strerror(opened.error) : "not a regular file");
    // The descriptor is released from its first owner only after fdopen has succeeded, so a
    // failure here still leaves it with an owner to close it.
    image.file.reset(::fdopen(opened.fd.get(), "rb"));
    if (!image.file)
        throw_with_cause("cannot open " + path.string(), std::strerror(errno));
    opened.fd.release(); // the FILE closes it now
    std::uint8_t head[16];
    const std::size_t got = std::fread(head, 1, sizeof head, image.file.get());
    if (std::ferror(image.file.get()) || std::fseek(image.file.get(), 0, SEEK_SET) != 0)
        throw_with_cause("cannot read " + path.string(), std::strerror(errno));
    // The contents win over the name, so a JPEG called .png is decoded as a JPEG. The extension is
    // consulted only when no signature matches. The longest signature check reaches 12 bytes, so a
    // 16-byte head is enough.
    image.format = detect_format({head, got});
    if (!image.format)
        image.format = format_from_extension(path);
    return image;
}

ImageSize read_image_dimensions(const std::filesystem::path& path)
{
    ImageFile image = open_image_file(path);
    try {
        const ImageFormat format = require_format(image);
        std::vector<std::uint8_t> bytes = read_from_start(image, header_probe_bytes);
        try {
            const detail::HeaderInfo header = detail::header_for(format, bytes, image.limits);
            return {header.width, header.height};
        } catch (const Error&) {
            // A header cut off by the probe's end: try again with the whole file.
            if (bytes.size() < header_probe_bytes)
                throw;
        }
        // Reached only when the probe filled its whole 256 KiB. A shorter read already held the
        // entire file, so its error was passed on and not retried.
        bytes = read_whole(image);
        const detail::HeaderInfo header = detail::header_for(format, bytes, image.limits);
        return {header.width, header.height};
    } catch (...) {
        rethrow_with_context("cannot read " + path.string() + " (unsupported or corrupt image)");
    }
}

DecodedPicture decode_picture(std::span<const std::uint8_t> bytes, ImageFormat format, const DecodeLimits& limits)
{
    switch (format) {
    case ImageFormat::png:
        return detail::png_decode(bytes, limits);
    case ImageFormat::jpeg:
        return detail::jpeg_decode(bytes, limits);
    case ImageFormat::webp:
        return detail::webp_decode(bytes, limits);
    case ImageFormat::tiff:
        return detail::tiff_decode(bytes, limits);
    case ImageFormat::bmp:
        return detail::bmp_decode(bytes, limits);
    }
    // Reached only by a value outside the enum, as the cases above return.
    throw Error("unsupported image format");
}

ImageSize shrunk_size(ImageSize size, std::uint32_t longest_side)
{
    const std::uint32_t longer = std::max(size.width, size.height);
    // Pictures are never enlarged, and an empty size is returned as it is, which also avoids
    // dividing by zero.
    if (longer <= longest_side || longer == 0)
        return size;
    const double ratio = double(longest_side) / double(longer);
    auto scaled = [&](std::uint32_t side) {
        // 4000 x 3000 with a longest side of 1000 gives 1000 x 750. The floor of 1 keeps very thin
        // pictures: 3000 x 1 would otherwise round to a height of 0.
        return std::max<std::uint32_t>(1, std::uint32_t(std::llround(double(side) * ratio)));
    };
    return {scaled(size.width), scaled(size.height)};
}

RgbImage load_image_scaled(
    const std::filesystem::path& path, Color background, std::optional<std::uint32_t> longest_side)
{
    ImageFile image = open_image_file(path);
    RgbImage rgb;
    try {
        const ImageFormat format = require_format(image);
        const std::vector<std::uint8_t> bytes = read_whole(image);
        // Flattening comes before the resize, so the filter works on plain RGB with no alpha to
        // weigh. The compressed bytes are freed at the end of this block, before the resize needs
        // memory.
        rgb = flatten_on_background(decode_picture(bytes, format, image.limits), background);
    } catch (...) {
        rethrow_with_context("cannot decode " + path.string() + " (unsupported or corrupt image)");
    }
    if (longest_side) {
        const ImageSize target = shrunk_size({rgb.width, rgb.height}, *longest_side);
        if (target != ImageSize{rgb.width, rgb.height})
            rgb = resize_rgb(rgb, target.width, target.height, ResizeFilter::lanczos3);
    }
    return rgb;
}

std::variant<GreyImage, RgbImage> load_image_grey_or_rgb(const std::filesystem::path& path, Color background)
{
    ImageFile image = open_image_file(path);
    RgbImage rgb;
    try {
        const ImageFormat format = require_format(image);
        const std::vector<std::uint8_t> bytes = read_whole(image);
        // Colourless RGB art comes out of the PNG decoder grey already.
        DecodedPicture picture = format == ImageFormat::png
            ? detail::png_decode(bytes, image.limits, detail::GreyRgb::as_grey)
            : decode_picture(bytes, format, image.limits);
        // Grey art with alpha stays grey only over a grey background; over a coloured one the
        // see-through parts take on colour and need RGB.
        const bool grey_paper = background.r == background.g && background.g == background.b;
        if (picture.channels == 2 && picture.sample == SampleType::u8 && grey_paper &&
            picture.data.size() >= std::size_t(picture.width) * picture.height * 2)
            flatten_grey_alpha_to_grey(picture, background);
        // A single channel has no alpha, so the background plays no part and the samples are moved
        // out without a copy. This also takes the result of the step above.
        if (picture.channels == 1 && picture.sample == SampleType::u8)
            return GreyImage{picture.width, picture.height, std::move(picture.data)};
        rgb = flatten_on_background(std::move(picture), background);
    } catch (...) {
        rethrow_with_context("cannot decode " + path.string() + " (unsupported or corrupt image)");
    }
    // Pictures that got here as RGB, such as grey ones from decoders that only give RGB, have one
    // more chance to be returned as grey.
    if (std::optional<GreyImage> grey = take_grey(rgb))
        return std::move(*grey);
    return rgb;
}

RgbImage decode_image_limited(std::span<const std::uint8_t> bytes, Color background)
{
    // There is no file name to fall back on, so the leading bytes alone decide the format. The
    // length is capped by the input's size because taking 16 bytes from a shorter span is
    // undefined.
    const std::optional<ImageFormat> format = detect_format(bytes.first(std::min<std::size_t>(bytes.size(), 16)));
    try {
        if (!format)
            throw Error("unsupported image format");
        return flatten_on_background(decode_picture(bytes, *format), background);
    } catch (...) {
        rethrow_with_context("could not decode the image");
    }
}

// Leaves the picture untouched and builds a new image, choosing the sample type that
// flatten_samples reads the raw bytes as.
RgbImage flatten_on_background(const DecodedPicture& picture, Color background)
{
    switch (picture.sample) {
    case SampleType::u8:
        return flatten_samples<std::uint8_t>(picture, background);
    case SampleType::u16:
        return flatten_samples<std::uint16_t>(picture, background);
    case SampleType::f32:
        return flatten_samples<float>(picture, background);
    }
    return {};
}

RgbImage flatten_on_background(DecodedPicture&& picture, Color background)
{
    // A decode into a thread's spare pixel memory usually leaves room for the
    // RGB result; flattening there spares a fresh page-sized buffer, whose
    // page faults cost more than the flattening.
    if (picture.sample == SampleType::u8 && flatten_u8_in_place(picture, background))
        return RgbImage{picture.width, picture.height, std::move(picture.data)};
    // The cast spells out that the copying overload is meant. The picture is still whole here,
    // because the in-place attempt changes nothing when it declines.
    return flatten_on_background(static_cast<const DecodedPicture&>(picture), background);
}

} // namespace folvyn::imgops

namespace folvyn::imgops::detail {

// The bytes may be only the beginning of a file, so a header reader can fail here and succeed when
// read_image_dimensions calls again with the whole file.
HeaderInfo header_for(ImageFormat format, std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    switch (format) {
    case ImageFormat::png:
        return png_header(bytes, limits);
    case ImageFormat::jpeg:
        return jpeg_header(bytes, limits);
    case ImageFormat::webp:
        return webp_header(bytes, limits);
    case ImageFormat::tiff:
        return tiff_header(bytes, limits);
    case ImageFormat::bmp:
        return bmp_header(bytes, limits);
    }
    throw Error("unsupported image format");
}

} // namespace folvyn::imgops::detail
