/*
 * Builds the delivery script on the calling thread and posts its evaluation to the main thread,
 * where the shared handle tells whether the view still exists.
 */
#include "shell/web_window.hpp"

#include "shell/main_thread.hpp"
#include "shell_core/bridge.hpp"

namespace folvyn::shell {

void WebViewEvents::emit(std::string_view event, std::string json_payload)
{
    std::string script = shell_core::event_delivery_script(event, json_payload);
    post_to_main([handle = m_handle, script = std::move(script)] {
        if (handle->view)
            webkit_web_view_evaluate_javascript(
                handle->view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

} // namespace folvyn::shell
