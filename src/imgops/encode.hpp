#pragma once

#include "imgops/image.hpp"

#include <cstdint>
#include <vector>

namespace folvyn::imgops {

// A PNG of 8-bit RGB (colour type 2) with only IHDR, IDAT and IEND, and a
// pHYs chunk when `pixels_per_inch` is above 0; each row takes whichever of
// the Sub, Up, Average and Paeth filters gives the least sum of absolute
// signed bytes; deflate runs at its fastest level.
// Fails with "png encode failed" (and the encoder's reason as cause).
std::vector<std::uint8_t> encode_png(const RgbImage& image, double pixels_per_inch = 0);

// A PNG of the same pixels made for speed: the Up filter on every row and
// libdeflate's level 2 over the whole picture at once, in
// the picture's own memory, whose pixels are left in no particular state;
// a pHYs chunk as encode_png writes it. For a caller that is done with the
// picture. Fails as encode_png does.
std::vector<std::uint8_t> encode_png_in_place(RgbImage& image, double pixels_per_inch = 0);
// The same as an 8-bit grey PNG (colour type 0): a third of the bytes to
// filter and compress.
std::vector<std::uint8_t> encode_png_in_place(GreyImage& image);
// A PNG of the same kind for a picture that is kept: slices of rows are
// Up-filtered and deflated at zlib's fastest level on several threads, each
// slice ending on a byte boundary, and joined into one zlib stream. Fails as
// encode_png does.
std::vector<std::uint8_t> encode_png_in_strips(const RgbImage& image, double pixels_per_inch = 0);

// A baseline JFIF JPEG with 1x1 sampling on all three components, the
// standard quantisation tables scaled for the quality (clamped to 1..100)
// and the standard Huffman tables. Fails with "jpeg encode failed".
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, std::uint8_t quality);
// The same pixels made on several threads: bands of rows are coded apart
// and joined with restart markers into one baseline JPEG, which decodes to
// exactly what encode_jpeg's does.
std::vector<std::uint8_t> encode_jpeg_in_strips(const RgbImage& image, std::uint8_t quality);

} // namespace folvyn::imgops
