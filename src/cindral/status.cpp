/*
 * Asks the relay two things over HTTP and turns the replies into one sentence and a yes or no. The
 * health request comes first; if it fails, has a status outside 200 to 299 or cannot be read as a
 * record, the check ends there and the providers are not asked for. Otherwise the provider names
 * the relay lists are compared with those the settings call for, and the outcome picks the
 * sentence. Exceptions from sending and parsing are caught here and become answers with ok false
 * or an empty provider list.
 */
#include "cindral/status.hpp"

#include "ai/service.hpp"
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "json/record_text_reader.hpp"
#include "base/unicode.hpp"
#include "cindral/client.hpp"
#include "base/join.hpp"

#include <algorithm>

namespace folvyn::cindral {

namespace {

constexpr auto status_time_out = std::chrono::seconds(4);

// The request goes straight to the relay's address without a proxy, while redirects are still
// followed.
net::Request status_request(std::string url)
{
    net::Request request;
    request.url = std::move(url);
    request.time_out = status_time_out;
    request.connect_time_out = status_time_out;
    request.use_proxy = false;
    request.follow_redirects = true;
    return request;
}

// The keys of the providers reply, in byte order; empty for anything unusable.
std::vector<std::string> offered_providers(const net::HttpClient& client, const std::string& base)
{
    std::vector<std::string> names;
    try {
        const net::Response response = client.send(status_request(base + "/api/providers"));
        if (response.status < 200 || response.status > 299)
            return names;
        const Json reply = ai::response_json(response);
        if (!reply.is_object())
            return names;
        for (const auto& [name, value] : reply.items())
            names.push_back(name);
    } catch (const std::exception&) {
        // An exception in the middle of the loop could leave some names behind; clearing them
        // makes a failed read the same as an empty list.
        names.clear();
    }
    return names;
}

std::vector<std::string> required_providers(const settings::AppSettings& settings)
{
    using settings::ImageSource;
    using settings::TextSource;
    std::vector<std::string> required;
    if (settings.image_source == ImageSource::cindral)
        required.emplace_back(trim_white_space(settings.cindral_provider));
    if (settings.text_source == TextSource::cindral)
        required.emplace_back(trim_white_space(settings.cindral_text_provider));
    // With neither source set to cindral the image provider stands in, so the result holds at
    // least one name. With both set to the same provider, that name is in the list twice.
    if (required.empty())
        required.emplace_back(trim_white_space(settings.cindral_provider));
    return required;
}

} // namespace

CindralStatus cindral_status(const settings::AppSettings& settings)
{
    const std::string base = cindral_base_url(settings);
    const net::HttpClient client;
    net::Response health;
    try {
        health = client.send(status_request(base + "/api/health"));
    } catch (const std::exception& e) {
        return {
            false, "nothing is listening at " + base + " (" + error_chain_text(e) + ") \u2014 start Cindral first", {}};
    }
    if (health.status < 200 || health.status > 299)
        return {false,
            base + " answered HTTP " + std::to_string(health.status) + " " +
                std::string(ai::status_reason(health.status)) + " \u2014 is that Cindral?",
            {}};
    CindralPing ping;
    try {
        ping = from_json_text<CindralPing>(health.body);
    } catch (const std::exception& e) {
        return {false, base + " did not answer as Cindral does (" + error_chain_text(e) + ")", {}};
    }

    CindralStatus status;
    status.providers = offered_providers(client, base);
    std::vector<std::string> missing;
    // The loop keeps the returned vector alive until it ends, so its names can be moved out. Names
    // must match exactly, upper and lower case included.
    for (std::string& name : required_providers(settings)) {
        if (std::find(status.providers.begin(), status.providers.end(), name) == status.providers.end())
            missing.push_back(std::move(name));
    }
    // The first case that fits wins, so a settings error hides missing providers. The "no
    // providers" sentence also covers a providers request that failed, since that leaves the list
    // empty too.
    if (ping.config_error)
        status.detail = "Cindral is running but its settings file has an error: " + *ping.config_error;
    else if (!missing.empty() && !status.providers.empty())
        status.detail = "Cindral is running, but is missing " + join_texts(missing, ", ") +
            " \u2014 it has: " + join_texts(status.providers, ", ");
    else if (!missing.empty())
        status.detail = "Cindral is running, but reports no providers at all";
    else
        status.detail = "Cindral is running at " + base;
    status.ok = ping.ok && !ping.config_error && missing.empty();
    return status;
}

} // namespace folvyn::cindral
