#pragma once

#include "ai/vision.hpp"
#include "cindral/client.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <filesystem>
#include <string_view>
#include <vector>

// The two kinds of relay job the program sends. Neither logs, prices or
// reports progress; each blocks its thread until the job has ended.
namespace folvyn::cindral {

// A text answer from the chat service named by cindralTextProvider
// ("chatgpt" or "gemini" once trimmed), with the pictures attached as
// references. The reply is trimmed and never empty; usage is zero. Stops
// with the caller's flag.
ai::TextReply generate_text_via_cindral(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& pictures, const std::atomic<bool>* stop = nullptr,
    const WaitOptions& options = {});

// Pictures drawn by the chat service named by cindralProvider, the
// reference files uploaded in the order given. Pictures that are byte for
// byte one of the reference files are dropped. Stops with the caller's flag.
ai::TextAndImages generate_image_via_cindral(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<std::filesystem::path>& references, std::string_view title, const std::atomic<bool>* stop,
    const WaitOptions& options = {});

} // namespace folvyn::cindral
