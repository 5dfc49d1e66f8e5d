#pragma once

// The research model's closing answer: JSON of the shape its instructions
// ask for, possibly wrapped in a Markdown code fence (models add one even
// when told not to). Anything else around the JSON makes it unreadable.

#include "research/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::research_agent {

struct IdeaReply {
    std::vector<research::BookIdea> ideas;
    std::string notes;
    bool operator==(const IdeaReply&) const = default;
};

// The text without surrounding white space and, when it starts with one, a
// code fence: the opening backquotes with the rest of their line, and the
// closing backquotes when present. Only cuts; never fails.
std::string_view strip_code_fence(std::string_view text);

// Reads {"ideas": [...], "notes": "..."} (or [ideas, notes]) strictly: a
// duplicate member, a wrong type or trailing text fails with the reader's
// message and position. Unknown members are skipped.
IdeaReply parse_idea_reply(std::string_view text);

} // namespace folvyn::research_agent
