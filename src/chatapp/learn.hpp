#pragma once

// Learning where a changed chat page keeps its message box: the live page's
// visible elements are shown to the text model, its proposed selectors are
// cleaned and tried on the page, and what works is kept for the host in
// "learned-selectors.json" so later calls start with it.

#include "chatapp/page.hpp"
#include "chatapp/selectors.hpp"
#include "chrome/session.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace folvyn::chatapp {

// The question put to the text model about a page of `app_name`.
std::string selector_learning_prompt(std::string_view app_name, std::string_view inventory);

// The learned record read from the model's reply: the JSON from its first
// "{" to its last "}", as an object or an array of the six lists, each list
// cleaned (each entry once, at most six entries; an exclude entry only when
// it can be a piece of a lower-case address). Throws when there is no JSON,
// when it does not read, or when no composer selector is left.
Selectors read_selector_proposal(std::string_view reply);

// Asks the text model once and keeps of its proposal only the selectors
// that parse and find on the page what they claim to be (the message box an
// editable field, the send control a button, result pictures page-sized
// images, replies text that is not the whole page and holds no control).
// When the merged selectors then find the message box, offers the entry to
// the learned-selectors file (a failed write is ignored) and answers the
// merged set. Throws what went wrong otherwise. The caller runs it only on a
// loaded page that asks for no sign-in and no human check.
Selectors learn_selectors(chrome::CdpSession& session, settings::ChatApp app, std::string_view host,
    const Selectors& working, const std::filesystem::path& folder, const settings::AppSettings& settings,
    StopFlag stop);

} // namespace folvyn::chatapp
