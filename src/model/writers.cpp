/*
 * Writes the book document and parts of it as JSON text appended through a short-lived writer over
 * the caller's string. Whole values go straight to that string, while member functions work on an
 * ObjectOut, passing its has_member flag along so that successive calls can share one object.
 */
#include "model/writers.hpp"

#include "json/record_text_writer.hpp"
#include "model/fields.hpp"

namespace folvyn::model {

void write_project_compact(std::string& out, const Project& project) { CompactWriter(out).value(project); }

void write_project_pretty(std::string& out, const Project& project) { PrettyWriter(out).value(project); }

void write_project_member(ObjectOut& object, const Project& project)
{
    CompactWriter(object.out).member(object.has_member, "project", project);
}

void write_pages_member(std::string& out, const std::vector<Page>& pages) { CompactWriter(out).value(pages); }

void write_trim_member(ObjectOut& object, double width, double height)
{
    // Trim is filled by position and both values are doubles, so swapping them would still compile
    // and exchange width and height in the output.
    CompactWriter(object.out).member(object.has_member, "trim", Trim{width, height});
}

void write_art_mode_member(ObjectOut& object, ArtMode art_mode)
{
    CompactWriter(object.out).member(object.has_member, "artMode", art_mode);
}

void write_cover_side_member(ObjectOut& object, std::optional<CoverSide> side)
{
    CompactWriter(object.out).member(object.has_member, "slot", side);
}

void write_page_text(std::string& out, const PageText& text) { CompactWriter(out).value(text); }

void serialize_cover_text(std::string& out, const CoverText& layer) { CompactWriter(out).value(layer); }

void serialize_align_entry(ObjectOut& object, TextAlign align)
{
    CompactWriter(object.out).member(object.has_member, "align", align);
}

} // namespace folvyn::model
