#pragma once

#include "model/page.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace folvyn::model {

// The page that a new book's blank-page replacement holds (id
// "blank-replacement", named "Blank-page artwork", exempt from ink darkness
// and tracing, frame off).
Page default_blank_replacement_page();

// Artwork drawn in the automatic blank pages (key "blankReplacement").
struct BlankReplacement {
    bool enabled = false;
    Page page = default_blank_replacement_page();

    bool operator==(const BlankReplacement&) const = default;
};

// How the interior PDF is assembled (key "pdf"). The initialisers are the
// record default.
struct PdfOptions {
    bool grayscale_interior = false;
    std::string background = "#ffffff";
    bool blank_page_between = false;
    bool blank_after_last = false;
    bool pad_to_even = true;
    std::optional<double> margin_in;
    bool alternate_gutter = true;
    bool trim_whitespace = true;
    BlankReplacement blank_replacement;
    // Not part of the document: never read or written. The ebook export sets
    // it on its working copy to lay every page out on the whole trim.
    bool no_margins = false;

    bool operator==(const PdfOptions&) const = default;
};

// The frame around each page's artwork, with its page numbers (key
// "border"). The initialisers are the record default.
struct BorderSpec {
    bool enabled = false;
    bool page_numbers = false;
    std::string number_style = "corner";
    double number_font_size_pt = 14;
    double number_padding_pt = 5.76;
    bool number_match_radius = false;
    std::uint32_t number_start_page = 1;
    std::optional<std::uint32_t> number_end_page;
    double thickness_pt = 3;
    double radius_pt = 36;
    double inset_in = 0.375;
    double padding_in = 0.12;
    double zoom = 1;
    std::string color = "#000000";
    // Not part of the document: the page drawing's per-page left and right
    // frame insets in inches, set on its own copy of the border.
    std::optional<std::pair<double, double>> side_insets_in;

    bool operator==(const BorderSpec&) const = default;
};

} // namespace folvyn::model
