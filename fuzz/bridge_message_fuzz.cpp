// libFuzzer target for the bridge message reader, which reads whatever the
// page posts. The window catches only Error there, so any other exception
// would end the program: every input must give a message or an Error whose
// text starts "malformed bridge message: ". The same bytes, as the text of
// an error reply, must come back out of the reply envelope as one JSON
// string (invalid UTF-8 replaced), whatever they hold.
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "base/unicode.hpp"
#include "shell_core/bridge.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace folvyn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        shell_core::parse_bridge_message(text);
    } catch (const Error& error) {
        if (!std::string_view(error.what()).starts_with("malformed bridge message: "))
            std::abort();
    }
    const Json envelope = parse_json_value(shell_core::reply_envelope(shell_core::error_reply(text)));
    if (envelope.size() != 2 || envelope.at("ok") != false || envelope.at("error") != to_valid_utf8(text))
        std::abort();
    return 0;
}
