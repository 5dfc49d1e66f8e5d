#pragma once

#include "ai/vision.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <string_view>
#include <vector>

// The one way the program turns a prompt into text: through the text source
// the user chose (the provider's HTTP API, the Claude Code command line or
// the Cindral relay). Nothing is logged here; callers log their own calls.
// Blocks its thread (run it on a task thread).
namespace folvyn::textgen {

// The prompt through textSource. "claude-code": the located program's
// answer, usage zero; "cindral": the relay's text job, no pictures;
// "provider": the text provider's API (an empty answer is returned as it
// is). `stop` ends the request on every source: the Claude Code run with
// everything it started, the relay job, the HTTP request ("stopped").
ai::TextReply generate_text(
    const settings::AppSettings& settings, std::string_view prompt, const std::atomic<bool>* stop = nullptr);

// A prompt with pictures: the relay when textSource is "cindral" (pictures
// or not), generate_text when there are no pictures, and otherwise the
// vision provider's API, never the command line. `stop` as for generate_text.
ai::TextReply generate_text_with_pictures(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& pictures, const std::atomic<bool>* stop = nullptr);

} // namespace folvyn::textgen
