#pragma once

#include "app/message.hpp"

#include <webkit2/webkit2.h>

#include <memory>

namespace folvyn::shell {

// The web view as seen from other threads: cleared on the main thread when
// the view is destroyed. Only touched on the main thread.
struct ViewHandle {
    WebKitWebView* view = nullptr;
};

// The main window as a receiver of events: emit may be called from any
// thread; the event reaches the page's listeners on the main thread.
class WebViewEvents : public app::Window {
public:
    explicit WebViewEvents(std::shared_ptr<ViewHandle> handle)
        : m_handle(std::move(handle))
    {
    }
    void emit(std::string_view event, std::string json_payload) override;

private:
    std::shared_ptr<ViewHandle> m_handle;
};

} // namespace folvyn::shell
