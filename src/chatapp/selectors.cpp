/*
 * Builds the selector set that finds the parts of a chat page, from fixed lists per app kind and
 * from lists learned per host. Learned sets live in one JSON file, which is read through the
 * record layer and written from ordered JSON, so both sides must agree on the key names. Lookups
 * read the file afresh and lay the host's lists over the built-in ones. Changes go through a
 * single read, edit and write under a process-wide lock, while readers take no lock.
 */
#include "chatapp/selectors.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "json/enum_text.hpp"
#include "json/json_scan.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "json/record_text_reader.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>

namespace folvyn::chatapp {

namespace {

using Texts = std::vector<std::string>;

// The same for every app kind and out of reach of learned entries, because learned_lists leaves
// dismiss out.
const Texts dismiss_labels = {"reject all", "reject non-essential", "decline all", "reject", "decline",
    "continue without accepting", "only necessary", "necessary only", "essential only", "accept necessary", "got it",
    "ok"};

// The learned lists a record carries; the others always stay the base's.
constexpr Texts Selectors::*learned_lists[] = {&Selectors::composer, &Selectors::send, &Selectors::stop,
    &Selectors::image, &Selectors::reply, &Selectors::exclude};

// Sets the key order for both selectors_json and the learned file; ordered_json keeps the order of
// insertion. A key renamed here must be renamed in RecordInfo<Selectors> too, or a written list is
// no longer read back into its field.
nlohmann::ordered_json ordered_selectors(const Selectors& s)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["composer"] = s.composer;
    out["send"] = s.send;
    out["stop"] = s.stop;
    out["image"] = s.image;
    out["attachment"] = s.attachment;
    out["reply"] = s.reply;
    out["dismiss"] = s.dismiss;
    out["modes"] = s.modes;
    out["mode_ready"] = s.mode_ready;
    out["min_image"] = s.min_image;
    out["exclude"] = s.exclude;
    return out;
}

// An entry of the learned file as it is written; every key is required.
struct LearnedEntry {
    std::string learned_at;
    // The initial value only fills the object before reading; an entry without "app" is refused,
    // not taken as ChatGPT.
    settings::ChatApp app = settings::ChatApp::chat_gpt;
    Selectors selectors;
};

} // namespace

} // namespace folvyn::chatapp

namespace folvyn {

// The learned file's records. Selectors take their defaults for absent keys.
template <>
struct RecordInfo<chatapp::Selectors> {
    using R = chatapp::Selectors;
    static constexpr std::string_view name = "Selectors";
    // These names must equal the keys ordered_selectors writes, "mode_ready" and "min_image" with
    // their underscores included.
    static constexpr auto fields = std::tuple{
        field("composer", &R::composer),
        field("send", &R::send),
        field("stop", &R::stop),
        field("image", &R::image),
        field("attachment", &R::attachment),
        field("reply", &R::reply),
        field("dismiss", &R::dismiss),
        field("modes", &R::modes),
        field("mode_ready", &R::mode_ready),
        field("min_image", &R::min_image),
        field("exclude", &R::exclude),
    };
};

template <>
struct RecordInfo<chatapp::LearnedEntry> {
    using R = chatapp::LearnedEntry;
    static constexpr std::string_view name = "LearnedEntry";
    // Turns off defaults for absent keys, unlike the selectors inside the entry. One entry without
    // "learnedAt" makes the whole file unreadable, and load_learned_selectors then gives an empty
    // map.
    static constexpr bool has_default = false;
    static constexpr auto fields = std::tuple{
        field("learnedAt", &R::learned_at),
        field("app", &R::app),
        field("selectors", &R::selectors),
    };
};

} // namespace folvyn

namespace folvyn::chatapp {

namespace {

// A static inside a function is built on first use, and C++ makes that safe between threads, so
// the mutex is ready whenever the first writer comes.
std::mutex& learned_file_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// The whole file: hosts in the order written, a host given twice keeping its
// last entry. Inside an entry the record readers refuse a repeated key.
LearnedMap read_learned_file(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) {
        LearnedMap map;
        if (reader.peek_skipping_white_space() != '{')
            reader.fail_wrong_type("a map");
        reader.enter();
        bool first = true;
        while (std::optional<std::string_view> key = reader.next_key(first)) {
            // The key is only a view, so it is copied before the reader moves on to the value.
            std::string host(*key);
            reader.expect_colon();
            LearnedEntry entry = read_json<LearnedEntry>(reader);
            // Assignment, unlike emplace, lets a later entry for the same host replace the earlier
            // one. The map then holds the hosts in byte order, whatever their order in the text.
            map[std::move(host)] = Learned{std::move(entry.learned_at), entry.app, std::move(entry.selectors)};
        }
        reader.end_object();
        return map;
    });
}

} // namespace

std::string chat_app_host(std::string_view address)
{
    std::string_view rest = address;
    if (std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest = rest.substr(scheme + 3);
        if (std::size_t next = rest.find("://"); next != std::string_view::npos)
            rest = rest.substr(0, next);
    }
    rest = rest.substr(0, rest.find('/'));
    while (rest.starts_with("www."))
        rest.remove_prefix(4);
    return std::string(rest);
}

// Starts from empty lists, so whatever a case does not set stays empty; only dola has modes and a
// mode_ready text. A new app kind needs its own case here, or it gets the dismiss labels alone and
// a min_image of 0.
Selectors builtin_selectors(settings::ChatApp app)
{
    Selectors s;
    s.dismiss = dismiss_labels;
    switch (app) {
    case settings::ChatApp::chat_gpt:
        s.composer = {"#prompt-textarea", "#mobile-composer-prompt", "main div[contenteditable='true']",
            "textarea[aria-label*='Chat with' i]", "main textarea"};
        s.send = {"button[data-testid='send-button']", "#composer-submit-button", "button[aria-label='Send message']",
            "button[aria-label*='Send' i]"};
        s.stop = {"button[data-testid='stop-button']", "button[aria-label*='Stop' i]"};
        s.image = {"img[alt^='Generated image' i]", "img[src*='/backend-api/estuary/']", "img[src*='oaiusercontent']"};
        s.attachment = {"[aria-label^='Remove file' i]", "form img[src^='blob:']", "[data-testid*='attachment' i] img",
            "img[src^='blob:']"};
        s.reply = {"[data-message-author-role='assistant']"};
        s.min_image = 200;
        s.exclude = {"/avatar", "profile-picture"};
        break;
    case settings::ChatApp::dola:
        s.composer = {"main div[contenteditable='true']", "div[contenteditable='true']", "textarea"};
        s.send = {"#flow-end-msg-send", "button[class*='send' i]"};
        s.stop = {"button[class*='stop' i]", "button[aria-label*='Stop' i]", "button[class*='pause' i]"};
        s.image = {"img[data-track-key]", "img[src*='rc_gen_image']", "main img[src^='blob:']"};
        s.attachment = {"[class*='attach' i] img", "[class*='upload' i] img", "img[src^='blob:']"};
        s.reply = {"[class*='answer' i]", "[class*='message' i]", "[class*='bubble' i]"};
        s.modes = {"create images"};
        s.mode_ready = "describe the image";
        s.min_image = 256;
        s.exclude = {"/static/image/", "user-avatar", "passport-sign", "avatar", "logo-icon", "/samantha/",
            "conversation-icon"};
        break;
    case settings::ChatApp::custom:
        s.composer = {"main textarea", "textarea", "main div[contenteditable='true']", "div[contenteditable='true']"};
        s.send = {"button[aria-label*='Send' i]", "button[type='submit']", "form button:last-of-type"};
        s.stop = {"button[aria-label*='Stop' i]", "button[aria-label*='Cancel' i]"};
        s.image = {"main img[src^='http']", "main img[src^='blob:']"};
        s.attachment = {"img[src^='blob:']"};
        s.reply = {"[class*='assistant']", "[class*='message']"};
        s.min_image = 200;
        s.exclude = {"avatar", "logo", "/icon", "profile-picture"};
        break;
    }
    return s;
}

// The host must be in the form chat_app_host returns, since the map is searched for the exact
// text. The app kind stored with the entry is not compared: the host alone decides which learned
// lists apply.
Selectors selectors_for_app(settings::ChatApp app, std::string_view host, const std::filesystem::path& learned_folder)
{
    Selectors base = builtin_selectors(app);
    if (learned_folder.empty())
        return base;
    LearnedMap learned = load_learned_selectors(learned_folder);
    auto it = learned.find(std::string(host));
    if (it == learned.end())
        return base;
    return apply_learned_selectors(std::move(base), it->second.selectors);
}

// Learned {"a", "a", " "} over base {"b", "a"} gives {"a", "a", "b"}: the blank goes, the learned
// repeat stays, and the base's "a" is already there.
void merge_selector_list(const std::vector<std::string>& learned, std::vector<std::string>& base)
{
    Texts merged;
    for (const std::string& entry : learned) {
        // Trimming serves only the blank test; the entry is kept with its own spaces.
        if (!trim_white_space(entry).empty())
            merged.push_back(entry);
    }
    for (const std::string& entry : base) {
        // The search covers what was merged so far, so a repeat within the base list is dropped
        // too.
        if (std::find(merged.begin(), merged.end(), entry) == merged.end())
            merged.push_back(entry);
    }
    base = std::move(merged);
}

// Takes the base by value, so the caller's set changes only if the result is assigned back to it.
// Each member pointer picks the same list from both sets.
Selectors apply_learned_selectors(Selectors base, const Selectors& learned)
{
    for (Texts Selectors::*list : learned_lists)
        merge_selector_list(learned.*list, base.*list);
    // Zero is the default for an absent key and so means "nothing learned"; a learned entry cannot
    // set the size to 0.
    if (learned.min_image != 0)
        base.min_image = learned.min_image;
    return base;
}

// The limit counts accepted entries only. With a limit of 2, {"", "a", "b\c", "d", "e"} gives
// {"a", "d"}: the blank and the backslash entry use up no place, and "e" comes too late. Repeats
// are kept.
std::vector<std::string> clean_selector_list(const std::vector<std::string>& proposed, std::size_t limit)
{
    Texts out;
    for (const std::string& entry : proposed) {
        if (out.size() >= limit)
            break;
        std::string_view trimmed = trim_white_space(entry);
        if (trimmed.empty() || trimmed.size() > 200)
            continue;
        // Single quotes pass, so a selector such as img[alt='x'] can still be proposed.
        if (trimmed.find_first_of("\"\\\n") != std::string_view::npos || trimmed.find("</") != std::string_view::npos)
            continue;
        out.emplace_back(trimmed);
    }
    return out;
}

// The dump throws when a selector is not valid UTF-8, as nlohmann's default is strict.
std::string selectors_json(const Selectors& selectors) { return ordered_selectors(selectors).dump(); }

LearnedMap load_learned_selectors(const std::filesystem::path& folder)
{
    try {
        // The catch below takes every error from reading and parsing alike, so callers cannot tell
        // an absent file from a malformed one.
        return read_learned_file(read_file_text(folder / learned_file_name, 16u << 20));
    } catch (...) {
        // A missing, unreadable or malformed file teaches nothing.
        return {};
    }
}

std::string serialize_learned_selectors(const LearnedMap& map)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [host, entry] : map) {
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["learnedAt"] = entry.learned_at;
        // The app is stored as its enum text, not as a number, so reordering the enum leaves saved
        // files readable.
        value["app"] = std::string(to_text(entry.app));
        value["selectors"] = ordered_selectors(entry.selectors);
        document[host] = std::move(value);
    }
    return document.dump(2);
}

// If the change throws, nothing is written and the file stays as it was. The change runs with the
// lock held and must not call this function again, because std::mutex cannot be locked twice by
// one thread.
void update_learned_selectors(const std::filesystem::path& folder, const std::function<void(LearnedMap&)>& change)
{
    // Taken before the load: a writer that read first and locked later could write back a map
    // lacking another's new entry.
    std::lock_guard lock(learned_file_mutex());
    LearnedMap map = load_learned_selectors(folder);
    change(map);
    // The folder may not exist at the first save; when it does, this call does nothing.
    std::filesystem::create_directories(folder);
    write_file_atomic(folder / learned_file_name, serialize_learned_selectors(map));
}

std::vector<LearnedRow> learned_selectors_list(const std::filesystem::path& folder)
{
    std::vector<LearnedRow> rows;
    for (const auto& [host, entry] : load_learned_selectors(folder))
        rows.push_back({host, entry.learned_at, entry.selectors.composer, entry.selectors.send, entry.selectors.image});
    // Compares the times as text, so newest first holds only for stamps whose byte order follows
    // time. The rows arrive in host order from the map, and the stable sort keeps that order among
    // equal times.
    std::stable_sort(
        rows.begin(), rows.end(), [](const LearnedRow& a, const LearnedRow& b) { return a.learned_at > b.learned_at; });
    return rows;
}

} // namespace folvyn::chatapp
