/*
 * Checks a book, packs it and sets up the one-time endpoint that gives it to the browser helper.
 * The work runs as a pipeline: readiness gathers the browser, the pairing key, the loaded book and
 * its blockers; the AI log and the book's own history become a disclosure; that becomes the
 * preparation and the session text; then the bundle is packed, the endpoint thread started and the
 * browser opened. The later steps rely on a readiness without blockers, since otherwise the book
 * may not be loaded. The one state kept between calls is the newest endpoint's stop flag, guarded
 * by a mutex and shared with the serving thread.
 */
#include "publishing/handoff.hpp"

#include "base/error.hpp"
#include "base/exit_tasks.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/process.hpp"
#include "base/unicode.hpp"
#include "chrome/find_browser.hpp"
#include "helper/helper.hpp"
#include "json/json_parse.hpp"
#include "json/record_text_writer.hpp"
#include "platform/book_paths.hpp"
#include "publishing/work_files.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace folvyn::publishing {

namespace {

// Inclusive: three drawn pictures still count as few, the fourth makes them many.
constexpr std::size_t few_images = 3;

// The stop flag of the newest endpoint; a new hand-off stops the one before.
std::mutex active_mutex;
// Read and replaced under active_mutex. It is not cleared when an endpoint ends, so it may point
// at the flag of a finished one; the shared ownership keeps that flag alive and setting it again
// changes nothing.
std::shared_ptr<std::atomic<bool>> active_stop;

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    return std::ranges::any_of(prefixes, [&](std::string_view p) { return text.starts_with(p); });
}

// The recorded notes of a drawing the program made ("generated",
// "generated from the front", "refined: ...").
bool drawn_by_ai(std::string_view how) { return starts_with_any(how, {"generated", "refined"}); }

// Joins whole names with ", " and stops at the first that would take the text past 100 code
// points, so a name is not cut and later, shorter ones are not tried. An empty list, or a first
// name that is too long by itself, gives the fallback name.
std::string joined_tools(const std::vector<std::string>& tools)
{
    std::string text;
    for (const std::string& tool : tools) {
        const std::string next = text.empty() ? tool : text + ", " + tool;
        if (code_point_count(next) > 100) // the store's limit for this answer
            break;
        text = next;
    }
    return text.empty() ? "ChatGPT" : text;
}

// Keeps the order of first use and drops repeats, so the joined text names each tool once.
std::vector<std::string> tools_of(const std::vector<AiToolUse>& uses, bool image)
{
    std::vector<std::string> tools;
    for (const AiToolUse& use : uses) {
        if (use.image == image && std::ranges::find(tools, use.tool) == tools.end())
            tools.push_back(use.tool);
    }
    return tools;
}

// A page counts when its has_text flag is set, even if its texts are empty, or when one of its
// texts holds more than white space.
bool has_page_text(const model::Project& project)
{
    return std::ranges::any_of(project.pages, [](const model::Page& page) {
        return page.has_text || std::ranges::any_of(page.texts, [](const model::PageText& t) {
            return !trim_white_space(t.text).empty();
        });
    });
}

// Accepts one to four digits, optionally followed by a dot and one or two more: "12.99" splits
// into "12" and "99" and passes. "5." fails on its empty fraction, ".99" on its empty whole part,
// and "1.2.3" because its fraction "2.3" is three characters long.
bool valid_price(std::string_view price)
{
    const std::size_t dot = price.find('.');
    const std::string_view whole = price.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : price.substr(dot + 1);
    auto digits = [](std::string_view s) { return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; }); };
    if (whole.size() > 4 || !digits(whole))
        return false;
    if (dot != std::string_view::npos && (fraction.size() > 2 || !digits(fraction)))
        return false;
    // Tests for a positive amount without converting to a number: one non-zero digit is enough, so
    // "0.01" passes and "0.00" does not.
    return std::ranges::any_of(price, [](char c) { return c >= '1' && c <= '9'; });
}

// The match is exact, including case. Entries that are not objects, or have no string "value", are
// passed over, while a list that is not an array throws instead of refusing the language.
bool known_language(std::string_view language)
{
    const Json list = parse_json_value(helper::helper_file("languages.json"));
    if (!list.is_array())
        throw Error("languages");
    return std::ranges::any_of(list, [&](const Json& entry) {
        auto value = entry.is_object() ? entry.find("value") : entry.end();
        return entry.is_object() && value != entry.end() && value->is_string()
            && value->get_ref<const std::string&>() == language;
    });
}

// The tests go from specific to general: an exact model name first, then the prefix, where
// "gemini" anywhere in the name decides, and the provider only when neither matched.
std::string tool_of_log_entry(const settings::AiLogEntry& entry)
{
    const std::string& model = entry.model;
    if (model == "ChatGPT" || model == "Dola")
        return model;
    if (model.starts_with("cindral"))
        return model.find("gemini") != std::string::npos ? "Gemini" : "ChatGPT";
    return entry.provider == settings::AiProvider::open_ai ? "ChatGPT" : "Gemini";
}

} // namespace

// Counts pictures, not drawing runs: a page adds one however often it was redrawn, and each cover
// panel adds one. Two drawn pages and a drawn front make three, still few; a drawn back as well
// makes four, many.
AiDisclosure derive_ai_disclosure(const model::Project& project, const std::vector<AiToolUse>& uses)
{
    std::set<std::string> drawn_pages;
    for (const model::Page& page : project.pages) {
        // A page without a picture file is not counted, even if its history or the log holds a
        // drawing.
        if (trim_white_space(page.file).empty())
            continue;
        const bool recorded = std::ranges::any_of(page.history, [](const auto& v) { return drawn_by_ai(v.how); });
        const bool logged = std::ranges::any_of(
            uses, [&](const AiToolUse& use) { return use.image && use.page_id == page.id; });
        if (recorded || logged)
            drawn_pages.insert(page.id);
    }
    std::size_t drawn = drawn_pages.size();
    for (const std::optional<std::string>& panel : {project.cover.front, project.cover.back}) {
        // Only the version whose file is the panel in use matters, so a drawn cover that was later
        // replaced does not count. For pages, by contrast, one drawn entry anywhere in the history
        // is enough.
        if (panel && std::ranges::any_of(project.cover.versions, [&](const model::CoverVersion& v) {
                return v.file == *panel && drawn_by_ai(v.how);
            }))
            ++drawn;
    }

    const AiDisclosureRow none{std::string(ai_extent_none), ""};
    AiDisclosure disclosure;
    disclosure.translations = none;
    if (drawn == 0)
        disclosure.images = none;
    else
        disclosure.images = {std::string(drawn <= few_images ? ai_images_few : ai_images_many),
            joined_tools(tools_of(uses, true))};
    if (has_page_text(project))
        disclosure.text = {std::string(ai_text_some_sections), joined_tools(tools_of(uses, false))};
    else
        disclosure.text = none;
    // Derived from the two extents, so it has to follow both assignments above.
    disclosure.ai_generated = disclosure.text.extent != ai_extent_none || disclosure.images.extent != ai_extent_none;
    return disclosure;
}

// Leaves out failed calls, other books' entries and vision calls. Whatever is left and is not an
// image call is recorded as a text use.
std::vector<AiToolUse> logged_ai_uses(const fs::path& app_data, std::string_view book_id)
{
    std::vector<AiToolUse> uses;
    for (const settings::AiLogEntry& entry : settings::read_ai_log(app_data, settings::no_ai_log_limit)) {
        if (!entry.ok || entry.book_id != book_id || entry.kind == settings::ModelKind::vision)
            continue;
        uses.push_back({entry.kind == settings::ModelKind::image, entry.page_id, tool_of_log_entry(entry)});
    }
    return uses;
}

// The order matters to callers: handoff_preparation throws only the first entry, while
// handoff_readiness passes them all on.
std::vector<Blocker> preparation_refusals(const model::Project& project, bool authorized)
{
    const model::Settings& publishing = project.publishing;
    std::vector<Blocker> out;
    if (trim_white_space(project.author).empty() || code_point_count(project.author) > 100)
        out.push_back({"Enter the author or pen name", "", "author", {}});
    if (!known_language(publishing.language))
        out.push_back({"Choose the language", "", "language", {}});
    if (std::ranges::find(cover_finishes, publishing.finish) == cover_finishes.end())
        out.push_back({"Choose cover finish", "", "finish", {}});
    if (std::ranges::find(completions, publishing.completion) == completions.end())
        out.push_back({"Choose how to finish", "", "completion", {}});
    // Price, rights and authorization are asked for only when publishing directly; with another
    // completion an empty price is no refusal.
    if (publishing.completion == publish_directly) {
        if (!valid_price(publishing.amazon_com_price))
            out.push_back({"Enter a positive Amazon.com price with up to two decimal places", "", "price", {}});
        if (!publishing.worldwide_rights || !authorized)
            out.push_back({"Confirm worldwide rights and authorize publication at this price", "", "authorize", {}});
    }
    return out;
}

Preparation handoff_preparation(const model::Project& project, bool authorized, const AiDisclosure& disclosure)
{
    // Checked here too, so a preparation cannot be built from refused answers, whoever calls.
    if (const std::vector<Blocker> refusals = preparation_refusals(project, authorized); !refusals.empty())
        throw Error(refusals.front().text);
    const model::Settings& publishing = project.publishing;
    // Terms and publication are both accepted on this one condition. That holds because the
    // refusals above have already thrown for a direct publication without authorization.
    const bool direct = publishing.completion == publish_directly;
    Preparation preparation;
    preparation.accept_terms = direct;
    preparation.ai_disclosure = {disclosure.images, disclosure.text, disclosure.translations};
    preparation.ai_generated = disclosure.ai_generated;
    preparation.amazon_com_price = publishing.amazon_com_price;
    // The whole pen name goes in as the last name; author_first keeps its empty default, as
    // adult_content and replace_files keep false.
    preparation.author_last = project.author;
    preparation.authorize_publish = direct;
    preparation.completion = publishing.completion;
    preparation.finish = publishing.finish;
    preparation.isbn_choice = publishing.low_content ? isbn_none : isbn_free;
    preparation.language = publishing.language;
    preparation.large_print = publishing.large_print;
    preparation.low_content = publishing.low_content;
    preparation.rights = rights_owned;
    preparation.worldwide_rights = publishing.worldwide_rights;
    return preparation;
}

// Each call draws a new session id, so two sessions for the same book differ even when their
// answers are equal.
std::string handoff_session(const model::Project& project, const Preparation& preparation)
{
    HandoffSession session;
    session.preparation = preparation;
    session.project_id = project.id;
    session.session_id = uuid_v4();
    return to_json_compact(session);
}

// A UUID is 32 hex digits once its dashes are gone, so two give the 64 the endpoint expects. Each
// has 122 random bits, the rest being fixed version and variant bits, which makes 244 in all.
std::string handoff_token()
{
    std::string token;
    for (int i = 0; i < 2; ++i) {
        std::string id = uuid_v4();
        std::erase(id, '-');
        token += id;
    }
    return token;
}

void open_publishing_browser(const fs::path& browser, const std::string& address)
{
    pid_t child = 0;
    try {
        // A session of its own, so the browser outlives the program and no
        // terminal signal of ours reaches it; the user's own umask, so what
        // they download in it is not private to them.
        child = spawn_detached(browser, {"--new-tab", address}, SpawnSetup{{}, Detach::session, users_umask()});
    } catch (const Error&) {
        rethrow_with_context("Could not open the publishing browser");
    }
    // The browser is still our child although it has its own session; unless it is waited for, it
    // would stay a zombie after exiting for as long as the program runs.
    reap_in_background(child);
}

// Only sets the flag and returns at once, without waiting for the endpoint to end. Does nothing
// when no hand-off has been started.
void stop_publishing_handoff()
{
    std::lock_guard lock(active_mutex);
    if (active_stop)
        active_stop->store(true);
}

HandoffReadiness handoff_readiness(
    const fs::path& projects, const fs::path& app_data, std::string_view id, bool authorized)
{
    HandoffReadiness ready;
    try {
        // The inner handler puts the advice in front of the cause, the outer one turns the whole
        // chain into a blocker, so the checks after it still run.
        try {
            ready.browser = chrome::find_browser_executable(settings::read_settings(app_data).browser_path);
        } catch (...) {
            rethrow_with_context("Desktop publishing requires Microsoft Edge or Google Chrome. Install one and add "
                                 "Vellora Helper using Set up browser helper, then try again.");
        }
    } catch (...) {
        ready.blockers.push_back({error_chain_text(std::current_exception()), "", "browser", {}});
    }
    // Only the helper this program prepared holds the key that proves its
    // requests; without it nothing is offered.
    try {
        ready.key = helper::read_pairing_key(helper::helper_folder(app_data));
    } catch (...) {
        ready.blockers.push_back({error_chain_text(std::current_exception()), "helper", "helper", {}});
    }
    try {
        ready.project = store::load_book(projects, id);
    } catch (...) {
        // With an earlier blocker the load error is dropped and the project stays empty; callers
        // must therefore look at the blockers before using the project.
        if (ready.blockers.empty())
            throw;
        return ready;
    }
    const model::Project& project = *ready.project;
    for (Blocker& blocker : preparation_refusals(project, authorized))
        ready.blockers.push_back(std::move(blocker));
    try {
        if (std::optional<Blocker> refusal = category_blocker(project.listing.categories))
            ready.blockers.push_back(std::move(*refusal));
    } catch (...) {
        ready.blockers.push_back({error_chain_text(std::current_exception()), "", "", {}});
    }
    for (Blocker& blocker : bundle_blockers(project, platform::project_dir(projects, id)))
        ready.blockers.push_back(std::move(blocker));
    return ready;
}

void start_publishing_handoff(const HandoffRequest& request)
{
    HandoffReadiness ready = handoff_readiness(request.projects, request.app_data, request.id, request.authorized);
    // Must come before the project is dereferenced below: an empty blocker list is what guarantees
    // that the book was loaded.
    if (!ready.blockers.empty())
        throw Error(ready.blockers.front().text);
    const fs::path& browser = ready.browser;
    std::string key = std::move(ready.key);
    const model::Project& project = *ready.project;
    const AiDisclosure disclosure = derive_ai_disclosure(project, logged_ai_uses(request.app_data, project.id));
    const Preparation preparation = handoff_preparation(project, request.authorized, disclosure);

    const fs::path book_folder = platform::project_dir(request.projects, request.id);
    // A fresh name for each hand-off keeps this bundle apart from that of an earlier endpoint,
    // which may still be serving its file or about to delete it.
    const fs::path bundle = book_folder / "out" / (std::string(handoff_bundle_prefix) + uuid_v4() + ".zip");
    // Later hand-offs do not register the exit task again; the one task reaches whichever endpoint
    // is newest when it runs.
    static std::once_flag stop_at_exit;
    std::call_once(stop_at_exit, [] { add_exit_task(stop_publishing_handoff); });
    keep_work_path(bundle);
    // Made outside the try block so that the handler can set it; the server and active_stop hold
    // the same flag.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    try {
        pack_publishing_bundle(project, book_folder, bundle, request.progress);
        // The initializers follow the member order of HandoffServer and are evaluated left to
        // right. The bundle has to be packed by now, because its SHA-256 is taken from the
        // finished file.
        HandoffServer server{Listener(), handoff_token(), std::move(key), bundle,
            bundle_file_entry(bundle, "bundle")["sha256"].get<std::string>(), handoff_session(project, preparation),
            std::string(helper::helper_file("handoff.html")), stop, request.times};
        // Built before the server is moved into the thread, which takes the listener and the token
        // with it.
        const std::string address =
            "http://" + server.listener.host() + std::string(handoff_page_path) + "#" + server.token;
        {
            // The earlier endpoint is stopped only once this one has its bundle and its socket, so
            // a failed packing leaves it serving. Stopping and replacing under one lock keeps
            // stop_publishing_handoff from hitting the old flag in between.
            std::lock_guard lock(active_mutex);
            if (active_stop)
                active_stop->store(true);
            active_stop = stop;
        }
        // The detached thread owns its server by value, so nothing in it refers to this function's
        // locals. The socket is already listening, so a browser that connects before the thread
        // first looks waits in the queue.
        std::thread(serve_handoff, std::move(server)).detach();
        request.open_browser(browser, address);
    } catch (...) {
        // Nothing will fetch the bundle: the endpoint, when it started,
        // stops and deletes it; otherwise it goes here.
        stop->store(true);
        // The overload with an error code does not throw, so a failed removal cannot replace the
        // error being rethrown, and a file the endpoint has already deleted is no error.
        std::error_code ignored;
        fs::remove(bundle, ignored);
        forget_work_path(bundle);
        throw;
    }
}

} // namespace folvyn::publishing
