/*
 * Takes a model's closing reply apart in two separate steps: strip_code_fence cuts the Markdown
 * wrapping and parse_idea_reply reads the JSON, without cutting anything itself, so a fenced reply
 * has to pass through the first before the second.
 */
#include "research_agent/answer.hpp"

#include "base/unicode.hpp"
#include "json/record_text_reader.hpp"
#include "research/fields.hpp"

namespace folvyn {

template <>
struct RecordInfo<research_agent::IdeaReply> {
    using R = research_agent::IdeaReply;
    static constexpr std::string_view name = "IdeaReply";
    static constexpr auto fields = std::tuple{
        field("ideas", &R::ideas),
        field("notes", &R::notes),
    };
};

} // namespace folvyn

namespace folvyn::research_agent {

namespace {

constexpr std::string_view fence = "```";

} // namespace

std::string_view strip_code_fence(std::string_view text)
{
    text = trim_white_space(text);
    if (!text.starts_with(fence))
        return text;
    text.remove_prefix(fence.size());
    // Drops the rest of the opening line, such as a language tag. Without a line feed nothing more
    // is cut, so ```[]``` still becomes [].
    if (const auto line_end = text.find('\n'); line_end != std::string_view::npos)
        text.remove_prefix(line_end + 1);
    text = trim_white_space(text);
    if (text.ends_with(fence))
        text.remove_suffix(fence.size());
    return trim_white_space(text);
}

IdeaReply parse_idea_reply(std::string_view text) { return from_json_text<IdeaReply>(text); }

} // namespace folvyn::research_agent
