#include "art/art.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"
#include "prompts/cover_prompt.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace folvyn::art {

namespace {

std::mutex& driver_mutex()
{
    static std::mutex mutex;
    return mutex;
}

ChatAppDriver& driver_slot()
{
    static ChatAppDriver driver;
    return driver;
}

ChatAppDriver current_driver()
{
    std::lock_guard lock(driver_mutex());
    return driver_slot();
}

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Lower-case host of an address without a leading "www.", or empty.
std::string address_host(std::string_view address)
{
    std::optional<UrlParts> parts = parse_url(address);
    if (!parts)
        return {};
    std::string host = parts->host;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (host.starts_with("www."))
        host.erase(0, 4);
    return host;
}

} // namespace

void set_chat_app_driver(ChatAppDriver driver)
{
    std::lock_guard lock(driver_mutex());
    driver_slot() = std::move(driver);
}

ai::TextAndImages ask_chat_app(const ChatRequest& request)
{
    ChatAppDriver driver = current_driver();
    if (!driver)
        throw Error("the chat-app driver is not installed");
    return driver(request);
}

ai::TextAndImages run_chat_app_request(ChatRequest request)
{
    request.attachments.clear();
    return ask_chat_app(request);
}

std::string_view chat_app_name(settings::ChatApp app)
{
    switch (app) {
    case settings::ChatApp::chat_gpt:
        return "ChatGPT";
    case settings::ChatApp::dola:
        return "Dola";
    case settings::ChatApp::custom:
        break;
    }
    return "the chat app";
}

ChatAddress chat_app_address(const settings::AppSettings& settings)
{
    std::string address(trim_white_space(settings.chat_url));
    if (address.empty()) {
        if (settings.chat_app == settings::ChatApp::chat_gpt)
            address = chatgpt_start_address;
        else if (settings.chat_app == settings::ChatApp::dola)
            address = dola_chat_address;
    }
    if (!address.starts_with("https://"))
        return {settings::ChatApp::chat_gpt, std::string(chatgpt_start_address)};
    return {settings.chat_app, std::move(address)};
}

std::optional<std::string> chatgpt_project_id(std::string_view address)
{
    constexpr std::string_view marker = "/g/g-p-";
    const std::size_t at = address.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = address.substr(at + marker.size());
    rest = rest.substr(0, rest.find(marker));
    std::size_t run = 0;
    while (run < rest.size() && is_hex_digit(rest[run]))
        ++run;
    if (run < 16)
        return std::nullopt;
    return std::string(rest.substr(0, run));
}

ChatAddress chat_address_for_book(const settings::AppSettings& settings, std::string_view chat_project)
{
    ChatAddress chosen = chat_app_address(settings);
    if (chosen.app != settings::ChatApp::chat_gpt)
        return chosen;
    std::string_view project = trim_white_space(chat_project);
    std::optional<std::string> id;
    std::string_view bare = project.starts_with("g-p-") ? project.substr(4) : project;
    if (bare.size() >= 16 && std::all_of(bare.begin(), bare.end(), is_hex_digit)) {
        id = std::string(bare);
    } else {
        const std::string host = address_host(project);
        if (host == "chatgpt.com" || host == "chat.openai.com")
            id = chatgpt_project_id(project);
    }
    if (id) {
        std::string base(chatgpt_start_address);
        if (base.ends_with('/'))
            base.pop_back();
        chosen.address = base + "/g/g-p-" + *id + "/project";
    }
    return chosen;
}

settings::BrowserLaunch next_browser_launch(
    const settings::AppSettings& settings, const std::filesystem::path& app_data, std::atomic<std::uint64_t>& counter)
{
    const std::uint64_t profiles = std::clamp<std::uint64_t>(settings.browser_profiles, 1, 8);
    const std::uint64_t turn = counter.fetch_add(1);
    return settings::browser_launch_config(settings, app_data, static_cast<std::uint8_t>(turn % profiles));
}

std::string cindral_page_title(const model::Project& book, std::string_view page_id, std::string_view prefix)
{
    std::string part;
    if (!prefix.empty())
        part = std::string(prefix) + " ";
    part += "page";
    const auto at =
        std::find_if(book.pages.begin(), book.pages.end(), [&](const model::Page& page) { return page.id == page_id; });
    if (at != book.pages.end())
        part += " " + std::to_string(at - book.pages.begin() + 1);
    if (const model::Page* page = model::find_page(book, page_id)) {
        std::string_view name = trim_white_space(page->name);
        if (!name.empty())
            part += " \u00b7 " + std::string(name);
    }
    return prompts::join_with_middle_dot(book.name, part);
}

std::string cindral_model_label(const settings::AppSettings& settings)
{
    std::string_view provider = trim_white_space(settings.cindral_provider);
    return provider.empty() ? std::string("cindral") : "cindral/" + std::string(provider);
}

settings::AppSettings settings_with_cindral_provider(
    settings::AppSettings settings, std::optional<jobs::CindralProvider> provider)
{
    if (!provider)
        return settings;
    settings.image_source = settings::ImageSource::cindral;
    settings.cindral_provider = std::string(jobs::cindral_provider_text(*provider));
    settings.cindral_model.clear();
    settings.cindral_tool.clear();
    return settings;
}

} // namespace folvyn::art
