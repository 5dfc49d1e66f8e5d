#pragma once

#include "base/error.hpp"
#include "json/json_text.hpp"
#include "json/record_rules.hpp"
#include "base/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::jobs {

struct Jobs;

// The status texts of a job.
namespace status {
inline constexpr std::string_view queued = "queued";
inline constexpr std::string_view running = "running";
inline constexpr std::string_view cancelling = "cancelling";
inline constexpr std::string_view completed = "completed";
inline constexpr std::string_view failed = "failed";
inline constexpr std::string_view cancelled = "cancelled";
inline constexpr std::string_view interrupted = "interrupted";
} // namespace status

// The chat service that the relay uses to draw a job's page.
enum class CindralProvider { chatgpt, gemini };
std::string_view cindral_provider_text(CindralProvider provider);
std::optional<CindralProvider> cindral_provider_named(std::string_view text);
// Strict: a text naming a provider, else "invalid type: ..., expected a
// provider name" or "unknown variant `x`, expected `chatgpt` or `gemini`".
CindralProvider cindral_provider_from_value(const Json& value);

// A job's metadata: what the window sees of it. Written with its 17 keys in
// this order, absent optional values as null.
struct Job {
    std::string id;
    std::optional<std::string> project_id;
    std::optional<std::string> page_id;
    std::optional<std::string> slot;
    std::optional<std::string> batch_id;
    std::optional<CindralProvider> cindral_provider;
    std::string label; // the title, made once at enqueue
    std::string status;
    std::string command;
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    std::string note; // the changing status line
    std::optional<std::string> error;
    std::optional<std::string> output;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> depends_on;
    bool operator==(const Job&) const = default;
};

// What a job executes: a command name and that command's arguments.
struct Request {
    std::string command;
    Json args;
    bool operator==(const Request&) const = default;
};

// Reads one request as a caller sends it: an object with "command" (text)
// and "args" (any value nested at most as deep as the queue reads back;
// other members ignored) or an array [command, args]. Throws folvyn::Error
// with the reason.
Request job_request_from_value(const Json& value);

// One row as read back; result only when one row is fetched by id.
struct JobRecord {
    Job job;
    Request request;
    std::optional<Json> result;
};

// Compact JSON text of the metadata, keys in record order.
std::string serialize_job_metadata(const Job& job);
// Strict reader: one object within the program's JSON nesting allowance
// (json/json_parse.hpp), duplicate keys refused,
// unknown keys skipped, required keys checked in record order.
Job parse_job_metadata(std::string_view text);
// {"command":...,"args":...}; the args' object keys in byte order, so equal
// requests give equal texts whatever order their keys were sent in.
std::string serialize_job_request(const Request& request);
Request parse_job_request(std::string_view text);
// The metadata as a JSON value (keys in byte order), for command answers.
Json job_metadata_to_value(const Job& job);

// The text held by member `key` of an object; none when the value is not an
// object or the member is missing or not a text.
std::optional<std::string> text_member(const Json& object, std::string_view key);

// Runs reader(value); a failure's message gets the key and ": " in front
// ("label: invalid type: null, expected a string").
template <class Reader>
auto read_keyed(std::string_view key, const Json& value, Reader&& reader) -> decltype(reader(value))
{
    try {
        return reader(value);
    } catch (const Error& e) {
        throw Error(std::string(key) + ": " + e.what());
    }
}

// The provider named by args' "cindralProvider": none when args are not an
// object, lack the key or hold null. Throws "Unknown Cindral provider: choose
// chatgpt or gemini" for any other value.
std::optional<CindralProvider> job_cindral_provider(const Json& args);

// Stamps job.updated_at with the current time, then writes status and
// metadata (and the result text when a result is given; a JSON null is stored
// as the text null). An unknown id changes nothing.
void update_job(Jobs& jobs, Job& job, const Json* result = nullptr);

// update_job for several jobs in one transaction: all are written or none.
void update_jobs(Jobs& jobs, std::vector<Job>& changed);

// The row with this id; throws "Query returned no rows" for an unknown id.
JobRecord fetch_job(Jobs& jobs, std::string_view id);

// The status of one row inside the caller's transaction.
std::string job_status(sqlite::Database& db, std::string_view id);

// Every job, newest first, without results; pageId and slot are taken from
// the request's args. The first row that does not read fails the listing.
std::vector<Job> list_job_records(Jobs& jobs);

} // namespace folvyn::jobs

namespace folvyn {

// The provider as a member of described records (the job metadata, the
// arguments of generate_page_image).
template <>
struct JsonCodec<jobs::CindralProvider> {
    template <class Writer>
    static void write(Writer& writer, jobs::CindralProvider provider)
    {
        writer.value(std::string(jobs::cindral_provider_text(provider)));
    }
    static Json to_value(jobs::CindralProvider provider) { return Json(jobs::cindral_provider_text(provider)); }
    static jobs::CindralProvider read_value(const Json& value) { return jobs::cindral_provider_from_value(value); }
};

// A request as the enqueue command takes it (either form of
// job_request_from_value) and as the interface sends it.
template <>
struct JsonCodec<jobs::Request> {
    template <class Writer>
    static void write(Writer& writer, const jobs::Request& request)
    {
        writer.raw(jobs::serialize_job_request(request));
    }
    static Json to_value(const jobs::Request& request) { return Json{{"command", request.command}, {"args", request.args}}; }
    static jobs::Request read_value(const Json& value) { return jobs::job_request_from_value(value); }
};

} // namespace folvyn
