#pragma once

#include "json/enum_text.hpp"
#include "model/mono.hpp"
#include "model/page_parts.hpp"
#include "model/setup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::model {

enum class PageKind : std::uint8_t { artwork, blank, copyright };

enum class PageStatus : std::uint8_t { unreviewed, done, needs_refinement };

// One interior page. The initialisers are the record default: texts and
// lists empty, optionals none, flags false, kind "artwork", status
// "unreviewed".
struct Page {
    std::optional<bool> ebook_excluded;
    PageKind kind = PageKind::artwork;
    std::string copyright_text;
    std::string id;
    std::string name;
    std::string file;
    std::vector<std::string> candidates;
    std::vector<PageVersion> history;
    std::string prompt;
    std::vector<ElementKind> elements;
    std::optional<Complexity> complexity;
    bool has_text = false;
    std::vector<PageText> texts;
    std::string title;
    std::optional<PageMetrics> metrics;
    PageStatus status = PageStatus::unreviewed;
    bool verified = false;
    std::optional<bool> border_enabled;
    std::optional<double> border_zoom;
    std::optional<std::string> border_color;
    bool ink_darkness_skip = false;
    std::optional<std::string> back_of;
    bool mono_processed = false;
    std::optional<MonoOptions> mono;
    std::optional<MonoOptions> mono_traced_with;
    bool mono_skip = false;
    bool skip_blank_after = false;
    // The trace laid its tint or dots over a colour picture's colour areas,
    // which then read as dot screens or flat shades; set by each trace,
    // dropped with it.
    bool mono_colour_screened = false;

    bool operator==(const Page&) const = default;
};

// The page as untraced: no trace, and nothing said about one.
inline void forget_trace(Page& page)
{
    page.mono_processed = false;
    page.mono_traced_with.reset();
    page.mono_colour_screened = false;
}

// Whether the page prints its trace in a book of this art mode (a monochrome
// book, once the page is traced and not kept as its own art).
inline bool prints_trace(ArtMode art_mode, const Page& page)
{
    return art_mode == ArtMode::monochrome && page.mono_processed && !page.mono_skip;
}

// A page removed from the book, kept for restoring. No record default:
// all three members are required when read.
struct TrashedPage {
    Page page;
    std::uint64_t index = 0;
    std::string removed_at;

    bool operator==(const TrashedPage&) const = default;
};

} // namespace folvyn::model

namespace folvyn {

template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::PageKind>{"artwork", "blank", "copyright"};
template <>
inline constexpr std::array<std::string_view, 3> enum_texts<model::PageStatus>{
    "unreviewed", "done", "needs-refinement"};

} // namespace folvyn
