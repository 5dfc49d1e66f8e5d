#pragma once

// One description of every record of the book document: its name, and its
// members in declaration order with the key each is written under. The
// writers walk it, and readers can match keys against it, so the keys live
// in one place.

#include "model/project.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace folvyn::model {

// Whether a member is left out of the written document when it holds its
// empty value (an empty list or text, false, none).
enum class Omit : std::uint8_t { never, when_empty };

template <class R, class T>
struct Field {
    using Record = R;
    using Type = T;
    std::string_view key;
    T R::*member;
    Omit omit = Omit::never;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*member, Omit omit = Omit::never)
{
    return { key, member, omit };
}

// Specialised below for every record: `name` (as in "struct Trim") and
// `fields`, a tuple of Field in declaration order.
template <class R>
struct RecordInfo;

template <class T>
concept DocumentRecord = requires { RecordInfo<T>::fields; };

// Calls fn(field) for each member description of R, in declaration order.
template <DocumentRecord R, class Fn>
constexpr void for_each_field(Fn&& fn)
{
    std::apply([&](const auto&... each) { (fn(each), ...); }, RecordInfo<R>::fields);
}

template <DocumentRecord R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordInfo<R>::fields)>>;

// The keys of R in declaration order.
template <DocumentRecord R>
constexpr std::array<std::string_view, field_count<R>> field_keys()
{
    return std::apply([](const auto&... each) { return std::array<std::string_view, field_count<R>> { each.key... }; },
        RecordInfo<R>::fields);
}

// The position of the member with exactly this key, or field_count<R> for
// any other key.
template <DocumentRecord R>
constexpr std::size_t field_position(std::string_view key)
{
    constexpr auto keys = field_keys<R>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return i;
    }
    return keys.size();
}

// What both document readers (from text and from a value) require of a
// record. Trim, TrashedPage, PageMetrics and InkBox have no default: they
// refuse an absent key and an array shorter than their fields.
template <class R>
inline constexpr bool has_record_default = !std::is_same_v<R, Trim> && !std::is_same_v<R, TrashedPage>
    && !std::is_same_v<R, PageMetrics> && !std::is_same_v<R, InkBox>;

// How many leading fields a record without a default requires by key
// (`monoInk` of PageMetrics may be absent, but not missing from an array).
template <DocumentRecord R>
inline constexpr std::size_t required_keys = std::is_same_v<R, PageMetrics> ? 3 : field_count<R>;

// The record as read errors name it: "struct Trim".
template <DocumentRecord R>
std::string record_expectation()
{
    return "struct " + std::string(RecordInfo<R>::name);
}

// What a short array of a record without a default is refused with:
// "struct Trim with 2 elements".
template <DocumentRecord R>
std::string record_length_expectation()
{
    return record_expectation<R>() + " with " + std::to_string(field_count<R>) + " elements";
}

template <>
struct RecordInfo<Trim> {
    static constexpr std::string_view name = "Trim";
    static constexpr auto fields = std::tuple {
        field("width", &Trim::width),
        field("height", &Trim::height),
    };
};

template <>
struct RecordInfo<Listing> {
    static constexpr std::string_view name = "Listing";
    static constexpr auto fields = std::tuple {
        field("description", &Listing::description),
        field("keywords", &Listing::keywords),
        field("categories", &Listing::categories),
    };
};

template <>
struct RecordInfo<Settings> {
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = std::tuple {
        field("language", &Settings::language),
        field("rights", &Settings::rights),
        field("finish", &Settings::finish),
        field("completion", &Settings::completion),
        field("amazonComPrice", &Settings::amazon_com_price),
        field("worldwideRights", &Settings::worldwide_rights),
        field("lowContent", &Settings::low_content),
        field("largePrint", &Settings::large_print),
    };
};

template <>
struct RecordInfo<StyleSpec> {
    static constexpr std::string_view name = "StyleSpec";
    static constexpr auto fields = std::tuple {
        field("preset", &StyleSpec::preset),
        field("prompt", &StyleSpec::prompt),
        field("extra", &StyleSpec::extra),
        field("avoid", &StyleSpec::avoid),
        field("typography", &StyleSpec::typography),
    };
};

template <>
struct RecordInfo<TextStyle> {
    static constexpr std::string_view name = "TextStyle";
    static constexpr auto fields = std::tuple {
        field("id", &TextStyle::id),
        field("name", &TextStyle::name),
        field("family", &TextStyle::family),
        field("weight", &TextStyle::weight),
        field("sizePt", &TextStyle::size_pt),
        field("color", &TextStyle::color),
        field("align", &TextStyle::align),
        field("lineHeight", &TextStyle::line_height),
        field("spaceBelowIn", &TextStyle::space_below_in),
        field("hollow", &TextStyle::hollow),
        field("strokePt", &TextStyle::stroke_pt),
        field("uppercase", &TextStyle::uppercase),
    };
};

template <>
struct RecordInfo<PdfOptions> {
    static constexpr std::string_view name = "PdfOptions";
    static constexpr auto fields = std::tuple {
        field("grayscaleInterior", &PdfOptions::grayscale_interior),
        field("background", &PdfOptions::background),
        field("blankPageBetween", &PdfOptions::blank_page_between),
        field("blankAfterLast", &PdfOptions::blank_after_last),
        field("padToEven", &PdfOptions::pad_to_even),
        field("marginIn", &PdfOptions::margin_in),
        field("alternateGutter", &PdfOptions::alternate_gutter),
        field("trimWhitespace", &PdfOptions::trim_whitespace),
        field("blankReplacement", &PdfOptions::blank_replacement),
    };
};

template <>
struct RecordInfo<BlankReplacement> {
    static constexpr std::string_view name = "BlankReplacement";
    static constexpr auto fields = std::tuple {
        field("enabled", &BlankReplacement::enabled),
        field("page", &BlankReplacement::page),
    };
};

template <>
struct RecordInfo<BorderSpec> {
    static constexpr std::string_view name = "BorderSpec";
    static constexpr auto fields = std::tuple {
        field("enabled", &BorderSpec::enabled),
        field("pageNumbers", &BorderSpec::page_numbers),
        field("numberStyle", &BorderSpec::number_style),
        field("numberFontSizePt", &BorderSpec::number_font_size_pt),
        field("numberPaddingPt", &BorderSpec::number_padding_pt),
        field("numberMatchRadius", &BorderSpec::number_match_radius),
        field("numberStartPage", &BorderSpec::number_start_page),
        field("numberEndPage", &BorderSpec::number_end_page),
        field("thicknessPt", &BorderSpec::thickness_pt),
        field("radiusPt", &BorderSpec::radius_pt),
        field("insetIn", &BorderSpec::inset_in),
        field("paddingIn", &BorderSpec::padding_in),
        field("zoom", &BorderSpec::zoom),
        field("color", &BorderSpec::color),
    };
};

template <>
struct RecordInfo<SampleGrid> {
    static constexpr std::string_view name = "SampleGrid";
    static constexpr auto fields = std::tuple {
        field("enabled", &SampleGrid::enabled),
        field("pages", &SampleGrid::pages),
        field("rows", &SampleGrid::rows),
        field("gapIn", &SampleGrid::gap_in),
        field("radiusIn", &SampleGrid::radius_in),
        field("originalArt", &SampleGrid::original_art),
        field("cardWidthIn", &SampleGrid::card_width_in),
        field("xIn", &SampleGrid::x_in),
        field("yIn", &SampleGrid::y_in),
    };
};

template <>
struct RecordInfo<CoverVersion> {
    static constexpr std::string_view name = "CoverVersion";
    static constexpr auto fields = std::tuple {
        field("slot", &CoverVersion::slot),
        field("file", &CoverVersion::file),
        field("at", &CoverVersion::at),
        field("how", &CoverVersion::how),
        field("width", &CoverVersion::width),
        field("height", &CoverVersion::height),
    };
};

template <>
struct RecordInfo<CoverLettering> {
    static constexpr std::string_view name = "CoverLettering";
    static constexpr auto fields = std::tuple {
        field("mode", &CoverLettering::mode),
        field("font", &CoverLettering::font),
        field("color", &CoverLettering::color),
        field("position", &CoverLettering::position),
        field("effect", &CoverLettering::effect),
        field("effectColor", &CoverLettering::effect_color),
        field("scale", &CoverLettering::scale),
        field("uppercase", &CoverLettering::uppercase),
    };
};

template <>
struct RecordInfo<CoverText> {
    static constexpr std::string_view name = "CoverText";
    static constexpr auto fields = std::tuple {
        field("id", &CoverText::id),
        field("slot", &CoverText::slot),
        field("role", &CoverText::role),
        field("text", &CoverText::text),
        field("font", &CoverText::font),
        field("customFont", &CoverText::custom_font),
        field("weight", &CoverText::weight),
        field("size", &CoverText::size),
        field("x", &CoverText::x),
        field("y", &CoverText::y),
        field("anchor", &CoverText::anchor),
        field("w", &CoverText::w),
        field("h", &CoverText::h),
        field("align", &CoverText::align),
        field("tracking", &CoverText::tracking),
        field("lineHeight", &CoverText::line_height),
        field("uppercase", &CoverText::uppercase),
        field("rotation", &CoverText::rotation),
        field("color", &CoverText::color),
        field("opacity", &CoverText::opacity),
        field("effect", &CoverText::effect),
        field("effectColor", &CoverText::effect_color),
        field("effectStrength", &CoverText::effect_strength),
        field("shape", &CoverText::shape),
        field("shapeColor", &CoverText::shape_color),
        field("shapeOpacity", &CoverText::shape_opacity),
        field("shapePadding", &CoverText::shape_padding),
        field("visible", &CoverText::visible),
        field("order", &CoverText::order),
        field("stackAfter", &CoverText::stack_after),
        field("stackGap", &CoverText::stack_gap),
    };
};

template <>
struct RecordInfo<CoverSpec> {
    static constexpr std::string_view name = "CoverSpec";
    static constexpr auto fields = std::tuple {
        field("layout", &CoverSpec::layout),
        field("extent", &CoverSpec::extent),
        field("front", &CoverSpec::front),
        field("back", &CoverSpec::back),
        field("frontPrompt", &CoverSpec::front_prompt),
        field("backPrompt", &CoverSpec::back_prompt),
        field("style", &CoverSpec::style),
        field("matchFront", &CoverSpec::match_front),
        field("includeTitle", &CoverSpec::include_title),
        field("title", &CoverSpec::title),
        field("includeSubtitle", &CoverSpec::include_subtitle),
        field("author", &CoverSpec::author),
        field("lettering", &CoverSpec::lettering),
        field("texts", &CoverSpec::texts, Omit::when_empty),
        field("versions", &CoverSpec::versions, Omit::when_empty),
        field("backMode", &CoverSpec::back_mode),
        field("backColor", &CoverSpec::back_color),
        field("spineColor", &CoverSpec::spine_color),
        field("safeIn", &CoverSpec::safe_in),
        field("background", &CoverSpec::background),
        field("fillPanels", &CoverSpec::fill_panels),
        field("fullBleedPanels", &CoverSpec::full_bleed_panels),
        field("samples", &CoverSpec::samples),
    };
};

template <>
struct RecordInfo<MonoOptions> {
    static constexpr std::string_view name = "MonoOptions";
    static constexpr auto fields = std::tuple {
        field("threshold", &MonoOptions::threshold),
        field("strokePx", &MonoOptions::stroke_px),
        field("thinFactor", &MonoOptions::thin_factor),
        field("minAreaFrac", &MonoOptions::min_area_frac),
        field("fill", &MonoOptions::fill),
        field("tint", &MonoOptions::tint),
        field("pattern", &MonoOptions::pattern),
        field("dotPitch", &MonoOptions::dot_pitch),
        field("dotSize", &MonoOptions::dot_size),
        field("dotColor", &MonoOptions::dot_color),
    };
};

template <>
struct RecordInfo<PageVersion> {
    static constexpr std::string_view name = "PageVersion";
    static constexpr auto fields = std::tuple {
        field("file", &PageVersion::file),
        field("at", &PageVersion::at),
        field("how", &PageVersion::how),
        field("width", &PageVersion::width),
        field("height", &PageVersion::height),
    };
};

template <>
struct RecordInfo<PageText> {
    static constexpr std::string_view name = "PageText";
    static constexpr auto fields = std::tuple {
        field("style", &PageText::style),
        field("text", &PageText::text),
        field("x", &PageText::x),
        field("y", &PageText::y),
        field("width", &PageText::width),
    };
};

template <>
struct RecordInfo<InkBox> {
    static constexpr std::string_view name = "InkBox";
    static constexpr auto fields = std::tuple {
        field("x", &InkBox::x),
        field("y", &InkBox::y),
        field("width", &InkBox::width),
        field("height", &InkBox::height),
    };
};

template <>
struct RecordInfo<PageMetrics> {
    static constexpr std::string_view name = "PageMetrics";
    static constexpr auto fields = std::tuple {
        field("width", &PageMetrics::width),
        field("height", &PageMetrics::height),
        field("ink", &PageMetrics::ink),
        field("monoInk", &PageMetrics::mono_ink),
    };
};

template <>
struct RecordInfo<Page> {
    static constexpr std::string_view name = "Page";
    static constexpr auto fields = std::tuple {
        field("ebookExcluded", &Page::ebook_excluded, Omit::when_empty),
        field("kind", &Page::kind),
        field("copyrightText", &Page::copyright_text),
        field("id", &Page::id),
        field("name", &Page::name),
        field("file", &Page::file),
        field("candidates", &Page::candidates, Omit::when_empty),
        field("history", &Page::history, Omit::when_empty),
        field("prompt", &Page::prompt),
        field("elements", &Page::elements, Omit::when_empty),
        field("complexity", &Page::complexity, Omit::when_empty),
        field("hasText", &Page::has_text, Omit::when_empty),
        field("texts", &Page::texts, Omit::when_empty),
        field("title", &Page::title, Omit::when_empty),
        field("metrics", &Page::metrics),
        field("status", &Page::status),
        field("verified", &Page::verified, Omit::when_empty),
        field("borderEnabled", &Page::border_enabled),
        field("borderZoom", &Page::border_zoom),
        field("borderColor", &Page::border_color),
        field("inkDarknessSkip", &Page::ink_darkness_skip, Omit::when_empty),
        field("backOf", &Page::back_of, Omit::when_empty),
        field("monoProcessed", &Page::mono_processed),
        field("mono", &Page::mono),
        field("monoTracedWith", &Page::mono_traced_with),
        field("monoSkip", &Page::mono_skip),
        field("skipBlankAfter", &Page::skip_blank_after, Omit::when_empty),
    };
};

template <>
struct RecordInfo<TrashedPage> {
    static constexpr std::string_view name = "TrashedPage";
    static constexpr auto fields = std::tuple {
        field("page", &TrashedPage::page),
        field("index", &TrashedPage::index),
        field("removedAt", &TrashedPage::removed_at),
    };
};

template <>
struct RecordInfo<ExportOptions> {
    static constexpr std::string_view name = "ExportOptions";
    static constexpr auto fields = std::tuple {
        field("ebookCoverText", &ExportOptions::ebook_cover_text),
        field("interiorEncoding", &ExportOptions::interior_encoding),
        field("maxDpi", &ExportOptions::max_dpi),
        field("jpegQuality", &ExportOptions::jpeg_quality),
        field("coverJpegQuality", &ExportOptions::cover_jpeg_quality),
    };
};

template <>
struct RecordInfo<ExportRecord> {
    static constexpr std::string_view name = "ExportRecord";
    static constexpr auto fields = std::tuple {
        field("path", &ExportRecord::path),
        field("bytes", &ExportRecord::bytes),
        field("at", &ExportRecord::at),
        field("pageCount", &ExportRecord::page_count),
        field("widthIn", &ExportRecord::width_in),
        field("heightIn", &ExportRecord::height_in),
        field("fingerprint", &ExportRecord::fingerprint),
    };
};

template <>
struct RecordInfo<Project> {
    static constexpr std::string_view name = "Project";
    static constexpr auto fields = std::tuple {
        field("id", &Project::id),
        field("name", &Project::name),
        field("author", &Project::author),
        field("authorId", &Project::author_id),
        field("createdAt", &Project::created_at),
        field("updatedAt", &Project::updated_at),
        field("subtitle", &Project::subtitle),
        field("listing", &Project::listing),
        field("publishing", &Project::publishing),
        field("trim", &Project::trim),
        field("paper", &Project::paper),
        field("artMode", &Project::art_mode),
        field("pageCountOverride", &Project::page_count_override),
        field("inkDarkness", &Project::ink_darkness),
        field("chatProject", &Project::chat_project),
        field("pdf", &Project::pdf),
        field("border", &Project::border),
        field("style", &Project::style),
        field("textStyles", &Project::text_styles, Omit::when_empty),
        field("mono", &Project::mono),
        field("pages", &Project::pages),
        field("trash", &Project::trash, Omit::when_empty),
        field("cover", &Project::cover),
        field("export", &Project::export_options),
        field("lastInterior", &Project::last_interior),
        field("lastCover", &Project::last_cover),
    };
};

} // namespace folvyn::model
