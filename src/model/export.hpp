#pragma once

#include "json/enum_text.hpp"

#include <cstdint>
#include <string>

namespace folvyn::model {

// How the interior PDF stores its page images.
enum class InteriorEncoding : std::uint8_t { lossless, jpeg };

// The book's export settings (key "export"). The initialisers are the
// record default.
struct ExportOptions {
    bool ebook_cover_text = true;
    InteriorEncoding interior_encoding = InteriorEncoding::lossless;
    double max_dpi = 300;
    std::uint8_t jpeg_quality = 88;
    std::uint8_t cover_jpeg_quality = 92;

    bool operator==(const ExportOptions&) const = default;
};

// The last export of the interior or of the cover.
struct ExportRecord {
    std::string path;
    std::uint64_t bytes = 0;
    std::string at;
    std::uint32_t page_count = 0;
    double width_in = 0;
    double height_in = 0;
    std::string fingerprint;

    bool operator==(const ExportRecord&) const = default;
};

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 2> enum_texts<model::InteriorEncoding>{"lossless", "jpeg"};

} // namespace folvyn
