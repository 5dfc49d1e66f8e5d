#pragma once

// Small test pictures, made with the program's own encoders. Header only, so
// that only the tests that make pictures link the picture codecs.

#include "base/files.hpp"
#include "imgops/encode.hpp"
#include "imgops/image.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace folvyn::test {

// The background with a block of colour over [x0, x1) x [y0, y1).
inline imgops::RgbImage block_picture(std::uint32_t width, std::uint32_t height, std::uint32_t x0, std::uint32_t y0,
    std::uint32_t x1, std::uint32_t y1, imgops::Color colour, imgops::Color background = imgops::white)
{
    imgops::RgbImage image = imgops::solid_rgb_image(width, height, background);
    imgops::paste(image, imgops::solid_rgb_image(x1 - x0, y1 - y0, colour), x0, y0);
    return image;
}

inline std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, imgops::Color colour)
{
    return imgops::encode_png(imgops::solid_rgb_image(width, height, colour));
}

inline std::vector<std::uint8_t> solid_jpeg(
    std::uint32_t width, std::uint32_t height, imgops::Color colour, std::uint8_t quality = 90)
{
    return imgops::encode_jpeg(imgops::solid_rgb_image(width, height, colour), quality);
}

// A PNG whose every byte differs from its neighbours, so it never shrinks
// below the size a picture service accepts; the tint tells two apart.
inline std::vector<std::uint8_t> patterned_png(
    std::uint32_t width = 64, std::uint32_t height = 64, std::uint8_t tint = 0)
{
    imgops::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::uint8_t((i * 7 + i / 3 * 13 + tint) % 251);
    return imgops::encode_png(image);
}

// Writes the image as a PNG file, making its folders.
inline void write_png(const std::filesystem::path& path, const imgops::RgbImage& image)
{
    std::filesystem::create_directories(path.parent_path());
    write_file_atomic(path, imgops::encode_png(image));
}

} // namespace folvyn::test
