/*
 * Recognises picture formats by comparing leading bytes with fixed signatures, parsing nothing
 * further.
 */
#include "imgops/sniff.hpp"

#include <algorithm>
#include <string_view>

namespace folvyn::imgops {

namespace {

constexpr std::size_t least_picture_bytes = 128;

bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view signature)
{
    // The length test runs first, so short input is not read past its end. Bytes compare as
    // unsigned: where char is signed, 0x89 would be negative and never equal 137.
    return bytes.size() >= offset + signature.size() &&
        std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace

bool looks_like_image(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < least_picture_bytes)
        return false;
    return has_at(bytes, 0, "\x89PNG") || has_at(bytes, 0, "\xFF\xD8\xFF") || has_at(bytes, 0, "BM") ||
        has_at(bytes, 0, "GIF8") || (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WEBP"));
}

} // namespace folvyn::imgops
