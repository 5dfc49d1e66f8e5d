#include "json/json_parse.hpp"

#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_scan.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace folvyn {

namespace {

constexpr int max_open_containers = json_nesting_limit - 1;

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

struct TooDeep { };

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
    // The parser quotes the bytes it last read, which may end inside a
    // character; the message must stay UTF-8 wherever it is shown.
    return to_valid_utf8(message);
}

} // namespace

Json parse_json_value(std::string_view text, JsonParseOptions options)
{
    const std::optional<std::size_t> too_deep = first_too_deep_bracket(text);
    try {
        if (!too_deep && !options.unique_top_keys)
            return Json::parse(text);
        // Parse with a watch, so that a syntax error before the deep point
        // is still the one reported.
        std::set<std::string> top_keys;
        return Json::parse(text, [&](int depth, Json::parse_event_t event, Json& parsed) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= max_open_containers)
                throw TooDeep{};
            if (options.unique_top_keys && event == Json::parse_event_t::key && depth == 1) {
                const std::string& key = parsed.get_ref<const std::string&>();
                if (!top_keys.insert(key).second)
                    throw Error(duplicate_field_message(key));
            }
            return true;
        });
    } catch (const Json::exception& error) {
        throw Error(parser_message(error));
    } catch (const TooDeep&) {
        // Placed just after the bracket, as the text readers place it.
        throw JsonTextReader(text).error_at("recursion limit exceeded", *too_deep + 1);
    }
}

std::size_t json_nesting_depth(const Json& value, std::size_t stop_at)
{
    // Each entry: the next element of an open container, and its end.
    std::vector<std::pair<Json::const_iterator, Json::const_iterator>> stack;
    std::size_t deepest = 0;
    auto push = [&](const Json& v) {
        if (!v.is_structured())
            return;
        stack.emplace_back(v.cbegin(), v.cend());
        deepest = std::max(deepest, stack.size());
    };
    push(value);
    while (!stack.empty() && deepest < stop_at) {
        auto& [next, end] = stack.back();
        if (next == end) {
            stack.pop_back();
            continue;
        }
        const Json& child = *next;
        ++next;
        push(child);
    }
    return std::min(deepest, stop_at);
}

bool json_nesting_fits(const Json& value, std::size_t outer)
{
    const std::size_t allowed = static_cast<std::size_t>(max_open_containers);
    if (outer >= allowed)
        return false;
    return json_nesting_depth(value, allowed - outer + 1) <= allowed - outer;
}

} // namespace folvyn
