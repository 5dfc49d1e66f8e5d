#include "app/message.hpp"

namespace folvyn::app {

void ReplyChannel::send(Reply reply)
{
    std::lock_guard lock(m_mutex);
    if (m_answered.exchange(true))
        return;
    if (m_deliver)
        m_deliver(std::move(reply));
}

void respond_ok(const CommandMessage& message, std::string json_text)
{
    if (message.reply)
        message.reply->send({true, std::move(json_text)});
}

void respond_error(const CommandMessage& message, std::string_view text)
{
    std::string json;
    append_json_string(json, text);
    if (message.reply)
        message.reply->send({false, std::move(json)});
}

} // namespace folvyn::app
