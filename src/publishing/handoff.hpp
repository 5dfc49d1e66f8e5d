#pragma once

// The publishing hand-off: a finished book checked, packed into a one-time
// bundle in its "out" folder and offered to the browser helper through the
// loopback endpoint (publishing/endpoint.hpp), with the browser opened on
// the hand-off page. The token travels only in the page address's fragment
// and in memory.

#include "json/record.hpp"
#include "model/project.hpp"
#include "publishing/bundle.hpp"
#include "publishing/endpoint.hpp"
#include "publishing/handoff_tables.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::publishing {

// One row of the store's AI disclosure: how much of the work an AI made and
// with which tools.
struct AiDisclosureRow {
    std::string extent;
    std::string tools;

    bool operator==(const AiDisclosureRow&) const = default;
};

struct AiDisclosure {
    bool ai_generated = false;
    AiDisclosureRow text;
    AiDisclosureRow images;
    AiDisclosureRow translations;

    bool operator==(const AiDisclosure&) const = default;
};

// What the program's records say about how one drawing or text was made.
struct AiToolUse {
    bool image = false; // else text
    std::string page_id; // empty: not a page (the cover, a plan, an assistant turn)
    std::string tool; // the product name shown to the store
};

// The disclosure the records of a book support: its pictures made by the
// program's drawing (the pages' and the cover's recorded sources, and the
// drawings the AI log holds for the book) and whether it holds page text.
// Pictures the user brought are not disclosed; page text is disclosed as
// AI-written, since the program does not record who typed it.
AiDisclosure derive_ai_disclosure(const model::Project& project, const std::vector<AiToolUse>& uses);

// The uses of AI the log of the application-data folder holds for a book.
std::vector<AiToolUse> logged_ai_uses(const std::filesystem::path& app_data, std::string_view book_id);

// The disclosure as a preparation carries it.
struct AiDisclosureAnswers {
    AiDisclosureRow images;
    AiDisclosureRow text;
    AiDisclosureRow translations;
};

// The publishing answers handed to the helper (its `Preparation`), which
// checks them again. The members are declared in the byte order of their
// keys, the order in which the session writes them.
struct Preparation {
    bool accept_terms = false;
    bool adult_content = false;
    AiDisclosureAnswers ai_disclosure;
    bool ai_generated = false;
    std::string amazon_com_price;
    std::string author_first;
    std::string author_last;
    bool authorize_publish = false;
    std::string completion;
    std::string finish;
    std::string isbn_choice;
    std::string language;
    bool large_print = false;
    bool low_content = false;
    bool replace_files = false;
    std::string rights;
    bool worldwide_rights = false;
};

// What the endpoint serves the helper for one hand-off.
struct HandoffSession {
    std::string format{handoff_format};
    Preparation preparation;
    std::string project_id;
    std::string session_id;
    int version = handoff_version;
};

// What is wrong with a book's publishing answers, in the order the hand-off
// checks them ("Enter the author or pen name", "Choose the language", ...).
std::vector<Blocker> preparation_refusals(const model::Project& project, bool authorized);

// The publishing answers of a book; throws the first of its refusals.
Preparation handoff_preparation(const model::Project& project, bool authorized, const AiDisclosure& disclosure);

// The session with a fresh id as compact JSON, keys in byte order.
std::string handoff_session(const model::Project& project, const Preparation& preparation);

// 64 lower-case hex digits from the system's random source.
std::string handoff_token();

// Starts a program with its arguments, not waited for, its standard
// streams on /dev/null. Throws "Could not open the publishing browser" with
// the system's error.
using BrowserOpener = std::function<void(const std::filesystem::path& browser, const std::string& address)>;
void open_publishing_browser(const std::filesystem::path& browser, const std::string& address);

// What a hand-off finds before it packs anything, with every refusal it
// would give, in the order it checks them: the browser, the helper's
// pairing, the answers, the categories, then the bundle's own checks. The
// hand-off starts only when there are none; the publishing sheet lists them.
struct HandoffReadiness {
    std::filesystem::path browser;
    std::string key; // the helper's pairing key
    std::optional<model::Project> project; // absent only when an earlier refusal stands for a book not loaded
    std::vector<Blocker> blockers;
};

// Throws only when the book cannot be loaded and nothing before it refused.
HandoffReadiness handoff_readiness(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    std::string_view id, bool authorized);

struct HandoffRequest {
    std::filesystem::path projects;
    std::filesystem::path app_data;
    std::string id;
    bool authorized = false;
    BundleProgress progress;
    BrowserOpener open_browser = open_publishing_browser;
    EndpointTimes times;
};

// The whole hand-off; returns once the browser has been started and the
// endpoint serves on a thread of its own. Starting a hand-off stops the
// endpoint of the one before. A failure after the bundle was written
// removes it again. Refused until the browser helper has been prepared with
// its pairing key.
void start_publishing_handoff(const HandoffRequest& request);

// Asks the endpoint that still waits, if any, to stop.
void stop_publishing_handoff();

} // namespace folvyn::publishing

namespace folvyn {

template <>
struct RecordInfo<publishing::AiDisclosureRow> {
    using R = publishing::AiDisclosureRow;
    static constexpr std::string_view name = "AiDisclosureRow";
    static constexpr auto fields = std::tuple{field("extent", &R::extent), field("tools", &R::tools)};
};

template <>
struct RecordInfo<publishing::AiDisclosure> {
    using R = publishing::AiDisclosure;
    static constexpr std::string_view name = "AiDisclosure";
    static constexpr auto fields = std::tuple{
        field("aiGenerated", &R::ai_generated),
        field("text", &R::text),
        field("images", &R::images),
        field("translations", &R::translations),
    };
};

template <>
struct RecordInfo<publishing::AiDisclosureAnswers> {
    using R = publishing::AiDisclosureAnswers;
    static constexpr std::string_view name = "AiDisclosureAnswers";
    static constexpr auto fields = std::tuple{
        field("images", &R::images),
        field("text", &R::text),
        field("translations", &R::translations),
    };
};

template <>
struct RecordInfo<publishing::Preparation> {
    using R = publishing::Preparation;
    static constexpr std::string_view name = "Preparation";
    static constexpr auto fields = std::tuple{
        field("acceptTerms", &R::accept_terms),
        field("adultContent", &R::adult_content),
        field("aiDisclosure", &R::ai_disclosure),
        field("aiGenerated", &R::ai_generated),
        field("amazonComPrice", &R::amazon_com_price),
        field("authorFirst", &R::author_first),
        field("authorLast", &R::author_last),
        field("authorizePublish", &R::authorize_publish),
        field("completion", &R::completion),
        field("finish", &R::finish),
        field("isbnChoice", &R::isbn_choice),
        field("language", &R::language),
        field("largePrint", &R::large_print),
        field("lowContent", &R::low_content),
        field("replaceFiles", &R::replace_files),
        field("rights", &R::rights),
        field("worldwideRights", &R::worldwide_rights),
    };
};

template <>
struct RecordInfo<publishing::HandoffSession> {
    using R = publishing::HandoffSession;
    static constexpr std::string_view name = "HandoffSession";
    static constexpr auto fields = std::tuple{
        field("format", &R::format),
        field("preparation", &R::preparation),
        field("projectId", &R::project_id),
        field("sessionId", &R::session_id),
        field("version", &R::version),
    };
};

} // namespace folvyn
