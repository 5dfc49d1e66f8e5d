/*
 * Maps the structs of a book document to JSON keys through compile-time tables, one RecordInfo
 * specialisation per struct. A table pairs key text with a member pointer, so generic code can
 * walk a struct without parsing code of its own. TextSize is the exception: its shape depends on
 * its mode, so it has a codec. Nesting follows the member types: CoverSpec leads to its CoverText
 * layers, and each layer to its TextSize. A member left out of its table is not carried by it, so
 * a new stored member has to be added both to its struct and here.
 */
#pragma once

// The description of every record of the book document (json/record.hpp):
// its name, and its members in declaration order with the key each is
// written under. Trim, TrashedPage, PageMetrics and InkBox have no default:
// they refuse an absent key and an array shorter than their fields. A cover
// text's size is a tagged union with forms of its own (its JsonCodec).

#include "json/json_scan.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "model/project.hpp"
#include "model/write_rules.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

// A cover text's size: an object or array tagged by "mode". Errors about the
// size's body ("pt") read from text are found after the whole value was read
// and leave unplaced; the enclosing cover text places them.
template <>
struct JsonCodec<model::TextSize> {
    // A template, so one member order serves whichever writer type is passed; that type needs
    // open, member and close. Provided writable_size leaves the size as it is, points(24) gives a
    // mode of "pt" and a pt of 24, while fit() gives the mode alone.
    template <class Writer>
    static void write(Writer& writer, const model::TextSize& size)
    {
        // Mode and points are both taken from this copy from here on. Testing size.mode below
        // instead could write a tag that disagrees with the body if writable_size returned another
        // mode.
        const model::TextSize writable = model::write_rules::writable_size(size);
        writer.open('{');
        // One flag goes through both member calls and into close, because it stands for the whole
        // object. A fresh flag for each call would lose the record that a member came before.
        bool has_member = false;
        writer.member(has_member, "mode", writable.mode);
        // A fitted size drops its pt. Equality sees no loss, since two fitted sizes compare equal
        // whatever pt holds: fit with 12 and fit with 0 are the same size.
        if (writable.mode == model::TextSizeMode::pt)
            writer.member(has_member, "pt", writable.pt);
        writer.close('}', has_member);
    }
    // Counterpart of write that returns a Json value. The two have to agree on the tag and on when
    // pt is present, so change them together.
    static Json to_value(const model::TextSize& size);
    // Text and value input have an entry each. A form of size accepted by one and refused by the
    // other would make the same document load differently depending on where it came from.
    static model::TextSize read_text(JsonTextReader& reader);
    static model::TextSize read_value(const Json& value);
};

// The order of the fields carries meaning, because a record may also be read from an array by
// position: [6, 9] is width 6 and height 9. Swapping the two lines would turn such a trim on its
// side without an error.
template <>
struct RecordInfo<model::Trim> {
    static constexpr std::string_view name = "Trim";
    // Half a trim is refused rather than completed: an object with width alone, or the array [6],
    // is an error. The records that leave this constant out fall back on their default for an
    // absent key.
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("width", &model::Trim::width),
        field("height", &model::Trim::height),
    };
};

template <>
struct RecordInfo<model::Listing> {
    static constexpr std::string_view name = "Listing";
    static constexpr auto fields = std::tuple{
        field("description", &model::Listing::description),
        field("keywords", &model::Listing::keywords),
        field("categories", &model::Listing::categories),
    };
};

// Key text and member name are tied together only by these pairs, as with "lowContent" and
// low_content. Renaming a member needs just its pointer changed here; changing the key text makes
// documents already stored under the old key lose that setting on reading.
template <>
struct RecordInfo<model::Settings> {
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = std::tuple{
        field("language", &model::Settings::language),
        field("rights", &model::Settings::rights),
        field("finish", &model::Settings::finish),
        field("completion", &model::Settings::completion),
        field("amazonComPrice", &model::Settings::amazon_com_price),
        field("worldwideRights", &model::Settings::worldwide_rights),
        field("lowContent", &model::Settings::low_content),
        field("largePrint", &model::Settings::large_print),
    };
};

template <>
struct RecordInfo<model::StyleSpec> {
    static constexpr std::string_view name = "StyleSpec";
    static constexpr auto fields = std::tuple{
        field("preset", &model::StyleSpec::preset),
        field("prompt", &model::StyleSpec::prompt),
        field("extra", &model::StyleSpec::extra),
        field("avoid", &model::StyleSpec::avoid),
        field("typography", &model::StyleSpec::typography),
    };
};

// The unit is part of the key, as in "sizePt" and "spaceBelowIn", and matches the ending of the
// member name. The number goes through without conversion in this table, so changing a member's
// unit also calls for a new key.
template <>
struct RecordInfo<model::TextStyle> {
    static constexpr std::string_view name = "TextStyle";
    static constexpr auto fields = std::tuple{
        field("id", &model::TextStyle::id),
        field("name", &model::TextStyle::name),
        field("family", &model::TextStyle::family),
        field("weight", &model::TextStyle::weight),
        field("sizePt", &model::TextStyle::size_pt),
        field("color", &model::TextStyle::color),
        field("align", &model::TextStyle::align),
        field("lineHeight", &model::TextStyle::line_height),
        field("spaceBelowIn", &model::TextStyle::space_below_in),
        field("hollow", &model::TextStyle::hollow),
        field("strokePt", &model::TextStyle::stroke_pt),
        field("uppercase", &model::TextStyle::uppercase),
    };
};

// The struct's no_margins is left out on purpose, as it belongs to a working copy. Its defaulted
// equality still compares that member, so a copy with no_margins set does not equal the same
// options read back from a document.
template <>
struct RecordInfo<model::PdfOptions> {
    static constexpr std::string_view name = "PdfOptions";
    static constexpr auto fields = std::tuple{
        field("grayscaleInterior", &model::PdfOptions::grayscale_interior),
        field("background", &model::PdfOptions::background),
        field("blankPageBetween", &model::PdfOptions::blank_page_between),
        field("blankAfterLast", &model::PdfOptions::blank_after_last),
        field("padToEven", &model::PdfOptions::pad_to_even),
        field("marginIn", &model::PdfOptions::margin_in),
        field("alternateGutter", &model::PdfOptions::alternate_gutter),
        field("trimWhitespace", &model::PdfOptions::trim_whitespace),
        field("blankReplacement", &model::PdfOptions::blank_replacement),
    };
};

// The artwork is a whole Page, so it uses the same keys as the book's own pages.
// BlankReplacement's initialiser supplies default_blank_replacement_page(), which is not the same
// as starting from a plain Page.
template <>
struct RecordInfo<model::BlankReplacement> {
    static constexpr std::string_view name = "BlankReplacement";
    static constexpr auto fields = std::tuple{
        field("enabled", &model::BlankReplacement::enabled),
        field("page", &model::BlankReplacement::page),
    };
};

// side_insets_in is absent because the page drawing sets it on its own copy. Listing it would
// store one page's insets as if they held for the whole book.
template <>
struct RecordInfo<model::BorderSpec> {
    static constexpr std::string_view name = "BorderSpec";
    static constexpr auto fields = std::tuple{
        field("enabled", &model::BorderSpec::enabled),
        field("pageNumbers", &model::BorderSpec::page_numbers),
        field("numberStyle", &model::BorderSpec::number_style),
        field("numberFontSizePt", &model::BorderSpec::number_font_size_pt),
        field("numberPaddingPt", &model::BorderSpec::number_padding_pt),
        field("numberMatchRadius", &model::BorderSpec::number_match_radius),
        field("numberStartPage", &model::BorderSpec::number_start_page),
        field("numberEndPage", &model::BorderSpec::number_end_page),
        field("thicknessPt", &model::BorderSpec::thickness_pt),
        field("radiusPt", &model::BorderSpec::radius_pt),
        field("insetIn", &model::BorderSpec::inset_in),
        field("paddingIn", &model::BorderSpec::padding_in),
        field("zoom", &model::BorderSpec::zoom),
        field("color", &model::BorderSpec::color),
    };
};

// cardWidthIn, xIn and yIn are optional, and having no value differs from zero: an x of 0 is a
// position, while no value means none was given. Keep that difference in code that copies these
// members.
template <>
struct RecordInfo<model::SampleGrid> {
    static constexpr std::string_view name = "SampleGrid";
    static constexpr auto fields = std::tuple{
        field("enabled", &model::SampleGrid::enabled),
        field("pages", &model::SampleGrid::pages),
        field("rows", &model::SampleGrid::rows),
        field("gapIn", &model::SampleGrid::gap_in),
        field("radiusIn", &model::SampleGrid::radius_in),
        field("originalArt", &model::SampleGrid::original_art),
        field("cardWidthIn", &model::SampleGrid::card_width_in),
        field("xIn", &model::SampleGrid::x_in),
        field("yIn", &model::SampleGrid::y_in),
    };
};

// The slot comes first here, so in array form the file is the second element, whereas in
// PageVersion it is the first. An array of one kind therefore cannot be read as the other.
template <>
struct RecordInfo<model::CoverVersion> {
    static constexpr std::string_view name = "CoverVersion";
    static constexpr auto fields = std::tuple{
        field("slot", &model::CoverVersion::slot),
        field("file", &model::CoverVersion::file),
        field("at", &model::CoverVersion::at),
        field("how", &model::CoverVersion::how),
        field("width", &model::CoverVersion::width),
        field("height", &model::CoverVersion::height),
    };
};

template <>
struct RecordInfo<model::CoverLettering> {
    static constexpr std::string_view name = "CoverLettering";
    static constexpr auto fields = std::tuple{
        field("mode", &model::CoverLettering::mode),
        field("font", &model::CoverLettering::font),
        field("color", &model::CoverLettering::color),
        field("position", &model::CoverLettering::position),
        field("effect", &model::CoverLettering::effect),
        field("effectColor", &model::CoverLettering::effect_color),
        field("scale", &model::CoverLettering::scale),
        field("uppercase", &model::CoverLettering::uppercase),
    };
};

// Absent keys take the struct's initialisers. A layer holding only an id becomes a visible front
// title, centred on (50, 50) in a box 92 wide and 30 high, with a fitted size. Changing an
// initialiser thus changes how stored layers with missing keys look.
template <>
struct RecordInfo<model::CoverText> {
    static constexpr std::string_view name = "CoverText";
    static constexpr auto fields = std::tuple{
        field("id", &model::CoverText::id),
        field("slot", &model::CoverText::slot),
        field("role", &model::CoverText::role),
        field("text", &model::CoverText::text),
        field("font", &model::CoverText::font),
        field("customFont", &model::CoverText::custom_font),
        field("weight", &model::CoverText::weight),
        field("size", &model::CoverText::size),
        field("x", &model::CoverText::x),
        field("y", &model::CoverText::y),
        field("anchor", &model::CoverText::anchor),
        field("w", &model::CoverText::w),
        field("h", &model::CoverText::h),
        field("align", &model::CoverText::align),
        field("tracking", &model::CoverText::tracking),
        field("lineHeight", &model::CoverText::line_height),
        field("uppercase", &model::CoverText::uppercase),
        field("rotation", &model::CoverText::rotation),
        field("color", &model::CoverText::color),
        field("opacity", &model::CoverText::opacity),
        field("effect", &model::CoverText::effect),
        field("effectColor", &model::CoverText::effect_color),
        field("effectStrength", &model::CoverText::effect_strength),
        field("shape", &model::CoverText::shape),
        field("shapeColor", &model::CoverText::shape_color),
        field("shapeOpacity", &model::CoverText::shape_opacity),
        field("shapePadding", &model::CoverText::shape_padding),
        field("visible", &model::CoverText::visible),
        field("order", &model::CoverText::order),
        field("stackAfter", &model::CoverText::stack_after),
        field("stackGap", &model::CoverText::stack_gap),
    };
};

// Omit::when_empty suits texts and versions because both are empty in the default as well: an
// empty list left out on writing is an empty list again on reading. A member whose default has
// content must not carry the mark, or clearing it would bring the default back.
template <>
struct RecordInfo<model::CoverSpec> {
    static constexpr std::string_view name = "CoverSpec";
    // Takes the default from the function that the rest of the model uses, so a cover read with
    // missing keys and a newly made one start from the same values.
    static model::CoverSpec make_default() { return model::default_cover_spec(); }
    static constexpr auto fields = std::tuple{
        field("layout", &model::CoverSpec::layout),
        field("extent", &model::CoverSpec::extent),
        field("front", &model::CoverSpec::front),
        field("back", &model::CoverSpec::back),
        field("frontPrompt", &model::CoverSpec::front_prompt),
        field("backPrompt", &model::CoverSpec::back_prompt),
        field("style", &model::CoverSpec::style),
        field("matchFront", &model::CoverSpec::match_front),
        field("includeTitle", &model::CoverSpec::include_title),
        field("title", &model::CoverSpec::title),
        field("includeSubtitle", &model::CoverSpec::include_subtitle),
        field("author", &model::CoverSpec::author),
        field("lettering", &model::CoverSpec::lettering),
        field("texts", &model::CoverSpec::texts, Omit::when_empty),
        field("versions", &model::CoverSpec::versions, Omit::when_empty),
        field("backMode", &model::CoverSpec::back_mode),
        field("backColor", &model::CoverSpec::back_color),
        field("spineColor", &model::CoverSpec::spine_color),
        field("safeIn", &model::CoverSpec::safe_in),
        field("background", &model::CoverSpec::background),
        field("fillPanels", &model::CoverSpec::fill_panels),
        field("fullBleedPanels", &model::CoverSpec::full_bleed_panels),
        field("samples", &model::CoverSpec::samples),
    };
};

template <>
struct RecordInfo<model::MonoOptions> {
    static constexpr std::string_view name = "MonoOptions";
    static constexpr auto fields = std::tuple{
        field("threshold", &model::MonoOptions::threshold),
        field("strokePx", &model::MonoOptions::stroke_px),
        field("thinFactor", &model::MonoOptions::thin_factor),
        field("minAreaFrac", &model::MonoOptions::min_area_frac),
        field("fill", &model::MonoOptions::fill),
        field("tint", &model::MonoOptions::tint),
        field("pattern", &model::MonoOptions::pattern),
        field("dotPitch", &model::MonoOptions::dot_pitch),
        field("dotSize", &model::MonoOptions::dot_size),
        field("dotColor", &model::MonoOptions::dot_color),
    };
};

template <>
struct RecordInfo<model::PageVersion> {
    static constexpr std::string_view name = "PageVersion";
    static constexpr auto fields = std::tuple{
        field("file", &model::PageVersion::file),
        field("at", &model::PageVersion::at),
        field("how", &model::PageVersion::how),
        field("width", &model::PageVersion::width),
        field("height", &model::PageVersion::height),
    };
};

// Position and width are stored but no height, so code that needs the height of the text has to
// work it out from the words and their style.
template <>
struct RecordInfo<model::PageText> {
    static constexpr std::string_view name = "PageText";
    static constexpr auto fields = std::tuple{
        field("style", &model::PageText::style),
        field("text", &model::PageText::text),
        field("x", &model::PageText::x),
        field("y", &model::PageText::y),
        field("width", &model::PageText::width),
    };
};

// All four numbers are needed, in this order: [1, 2, 30, 40] is a box at (1, 2), 30 wide and 40
// high. With three elements it is refused, since a guessed side would describe another area.
template <>
struct RecordInfo<model::InkBox> {
    static constexpr std::string_view name = "InkBox";
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("x", &model::InkBox::x),
        field("y", &model::InkBox::y),
        field("width", &model::InkBox::width),
        field("height", &model::InkBox::height),
    };
};

template <>
struct RecordInfo<model::PageMetrics> {
    static constexpr std::string_view name = "PageMetrics";
    static constexpr bool has_default = false;
    // `monoInk`, `hasColor` and `monoKept` may be absent; an array holds at
    // least the first four, as before `hasColor` was recorded.
    static constexpr std::size_t required_keys = 3;
    // Larger than required_keys because an array has no names. An object may hold just width,
    // height and ink, but in an array monoInk has to keep the fourth place. The count depends on
    // the field order below, so new members belong at the end.
    static constexpr std::size_t array_elements = 4;
    static constexpr auto fields = std::tuple{
        field("width", &model::PageMetrics::width),
        field("height", &model::PageMetrics::height),
        field("ink", &model::PageMetrics::ink),
        field("monoInk", &model::PageMetrics::mono_ink),
        field("hasColor", &model::PageMetrics::has_color, Omit::when_empty),
        field("monoKept", &model::PageMetrics::mono_kept, Omit::when_empty),
    };
};

// Marked members leave their key out when empty, which keeps a plain page short; unmarked ones
// such as prompt and status carry no such mark. The key "monoColourScreened" is spelled
// differently from "borderColor", and has to stay so for stored pages to be recognised.
template <>
struct RecordInfo<model::Page> {
    static constexpr std::string_view name = "Page";
    static constexpr auto fields = std::tuple{
        field("ebookExcluded", &model::Page::ebook_excluded, Omit::when_empty),
        field("kind", &model::Page::kind),
        field("copyrightText", &model::Page::copyright_text),
        field("id", &model::Page::id),
        field("name", &model::Page::name),
        field("file", &model::Page::file),
        field("candidates", &model::Page::candidates, Omit::when_empty),
        field("history", &model::Page::history, Omit::when_empty),
        field("prompt", &model::Page::prompt),
        field("elements", &model::Page::elements, Omit::when_empty),
        field("complexity", &model::Page::complexity, Omit::when_empty),
        field("hasText", &model::Page::has_text, Omit::when_empty),
        field("texts", &model::Page::texts, Omit::when_empty),
        field("title", &model::Page::title, Omit::when_empty),
        field("metrics", &model::Page::metrics),
        field("status", &model::Page::status),
        field("verified", &model::Page::verified, Omit::when_empty),
        field("borderEnabled", &model::Page::border_enabled),
        field("borderZoom", &model::Page::border_zoom),
        field("borderColor", &model::Page::border_color),
        field("inkDarknessSkip", &model::Page::ink_darkness_skip, Omit::when_empty),
        field("backOf", &model::Page::back_of, Omit::when_empty),
        field("monoProcessed", &model::Page::mono_processed),
        field("mono", &model::Page::mono),
        field("monoTracedWith", &model::Page::mono_traced_with),
        field("monoSkip", &model::Page::mono_skip),
        field("skipBlankAfter", &model::Page::skip_blank_after, Omit::when_empty),
        field("monoColourScreened", &model::Page::mono_colour_screened, Omit::when_empty),
    };
};

// The three keys themselves are required, but the page inside follows Page's own rules. A missing
// index is refused, while a page object lacking some of its keys is filled from Page's default.
template <>
struct RecordInfo<model::TrashedPage> {
    static constexpr std::string_view name = "TrashedPage";
    static constexpr bool has_default = false;
    // counted_as names the integer type of index as "usize" for this field alone; the member's C++
    // type is unchanged.
    static constexpr auto fields = std::tuple{
        field("page", &model::TrashedPage::page),
        field("index", &model::TrashedPage::index).counted_as("usize"),
        field("removedAt", &model::TrashedPage::removed_at),
    };
};

// A partial object keeps the other defaults: with maxDpi 150 alone, the interior stays lossless,
// jpegQuality is 88 and coverJpegQuality is 92.
template <>
struct RecordInfo<model::ExportOptions> {
    static constexpr std::string_view name = "ExportOptions";
    static constexpr auto fields = std::tuple{
        field("ebookCoverText", &model::ExportOptions::ebook_cover_text),
        field("interiorEncoding", &model::ExportOptions::interior_encoding),
        field("maxDpi", &model::ExportOptions::max_dpi),
        field("jpegQuality", &model::ExportOptions::jpeg_quality),
        field("coverJpegQuality", &model::ExportOptions::cover_jpeg_quality),
    };
};

// Missing keys read as empty strings and zeros, so a pageCount of 0 can mean that the count was
// not stored. Code that compares fingerprints should expect an empty one.
template <>
struct RecordInfo<model::ExportRecord> {
    static constexpr std::string_view name = "ExportRecord";
    static constexpr auto fields = std::tuple{
        field("path", &model::ExportRecord::path),
        field("bytes", &model::ExportRecord::bytes),
        field("at", &model::ExportRecord::at),
        field("pageCount", &model::ExportRecord::page_count),
        field("widthIn", &model::ExportRecord::width_in),
        field("heightIn", &model::ExportRecord::height_in),
        field("fingerprint", &model::ExportRecord::fingerprint),
    };
};

// Root of the document. An absent "trim" is taken whole from the project default, but one that is
// present must be complete, because Trim has no default: a trim with width alone is refused, not
// mixed with the default height.
template <>
struct RecordInfo<model::Project> {
    static constexpr std::string_view name = "Project";
    // Plain construction is not used for the fallback; default_project() decides what a book with
    // missing keys starts from, so a change there also affects how older documents are read.
    static model::Project make_default() { return model::default_project(); }
    // The key "export" pairs with export_options because export is a reserved word in C++ and
    // cannot name a member. The empty lists of textStyles and trash are left out, while pages has
    // no such mark.
    static constexpr auto fields = std::tuple{
        field("id", &model::Project::id),
        field("name", &model::Project::name),
        field("author", &model::Project::author),
        field("authorId", &model::Project::author_id),
        field("createdAt", &model::Project::created_at),
        field("updatedAt", &model::Project::updated_at),
        field("subtitle", &model::Project::subtitle),
        field("listing", &model::Project::listing),
        field("publishing", &model::Project::publishing),
        field("trim", &model::Project::trim),
        field("paper", &model::Project::paper),
        field("artMode", &model::Project::art_mode),
        field("pageCountOverride", &model::Project::page_count_override),
        field("inkDarkness", &model::Project::ink_darkness),
        field("chatProject", &model::Project::chat_project),
        field("pdf", &model::Project::pdf),
        field("border", &model::Project::border),
        field("style", &model::Project::style),
        field("textStyles", &model::Project::text_styles, Omit::when_empty),
        field("mono", &model::Project::mono),
        field("pages", &model::Project::pages),
        field("trash", &model::Project::trash, Omit::when_empty),
        field("cover", &model::Project::cover),
        field("export", &model::Project::export_options),
        field("lastInterior", &model::Project::last_interior),
        field("lastCover", &model::Project::last_cover),
    };
};

} // namespace folvyn
