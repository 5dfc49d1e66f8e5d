/*
 * Turns jobs and requests into the JSON texts kept in the jobs table and back, and runs the
 * statements that read and update its rows. A job's status is stored twice, in its own column and
 * inside the metadata, and one UPDATE writes both so that they agree. The functions given a Jobs
 * take connection_lock themselves and parse what they read after releasing it; job_status leaves
 * locking to its caller. A read, change and write back is therefore several lockings, which
 * cancel_job and retry_job hold together with running_lock.
 */
#include "jobs/records.hpp"

#include "base/error.hpp"
#include "json/json_messages.hpp"
#include "json/json_object.hpp"
#include "json/json_parse.hpp"
#include "json/json_value_read.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "json/record_value_writer.hpp"
#include "base/time.hpp"
#include "base/sqlite.hpp"
#include "jobs/fields.hpp"
#include "jobs/jobs.hpp"

#include <string>
#include <tuple>

namespace folvyn::jobs {

namespace {

// Writes status and metadata; the result only when one is bound.
constexpr std::string_view update_sql = "UPDATE jobs SET status=?, metadata=?, result=COALESCE(?,result) WHERE id=?";
constexpr std::string_view unknown_provider_text = "Unknown Cindral provider: choose chatgpt or gemini";

// The record name serves only the error message: with "Job", the text [1] is refused because a
// "struct Job" was expected.
Json object_of(std::string_view text, std::string_view record)
{
    Json value = parse_json_value(text, {.unique_top_keys = true});
    if (!value.is_object())
        throw Error(invalid_type_message(describe_json(value), "struct " + std::string(record)));
    return value;
}

} // namespace

} // namespace folvyn::jobs

namespace folvyn {


} // namespace folvyn

namespace folvyn::jobs {

// These texts go into stored metadata, so they must stay the ones cindral_provider_named accepts,
// or saved jobs no longer read back.
std::string_view cindral_provider_text(CindralProvider provider)
{
    return provider == CindralProvider::chatgpt ? "chatgpt" : "gemini";
}

std::optional<CindralProvider> cindral_provider_named(std::string_view text)
{
    if (text == "chatgpt")
        return CindralProvider::chatgpt;
    if (text == "gemini")
        return CindralProvider::gemini;
    return std::nullopt;
}

CindralProvider cindral_provider_from_value(const Json& value)
{
    if (!value.is_string())
        throw Error(invalid_type_message(describe_json(value), "a provider name"));
    const auto& text = value.get_ref<const std::string&>();
    if (auto provider = cindral_provider_named(text))
        return *provider;
    throw Error(unknown_variant_message(text, {"chatgpt", "gemini"}));
}

std::string serialize_job_metadata(const Job& job)
{
    std::string out;
    out.reserve(512);
    write_json_compact(out, job);
    return out;
}

Job parse_job_metadata(std::string_view text) { return from_json_value<Job>(object_of(text, "Job")); }

std::string serialize_job_request(const Request& request)
{
    std::string out;
    JsonObjectText(out).text("command", request.command).raw("args", json_compact(request.args)).close();
    return out;
}

Request parse_job_request(std::string_view text)
{
    Json value = object_of(text, "Request");
    Request request;
    auto command = value.find("command");
    // The command's type is checked before args is looked at, so {"command":5} fails with a
    // message starting "command: " and not with the missing args.
    if (command != value.end())
        request.command = read_keyed("command", *command, read_json_string);
    auto args = value.find("args");
    if (command == value.end())
        throw Error(missing_field_message("command"));
    // Only an absent key fails. A null args is accepted, which end_unreadable_row relies on when
    // it writes a replacement request.
    if (args == value.end())
        throw Error(missing_field_message("args"));
    request.args = std::move(*args);
    return request;
}

Json job_metadata_to_value(const Job& job) { return to_json_value(job); }

std::optional<std::string> text_member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<CindralProvider> job_cindral_provider(const Json& args)
{
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find("cindralProvider");
    if (it == args.end() || it->is_null())
        return std::nullopt;
    // A number and an unknown name both fall through to the same error, unlike in
    // cindral_provider_from_value, which tells them apart.
    if (it->is_string()) {
        if (auto provider = cindral_provider_named(it->get_ref<const std::string&>()))
            return provider;
    }
    throw Error(std::string(unknown_provider_text));
}

void update_jobs(Jobs& jobs, std::vector<Job>& changed)
{
    if (changed.empty())
        return;
    // One time is taken for the whole batch, so all its jobs carry the same updated_at.
    std::string now = utc_now();
    std::lock_guard lock(jobs.connection_lock);
    sqlite::Transaction transaction(jobs.db, sqlite::Begin::deferred);
    auto statement = jobs.db.prepare(update_sql);
    for (Job& job : changed) {
        job.updated_at = now;
        statement.reset();
        // The NULL third value makes COALESCE keep the stored result. The metadata text is a
        // temporary that lives until the end of this full expression, so run() belongs in the same
        // chain.
        statement.bind(1, std::string_view(job.status))
            .bind(2, std::string_view(serialize_job_metadata(job)))
            .bind_null(3)
            .bind(4, std::string_view(job.id))
            .run();
    }
    // SQLite refuses a commit while a writing statement is still in progress, so the last UPDATE
    // is reset first.
    statement.reset();
    transaction.commit();
}

void update_job(Jobs& jobs, Job& job, const Json* result)
{
    job.updated_at = utc_now();
    std::string metadata = serialize_job_metadata(job);
    std::optional<std::string> result_text;
    // Without a result the column keeps its old value. A JSON null becomes the text null, which is
    // not an SQL NULL, so it replaces the old result; retry_job clears results this way.
    if (result)
        result_text = json_compact(*result);
    std::lock_guard lock(jobs.connection_lock);
    jobs.db.prepare(update_sql)
        .bind(1, std::string_view(job.status))
        .bind(2, std::string_view(metadata))
        .bind(3, result_text)
        .bind(4, std::string_view(job.id))
        .run();
}

JobRecord fetch_job(Jobs& jobs, std::string_view id)
{
    std::string metadata;
    std::string request;
    std::optional<std::string> result;
    {
        std::lock_guard lock(jobs.connection_lock);
        auto statement = jobs.db.prepare("SELECT metadata, request, result FROM jobs WHERE id=?");
        statement.bind(1, id);
        if (!statement.step())
            throw Error("Query returned no rows");
        metadata = statement.text(0);
        request = statement.text(1);
        result = statement.optional_text(2);
    }
    JobRecord record{parse_job_metadata(metadata), parse_job_request(request), std::nullopt};
    // A stored text null gives a result holding JSON null, while an SQL NULL leaves the result
    // absent.
    if (result) {
        record.result = parse_json_value(*result);
    }
    return record;
}

std::string job_status(sqlite::Database& db, std::string_view id)
{
    auto statement = db.prepare("SELECT status FROM jobs WHERE id=?");
    statement.bind(1, id);
    if (!statement.step())
        throw Error("Query returned no rows");
    return statement.text(0);
}

std::vector<Job> list_job_records(Jobs& jobs)
{
    std::vector<std::pair<std::string, std::string>> rows;
    {
        std::lock_guard lock(jobs.connection_lock);
        // cancel_job walks this newest-first list backwards, so it meets a job before those queued
        // later that depend on it.
        auto statement = jobs.db.prepare("SELECT metadata, request FROM jobs ORDER BY seq DESC");
        while (statement.step())
            rows.emplace_back(statement.text(0), statement.text(1));
    }
    std::vector<Job> listed;
    listed.reserve(rows.size());
    for (const auto& [metadata, request_text] : rows) {
        Job job = parse_job_metadata(metadata);
        Request request = parse_job_request(request_text);
        // Both fields are overwritten even when args lack them. cancel_job writes listed
        // dependants back, so these values also reach their stored metadata.
        job.page_id = text_member(request.args, "pageId");
        job.slot = text_member(request.args, "slot");
        listed.push_back(std::move(job));
    }
    return listed;
}

} // namespace folvyn::jobs
