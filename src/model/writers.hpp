#pragma once

// The two text forms of the book document: compact (command replies) and
// pretty (the "project.json" inside book archives). Both write the same
// members in declaration order; only the white space differs. Writing into
// a string cannot fail.

#include "model/project.hpp"

#include <optional>
#include <string>
#include <vector>

namespace folvyn::model {

// An object that a caller is writing in compact form: the output and whether
// the object has a member yet. Member writers put "," before their member
// when it has, and never write the object's braces.
struct ObjectOut {
    std::string& out;
    bool has_member = false;
};

// The whole document as one compact object.
void write_project_compact(std::string& out, const Project& project);

// The whole document, indented two spaces per level, with no line break
// after the final brace.
void write_project_pretty(std::string& out, const Project& project);

// Adds the member "project" holding the compact document.
void write_project_member(ObjectOut& object, const Project& project);

// A list of pages as a compact array.
void write_pages_member(std::string& out, const std::vector<Page>& pages);

// Adds the member "trim": {"width": width, "height": height}.
void write_trim_member(ObjectOut& object, double width, double height);

// Adds the member "artMode" with the art mode's text.
void write_art_mode_member(ObjectOut& object, ArtMode art_mode);

// Adds the member "slot": "front", "back" or null.
void write_cover_side_member(ObjectOut& object, std::optional<CoverSide> side);

// One page text block as a compact object.
void write_page_text(std::string& out, const PageText& text);

// One cover text layer as a compact object, every member present.
void serialize_cover_text(std::string& out, const CoverText& layer);

// Adds the member "align" with "left", "center" or "right".
void serialize_align_entry(ObjectOut& object, TextAlign align);

} // namespace folvyn::model
