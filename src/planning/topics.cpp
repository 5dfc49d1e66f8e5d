/*
 * Builds the prompt that asks a text model for book subjects and turns its JSON answer into
 * TopicIdea records. topics_prompt puts the count through topics_asked, so the prompt never asks
 * for a number out of range. read_topics_answer unwraps the list from the shapes it accepts and
 * hands it to parse_topics_reply, which does the record reading. Nothing is kept between calls.
 */
#include "planning/topics.hpp"

#include "base/error.hpp"
#include "json/record_value_reader.hpp"
#include "base/unicode.hpp"

#include <algorithm>

namespace folvyn::planning {

std::uint32_t topics_asked(std::uint32_t count) { return std::clamp<std::uint32_t>(count, 1, 20); }

std::string topics_prompt(std::string_view niche, std::uint32_t count)
{
    const std::string_view trimmed = trim_white_space(niche);
    const std::string phrase = trimmed.empty() ? std::string("any niche that sells well as a printed colouring book")
                                               : "the niche: " + std::string(trimmed);
    return "Suggest " + std::to_string(topics_asked(count)) + " distinct subjects for a printed colouring book in " +
        phrase +
        ".\n"
        "\n"
        "Favour subjects with a clear visual identity, enough variety to fill 20-40 pages, and genuine buyer\n"
        "appeal. Avoid anything that would need recognisable brands, characters or real people.\n"
        "\n"
        "Reply with ONLY this JSON, no prose and no code fence:\n"
        "\n"
        "{ \"topics\": [ { \"topic\": \"short subject\", \"why\": \"one sentence on who buys it and why\" } ] }";
}

std::vector<TopicIdea> parse_topics_reply(Json&& value)
{
    return from_json_value<std::vector<TopicIdea>>(std::move(value));
}

std::vector<TopicIdea> read_topics_answer(Json&& value)
{
    Json answer = std::move(value);
    try {
        if (answer.is_object()) {
            auto topics = answer.find("topics");
            if (topics == answer.end())
                return {};
            return parse_topics_reply(std::move(*topics));
        }
        // Takes off one level of wrapping: [[["Owls", "bird lovers"]]] hands on [["Owls", "bird
        // lovers"]], a list of one idea. Two or more elements go to the refusal below.
        if (answer.is_array() && answer.size() <= 1) {
            if (answer.empty())
                return {};
            return parse_topics_reply(std::move(answer[0]));
        }
    } catch (const std::exception&) {
        // Any other shape is the refusal below.
    }
    // Reached for a shape not handled above and after a swallowed reader error, so callers see one
    // message for both.
    throw Error("that is not the expected JSON");
}

} // namespace folvyn::planning
