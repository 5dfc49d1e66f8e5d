/*
 * Builds a book for round-trip tests: it starts from the default project, overwrites members group
 * by group, appends pages, trash and cover records, and returns the result by value. Each call
 * builds a new book, so a test may alter its own without touching another's. The cover layers are
 * derived from the lettering set just before them, so those two steps must keep their order.
 * Several strings and numbers need escapes, an exponent or more than 32 bits once written as text.
 */
#pragma once

#include "model/project.hpp"

namespace folvyn::model::test {

// A small book in which every record is present and most members differ
// from their defaults: two pages (one with every member set, one bare), a
// trashed page, a text style, cover layers and versions, an export record.
inline Project fixture_book()
{
    Project book = default_project();
    book.id = "b-1";
    book.name = "Ocean \"Friends\": A Colouring Book";
    book.author = "Zoë Ågren";
    book.author_id = "a-7";
    book.created_at = "2026-01-02T03:04:05Z";
    book.updated_at = "2026-02-03T04:05:06Z";
    book.subtitle = "Line one\nline two";
    book.listing = {"Blurb with a tab\tand a slash / and \\ backslash", {"ocean", "fish"}, {"Kids"}};
    book.publishing.finish = "glossy";
    book.publishing.amazon_com_price = "6.99";
    book.publishing.worldwide_rights = true;
    book.trim = {6, 9};
    book.paper = Paper::cream;
    book.art_mode = ArtMode::monochrome;
    book.page_count_override = 24;
    book.ink_darkness = 85;
    book.chat_project = "g-p-123";

    book.pdf.grayscale_interior = true;
    book.pdf.blank_page_between = true;
    book.pdf.margin_in = 0.375;
    book.pdf.alternate_gutter = false;
    book.pdf.blank_replacement.enabled = true;
    book.pdf.blank_replacement.page.file = "blank.png";
    book.pdf.no_margins = true; // never written

    book.border.enabled = true;
    book.border.page_numbers = true;
    book.border.number_style = "circle";
    book.border.number_end_page = 20;
    book.border.zoom = 0.95;
    book.border.side_insets_in = std::pair{0.5, 0.6}; // never written

    // The space after \x7f ends the hex escape; without it the c of cr would be taken as one more
    // hex digit. JSON text must escape 0x01 and the carriage return, but may hold 0x7f as it is.
    book.style = {"whimsical", "Bold outlines", "bell\x01 del\x7f cr\r", "shading", "rounded letters"};
    book.text_styles.push_back(
        {"body", "Body", "Nunito", 600, 12.5, "#111111", TextAlign::left, 1.2, 0.25, false, 0, true});

    book.mono.stroke_px = 3.5;
    book.mono.pattern = MonoPattern::solid;
    book.mono.threshold = 200;

    Page full;
    full.ebook_excluded = false;
    full.kind = PageKind::copyright;
    full.copyright_text = "\u00a9 {author}";
    full.id = "p1";
    full.name = "Whale";
    full.file = "p1.png";
    full.candidates = {"p1-a.png", "p1-b.png"};
    full.history = {{"p1-old.png", "2026-01-05T00:00:00Z", "refined: bigger tail", 2550, 3300}};
    full.prompt = "A whale";
    full.elements = {ElementKind::animal, ElementKind::scenery};
    full.complexity = Complexity::rich;
    full.has_text = true;
    full.texts = {{"body", "Hello", 0.5, 0.1, 0.8}};
    full.title = "The Whale";
    full.metrics = PageMetrics{2550, 3300, {0.1f, 0.25f, 0.75f, 0.5f}, InkBox{0, 0, 1, 1}};
    full.status = PageStatus::needs_refinement;
    full.verified = true;
    full.border_enabled = true;
    full.border_zoom = 1.1;
    full.border_color = "#ff0000";
    full.ink_darkness_skip = true;
    full.back_of = "p0";
    full.mono_processed = true;
    full.mono = MonoOptions{};
    full.mono_traced_with = MonoOptions{};
    // The arrow needs the optional filled by the line above. The change leaves full.mono alone,
    // since each optional holds its own value.
    full.mono_traced_with->threshold = 90;
    full.mono_skip = true;
    full.skip_blank_after = true;
    book.pages.push_back(full);

    Page bare;
    bare.id = "p2";
    // The last member is empty here but filled on the first page, so the book holds both cases.
    bare.metrics = PageMetrics{10, 20, {0.000001f, 0, 1, 1e-7f}, std::nullopt};
    book.pages.push_back(bare);

    Page trashed;
    trashed.id = "p3";
    trashed.kind = PageKind::blank;
    book.trash.push_back({trashed, 2, "2026-01-06T00:00:00Z"});

    book.cover.layout = CoverLayout::front;
    book.cover.fill_panels = true; // stretching, which is not the default
    book.cover.extent = CoverExtent::safe;
    book.cover.front = "front.png";
    book.cover.front_prompt = "Sea";
    book.cover.match_front = false;
    book.cover.include_subtitle = true;
    book.cover.lettering = {LetteringMode::typeset, "Gloock", "#ffffff", LetteringPosition::middle,
        LetteringEffect::shadow, "#000000", 1.2, true};
    // Three layers come back, title, subtitle and author, so indexes 1 and 2 below exist. Position
    // middle and scale 1.2 make the title 34 * 1.2 = 40.8 high. The edits that follow change the
    // layers only; nothing flows back into the lettering.
    book.cover.texts = lettering_cover_texts(book.cover.lettering);
    book.cover.texts[1].size = TextSize::points(24);
    book.cover.texts[1].weight = 700;
    book.cover.texts[1].stack_gap = 0.5;
    book.cover.texts[2].order = -3;
    book.cover.texts[2].shape = TextShape::ribbon;
    book.cover.texts[2].slot = TextSlot::spine;
    book.cover.versions = {{CoverSide::front, "front.png", "2026-01-07T00:00:00Z", "generated", 2000, 3000},
        {std::nullopt, "old.png", "", "imported", 0, 0}};
    book.cover.back_mode = CoverBackground::solid;
    book.cover.back_color = "#123456";
    book.cover.safe_in = 0.125;
    book.cover.samples.enabled = true;
    book.cover.samples.pages = {"p1", "p2"};
    book.cover.samples.rows = 1;
    book.cover.samples.card_width_in = 1.5;
    book.cover.samples.y_in = 1e-7;

    book.export_options.interior_encoding = InteriorEncoding::jpeg;
    book.export_options.max_dpi = 1e16;
    book.export_options.jpeg_quality = 70;
    // 123456789012 is above the 32-bit limit of 4294967295, so a byte count narrowed on the way
    // would come back changed. last_cover stays unset, which leaves one export record present and
    // one absent.
    book.last_interior = ExportRecord{"/tmp/x.pdf", 123456789012ULL, "2026-01-08T00:00:00Z", 26, 6, 9, "abc"};
    return book;
}

} // namespace folvyn::model::test
