/*
 * Picks the backend for a prompt from settings.text_source and passes the same `stop` pointer down
 * to whichever one runs. The picture variant hands over to the plain one when there is nothing to
 * attach.
 */
#include "textgen/generate.hpp"

#include "ai/service.hpp"
#include "cindral/jobs.hpp"
#include "claudecode/find_cli.hpp"
#include "claudecode/run_cli.hpp"

#include <chrono>

namespace folvyn::textgen {

ai::TextReply generate_text(
    const settings::AppSettings& settings, std::string_view prompt, const std::atomic<bool>* stop)
{
    switch (settings.text_source) {
    case settings::TextSource::claude_code: {
        const std::filesystem::path program = claudecode::find_claude_cli(settings.claude_path);
        // The clock starts once the program has been located, so the reported time covers the run
        // but not the search.
        const auto start = std::chrono::steady_clock::now();
        std::string text = claudecode::run_claude_cli(program, prompt, stop);
        return ai::TextReply{std::move(text), {}, ai::elapsed_ms(start)};
    }
    case settings::TextSource::cindral:
        return cindral::generate_text_via_cindral(settings, prompt, {}, stop);
    case settings::TextSource::provider:
        // Leaving the switch instead of returning here means a text_source value outside the
        // listed cases also ends at the provider request.
        break;
    }
    return ai::provider_text_request(settings, prompt, stop);
}

ai::TextReply generate_text_with_pictures(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& pictures, const std::atomic<bool>* stop)
{
    if (settings.text_source == settings::TextSource::cindral)
        return cindral::generate_text_via_cindral(settings, prompt, pictures, stop);
    if (pictures.empty())
        return generate_text(settings, prompt, stop);
    return ai::vision_text_request(settings, prompt, pictures, stop);
}

} // namespace folvyn::textgen
