#include "imgops/bmp.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"
#include "imgops/spare_pixels.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <variant>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folvyn;
using namespace folvyn::imgops;
using fixtures::Bytes;

namespace {

using folvyn::test::error_of;

// The reason a decode was refused for its size, if it was.
std::optional<std::string> too_large_reason_of(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (...) {
        return too_large_reason(std::current_exception());
    }
    return std::nullopt;
}

RgbImage pattern(std::uint32_t w, std::uint32_t h)
{
    RgbImage image = solid_rgb_image(w, h, {0, 0, 0});
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            p[0] = std::uint8_t(x * 37 + y);
            p[1] = std::uint8_t(y * 11);
            p[2] = std::uint8_t((x ^ y) * 5);
        }
    return image;
}

// Test-side JPEG writer (libjpeg's default error handler is fine for fixtures).
Bytes make_jpeg(const RgbImage& image, bool progressive, bool grey)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(image.width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = image.pixels.data() + std::size_t(cinfo.next_scanline) * image.width * 3;
        if (grey)
            for (std::uint32_t x = 0; x < image.width; ++x)
                row[x] = src[x * 3];
        else
            std::memcpy(row.data(), src, row.size());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Pixels decoded by libjpeg's own decompressor, for round trips of our encoder.
RgbImage libjpeg_decode(const Bytes& bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    RgbImage out = solid_rgb_image(cinfo.output_width, cinfo.output_height, {0, 0, 0});
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = out.pixels.data() + std::size_t(cinfo.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

int max_difference(const RgbImage& a, const RgbImage& b)
{
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

double mean_difference(const RgbImage& a, const RgbImage& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / double(a.pixels.size());
}

std::vector<std::uint8_t> rgba_of(const RgbImage& image, std::uint8_t alpha)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3)
        out.insert(out.end(), {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], alpha});
    return out;
}

struct TiffSpec {
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t compression = COMPRESSION_NONE;
    bool unassociated_alpha = false;
    bool associated_alpha = false;
    bool separate_planes = false;
    std::uint32_t tile = 0; // tile width and height; 0 writes strips
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint32_t rows_per_strip = 3;
    bool grey_palette = false; // colour i of the palette is grey level i
};

// `rows` holds the samples interleaved, as a contiguous file would; planes
// and tiles are cut from them here.
Bytes make_tiff_file(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h, const TiffSpec& spec,
    const std::vector<std::uint8_t>& rows)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, spec.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (spec.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, spec.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, spec.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rows_per_strip);
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    if (spec.grey_palette) {
        std::vector<std::uint16_t> levels(std::size_t(1) << spec.bits);
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = std::uint16_t(i * 65535 / (levels.size() - 1));
        TIFFSetField(tif, TIFFTAG_COLORMAP, levels.data(), levels.data(), levels.data());
    }
    if (spec.unassociated_alpha || spec.associated_alpha) {
        std::uint16_t extra = spec.associated_alpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const std::size_t sample = spec.bits / 8;
    const std::size_t pixel = spec.samples * sample;
    const std::uint16_t planes = spec.separate_planes ? spec.samples : 1;
    const std::size_t out_pixel = spec.separate_planes ? sample : pixel;
    // Pixel (x, y) of plane p, or zeros past the picture's edge (tile padding).
    auto put = [&](Bytes& out, std::uint32_t x, std::uint32_t y, std::uint16_t p) {
        if (x >= w || y >= h) {
            out.insert(out.end(), out_pixel, 0);
            return;
        }
        const std::uint8_t* src =
            rows.data() + (std::size_t(y) * w + x) * pixel + (spec.separate_planes ? p * sample : 0);
        out.insert(out.end(), src, src + out_pixel);
    };
    for (std::uint16_t p = 0; p < planes; ++p) {
        if (spec.tile) {
            for (std::uint32_t ty = 0; ty < h; ty += spec.tile)
                for (std::uint32_t tx = 0; tx < w; tx += spec.tile) {
                    Bytes tile;
                    for (std::uint32_t y = ty; y < ty + spec.tile; ++y)
                        for (std::uint32_t x = tx; x < tx + spec.tile; ++x)
                            put(tile, x, y, p);
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, p);
                }
            continue;
        }
        for (std::uint32_t y = 0; y < h; ++y) {
            Bytes row;
            for (std::uint32_t x = 0; x < w; ++x)
                put(row, x, y, p);
            TIFFWriteScanline(tif, row.data(), y, p);
        }
    }
    TIFFClose(tif);
    return folvyn::read_file_bytes(path);
}

std::vector<std::uint8_t> u16_bytes(std::initializer_list<std::uint16_t> values)
{
    std::vector<std::uint8_t> out(values.size() * 2);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

// What flattening must give for straight alpha: (c * a + b * (255 - a)) / 255, truncated.
std::uint8_t over(std::uint32_t c, std::uint32_t a, std::uint32_t b)
{
    return std::uint8_t((c * a + b * (255 - a)) / 255);
}

// A JPEG whose frame header (SOF0) claims another size.
Bytes with_frame_size(Bytes jpeg, std::uint16_t w, std::uint16_t h)
{
    const std::uint8_t sof_marker[2] = {0xFF, 0xC0};
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(sof_marker), std::end(sof_marker));
    if (sof == jpeg.end())
        throw std::runtime_error("no SOF0 segment");
    const std::size_t at = std::size_t(sof - jpeg.begin()) + 5;
    jpeg[at] = std::uint8_t(h >> 8);
    jpeg[at + 1] = std::uint8_t(h);
    jpeg[at + 2] = std::uint8_t(w >> 8);
    jpeg[at + 3] = std::uint8_t(w);
    return jpeg;
}

const std::string side_error = "the image is 30001 x 1 px; at most 30000 px per side can be decoded";

} // namespace

TEST(DetectFormat, SignaturesAndExtensions)
{
    EXPECT_EQ(detect_format(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), ImageFormat::png);
    EXPECT_EQ(detect_format(Bytes{0xFF, 0xD8, 0xFF, 0xE0}), ImageFormat::jpeg);
    EXPECT_EQ(detect_format(Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'}), ImageFormat::webp);
    EXPECT_EQ(detect_format(Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}), std::nullopt);
    EXPECT_EQ(detect_format(Bytes{'M', 'M', 0, 0x2A}), ImageFormat::tiff);
    EXPECT_EQ(detect_format(Bytes{'I', 'I', 0x2A, 0}), ImageFormat::tiff);
    EXPECT_EQ(detect_format(Bytes{'B', 'M'}), ImageFormat::bmp);
    EXPECT_EQ(detect_format(Bytes{'G', 'I', 'F', '8', '9', 'a'}), std::nullopt);
    EXPECT_EQ(detect_format(Bytes{0xFF, 0xD8}), std::nullopt);
    EXPECT_EQ(format_from_extension("a/B.JPEG"), ImageFormat::jpeg);
    EXPECT_EQ(format_from_extension("a.tif"), ImageFormat::tiff);
    EXPECT_EQ(format_from_extension("a.gif"), std::nullopt);

    // The extension a file of the bytes gets: the given one while it names their format.
    const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    const Bytes tiff{'I', 'I', 0x2A, 0};
    const Bytes text{'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const Bytes& bytes;
        std::string_view given, extension;
    };
    for (const Case& c :
        std::initializer_list<Case>{{png, "PNG", "PNG"}, {png, "jpg", "png"}, {png, "", "png"}, {jpeg, "jpeg", "jpeg"},
            {jpeg, "png", "jpg"}, {tiff, "TIFF", "TIFF"}, {tiff, "gif", "tif"}, {text, "gif", "gif"}}) {
        SCOPED_TRACE(std::string(c.given) + " -> " + std::string(c.extension));
        EXPECT_EQ(extension_for_picture(c.bytes, c.given), c.extension);
    }
}

TEST(DecodePng, ColourTypesDepthsAndTransparency)
{
    // 16-bit grey: three equal channels, 16-bit samples rounded to 8 bits.
    fixtures::PngSpec grey16{2, 1, 16, 0, {0xFF, 0xFF, 0x80, 0x00}};
    RgbImage g = decode_image_limited(fixtures::make_png(grey16), white);
    EXPECT_EQ(g.at(0, 0), (Color{255, 255, 255}));
    EXPECT_EQ(g.at(1, 0), (Color{128, 128, 128}));

    // Fully transparent RGBA: the background everywhere.
    fixtures::PngSpec clear{3, 2, 8, 6, Bytes(3 * 2 * 4, 0)};
    EXPECT_EQ(decode_image_limited(fixtures::make_png(clear), {9, 8, 7}), solid_rgb_image(3, 2, {9, 8, 7}));

    // Black with alpha 128 on white; white with alpha 1 on black.
    fixtures::PngSpec half{2, 1, 8, 6, {0, 0, 0, 128, 255, 255, 255, 1}};
    RgbImage h = decode_image_limited(fixtures::make_png(half), white);
    EXPECT_EQ(h.at(0, 0), (Color{127, 127, 127}));
    EXPECT_EQ(decode_image_limited(fixtures::make_png(half), {0, 0, 0}).at(1, 0), (Color{1, 1, 1}));

    // Palette with tRNS (entry 1 transparent), 2-bit indices.
    fixtures::PngSpec pal{3, 1, 2, 3, {0b00011000}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 0}};
    RgbImage p = decode_image_limited(fixtures::make_png(pal), {50, 50, 50});
    EXPECT_EQ(p.at(0, 0), (Color{255, 0, 0}));
    EXPECT_EQ(p.at(1, 0), (Color{50, 50, 50}));
    EXPECT_EQ(p.at(2, 0), (Color{0, 0, 255}));

    // Grey + alpha, 8-bit.
    fixtures::PngSpec ga{1, 1, 8, 4, {200, 255}};
    EXPECT_EQ(decode_image_limited(fixtures::make_png(ga), {0, 0, 0}).at(0, 0), (Color{200, 200, 200}));

    // A damaged stream is a decode error, never a partial picture.
    Bytes cut = fixtures::make_png(fixtures::PngSpec{4, 4, 8, 2, Bytes(48, 7)});
    cut.resize(cut.size() - 20);
    EXPECT_EQ(error_of([&] { decode_image_limited(cut, white); }).rfind("could not decode the image: ", 0), 0u);
}

// Every row filter of every 8-bit colour type, the image data in one IDAT
// chunk or several, on varied samples and on flat runs whose predictors tie
// (as line art has), decodes to the samples written (grey stays one
// channel); a broken chunk or stream checksum is the corruption it always was.
TEST(DecodePng, RowFiltersSplitDataAndChecksums)
{
    struct Type {
        std::uint8_t color_type;
        std::uint32_t channels;
    };
    for (const Type type : {Type{0, 1}, Type{2, 3}, Type{4, 2}, Type{6, 4}}) {
        for (std::uint8_t filter = 0; filter <= 4; ++filter) {
            for (std::size_t parts : {1u, 3u, 0u}) { // 0: flat runs in one chunk
                SCOPED_TRACE(std::to_string(type.color_type) + "/" + std::to_string(filter) + "/" +
                    std::to_string(parts));
                fixtures::PngSpec spec{13, 7, 8, type.color_type, Bytes(13 * 7 * type.channels)};
                for (std::size_t i = 0; i < spec.raw.size(); ++i) {
                    const std::size_t x = i % (13 * type.channels) / type.channels, y = i / (13 * type.channels);
                    const std::uint8_t steps[] = {255, 255, 0, 128, 255};
                    spec.raw[i] = parts > 0 ? std::uint8_t(i * 37 + i / 5 * 11 + (i % 7 == 0 ? 200 : 0))
                                            : steps[(x / 3 + y / 2 + i % type.channels) % 5];
                }
                parts = std::max<std::size_t>(parts, 1);
                spec.filter = filter;
                spec.idat_parts = parts;
                const DecodedPicture picture = decode_picture(fixtures::make_png(spec), ImageFormat::png);
                EXPECT_EQ(picture.channels, type.channels);
                EXPECT_EQ(picture.data, spec.raw);
            }
        }
    }
    fixtures::PngSpec spec{16, 16, 8, 2, Bytes(16 * 16 * 3, 90)};
    const Bytes png = fixtures::make_png(spec);
    const std::size_t idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1) - png.begin();
    const std::size_t length = (std::size_t(png[idat - 4]) << 24) | (png[idat - 3] << 16) | (png[idat - 2] << 8) | png[idat - 1];
    for (const std::size_t at : {idat + 4 + length, idat + 4 + length - 1}) { // the chunk's CRC, the stream's Adler-32
        Bytes broken = png;
        broken[at] ^= 0x55;
        EXPECT_NE(error_of([&] { decode_picture(broken, ImageFormat::png); }).find("corrupt"), std::string::npos);
    }
}

TEST(DecodeJpeg, BaselineProgressiveAndGrey)
{
    const RgbImage source = solid_rgb_image(40, 24, {200, 60, 30});
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const RgbImage out = decode_image_limited(make_jpeg(source, progressive, false), white);
        ASSERT_EQ(out.width, 40u);
        ASSERT_EQ(out.height, 24u);
        EXPECT_LE(max_difference(out, source), 3);
    }
    const RgbImage grey = decode_image_limited(make_jpeg(solid_rgb_image(16, 16, {90, 0, 0}), false, true), white);
    EXPECT_EQ(grey.at(5, 5).r, grey.at(5, 5).g);
    EXPECT_NEAR(grey.at(5, 5).r, 90, 2);
}

// Flattening in the decoded picture's own memory (when it has room) gives
// the same pixels as flattening into a new raster, for every channel count.
TEST(Flatten, InPlaceMatchesACopyForEveryChannelCount)
{
    for (std::uint32_t channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        DecodedPicture picture{9, 5, channels, SampleType::u8, {}};
        picture.data.reserve(9 * 5 * 3);
        for (std::size_t i = 0; i < 9 * 5 * channels; ++i)
            picture.data.push_back(std::uint8_t(i * 53 + (i % 4 == 3 ? 0 : 7)));
        const RgbImage copied = flatten_on_background(static_cast<const DecodedPicture&>(picture), {10, 200, 90});
        const std::uint8_t* memory = picture.data.data();
        const RgbImage in_place = flatten_on_background(std::move(picture), {10, 200, 90});
        EXPECT_EQ(in_place.pixels.data(), memory);
        EXPECT_EQ(in_place, copied);
    }
}

TEST(DecodePng, ColourlessRgbComesOutGreyUnderEveryFilter)
{
    // Grey ramps in RGB, every row under one filter; in the second picture
    // colour begins at row 3, after grey rows, under the same filter. Taken
    // grey or RGB, the samples are those of the plain decode.
    constexpr std::uint32_t w = 9, h = 6;
    Bytes grey_rgb(w * h * 3), coloured;
    for (std::uint32_t i = 0; i < w * h; ++i)
        std::fill_n(grey_rgb.begin() + i * 3, 3, std::uint8_t((i * 37 + i / w * 11) % 256));
    coloured = grey_rgb;
    coloured[(3 * w + 4) * 3 + 1] ^= 0x40;
    test::TempDir dir;
    for (std::uint8_t filter = 0; filter <= 4; ++filter) {
        SCOPED_TRACE("filter " + std::to_string(filter));
        for (const Bytes* raw : {&grey_rgb, &coloured}) {
            fixtures::PngSpec spec;
            spec.width = w;
            spec.height = h;
            spec.raw = *raw;
            spec.filter = filter;
            const auto file = dir / "art.png";
            fixtures::write_file(file.string(), fixtures::make_png(spec));
            const RgbImage plain = decode_image_limited(fixtures::make_png(spec), white);
            ASSERT_EQ(plain.pixels, *raw);
            const std::variant<GreyImage, RgbImage> taken = load_image_grey_or_rgb(file, white);
            if (raw == &coloured) {
                ASSERT_TRUE(std::holds_alternative<RgbImage>(taken));
                EXPECT_EQ(std::get<RgbImage>(taken), plain);
                continue;
            }
            ASSERT_TRUE(std::holds_alternative<GreyImage>(taken));
            const GreyImage& grey = std::get<GreyImage>(taken);
            ASSERT_EQ(grey.pixels.size(), std::size_t(w) * h);
            for (std::size_t i = 0; i < grey.pixels.size(); ++i)
                ASSERT_EQ(grey.pixels[i], plain.pixels[i * 3]) << i;
        }
    }
}

TEST(DecodePng, GreyWithAlphaOnGreyPaperComesOutGrey)
{
    // Every sample and alpha, from clear to opaque, flattened onto grey paper
    // gives the grey of the RGB flattening; onto coloured paper, that RGB.
    constexpr std::uint32_t w = 64, h = 5;
    Bytes grey_alpha(std::size_t(w) * h * 2);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        grey_alpha[i * 2] = std::uint8_t(i * 53);
        grey_alpha[i * 2 + 1] = i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : std::uint8_t(i * 29);
    }
    fixtures::PngSpec spec{w, h, 8, 4, grey_alpha};
    test::TempDir dir;
    const auto file = dir / "art.png";
    fixtures::write_file(file.string(), fixtures::make_png(spec));
    for (const Color paper : {white, Color{128, 128, 128}, Color{10, 200, 90}}) {
        SCOPED_TRACE(std::to_string(paper.g));
        const RgbImage flattened = decode_image_limited(fixtures::make_png(spec), paper);
        const std::variant<GreyImage, RgbImage> taken = load_image_grey_or_rgb(file, paper);
        if (paper.r != paper.g) {
            ASSERT_TRUE(std::holds_alternative<RgbImage>(taken));
            EXPECT_EQ(std::get<RgbImage>(taken), flattened);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<GreyImage>(taken));
        const GreyImage& grey = std::get<GreyImage>(taken);
        ASSERT_EQ(grey.pixels.size(), std::size_t(w) * h);
        for (std::size_t i = 0; i < grey.pixels.size(); ++i)
            ASSERT_EQ(grey.pixels[i], flattened.pixels[i * 3]) << i;
    }
}

// Line art is mostly paper, which one-sample rows unfilter a block of
// samples at a time. Grey, and colourless RGB taken grey, under every
// filter, at widths around that block, with ink that breaks runs in the
// row itself or only in the row above, decode to the samples written. A
// row equal to the one above (Paeth's residuals all zero) and a row each
// of whose samples is the mean of its left and upper neighbours (Average's)
// predict values other than their left neighbour's.
TEST(DecodePng, FlatRunsUnderEveryFilterAndWidth)
{
    test::TempDir dir;
    for (const std::uint32_t w : {1u, 16u, 17u, 18u, 33u, 50u, 100u}) {
        constexpr std::uint32_t h = 14;
        Bytes grey(std::size_t(w) * h);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t v = y < 9 ? 255 : 128; // a band of flat grey below the paper
                if ((x * 7 + y * 5) % 23 == 0)
                    v = std::uint8_t(x * 13 + y * 31); // scattered ink
                if (y % 4 == 1 && x % 16 == 5)
                    v = 254; // one sample off under the next row's runs
                grey[std::size_t(y) * w + x] = v;
            }
        }
        std::copy_n(grey.begin() + 2 * w, w, grey.begin() + 3 * w);
        for (std::uint32_t x = 0; x < w; ++x)
            grey[6 * w + x] = std::uint8_t(((x > 0 ? grey[6 * w + x - 1] : 0) + grey[5 * w + x]) / 2);
        Bytes rgb(grey.size() * 3);
        for (std::size_t i = 0; i < grey.size(); ++i)
            std::fill_n(rgb.begin() + std::ptrdiff_t(i * 3), 3, grey[i]);
        for (std::uint8_t filter = 0; filter <= 4; ++filter) {
            SCOPED_TRACE("width " + std::to_string(w) + " filter " + std::to_string(filter));
            fixtures::PngSpec spec{w, h, 8, 0, grey};
            spec.filter = filter;
            EXPECT_EQ(decode_picture(fixtures::make_png(spec), ImageFormat::png).data, grey);
            spec.color_type = 2;
            spec.raw = rgb;
            const auto file = dir / "art.png";
            fixtures::write_file(file.string(), fixtures::make_png(spec));
            const std::variant<GreyImage, RgbImage> taken = load_image_grey_or_rgb(file, white);
            ASSERT_TRUE(std::holds_alternative<GreyImage>(taken));
            EXPECT_EQ(std::get<GreyImage>(taken).pixels, grey);
        }
    }
}

TEST(SparePixels, DecodesFillAHandedBackBufferWhole)
{
    RgbImage ramp = solid_rgb_image(37, 11, white);
    for (std::size_t i = 0; i < ramp.pixels.size(); ++i)
        ramp.pixels[i] = std::uint8_t(i * 7);
    const std::pair<Bytes, ImageFormat> pictures[] = {
        {encode_png(ramp), ImageFormat::png}, {make_jpeg(ramp, true, false), ImageFormat::jpeg}};
    for (const auto& [bytes, format] : pictures) {
        const DecodedPicture fresh = decode_picture(bytes, format);
        std::vector<std::uint8_t> old(fresh.data.size() + 100, 0xAB);
        const std::uint8_t* memory = old.data();
        give_back_pixels(std::move(old));
        const DecodedPicture reused = decode_picture(bytes, format);
        EXPECT_EQ(reused.data.data(), memory);
        EXPECT_EQ(reused.data, fresh.data); // nothing of the old contents is left
    }
}

TEST(SparePixels, APictureAndItsResamplingBothFindMemory)
{
    pixels_for_decode(1); // whatever earlier tests left on this thread
    pixels_for_decode(1);
    std::vector<std::uint8_t> large(4000), small(1000);
    const std::uint8_t* large_memory = large.data();
    const std::uint8_t* small_memory = small.data();
    give_back_pixels(std::move(small));
    give_back_pixels(std::move(large));
    // The resampling takes the smaller buffer that fits, leaving the larger
    // one for the larger picture.
    const std::vector<std::uint8_t> grey(60 * 60, 200);
    const std::vector<std::uint8_t> half = resize_pixels(grey, 60, 60, 1, 30, 30, ResizeFilter::lanczos3);
    EXPECT_EQ(half.data(), small_memory);
    EXPECT_EQ(half, std::vector<std::uint8_t>(30 * 30, 200));
    EXPECT_EQ(pixels_for_decode(3000).data(), large_memory);
}

TEST(DecodeWebp, LosslessWithAlphaAndLossy)
{
    const RgbImage source = pattern(17, 9);
    std::vector<std::uint8_t> rgba = rgba_of(source, 255);
    rgba[3] = 0; // first pixel transparent
    std::uint8_t* out = nullptr;
    std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), 17, 9, 17 * 4, &out);
    ASSERT_GT(size, 0u);
    const Bytes lossless(out, out + size);
    WebPFree(out);
    RgbImage decoded = decode_image_limited(lossless, {1, 2, 3});
    EXPECT_EQ(decoded.at(0, 0), (Color{1, 2, 3}));
    EXPECT_EQ(decoded.at(5, 4), source.at(5, 4));
    EXPECT_EQ(decoded.at(16, 8), source.at(16, 8));

    size = WebPEncodeRGB(solid_rgb_image(32, 32, {30, 140, 220}).pixels.data(), 32, 32, 96, 90, &out);
    const Bytes lossy(out, out + size);
    WebPFree(out);
    const RgbImage l = decode_image_limited(lossy, white);
    EXPECT_EQ(l.width, 32u);
    EXPECT_NEAR(l.at(16, 16).b, 220, 6);
}

TEST(DecodeLimits, LossyWebpWithCompressedAlphaCountsItsAlphaDecoder)
{
    // A real lossy picture with losslessly compressed alpha, its canvas and
    // frame patched to 11000 x 11000: 484 MB of RGBA pixels leave 321 MB,
    // less than the alpha plane and the ARGB buffer its decoder needs.
    std::vector<std::uint8_t> rgba = rgba_of(pattern(16, 16), 255);
    rgba[3] = 0;
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeRGBA(rgba.data(), 16, 16, 16 * 4, 80, &out);
    ASSERT_GT(size, 0u);
    Bytes webp(out, out + size);
    WebPFree(out);
    ASSERT_EQ(Bytes(webp.begin() + 12, webp.begin() + 16), (Bytes{'V', 'P', '8', 'X'}));
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t v = 11000 - 1;
        webp[24 + 3 * i] = std::uint8_t(v);
        webp[25 + 3 * i] = std::uint8_t(v >> 8);
        webp[26 + 3 * i] = std::uint8_t(v >> 16);
    }
    std::size_t at = 30;
    while (!std::equal(webp.begin() + std::ptrdiff_t(at), webp.begin() + std::ptrdiff_t(at + 4), "VP8 ")) {
        const std::size_t chunk = webp[at + 4] | (webp[at + 5] << 8) | (webp[at + 6] << 16);
        at += 8 + chunk + (chunk & 1);
        ASSERT_LT(at + 20, webp.size());
    }
    for (std::size_t dim : {at + 14, at + 16}) {
        webp[dim] = std::uint8_t(11000 & 0xFF);
        webp[dim + 1] = std::uint8_t(11000 >> 8);
    }
    EXPECT_EQ(error_of([&] {
        decode_image_limited(webp, white);
    }).rfind("could not decode the image: decoding the WebP would need 605748000 bytes of working memory", 0),
        0u);
}

TEST(DecodeLimits, PixelsThatUseTheWholeBudgetLeaveTheDecoderNoMemory)
{
    // The libraries read a memory limit of 0 as "unlimited"; a picture whose
    // pixels take the whole budget must leave its decoder nothing instead.
    test::TempDir dir;
    const RgbImage source = pattern(128, 96);
    const DecodeLimits exact{30'000, 128 * 96 * 3};
    const DecodeLimits roomy{30'000, 128 * 96 * 3 + (1u << 20)};
    // A progressive JPEG keeps every coefficient of the picture while it decodes.
    const Bytes progressive = make_jpeg(source, true, false);
    EXPECT_EQ(decode_picture(progressive, ImageFormat::jpeg, roomy).width, 128u);
    EXPECT_EQ(error_of([&] { decode_picture(progressive, ImageFormat::jpeg, exact); }),
        "decoding the JPEG needs more working memory than the decoding limit leaves");
    const Bytes tiff = make_tiff_file(dir / "exact.tif", 128, 96, {}, source.pixels);
    EXPECT_EQ(decode_picture(tiff, ImageFormat::tiff, roomy).width, 128u);
    EXPECT_NE(error_of([&] { decode_picture(tiff, ImageFormat::tiff, exact); }), "(no error)");
}

TEST(DecodeLimits, PngMetadataChunksAreSkippedUnread)
{
    // A 2 x 1 picture with three comments that each inflate to 128 MB: the
    // decoder's memory must stay far below the limit, not grow with them.
    fixtures::PngSpec spec{2, 1, 8, 2, Bytes{10, 20, 30, 40, 50, 60}};
    Bytes comment{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes inflating = fixtures::deflate_zeros(std::size_t(128) << 20);
    comment.insert(comment.end(), inflating.begin(), inflating.end());
    Bytes profile{'P', 0, 0};
    profile.insert(profile.end(), inflating.begin(), inflating.end());
    spec.extra = {{"zTXt", comment}, {"zTXt", comment}, {"iCCP", profile}, {"zTXt", comment}};
    const Bytes png = fixtures::make_png(spec);
    ASSERT_LT(png.size(), 2u << 20);

    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const RgbImage image = decode_image_limited(png, white);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(image.at(1, 0), (Color{40, 50, 60}));
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB of peak memory grew while decoding";
}

TEST(DecodeTiff, RgbAlphaGreyAndCompression)
{
    test::TempDir dir;
    const RgbImage source = pattern(7, 5);
    const Bytes rgb = make_tiff_file(dir / "rgb.tif", 7, 5, {}, source.pixels);
    EXPECT_EQ(decode_image_limited(rgb, white), source);

    TiffSpec lzw;
    lzw.compression = COMPRESSION_LZW;
    EXPECT_EQ(decode_image_limited(make_tiff_file(dir / "lzw.tif", 7, 5, lzw, source.pixels), white), source);

    TiffSpec alpha;
    alpha.samples = 4;
    alpha.unassociated_alpha = true;
    std::vector<std::uint8_t> rgba = rgba_of(source, 255);
    rgba[3] = 128; // pixel 0 half transparent
    rgba[7] = 0; // pixel 1 fully transparent
    const RgbImage a = decode_image_limited(make_tiff_file(dir / "a.tif", 7, 5, alpha, rgba), white);
    EXPECT_EQ(a.at(1, 0), white);
    EXPECT_EQ(a.at(3, 3), source.at(3, 3));
    const Color c = source.at(0, 0);
    EXPECT_NEAR(a.at(0, 0).g, (c.g * 128 + 255 * 127) / 255, 1);

    TiffSpec grey16;
    grey16.samples = 1;
    grey16.bits = 16;
    grey16.photometric = PHOTOMETRIC_MINISBLACK;
    std::vector<std::uint8_t> samples(2 * 3 * 2);
    const std::uint16_t v[6] = {0, 65535, 32768, 0, 0, 0};
    std::memcpy(samples.data(), v, sizeof v);
    const RgbImage g = decode_image_limited(make_tiff_file(dir / "g.tif", 3, 2, grey16, samples), white);
    EXPECT_EQ(g.at(1, 0), white);
    EXPECT_EQ(g.at(2, 0).r, g.at(2, 0).b);
    EXPECT_NEAR(g.at(2, 0).r, 128, 1);

    // Tall compressed strips are converted a whole strip at a time; the last
    // strip is short. Every row still lands in its place.
    const RgbImage tall = pattern(61, 250);
    for (std::uint32_t rows_per_strip : {100u, 250u}) {
        TiffSpec strips = lzw;
        strips.rows_per_strip = rows_per_strip;
        EXPECT_EQ(decode_image_limited(make_tiff_file(dir / "tall.tif", 61, 250, strips, tall.pixels), white), tall)
            << rows_per_strip;
    }

    // Rows come out as stored; the orientation tag is not applied.
    TiffSpec bottom;
    bottom.orientation = ORIENTATION_BOTLEFT;
    EXPECT_EQ(decode_image_limited(make_tiff_file(dir / "b.tif", 7, 5, bottom, source.pixels), white), source);
}

TEST(DecodeTiff, AlphaAsDeclaredAndSixteenBitSamplesRounded)
{
    test::TempDir dir;
    auto spec = [](std::uint16_t samples, std::uint16_t bits, std::uint16_t photometric, int alpha) {
        TiffSpec s;
        s.samples = samples;
        s.bits = bits;
        s.photometric = photometric;
        s.unassociated_alpha = alpha == 1;
        s.associated_alpha = alpha == 2;
        return s;
    };
    constexpr int none = 0, straight = 1, premultiplied = 2;
    struct Case {
        const char* name;
        TiffSpec spec;
        Bytes samples;
        Bytes expected; // one grey level (all three channels) per pixel
    };
    const Case cases[] = {
        {"grey straight alpha", spec(2, 8, PHOTOMETRIC_MINISBLACK, straight), {125, 125, 0, 0, 7, 255}, {191, 255, 7}},
        {"grey premultiplied alpha", spec(2, 8, PHOTOMETRIC_MINISBLACK, premultiplied), {0, 128, 128, 128, 9, 255},
            {127, 255, 9}},
        {"16-bit grey straight alpha", spec(2, 16, PHOTOMETRIC_MINISBLACK, straight),
            u16_bytes({0, 32896, 0, 0, 448, 65535}), {127, 255, 2}},
        {"16-bit grey rounds", spec(1, 16, PHOTOMETRIC_MINISBLACK, none), u16_bytes({448, 65535, 0}), {2, 255, 0}},
        {"16-bit RGB rounds", spec(3, 16, PHOTOMETRIC_RGB, none),
            u16_bytes({448, 448, 448, 32767, 32767, 32767, 65535, 65535, 65535}), {2, 127, 255}},
        {"min-is-white grey", spec(1, 8, PHOTOMETRIC_MINISWHITE, none), {0, 255, 100}, {255, 0, 155}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t w = std::uint32_t(c.expected.size());
        const RgbImage out = decode_image_limited(make_tiff_file(dir / "case.tif", w, 1, c.spec, c.samples), white);
        ASSERT_EQ(out.width, w);
        for (std::uint32_t x = 0; x < w; ++x)
            EXPECT_EQ(out.at(x, 0), (Color{c.expected[x], c.expected[x], c.expected[x]})) << "pixel " << x;
    }

    // Straight RGBA is exact for every colour and alpha level, on any background.
    const Color bg{10, 200, 90};
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            rgba.insert(rgba.end(),
                {std::uint8_t(x * 17), std::uint8_t(255 - x * 13), std::uint8_t(y * 3), std::uint8_t(y * 17)});
    const RgbImage a =
        decode_image_limited(make_tiff_file(dir / "rgba.tif", 16, 16, spec(4, 8, PHOTOMETRIC_RGB, straight), rgba), bg);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint8_t* p = rgba.data() + (y * 16 + x) * 4;
            ASSERT_EQ(a.at(x, y), (Color{over(p[0], p[3], bg.r), over(p[1], p[3], bg.g), over(p[2], p[3], bg.b)}))
                << x << ", " << y;
        }

    // Planes and tiles (with padding past the right and bottom edges) land in place.
    const RgbImage source = pattern(21, 13);
    for (auto [planes, tile] : {std::pair{true, 0u}, {false, 16u}, {true, 16u}}) {
        TiffSpec layout;
        layout.separate_planes = planes;
        layout.tile = tile;
        layout.compression = COMPRESSION_LZW;
        EXPECT_EQ(
            decode_image_limited(make_tiff_file(dir / "layout.tif", 21, 13, layout, source.pixels), white), source)
            << "planes " << planes << ", tile " << tile;
    }
}

TEST(DecodeTiff, AnyTileThatFitsTheLimitIsReadButAClaimedHugeTileIsNot)
{
    // Tiles of the sizes tiffcp -t -w 2048 -l 2048 (or 4096) writes: far
    // larger than the picture (a 700 x 700 picture in one 2048 x 2048 tile)
    // or a little larger, on some sides only.
    test::TempDir dir;
    TiffSpec tiled;
    tiled.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::uint32_t side = image_decoding_limits.max_side;
    for (auto [w, h, tile] : {std::tuple{2000u, 2000u, 2048u}, {1025u, 1025u, 2048u}, {1000u, 1000u, 2048u},
             {700u, 700u, 2048u}, {2000u, 1000u, 4096u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", tile " + std::to_string(tile));
        const RgbImage source = pattern(w, h);
        tiled.tile = tile;
        const Bytes file = make_tiff_file(dir / "tiled.tif", w, h, tiled, source.pixels);
        EXPECT_EQ(decode_image_limited(file, white), source);
        // The tile is the decoder's own memory: it must fit in what the pixels leave.
        const std::uint64_t needed = std::uint64_t(w) * h * 3 + std::uint64_t(tile) * tile * 3;
        EXPECT_EQ(flatten_on_background(decode_picture(file, ImageFormat::tiff, {side, needed}), white), source);
        const DecodeLimits short_by_one{side, needed - 1};
        EXPECT_EQ(error_of([&] { decode_picture(file, ImageFormat::tiff, short_by_one); }),
            "decoding the TIFF needs more working memory than the decoding limit leaves");
    }

    // libtiff reads tile sides that are not multiples of 16 (with a warning)
    // and refuses a side of 0 when it opens the file.
    const RgbImage small = pattern(10, 7);
    auto one_tile = [&](std::uint32_t tile_w, std::uint32_t tile_h) {
        Bytes data(std::size_t(tile_w) * tile_h * 3, 0);
        for (std::uint32_t y = 0; y < std::min(small.height, tile_h); ++y)
            std::copy_n(small.pixels.data() + std::size_t(y) * small.width * 3, std::min(small.width, tile_w) * 3,
                data.data() + std::size_t(y) * tile_w * 3);
        return fixtures::make_tiff({{256, 4, 1, small.width}, {257, 4, 1, small.height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                                       {262, 3, 1, 2}, {277, 3, 1, 3}, {322, 4, 1, tile_w}, {323, 4, 1, tile_h},
                                       {324, 4, 1, 0}, {325, 4, 1, std::uint32_t(data.size())}},
            data);
    };
    EXPECT_EQ(decode_image_limited(one_tile(12, 9), white), small);
    for (auto [tile_w, tile_h] : {std::pair{0u, 9u}, {12u, 0u}}) {
        const Bytes zero = one_tile(tile_w, tile_h);
        EXPECT_EQ(error_of([&] { decode_image_limited(zero, white); }).rfind(
                      "could not decode the image: the TIFF file is damaged (", 0),
            0u);
        EXPECT_EQ(too_large_reason_of([&] { decode_image_limited(zero, white); }), std::nullopt);
    }

    // Uncompressed palette tiles whose bytes are not a multiple of 1024, as
    // tiffcp -t -w 48 -l 48 writes them.
    TiffSpec palette;
    palette.samples = 1;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.grey_palette = true;
    palette.tile = 48;
    RgbImage greys = pattern(100, 70);
    std::vector<std::uint8_t> indexes;
    for (std::size_t i = 0; i < greys.pixels.size(); i += 3) {
        indexes.push_back(greys.pixels[i]);
        greys.pixels[i + 1] = greys.pixels[i + 2] = greys.pixels[i];
    }
    EXPECT_EQ(decode_image_limited(make_tiff_file(dir / "palette.tif", 100, 70, palette, indexes), white), greys);

    // A damaged file is never called too large.
    const Bytes header_only{'I', 'I', 42, 0, 8, 0, 0, 0};
    EXPECT_EQ(too_large_reason_of([&] { decode_image_limited(header_only, white); }), std::nullopt);

    // A 5 x 4 picture whose header claims a 16,385 x 64,508 tile (about a
    // gigabyte) is refused before the tile is allocated.
    const Bytes claimed = read_file_bytes(std::filesystem::path(FOLVYN_SOURCE_DIR) /
        "fuzz/regressions/tiff_decode_fuzz/huge-tile-claimed-by-a-small-file.tif");
    EXPECT_EQ(error_of([&] { decode_image_limited(claimed, white); }),
        "could not decode the image: decoding the TIFF needs more working memory than the decoding limit leaves");
    // Import pages tells such a refusal apart from a damaged file.
    EXPECT_EQ(too_large_reason_of([&] { decode_image_limited(claimed, white); }),
        "decoding the TIFF needs more working memory than the decoding limit leaves");
}

TEST(DecodeBmp, DepthsCompressionsAndRowOrder)
{
    // 2 x 2, 24-bit, bottom-up: the first stored row is the bottom one.
    Bytes dib;
    auto info_header = [](Bytes& d, std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression,
                           std::uint32_t size = 40, std::uint32_t colors = 0) {
        fixtures::put_u32_le(d, size);
        fixtures::put_u32_le(d, std::uint32_t(w));
        fixtures::put_u32_le(d, std::uint32_t(h));
        fixtures::put_u16_le(d, 1);
        fixtures::put_u16_le(d, bits);
        fixtures::put_u32_le(d, compression);
        for (int i = 0; i < 3; ++i)
            fixtures::put_u32_le(d, 0);
        fixtures::put_u32_le(d, colors);
        fixtures::put_u32_le(d, 0);
    };
    info_header(dib, 2, 2, 24, 0);
    dib.insert(dib.end(), {0, 0, 255, 0, 255, 0, 0, 0}); // bottom: red, green (+2 pad)
    dib.insert(dib.end(), {255, 0, 0, 255, 255, 255, 0, 0}); // top: blue, white
    RgbImage img = decode_image_limited(fixtures::make_bmp(dib, 40), white);
    EXPECT_EQ(img.at(0, 0), (Color{0, 0, 255}));
    EXPECT_EQ(img.at(1, 0), white);
    EXPECT_EQ(img.at(0, 1), (Color{255, 0, 0}));
    EXPECT_EQ(img.at(1, 1), (Color{0, 255, 0}));

    // Top-down 1-bit with a two-colour palette; a width that is not a multiple of 8.
    Bytes mono;
    info_header(mono, 10, -2, 1, 0);
    mono.insert(mono.end(), {0, 0, 0, 0, 255, 255, 255, 0}); // palette: black, white
    mono.insert(mono.end(), {0b10000000, 0b01000000, 0, 0}); // row 0: x=0 white, x=9 white
    mono.insert(mono.end(), {0b01111111, 0b10000000, 0, 0}); // row 1
    img = decode_image_limited(fixtures::make_bmp(mono, 48), {7, 7, 7});
    EXPECT_EQ(img.at(0, 0), white);
    EXPECT_EQ(img.at(1, 0), (Color{0, 0, 0}));
    EXPECT_EQ(img.at(9, 0), white);
    EXPECT_EQ(img.at(0, 1), (Color{0, 0, 0}));
    EXPECT_EQ(img.at(8, 1), white);

    // RLE8: a run, an absolute run, end of line, then end of bitmap (rows left unwritten keep index 0).
    Bytes rle;
    info_header(rle, 4, 2, 8, 1, 40, 3);
    rle.insert(rle.end(), {10, 10, 10, 0, 0, 0, 200, 0, 0, 255, 0, 0}); // grey, red, green (stored B, G, R)
    rle.insert(rle.end(), {2, 1, 0, 3, 2, 1, 2, 0, 0, 1});
    img = decode_image_limited(fixtures::make_bmp(rle, 52), white);
    EXPECT_EQ(img.at(0, 1), (Color{200, 0, 0}));
    EXPECT_EQ(img.at(1, 1), (Color{200, 0, 0}));
    EXPECT_EQ(img.at(2, 1), (Color{0, 255, 0}));
    EXPECT_EQ(img.at(3, 1), (Color{200, 0, 0}));
    EXPECT_EQ(img.at(3, 0), (Color{10, 10, 10}));

    // 16-bit 5-6-5 bit fields after a 40-byte header.
    Bytes b565;
    info_header(b565, 1, 1, 16, 3);
    for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu})
        fixtures::put_u32_le(b565, m);
    fixtures::put_u16_le(b565, 0xF800 | 0x0010); // full red, blue 16/31
    b565.insert(b565.end(), {0, 0});
    img = decode_image_limited(fixtures::make_bmp(b565, 52), white);
    EXPECT_EQ(img.at(0, 0), (Color{255, 0, 132}));

    // 32-bit with an alpha mask in a V5 header: flattened onto the background.
    Bytes v5;
    info_header(v5, 1, 1, 32, 3, 124);
    for (std::uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        fixtures::put_u32_le(v5, m);
    v5.resize(124, 0);
    v5.insert(v5.end(), {0, 0, 0, 128}); // black, alpha 128
    img = decode_image_limited(fixtures::make_bmp(v5, 124), white);
    EXPECT_EQ(img.at(0, 0), (Color{127, 127, 127}));
    // The same block as a clipboard DIB (no file header) keeps its alpha.
    const DecodedPicture dib_picture = decode_dib(v5);
    EXPECT_EQ(dib_picture.channels, 4u);
    EXPECT_EQ(dib_picture.data, (Bytes{0, 0, 0, 128}));

    // 32-bit BI_RGB: the fourth byte is padding, not alpha.
    Bytes plain32;
    info_header(plain32, 1, 1, 32, 0);
    plain32.insert(plain32.end(), {1, 2, 3, 0});
    EXPECT_EQ(decode_image_limited(fixtures::make_bmp(plain32, 40), white).at(0, 0), (Color{3, 2, 1}));

    // Damaged headers and data.
    struct Bad {
        Bytes dib;
        std::uint32_t offset;
        std::string cause;
    };
    Bytes truncated;
    info_header(truncated, 100, 100, 24, 0);
    Bytes jpeg_in_bmp;
    info_header(jpeg_in_bmp, 1, 1, 24, 4);
    Bytes no_palette;
    info_header(no_palette, 1, 1, 8, 0, 40, 200);
    for (const Bad& bad : std::initializer_list<Bad>{{truncated, 40, "the BMP pixel data is truncated"},
             {jpeg_in_bmp, 40, "unsupported BMP compression 4"}, {no_palette, 40, "the BMP palette is truncated"},
             {Bytes{20, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0}, 20,
                 "unsupported BMP header size 20"}}) {
        SCOPED_TRACE(bad.cause);
        EXPECT_EQ(error_of([&] { decode_image_limited(fixtures::make_bmp(bad.dib, bad.offset), white); }),
            "could not decode the image: " + bad.cause);
    }
}

TEST(DecodeLimits, CraftedOversizedHeadersFailBeforeAllocating)
{
    // Every input below is a few hundred bytes whose header promises far more
    // pixels than the limit allows; the limit error (not a truncation or
    // allocation failure) shows the header was refused before decoding.
    const std::string too_big = "the image would need ";

    // PNG: one pixel too wide; then 30000 x 30000 16-bit RGBA (7.2 GB).
    EXPECT_EQ(error_of([] { decode_image_limited(fixtures::make_png_header_only(30001, 1, 8, 2), white); }),
        "could not decode the image: " + side_error);
    EXPECT_EQ(error_of([] { decode_image_limited(fixtures::make_png_header_only(30000, 30000, 16, 6), white); }),
        "could not decode the image: " + too_big +
            "7200000000 bytes of pixel data; at most 805306368 bytes can be decoded");

    // JPEG: a real file with its frame header patched.
    Bytes jpeg = encode_jpeg(solid_rgb_image(8, 8, white), 90);
    const std::uint8_t sof_marker[2] = {0xFF, 0xC0};
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(sof_marker), std::end(sof_marker));
    ASSERT_NE(sof, jpeg.end());
    auto patch_jpeg = [&](std::uint16_t w, std::uint16_t h) {
        Bytes copy = jpeg;
        const std::size_t at = std::size_t(sof - jpeg.begin()) + 5;
        copy[at] = std::uint8_t(h >> 8);
        copy[at + 1] = std::uint8_t(h);
        copy[at + 2] = std::uint8_t(w >> 8);
        copy[at + 3] = std::uint8_t(w);
        return copy;
    };
    EXPECT_EQ(error_of([&] { decode_image_limited(patch_jpeg(30001, 1), white); }),
        "could not decode the image: " + side_error);
    EXPECT_EQ(error_of([&] {
        decode_image_limited(patch_jpeg(20000, 20000), white);
    }).rfind("could not decode the image: " + too_big + "1200000000 bytes", 0),
        0u);

    // WebP: an extended header announcing an animation canvas.
    auto vp8x = [](std::uint32_t w, std::uint32_t h) {
        Bytes b{'R', 'I', 'F', 'F'};
        fixtures::put_u32_le(b, 4 + 18);
        b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'});
        fixtures::put_u32_le(b, 10);
        b.insert(b.end(), {0x02 | 0x10, 0, 0, 0}); // animation + alpha
        for (std::uint32_t v : {w - 1, h - 1})
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
        return b;
    };
    EXPECT_EQ(
        error_of([&] { decode_image_limited(vp8x(30001, 1), white); }), "could not decode the image: " + side_error);
    EXPECT_EQ(error_of([&] {
        decode_image_limited(vp8x(20000, 20000), white);
    }).rfind("could not decode the image: " + too_big + "1600000000 bytes", 0),
        0u);

    // TIFF: a directory without the pixels it describes.
    auto tiff = [](std::uint32_t w, std::uint32_t h, std::uint16_t samples, std::uint16_t bits) {
        return fixtures::make_tiff(
            {{256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 1, bits}, {259, 3, 1, 1}, {262, 3, 1, samples >= 3 ? 2u : 1u},
                {273, 4, 1, 0}, {277, 3, 1, samples}, {278, 4, 1, h}, {279, 4, 1, 16}},
            Bytes(16, 0));
    };
    EXPECT_EQ(error_of([&] { decode_image_limited(tiff(30001, 1, 1, 8), white); }),
        "could not decode the image: " + side_error);
    EXPECT_EQ(error_of([&] {
        decode_image_limited(tiff(20000, 20000, 3, 16), white);
    }).rfind("could not decode the image: " + too_big + "2400000000 bytes", 0),
        0u);

    // BMP: 30001 wide; 20000 x 20000 with an alpha mask (1.6 GB).
    auto bmp = [](std::int32_t w, std::int32_t h, std::uint32_t alpha_mask) {
        Bytes d;
        fixtures::put_u32_le(d, 56);
        fixtures::put_u32_le(d, std::uint32_t(w));
        fixtures::put_u32_le(d, std::uint32_t(h));
        fixtures::put_u16_le(d, 1);
        fixtures::put_u16_le(d, 32);
        fixtures::put_u32_le(d, 3);
        d.resize(40, 0);
        for (std::uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu, alpha_mask})
            fixtures::put_u32_le(d, m);
        return fixtures::make_bmp(d, 56);
    };
    EXPECT_EQ(
        error_of([&] { decode_image_limited(bmp(30001, 1, 0), white); }), "could not decode the image: " + side_error);
    EXPECT_EQ(error_of([&] { decode_image_limited(bmp(20000, -20000, 0xFF000000u), white); }),
        "could not decode the image: " + too_big +
            "1600000000 bytes of pixel data; at most 805306368 bytes can be decoded");
}

TEST(DecodeLimits, ExpandedGreyIsCountedAsTheRgbItBecomesBeforeAnythingIsAllocated)
{
    // 30000 x 26000 grey is 780 MB as stored, under the limit, but both
    // decoders hand back RGB: 2.34 GB.
    const std::string expected = "could not decode the image: the image would need 2340000000 bytes of pixel data; "
                                 "at most 805306368 bytes can be decoded";
    const Bytes png = fixtures::make_png_header_only(30000, 26000, 8, 0);
    const Bytes jpeg = with_frame_size(make_jpeg(pattern(8, 8), false, true), 30000, 26000);
    EXPECT_EQ(error_of([&] { decode_image_limited(png, white); }), expected);
    EXPECT_EQ(error_of([&] { decode_image_limited(jpeg, white); }), expected);

    // The same in a child whose address space has room for little more than
    // the process already maps: a decoder that allocated first would fail
    // with an allocation error (or not at all) instead of the limit's sentence.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (256ull << 20);
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        const bool ok = error_of([&] { decode_image_limited(png, white); }) == expected &&
            error_of([&] { decode_image_limited(jpeg, white); }) == expected;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DecodeJpeg, DamagedDataIsAnError)
{
    test::TempDir dir;
    const RgbImage source = pattern(64, 64);
    const std::string cut_short = "the JPEG data ends before the picture is complete (the file is cut short)";
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        Bytes jpeg = make_jpeg(source, progressive, false);
        jpeg.resize(jpeg.size() * 6 / 10);
        EXPECT_EQ(error_of([&] { decode_image_limited(jpeg, white); }), "could not decode the image: " + cut_short);
        const std::filesystem::path path = dir / "cut.jpg";
        fixtures::write_file(path.string(), jpeg);
        // The header is whole, so the size can still be read; the pixels cannot.
        EXPECT_EQ(read_image_dimensions(path), (ImageSize{64, 64}));
        EXPECT_EQ(error_of([&] { load_image_scaled(path, white); }),
            "cannot decode " + path.string() + " (unsupported or corrupt image): " + cut_short);
    }

    // A stray restart marker in the middle of the entropy-coded data.
    Bytes jpeg = make_jpeg(source, false, false);
    const std::uint8_t sos_marker[2] = {0xFF, 0xDA};
    const auto sos = std::search(jpeg.begin(), jpeg.end(), std::begin(sos_marker), std::end(sos_marker));
    ASSERT_NE(sos, jpeg.end());
    std::size_t at = (std::size_t(sos - jpeg.begin()) + jpeg.size()) / 2;
    if (jpeg[at - 1] == 0xFF)
        ++at;
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(at), {0xFF, 0xD3});
    EXPECT_EQ(
        error_of([&] { decode_image_limited(jpeg, white); }), "could not decode the image: the JPEG data is corrupt");
}

TEST(DecodeJpeg, FrameSidesAreJudgedByOurLimits)
{
    const Bytes small = encode_jpeg(solid_rgb_image(8, 8, white), 90);
    // With the standard limits a side past libjpeg's own ceiling gets our sentence.
    EXPECT_EQ(error_of([&] { decode_image_limited(with_frame_size(small, 65535, 1), white); }),
        "could not decode the image: the image is 65535 x 1 px; at most 30000 px per side can be decoded");
    // With wider limits, a side over 30000 px decodes; libjpeg's ceiling is named plainly.
    const DecodeLimits wide{65'535, 1ull << 30};
    const DecodedPicture long_strip =
        decode_picture(encode_jpeg(solid_rgb_image(40000, 1, {0, 0, 0}), 90), ImageFormat::jpeg, wide);
    EXPECT_EQ(long_strip.width, 40000u);
    EXPECT_EQ(error_of([&] { decode_picture(with_frame_size(small, 65501, 1), ImageFormat::jpeg, wide); }),
        "the JPEG is 65501 x 1 px; JPEG pictures over 65500 px on a side cannot be decoded");
}

TEST(DecodeErrors, LibraryMessagesBecomeSentences)
{
    test::TempDir dir;
    // A strip that promises 16 bytes where the file holds 8.
    const Bytes short_tiff =
        fixtures::make_tiff({{256, 4, 1, 4}, {257, 4, 1, 4}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                                {273, 4, 1, 0}, {277, 3, 1, 1}, {278, 4, 1, 4}, {279, 4, 1, 16}},
            Bytes(8, 0));
    // A PNG whose pixel data fails its checksum.
    Bytes bad_crc = fixtures::make_png(fixtures::PngSpec{4, 4, 8, 2, Bytes(48, 7)});
    const std::uint8_t idat[4] = {'I', 'D', 'A', 'T'};
    const auto data = std::search(bad_crc.begin(), bad_crc.end(), std::begin(idat), std::end(idat)) + 4;
    ASSERT_LT(data, bad_crc.end());
    data[2] ^= 0x55;

    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"short TIFF strip", short_tiff, "the TIFF data ends before the picture is complete (the file is cut short)"},
        {"PNG checksum", bad_crc, "the PNG data is corrupt"},
        {"PNG cut short", Bytes(bad_crc.begin(), bad_crc.begin() + 40),
            "the PNG data ends before the picture is complete (the file is cut short)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { decode_image_limited(c.bytes, white); }), "could not decode the image: " + c.expected);
    }
    const std::filesystem::path path = dir / "short.tif";
    fixtures::write_file(path.string(), short_tiff);
    EXPECT_EQ(error_of([&] { load_image_scaled(path, white); }),
        "cannot decode " + path.string() +
            " (unsupported or corrupt image): the TIFF data ends before the picture is complete (the file is cut "
            "short)");
}

TEST(DecodeLimits, ExactlyThirtyThousandWideDecodes)
{
    test::TempDir dir;
    fixtures::PngSpec edge{30000, 1, 8, 0, Bytes(30000, 77)};
    fixtures::write_file((dir / "edge.png").string(), fixtures::make_png(edge));
    EXPECT_EQ(read_image_dimensions(dir / "edge.png"), (ImageSize{30000, 1}));
    EXPECT_EQ(load_image_scaled(dir / "edge.png", white).at(29999, 0), (Color{77, 77, 77}));

    fixtures::PngSpec over{30001, 1, 8, 0, Bytes(30001, 77)};
    const std::filesystem::path path = dir / "over.png";
    fixtures::write_file(path.string(), fixtures::make_png(over));
    EXPECT_EQ(error_of([&] { read_image_dimensions(path); }),
        "cannot read " + path.string() + " (unsupported or corrupt image): " + side_error);
    EXPECT_EQ(error_of([&] { load_image_scaled(path, white); }),
        "cannot decode " + path.string() + " (unsupported or corrupt image): " + side_error);
}

TEST(ImageFiles, FormatByContentThenExtensionAndErrors)
{
    test::TempDir dir;
    const RgbImage source = solid_rgb_image(64, 40, {250, 250, 250});

    // JPEG data under a .png name decodes as JPEG.
    const std::filesystem::path disguised = dir / "photo.png";
    fixtures::write_file(disguised.string(), encode_jpeg(source, 90));
    EXPECT_EQ(open_image_file(disguised).format, ImageFormat::jpeg);
    EXPECT_EQ(read_image_dimensions(disguised), (ImageSize{64, 40}));
    EXPECT_EQ(load_image_scaled(disguised, white, 32).width, 32u);

    // A JPEG whose frame header sits after 300 KB of metadata is still sized.
    Bytes big_meta = encode_jpeg(source, 90);
    Bytes app(2 + 2 + 60000, 0);
    app[0] = 0xFF;
    app[1] = 0xE9;
    app[2] = std::uint8_t(60002 >> 8);
    app[3] = std::uint8_t(60002 & 0xFF);
    for (int i = 0; i < 5; ++i)
        big_meta.insert(big_meta.begin() + 2, app.begin(), app.end());
    fixtures::write_file((dir / "meta.jpg").string(), big_meta);
    EXPECT_EQ(read_image_dimensions(dir / "meta.jpg"), (ImageSize{64, 40}));

    // GIF bytes: no decoder.
    const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    EXPECT_EQ(
        error_of([&] { decode_image_limited(gif, white); }), "could not decode the image: unsupported image format");
    fixtures::write_file((dir / "x.gif").string(), gif);
    EXPECT_EQ(open_image_file(dir / "x.gif").format, std::nullopt);
    EXPECT_EQ(error_of([&] { load_image_scaled(dir / "x.gif", white); }),
        "cannot decode " + (dir / "x.gif").string() + " (unsupported or corrupt image): unsupported image format");

    // An unrecognisable file named .bmp is handed to the BMP decoder.
    fixtures::write_file((dir / "junk.bmp").string(), Bytes{1, 2, 3});
    EXPECT_EQ(open_image_file(dir / "junk.bmp").format, ImageFormat::bmp);
    EXPECT_EQ(error_of([&] { read_image_dimensions(dir / "junk.bmp"); }),
        "cannot read " + (dir / "junk.bmp").string() + " (unsupported or corrupt image): not a BMP file");

    EXPECT_EQ(error_of([&] { read_image_dimensions(dir.path()); }),
        "cannot read " + dir.path().string() + ": Is a directory");

    const std::filesystem::path missing = dir / "missing.png";
    EXPECT_EQ(error_of([&] { read_image_dimensions(missing); }),
        "cannot open " + missing.string() + ": No such file or directory");
    EXPECT_EQ(error_of([&] { load_image_scaled(missing, white); }),
        "cannot open " + missing.string() + ": No such file or directory");
}

TEST(LoadImageScaled, ShrinksOnlyWhenLonger)
{
    test::TempDir dir;
    struct Case {
        std::uint32_t w, h, limit, out_w, out_h;
    };
    for (const Case& c : std::initializer_list<Case>{{10000, 10, 1500, 1500, 2}, {10000, 10, 256, 256, 1},
             {1200, 800, 1500, 1200, 800}, {300, 200, 150, 150, 100}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "/" + std::to_string(c.limit));
        const std::filesystem::path path = dir / "p.png";
        fixtures::write_file(path.string(), encode_png(solid_rgb_image(c.w, c.h, {40, 80, 120})));
        const RgbImage out = load_image_scaled(path, white, c.limit);
        EXPECT_EQ(out.width, c.out_w);
        EXPECT_EQ(out.height, c.out_h);
        EXPECT_EQ(out.at(out.width / 2, out.height / 2), (Color{40, 80, 120}));
    }
}

TEST(EncodePng, LayoutFiltersAndPixelsCheckedIndependently)
{
    const RgbImage image = pattern(61, 37);
    const Bytes png = encode_png(image);
    const std::vector<fixtures::PngChunk> chunks = fixtures::png_chunks(png);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(chunks[i].crc_ok) << i;
        if (i > 0 && i + 1 < chunks.size()) {
            EXPECT_EQ(chunks[i].type, "IDAT");
        }
    }
    EXPECT_EQ(chunks.front().data, (Bytes{0, 0, 0, 61, 0, 0, 0, 37, 8, 2, 0, 0, 0}));

    const fixtures::ReadPng read = fixtures::read_rgb_png(png);
    EXPECT_EQ(read.rgb, image.pixels);
    // Every row uses one of Sub, Up, Average, Paeth, and the one with the least absolute sum.
    for (std::uint32_t y = 0; y < read.height; ++y) {
        const int chosen = read.filters[y];
        ASSERT_TRUE(chosen >= 1 && chosen <= 4) << y;
        const std::uint64_t cost = fixtures::filtered_row_cost(read.rgb, 61, y, chosen);
        for (int other = 1; other <= 4; ++other)
            EXPECT_LE(cost, fixtures::filtered_row_cost(read.rgb, 61, y, other)) << "row " << y << " filter " << other;
    }
    // Round trip through our own decoder too.
    EXPECT_EQ(decode_image_limited(png, white), image);
}

// The fast encoder's file reads back as the same pixels, through the fast
// decoder and through libpng, for pictures down to one row or column.
TEST(EncodePng, InPlaceEncodingReadsBackTheSamePixels)
{
    for (const auto& [w, h] : {std::pair{61u, 37u}, std::pair{1u, 9u}, std::pair{9u, 1u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const RgbImage image = pattern(w, h);
        RgbImage consumed = image;
        const Bytes png = encode_png_in_place(consumed);
        EXPECT_EQ(fixtures::read_rgb_png(png).rgb, image.pixels);
        EXPECT_EQ(decode_image_limited(png, white), image);
    }
    RgbImage empty;
    EXPECT_EQ(error_of([&] { encode_png_in_place(empty); }).rfind("png encode failed: ", 0), 0u);
}

// The picture deflated in slices of rows on several threads is one zlib
// stream (zlib checks its Adler-32 and its end) of the same pixels, for
// pictures large enough to be cut into slices and down to one row or column.
TEST(EncodePng, StripEncodingIsOneStreamOfTheSamePixels)
{
    for (const auto& [w, h] : {std::pair{640u, 480u}, std::pair{61u, 37u}, std::pair{1u, 900u}, std::pair{900u, 1u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const RgbImage image = pattern(w, h);
        const Bytes png = encode_png_in_strips(image, 300);
        for (const fixtures::PngChunk& chunk : fixtures::png_chunks(png))
            EXPECT_TRUE(chunk.crc_ok) << chunk.type;
        EXPECT_EQ(fixtures::read_rgb_png(png).rgb, image.pixels);
        EXPECT_EQ(decode_image_limited(png, white), image);
    }
    EXPECT_EQ(error_of([] { encode_png_in_strips(RgbImage{}); }).rfind("png encode failed: ", 0), 0u);
}

// A picture whose pixels are all grey becomes a grey picture in its own
// memory and a grey PNG (colour type 0) that decodes to the same RGB pixels;
// one coloured pixel, even the last, leaves the picture as it was.
TEST(EncodePng, GreyPicturesTakeAThirdOfTheBytes)
{
    RgbImage image = pattern(61, 37);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3)
        image.pixels[i + 1] = image.pixels[i + 2] = image.pixels[i];
    RgbImage coloured = image;
    coloured.pixels.back() ^= 1;
    const RgbImage kept = coloured;
    EXPECT_FALSE(take_grey(coloured).has_value());
    EXPECT_EQ(coloured, kept);

    RgbImage consumed = image;
    std::optional<GreyImage> grey = take_grey(consumed);
    ASSERT_TRUE(grey.has_value());
    EXPECT_TRUE(consumed.pixels.empty());
    ASSERT_EQ(grey->pixels.size(), 61u * 37u);
    const Bytes png = encode_png_in_place(*grey);
    EXPECT_EQ(png[25], 0); // IHDR colour type: grey
    EXPECT_EQ(decode_image_limited(png, white), image);
}

TEST(EncodePng, EmptyImageFails)
{
    EXPECT_EQ(error_of([] { encode_png(RgbImage{}); }).rfind("png encode failed: ", 0), 0u);
    EXPECT_EQ(error_of([] {
        encode_png(RgbImage{2, 2, Bytes(5)});
    }),
        "png encode failed: pixel data does not match the image size");
}

namespace {

struct JpegSegment {
    std::uint8_t marker;
    Bytes data;
};

std::vector<JpegSegment> jpeg_segments(const Bytes& jpeg)
{
    std::vector<JpegSegment> out;
    std::size_t at = 2;
    out.push_back({0xD8, {}});
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            throw std::runtime_error("expected a marker");
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        out.push_back(
            {marker, Bytes(jpeg.begin() + std::ptrdiff_t(at + 4), jpeg.begin() + std::ptrdiff_t(at + 2 + length))});
        at += 2 + length;
        if (marker == 0xDA) {
            // Entropy-coded data runs to the end marker.
            out.push_back({0xD9, {}});
            EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
            EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
            break;
        }
    }
    return out;
}

// JPEG annex K.1 tables in natural (row-major) order, and the zig-zag order DQT uses.
constexpr int annex_k_luma[64] = {16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40,
    57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49,
    64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int annex_k_chroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99,
    99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr int zigzag_to_natural[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52,
    45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int scaled_entry(int base, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((base * scale + 50) / 100, 1, 255);
}

} // namespace

TEST(EncodeJpeg, MarkerLayoutTablesAndQualityClamp)
{
    const RgbImage image = pattern(24, 16);
    struct Case {
        std::uint8_t asked;
        int used;
    };
    for (const Case& c :
        std::initializer_list<Case>{{0, 1}, {1, 1}, {37, 37}, {75, 75}, {100, 100}, {150, 100}, {255, 100}}) {
        SCOPED_TRACE(int(c.asked));
        const Bytes jpeg = encode_jpeg(image, c.asked);
        const std::vector<JpegSegment> segments = jpeg_segments(jpeg);
        std::string order;
        for (const JpegSegment& s : segments) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", s.marker);
            order += hex;
        }
        // SOI, APP0, two DQT, SOF0, four DHT, SOS, EOI: no EXIF, no profile, baseline.
        EXPECT_EQ(order, "D8 E0 DB DB C0 C4 C4 C4 C4 DA D9 ");
        const Bytes& app0 = segments[1].data;
        EXPECT_EQ(Bytes(app0.begin(), app0.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
        EXPECT_EQ(app0[7], 0); // no resolution unit
        EXPECT_EQ(Bytes(app0.begin() + 8, app0.begin() + 12), (Bytes{0, 1, 0, 1})); // 1:1
        for (int t = 0; t < 2; ++t) {
            const Bytes& dqt = segments[2 + t].data;
            ASSERT_EQ(dqt.size(), 65u);
            EXPECT_EQ(dqt[0], t); // 8-bit precision, table t
            for (int i = 0; i < 64; ++i) {
                const int base = (t == 0 ? annex_k_luma : annex_k_chroma)[zigzag_to_natural[i]];
                ASSERT_EQ(dqt[1 + i], scaled_entry(base, c.used)) << "table " << t << " entry " << i;
            }
        }
        const Bytes& sof = segments[4].data;
        EXPECT_EQ(sof, (Bytes{8, 0, 16, 0, 24, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
        // Standard Huffman code-length counts (annex K.3), in class/id order.
        const std::vector<Bytes> bits{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
            {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
            {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}};
        const std::vector<std::uint8_t> classes{0x00, 0x10, 0x01, 0x11};
        for (int t = 0; t < 4; ++t) {
            const Bytes& dht = segments[5 + t].data;
            EXPECT_EQ(dht[0], classes[t]);
            EXPECT_EQ(Bytes(dht.begin() + 1, dht.begin() + 17), bits[t]) << t;
        }
    }
}

TEST(EncodeJpeg, PixelsReadBackByAnIndependentDecoder)
{
    // A smooth picture with a sharp block, odd sizes so the edge blocks are partial.
    RgbImage image = solid_rgb_image(45, 27, {0, 0, 0});
    for (std::uint32_t y = 0; y < 27; ++y)
        for (std::uint32_t x = 0; x < 45; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * 45 + x) * 3;
            p[0] = std::uint8_t(40 + x * 4);
            p[1] = std::uint8_t(200 - y * 5);
            p[2] = (x > 20 && x < 30 && y > 8 && y < 18) ? 250 : 60;
        }
    for (std::uint8_t quality : {std::uint8_t(92), std::uint8_t(100)}) {
        SCOPED_TRACE(int(quality));
        const Bytes jpeg = encode_jpeg(image, quality);
        const fixtures::ReadJpeg ours = fixtures::read_baseline_jpeg(jpeg);
        ASSERT_EQ(ours.width, 45u);
        ASSERT_EQ(ours.height, 27u);
        const RgbImage independent{45, 27, ours.rgb};
        // Ringing at the block's sharp edges aside, the picture comes back close.
        EXPECT_LE(max_difference(independent, image), quality == 100 ? 6 : 40);
        EXPECT_LE(mean_difference(independent, image), quality == 100 ? 1.5 : 3.0);
        // libjpeg's own decompressor agrees with the independent reading.
        EXPECT_LE(max_difference(libjpeg_decode(jpeg), independent), 3);
    }
}

// Bands coded apart and joined with restart markers are one JPEG of the
// whole height that decodes to exactly the pixels of the JPEG coded in one
// piece, for pictures cut into several bands (with a partial last band and
// partial edge blocks) and for one too small to cut.
TEST(EncodeJpeg, BandsJoinedWithRestartMarkersDecodeAsTheWholePicture)
{
    struct Case {
        std::uint32_t w, h;
        std::uint16_t interval; // blocks between restart markers; 0 for none
        int restarts;
    };
    for (const Case& c : std::initializer_list<Case>{{640, 480, 80 * 8, 7}, {45, 27, 6, 3}, {1, 20, 1, 2}, {9, 8, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const RgbImage image = pattern(c.w, c.h);
        const Bytes banded = encode_jpeg_in_strips(image, 92);
        EXPECT_EQ(libjpeg_decode(banded), libjpeg_decode(encode_jpeg(image, 92)));
        const std::vector<JpegSegment> segments = jpeg_segments(banded);
        std::string order;
        for (const JpegSegment& s : segments) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", s.marker);
            order += hex;
        }
        EXPECT_EQ(order, c.interval ? "D8 E0 DB DB C0 C4 C4 C4 C4 DD DA D9 " : "D8 E0 DB DB C0 C4 C4 C4 C4 DA D9 ");
        const Bytes& sof = segments[4].data;
        EXPECT_EQ((sof[1] << 8) | sof[2], int(c.h));
        if (c.interval)
            EXPECT_EQ(segments[9].data, (Bytes{std::uint8_t(c.interval >> 8), std::uint8_t(c.interval)}));
        int restarts = 0;
        for (std::size_t i = 0; i + 1 < banded.size(); ++i)
            if (banded[i] == 0xFF && banded[i + 1] >= 0xD0 && banded[i + 1] <= 0xD7)
                EXPECT_EQ(banded[i + 1], 0xD0 + restarts++ % 8);
        EXPECT_EQ(restarts, c.restarts);
    }
    EXPECT_EQ(error_of([] { encode_jpeg_in_strips(RgbImage{}, 90); }),
        "jpeg encode failed: a JPEG must be 1 to 65535 px on each side, not 0 x 0");
}

TEST(EncodeJpeg, SizeLimits)
{
    EXPECT_EQ(error_of([] { encode_jpeg(RgbImage{}, 90); }),
        "jpeg encode failed: a JPEG must be 1 to 65535 px on each side, not 0 x 0");
    EXPECT_EQ(error_of([] {
        encode_jpeg(RgbImage{65536, 1, Bytes(65536 * 3)}, 90);
    }),
        "jpeg encode failed: a JPEG must be 1 to 65535 px on each side, not 65536 x 1");
    // libjpeg's own ceiling is 65500; past it the library's reason is the cause.
    EXPECT_GT(encode_jpeg(solid_rgb_image(65500, 1, white), 50).size(), 0u);
    EXPECT_EQ(error_of([] { encode_jpeg(solid_rgb_image(65501, 1, white), 50); }),
        "jpeg encode failed: Maximum supported image dimension is 65500 pixels");
}
