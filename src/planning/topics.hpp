#pragma once

// Topic ideas for a niche: the prompt that asks a text model for them and the
// reading of its JSON answer {"topics": [{"topic": ..., "why": ...}]}.

#include "json/json_text.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::planning {

// One suggested book subject and why it should sell.
struct TopicIdea {
    std::string topic;
    std::string why;

    bool operator==(const TopicIdea&) const = default;
};

// The subjects asked for: 1 to 20 (0 asks for 1, more than 20 for 20).
std::uint32_t topics_asked(std::uint32_t count);

// The fixed prompt asking for `topics_asked(count)` subjects in the niche
// (trimmed; blank: any niche that sells as a printed colouring book).
std::string topics_prompt(std::string_view niche, std::uint32_t count);

// The topics list (given up): an array of ideas, each an object with the
// texts "topic" and "why" (missing ones empty, other keys skipped) or an
// array [topic, why] of at most two. Throws Error with the JSON reader's
// message for anything else.
std::vector<TopicIdea> parse_topics_reply(Json&& value);

// The list of a whole answer value: an object's "topics" (none: empty), or
// the only element of an array (empty array: empty). Throws Error "that is
// not the expected JSON" for any other shape or a list that does not read.
std::vector<TopicIdea> read_topics_answer(Json&& value);

} // namespace folvyn::planning

namespace folvyn {

template <>
struct RecordInfo<planning::TopicIdea> {
    static constexpr std::string_view name = "TopicIdea";
    static constexpr auto fields = std::tuple{
        field("topic", &planning::TopicIdea::topic),
        field("why", &planning::TopicIdea::why),
    };
};

} // namespace folvyn
