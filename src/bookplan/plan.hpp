#pragma once

// A book plan: the JSON document a text model, a chat app or the user writes
// to describe a whole new book before any artwork exists, and the schema text
// "book-plan.schema.json" the program carries for it.
//
// The way in for callers is parse_plan_reply (bookplan/reply.hpp): reply text
// to a checked BookPlan with its schema warnings. finish_book_plan
// (planning/finish_book.hpp) goes on to a saved book; project_from_plan
// (bookplan/convert.hpp) makes the document alone.

#include "json/json_text.hpp"
#include "model/project.hpp"
#include "store/books.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bookplan {

// Key "setup": every field none when not given.
struct PlanSetup {
    std::optional<model::Trim> trim;
    std::optional<model::Paper> paper;
    std::optional<model::ArtMode> art_mode;
    std::optional<bool> blank_page_between;

    bool operator==(const PlanSetup&) const = default;
};

// One element of "pages".
struct PlannedPage {
    std::string name;
    std::string title;
    std::string prompt;
    std::vector<std::string> elements;
    std::string complexity;
    bool has_text = false;
    std::vector<model::PageText> texts;

    bool operator==(const PlannedPage&) const = default;
};

// Key "samples" of the cover: miniatures of interior pages on the back.
// `pages` are 1-based positions in the plan's page list ("positions",
// "pageNumbers" and "pagePositions" are other names of the key). None asks
// for the app's default.
struct PlannedSamples {
    std::vector<std::uint32_t> pages;
    std::optional<std::uint8_t> rows;
    std::optional<double> gap_in;
    std::optional<double> radius_in;
    std::optional<bool> original_art;
    std::optional<double> card_width_in;
    std::optional<double> x_in;
    std::optional<double> y_in;

    bool operator==(const PlannedSamples&) const = default;
};

// Key "cover". `lettering` ("coverLettering" inside the cover is another name
// of it) and `texts` ("coverTexts") are kept as raw JSON: the conversion reads
// them leniently. None when absent or null.
struct PlannedCover {
    std::optional<bool> include_title;
    std::optional<bool> include_subtitle;
    std::string front_prompt;
    std::string back_prompt;
    std::string style;
    std::optional<PlannedSamples> samples;
    std::optional<Json> lettering;
    std::optional<Json> texts;

    bool operator==(const PlannedCover&) const = default;
};

// The whole plan. `author` is one of the three forms of the key "author":
// {"id": ...} (an existing author), {"name": ...} (an author by name) or a
// plain text (a legacy name); none when absent or null. The top-level
// `cover_lettering` and `cover_texts` are fields of their own, apart from the
// cover's. `warnings` is never read from JSON: the shape check fills it with
// the schema warnings.
struct BookPlan {
    std::optional<store::AuthorChoice> author;
    std::string title;
    std::string subtitle;
    std::string style;
    std::string typography;
    std::vector<model::TextStyle> text_styles;
    std::string style_extra;
    std::string style_name;
    std::string avoid;
    PlanSetup setup;
    std::vector<PlannedPage> pages;
    PlannedCover cover;
    std::optional<Json> cover_lettering;
    std::optional<Json> cover_texts;
    model::Listing listing;
    std::vector<std::string> warnings;
};

// Reads a plan from a JSON object (the value is given up). Unknown keys are
// skipped; absent keys take their defaults. Throws Error with the JSON
// reader's message for a value of the wrong kind, an author that matches none
// of its forms, or a key given together with another name of it ("duplicate
// field `lettering`", `texts`, `pages`). Run after the schema check, which
// reports almost all of these in its own words (bookplan/check.hpp).
BookPlan deserialize_book_plan(Json&& value);

// The text of "book-plan.schema.json", byte for byte as carried in the
// program (CR LF line ends).
std::string_view book_plan_schema_text();

} // namespace folvyn::bookplan
