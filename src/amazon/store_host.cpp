#include "amazon/store_host.hpp"

#include "base/unicode.hpp"

namespace folvyn::amazon {

std::string amazon_store_host(std::string_view text)
{
    std::string host = to_lower_full(trim_white_space(text));
    std::string_view rest = host;
    while (rest.starts_with("www."))
        rest.remove_prefix(4);
    bool valid = rest.size() >= 7 && rest.size() <= 40 && rest.starts_with("amazon.");
    // A path or port, as in "amazon.de/dp", fails here on its '/' or ':'.
    for (char c : rest) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            valid = false;
    }
    if (!valid)
        return std::string(default_store_host);
    return "www." + std::string(rest);
}

} // namespace folvyn::amazon
