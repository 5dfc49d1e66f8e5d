// Turning a list of requests into queued jobs, and reading that list.
#include "jobs/queue.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"
#include "json/json_messages.hpp"
#include "json/json_parse.hpp"
#include "base/time.hpp"
#include "jobs/book_names.hpp"
#include "base/sqlite.hpp"
#include "jobs/kinds.hpp"
#include "settings/settings.hpp"

#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

namespace folvyn::jobs {

namespace {

constexpr std::string_view middle_dot_separator = " \u00b7 ";

// Page drawings that name no provider are stamped with the settings' relay
// provider when the relay draws pictures, so the stamp takes part in
// de-duplication and the executor later draws through that provider. Each
// stamped request is a copy; the others are used as they came (none here).
std::vector<std::optional<Request>> relay_stamped(
    std::span<const Request> requests, const std::filesystem::path& app_data)
{
    std::vector<std::optional<Request>> stamped(requests.size());
    std::optional<settings::AppSettings> read;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& request = requests[i];
        if (request.command != "generate_page_image")
            continue;
        if (!read)
            read = settings::read_settings(app_data);
        if (job_cindral_provider(request.args) || read->image_source != settings::ImageSource::cindral)
            continue;
        const std::string& provider = read->cindral_provider;
        if (provider != "chatgpt" && provider != "gemini")
            throw Error("Choose ChatGPT or Gemini in Cindral settings");
        if (!request.args.is_object())
            throw Error("Image job arguments must be an object");
        stamped[i] = request;
        stamped[i]->args["cindralProvider"] = provider;
    }
    return stamped;
}

// The queue reads a stored request back with the program's JSON parser, in
// which the arguments sit one level deep; arguments it could not read back
// are refused here, before anything copies or prints them.
const Json& readable_args(const Json& args)
{
    if (!json_nesting_fits(args, 1))
        throw Error("Job arguments are nested too deeply: at most " + std::to_string(json_nesting_limit - 2) +
            " levels of arrays and objects");
    return args;
}

// What a request becomes before anything is written: its job (without id,
// batch, times and dependency) and its request text.
struct Prepared {
    Job job;
    std::string request_text;
};

Prepared prepare_request(const Request& request, BookNameLookup& books)
{
    auto kind = job_kind_label(request.command);
    if (!kind)
        throw Error("This operation does not support background jobs");
    Prepared prepared;
    Job& job = prepared.job;
    job.project_id = text_member(request.args, "id");
    job.page_id = text_member(request.args, "pageId");
    job.slot = text_member(request.args, "slot");
    job.label = std::string(*kind);
    if (job.project_id) {
        BookNames names = books.names(*job.project_id, job.page_id);
        job.label = names.book;
        job.label += middle_dot_separator;
        job.label += *kind;
        if (names.page) {
            job.label += middle_dot_separator;
            job.label += *names.page;
        }
        if (job.slot) {
            job.label += middle_dot_separator;
            job.label += *job.slot;
        }
    }
    job.cindral_provider = job_cindral_provider(request.args);
    job.status = status::queued;
    job.command = request.command;
    job.note = "Waiting to start";
    readable_args(request.args);
    prepared.request_text = serialize_job_request(request);
    if (prepared.request_text.size() > max_request_bytes)
        throw Error("Job arguments are too large: " + std::to_string(prepared.request_text.size()) +
            " bytes, at most " + std::to_string(max_request_bytes));
    return prepared;
}

} // namespace

Request job_request_from_value(const Json& element)
{
    if (element.is_array()) {
        if (element.size() != 2)
            throw Error(invalid_length_message(element.size(), "struct Request with 2 elements"));
        if (!element[0].is_string())
            throw Error(invalid_type_message(describe_json(element[0]), "a string"));
        return {element[0].get<std::string>(), readable_args(element[1])};
    }
    if (!element.is_object())
        throw Error(invalid_type_message(describe_json(element), "struct Request"));
    auto command = element.find("command");
    if (command == element.end())
        throw Error(missing_field_message("command"));
    if (!command->is_string())
        throw Error(invalid_type_message(describe_json(*command), "a string"));
    auto args = element.find("args");
    if (args == element.end())
        throw Error(missing_field_message("args"));
    return {command->get<std::string>(), readable_args(*args)};
}

namespace {

// The live jobs (queued, running or cancelling) by request text, the oldest
// for each text, read once per call inside its transaction; the call adds the
// jobs it inserts. This answers the reuse look-up of the statement
// "SELECT metadata FROM jobs WHERE request=? AND status IN ('queued','running',
// 'cancelling') ORDER BY seq LIMIT 1" for every request of a large batch
// without a table scan each.
class LiveRequests {
public:
    explicit LiveRequests(sqlite::Database& db)
    {
        auto statement = db.prepare(
            "SELECT request, metadata FROM jobs WHERE status IN ('queued','running','cancelling') ORDER BY seq");
        while (statement.step())
            m_metadata.try_emplace(statement.text(0), statement.text(1));
    }

    std::optional<Job> find(const std::string& request_text) const
    {
        auto it = m_metadata.find(request_text);
        if (it == m_metadata.end())
            return std::nullopt;
        return parse_job_metadata(it->second);
    }

    void add(const std::string& request_text, std::string metadata)
    {
        m_metadata.try_emplace(request_text, std::move(metadata));
    }

private:
    std::unordered_map<std::string, std::string> m_metadata;
};

} // namespace

std::optional<std::string_view> job_kind_label(std::string_view command)
{
    if (const std::optional<JobKind> kind = find_job_kind(command))
        return kind->label;
    return std::nullopt;
}

std::vector<Job> enqueue_jobs(Jobs& jobs, const app::Store& store, std::span<const Request> requests, bool sequential)
{
    if (requests.empty())
        throw Error("Choose between 1 and 10000 jobs");
    const std::vector<std::optional<Request>> stamped = relay_stamped(requests, store.app_data);
    if (requests.size() > max_enqueue)
        throw Error("Choose between 1 and 10000 jobs");

    BookNameLookup books(store.projects);
    std::vector<Prepared> prepared;
    prepared.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        prepared.push_back(prepare_request(stamped[i] ? *stamped[i] : requests[i], books));

    std::vector<Job> answered;
    answered.reserve(prepared.size());
    std::lock_guard connection(jobs.connection_lock);
    sqlite::Transaction transaction(jobs.db, sqlite::Begin::deferred);
    const std::string batch_id = uuid_v4();
    const std::string now = utc_now();
    LiveRequests live(jobs.db);
    auto insert = jobs.db.prepare("INSERT INTO jobs(id,status,request,metadata) VALUES(?,?,?,?)");
    std::optional<std::string> previous;
    for (Prepared& item : prepared) {
        if (auto reused = live.find(item.request_text)) {
            answered.push_back(std::move(*reused));
        } else {
            Job& job = item.job;
            job.id = uuid_v4();
            job.batch_id = batch_id;
            job.created_at = now;
            job.updated_at = now;
            if (sequential)
                job.depends_on = previous;
            std::string metadata = serialize_job_metadata(job);
            insert.reset();
            insert.bind(1, std::string_view(job.id))
                .bind(2, std::string_view(job.status))
                .bind(3, std::string_view(item.request_text))
                .bind(4, std::string_view(metadata));
            insert.run();
            live.add(item.request_text, std::move(metadata));
            answered.push_back(std::move(job));
        }
        previous = answered.back().id;
    }
    insert.reset();
    transaction.commit();
    return answered;
}

} // namespace folvyn::jobs
