#pragma once

// The brief a book is planned from. Every key is optional; the member
// initialisers are the defaults. The record is described for the record
// layer below (keys in this order), so from_json_value<IdeaSpec> reads the
// object form and the array form of up to fifteen elements.

#include "json/record.hpp"
#include "model/fields.hpp"
#include "model/setup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::bookplan {

struct IdeaSpec {
    std::optional<std::string> author_id; // the author chosen for the new book
    std::string topic;
    std::string audience;
    std::uint32_t design_count = 24;
    model::Trim trim; // 8.5 x 11
    model::Paper paper = model::Paper::white;
    model::ArtMode art_mode = model::ArtMode::line_art;
    std::string style_prompt; // the chosen house style's prompt
    std::string style_name;
    bool blank_page_between = true;
    std::string notes;
    std::string avoid;
    std::string market; // a market-research brief
    std::vector<std::string> references; // reference picture paths, covers first
    std::uint32_t cover_references = 0; // how many of the first references are covers

    bool operator==(const IdeaSpec&) const = default;
};

// A deep copy.
inline IdeaSpec clone_idea_spec(const IdeaSpec& spec) { return spec; }

} // namespace folvyn::bookplan

namespace folvyn {

template <>
struct RecordInfo<bookplan::IdeaSpec> {
    static constexpr std::string_view name = "IdeaSpec";
    static constexpr auto fields = std::tuple{
        field("authorId", &bookplan::IdeaSpec::author_id),
        field("topic", &bookplan::IdeaSpec::topic),
        field("audience", &bookplan::IdeaSpec::audience),
        field("designCount", &bookplan::IdeaSpec::design_count),
        field("trim", &bookplan::IdeaSpec::trim),
        field("paper", &bookplan::IdeaSpec::paper),
        field("artMode", &bookplan::IdeaSpec::art_mode),
        field("stylePrompt", &bookplan::IdeaSpec::style_prompt),
        field("styleName", &bookplan::IdeaSpec::style_name),
        field("blankPageBetween", &bookplan::IdeaSpec::blank_page_between),
        field("notes", &bookplan::IdeaSpec::notes),
        field("avoid", &bookplan::IdeaSpec::avoid),
        field("market", &bookplan::IdeaSpec::market),
        field("references", &bookplan::IdeaSpec::references),
        field("coverReferences", &bookplan::IdeaSpec::cover_references),
    };
};

} // namespace folvyn
