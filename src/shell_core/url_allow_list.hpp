#pragma once

#include "base/url.hpp"

#include <string_view>

namespace folvyn::shell_core {

// The addresses the interface may open in the system browser: https only, on
// the twelve Amazon stores, their two image hosts, ChatGPT, Gemini, Google
// Fonts and the Play-store page of Edge Canary. A host entry "*.example.com"
// admits every subdomain, compared on a dot boundary; no entry admits an
// address with user information, a port other than 443, a host that is not
// a plain name (letters, digits, '-' and '.'), or a blank, control character
// or NUL anywhere in its text.
bool url_allowed(std::string_view url);

// True when the URL is on the window's own origin (app://localhost).
bool is_app_origin_url(std::string_view url);

// What the window does with a navigation it is asked to make.
enum class LinkAction {
    load, // stay: a page of the app origin (or a blank frame)
    open_external, // hand it to the system browser (already checked against the list)
    ignore, // do nothing
};

struct NavigationRequest {
    std::string_view url;
    bool new_window = false; // target "_blank" or window.open
    bool ctrl_or_shift = false; // held during the click
    bool alt = false;
    bool user_click = false; // a link clicked by the user
};

// Navigation never leaves the app origin. Links the user opens in a new
// window, or clicks with Ctrl or Shift held, whose scheme is http, https,
// mailto or tel go to the system (http and https addresses only when the
// allow-list admits them; mailto and tel only without blanks, control
// characters or NUL); with Alt held nothing special happens. Other
// schemes are never handed to the system.
LinkAction decide_navigation(const NavigationRequest& request);

} // namespace folvyn::shell_core
