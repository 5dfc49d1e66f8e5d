#pragma once

#include "ai/vision.hpp"
#include "json/json_text.hpp"
#include "cindral/records.hpp"
#include "net/http.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The client of the Cindral relay, the job server the user runs beside the
// program that has a chat service answer a prompt. No state between calls:
// every call reads the address from the settings it is given. Calls block
// their thread (run them on a task thread) and may run side by side.
namespace folvyn::cindral {

// The largest picture taken from the relay, from a file or a download.
inline constexpr std::size_t picture_limit = 50'331'648; // 48 MiB

// cindralUrl trimmed, without trailing "/"; "http://127.0.0.1:7777" when empty.
std::string cindral_base_url(const settings::AppSettings& settings);

// A request to the relay: no proxy, no redirect followed, 60 seconds.
net::Request relay_request(std::string method, std::string url);

// Adds "title" (clipped to 200, left out when empty) and "source".
void cindral_job_labels(Json& request, std::string_view title);

// The request of a text job; pictures go as "reference-<n>.<ext>".
Json cindral_job_form(std::string_view provider, std::string_view model, std::string_view session,
    std::string_view title, std::string_view prompt, const std::vector<ai::ImageAttachment>& pictures);

// How the waiter keeps time. The program uses the defaults; tests inject a
// clock to pass the time limit and shorten the pause between waits.
struct WaitOptions {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    // Gives up after this long, counted from just before the submission.
    std::chrono::seconds limit{1860};
    // A wait request that comes back sooner than this is followed by a
    // pause for the rest, so a relay that answers at once cannot make the
    // loop spin.
    std::chrono::milliseconds floor{1000};
};

// Submits the job, long-polls it to its end and returns its result. When
// `stop` is set at the top of a round, or the time limit has passed after a
// "queued" or "running" reply, one cancel request is sent before the call
// fails ("stopped", "Cindral took more than 30 minutes — gave up").
CindralJobResult wait_for_cindral_job(const settings::AppSettings& settings, const Json& request,
    const std::atomic<bool>* stop = nullptr, const WaitOptions& options = {});

// A relay reply read as a job: "HTTP <status> <reason>: <message>" for a
// refused request, "Cindral answered something that is not a job: ..." for
// a body that is not one.
CindralJob read_cindral_job(const net::Response& response);

// The bytes of one result picture, once they look like a picture. A local
// "path" is read only from a relay on this machine (a loopback address),
// and only as a regular file within the size limit; a "downloadUrl" must be
// on the relay's own origin without user name or password, is not
// redirected and is capped at the limit by its stated length and while it
// streams.
std::vector<std::uint8_t> fetch_cindral_picture(const settings::AppSettings& settings, const CindralJobImage& image);

// "http://host:port/path" resolved from a reference against a base URL
// whose path ends with "/" (RFC 3986 section 5.2, without dot-segment
// removal, which cannot change the origin).
std::string resolve_reference(std::string_view base, std::string_view reference);

} // namespace folvyn::cindral
