/*
 * Asks a provider for its list of models and turns the reply into either a clean list of names or
 * a one-line verdict on the saved key. Both public calls go through one fetch helper, which
 * refuses an empty key before anything is sent and leaves sending, status checks and JSON reading
 * to the shared exchange. The reading of names is kept apart from the fetching, so it works on a
 * reply alone, without network or settings.
 */
#include "ai/models.hpp"

#include "ai/chat.hpp"

#include <algorithm>

namespace folvyn::ai {

namespace {

constexpr std::uint32_t model_list_time_out_seconds = 120;

// The model list reply of the provider, read as JSON. A body that is not
// JSON is an unreadable reply, never an empty list.
Json fetch_model_list(
    const settings::AppSettings& settings, AiProvider provider, std::string_view query, std::string_view label)
{
    // The key is also handed to exchange, which uses it to mask error messages.
    const std::string key = provider_key(settings, provider);
    if (key.empty())
        throw Error("no key saved for this provider");
    const AiClient client = http_client_with_timeout(model_list_time_out_seconds);
    // api_base strips trailing slashes, so joining it to a path that starts with one gives a
    // single slash.
    std::string url = api_base(provider) + (provider == AiProvider::open_ai ? "/v1/models" : "/v1beta/models");
    url += query;
    return exchange(client, ai_request(client, "GET", std::move(url), provider, key), provider, label, key);
}

// The result points into the reply, so the reply must outlive it; nullptr means no array under the
// provider's member name.
const Json* model_list(const Json& reply, AiProvider provider)
{
    if (!reply.is_object())
        return nullptr;
    auto it = reply.find(provider == AiProvider::open_ai ? "data" : "models");
    return it != reply.end() && it->is_array() ? &*it : nullptr;
}

bool offers_generate_content(const Json& entry)
{
    auto methods = entry.find("supportedGenerationMethods");
    // A Gemini entry without this array counts as not offering the method and is dropped by
    // model_names.
    if (methods == entry.end() || !methods->is_array())
        return false;
    return std::any_of(methods->begin(), methods->end(),
        [](const Json& method) { return method.is_string() && method.get<std::string>() == "generateContent"; });
}

} // namespace

std::vector<std::string> model_names(const Json& reply, AiProvider provider)
{
    std::vector<std::string> names;
    const Json* list = model_list(reply, provider);
    if (!list)
        return names;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        if (provider == AiProvider::open_ai) {
            auto id = entry.find("id");
            if (id != entry.end() && id->is_string())
                names.push_back(id->get<std::string>());
            continue;
        }
        auto name = entry.find("name");
        if (!offers_generate_content(entry) || name == entry.end() || !name->is_string())
            continue;
        // A view into the reply's own string; emplace_back below makes the copy that outlives it.
        std::string_view text = name->get_ref<const std::string&>();
        // Stripped before sorting, so that order and duplicates are judged on the final names:
        // "models/a" and "a" become one entry.
        while (text.starts_with("models/"))
            text.remove_prefix(7);
        names.emplace_back(text);
    }
    // std::unique drops only neighbouring equals, so the sort has to come first.
    std::stable_sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> list_models(const settings::AppSettings& settings, AiProvider provider)
{
    return model_names(
        fetch_model_list(settings, provider, provider == AiProvider::gemini ? "?pageSize=200" : "", "Listing models"),
        provider);
}

std::string test_provider_key(const settings::AppSettings& settings, AiProvider provider)
{
    // An invalid key makes the fetch throw, so reaching the next line means the provider accepted
    // the request. A reply without a list still passes, with 0 models.
    Json reply = fetch_model_list(settings, provider, "", "Key check");
    const Json* list = model_list(reply, provider);
    return std::string(provider_title(provider)) + " key works \u2014 " + std::to_string(list ? list->size() : 0) +
        " models available";
}

} // namespace folvyn::ai
