// libFuzzer target for the hand-off endpoint's request reading: whatever a
// local process sends to the loopback port. Every head must get an answer
// without an exception; one that is not UTF-8 gets none; the session, the
// bundle and the receipt are given only to a head that carries the right
// Host, bearer token and signature; and the words of a request line hold no
// white space.
#include "base/unicode.hpp"
#include "publishing/endpoint.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace folvyn;
    using namespace folvyn::publishing;
    if (size > max_request_head)
        return 0; // the endpoint never reads more
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const std::string host = "127.0.0.1:4242";
    const std::string token(64, '7');
    const std::string key(64, 'c');
    const Route route = route_request(head, host, token, key, {});
    const bool utf8 = is_valid_utf8(head);
    if ((route == Route::close) == utf8)
        std::abort();
    if ((route == Route::session || route == Route::bundle || route == Route::receipt)
        && (head.find("Bearer " + token) == std::string_view::npos || head.find(host) == std::string_view::npos
            || head.find(signature_header) == std::string_view::npos))
        std::abort();
    if (route == Route::session && route_request(head, host, token, key, {true, false}) != Route::forbidden)
        std::abort();
    if (utf8) {
        for (const std::string& word : parse_request_head(head).request_line) {
            if (word.empty())
                std::abort();
            for (std::size_t at = 0; at < word.size();)
                if (is_white_space(next_code_point(word, at)))
                    std::abort();
        }
    }
    return 0;
}
