#pragma once

// The brief a book is planned from. Every key is optional; the member
// initialisers are the defaults. The record is described for the record
// layer below (keys in this order), so from_json_value<IdeaSpec> reads the
// object form and the array form of up to fifteen elements.

#include "base/record.hpp"
#include "model/fields.hpp"
#include "model/setup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::planning {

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

} // namespace folvyn::planning

namespace folvyn {

template <>
struct RecordInfo<planning::IdeaSpec> {
    static constexpr std::string_view name = "IdeaSpec";
    static constexpr auto fields = std::tuple{
        field("authorId", &planning::IdeaSpec::author_id),
        field("topic", &planning::IdeaSpec::topic),
        field("audience", &planning::IdeaSpec::audience),
        field("designCount", &planning::IdeaSpec::design_count),
        field("trim", &planning::IdeaSpec::trim),
        field("paper", &planning::IdeaSpec::paper),
        field("artMode", &planning::IdeaSpec::art_mode),
        field("stylePrompt", &planning::IdeaSpec::style_prompt),
        field("styleName", &planning::IdeaSpec::style_name),
        field("blankPageBetween", &planning::IdeaSpec::blank_page_between),
        field("notes", &planning::IdeaSpec::notes),
        field("avoid", &planning::IdeaSpec::avoid),
        field("market", &planning::IdeaSpec::market),
        field("references", &planning::IdeaSpec::references),
        field("coverReferences", &planning::IdeaSpec::cover_references),
    };
};

} // namespace folvyn
