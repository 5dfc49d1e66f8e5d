#include "app/message.hpp"

#include "base/unicode.hpp"

namespace folvyn::app {

void ReplyChannel::send(Reply reply)
{
    std::lock_guard lock(m_mutex);
    if (m_answered.exchange(true))
        return;
    if (m_deliver)
        m_deliver(std::move(reply));
}

void respond_ok(const CommandMessage& message, std::string json_text, std::string step_json)
{
    if (message.reply)
        message.reply->send({true, std::move(json_text), std::move(step_json)});
}

void respond_error(const CommandMessage& message, std::string_view text)
{
    // Messages quote what they refused, which may hold bytes that are not
    // UTF-8 (or a character cut short); the interface can show only UTF-8.
    std::string json;
    append_json_string(json, to_valid_utf8(text));
    if (message.reply)
        message.reply->send({false, std::move(json)});
}

} // namespace folvyn::app
