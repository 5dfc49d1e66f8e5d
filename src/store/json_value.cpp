#include "store/json_value.hpp"

#include "base/error.hpp"
#include "base/json_scan.hpp"

#include <optional>

namespace folvyn::store {

namespace {

// Arrays and objects that may be open at once, as in every other JSON
// reader of the program. Deeper values are refused: the printers and
// readers that later walk a stored document recurse.
constexpr int max_open_containers = 127;

// The byte offset of the first opening bracket that would exceed the
// nesting limit, or none. Brackets inside strings do not count.
std::optional<std::size_t> first_too_deep_bracket(std::string_view text)
{
    int open = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++open > max_open_containers)
                return i;
        } else if (c == ']' || c == '}') {
            --open;
        }
    }
    return std::nullopt;
}

struct TooDeep {};

std::string parser_message(const Json::exception& error)
{
    // nlohmann prefixes "[json.exception.parse_error.101] "; the sentence
    // after it is the message users can act on.
    std::string message = error.what();
    if (!message.empty() && message.front() == '[') {
        std::size_t end = message.find("] ");
        if (end != std::string::npos)
            message.erase(0, end + 2);
    }
    return message;
}

} // namespace

Json parse_json_value(std::string_view text)
{
    const std::optional<std::size_t> too_deep = first_too_deep_bracket(text);
    try {
        if (!too_deep)
            return Json::parse(text);
        // Parse again with a depth watch, so that a syntax error before the
        // deep point is still the one reported.
        return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                && depth >= max_open_containers)
                throw TooDeep{};
            return true;
        });
    } catch (const Json::exception& error) {
        throw Error(parser_message(error));
    } catch (const TooDeep&) {
        // Placed just after the bracket, as the text readers place it.
        throw JsonTextReader(text).error_at("recursion limit exceeded", *too_deep + 1);
    }
}

} // namespace folvyn::store
