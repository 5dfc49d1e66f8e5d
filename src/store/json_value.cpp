#include "store/json_value.hpp"

#include "base/error.hpp"

namespace folvyn::store {

Json parse_json_value(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // nlohmann prefixes "[json.exception.parse_error.101] "; the sentence
        // after it is the message users can act on.
        std::string message = error.what();
        if (!message.empty() && message.front() == '[') {
            std::size_t end = message.find("] ");
            if (end != std::string::npos)
                message.erase(0, end + 2);
        }
        throw Error(message);
    }
}

} // namespace folvyn::store
