// Opening the job table and the start-up recovery. Neither lets one damaged
// row or a damaged file keep the program from starting: a file that is not a
// sound job table is kept aside and replaced by a new one, a row that does not
// read is ended as failed, and what happened is reported.
#include "jobs/jobs.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "jobs/queue.hpp"

#include <cstdio>
#include <fstream>
#include <set>

namespace folvyn::jobs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view schema_batch =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;\n"
    "            CREATE TABLE IF NOT EXISTS jobs (seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "            id TEXT NOT NULL UNIQUE, status TEXT NOT NULL, request TEXT NOT NULL,\n"
    "            metadata TEXT NOT NULL, result TEXT);\n"
    "            CREATE INDEX IF NOT EXISTS jobs_status ON jobs(status, seq);";

constexpr std::string_view interrupted_note = "The app closed during this job. Check its output before retrying.";
constexpr std::string_view unreadable_note = "This job's record could not be read, so the job was ended.";
constexpr std::string_view unreadable_error = "The job's record in the queue is damaged";
constexpr std::string_view unreadable_label = "Unreadable job";

// The columns every statement of the queue uses, in table order.
const std::vector<std::string> job_columns{"seq", "id", "status", "request", "metadata", "result"};

// The file is not a job table we can use; the message says why.
class DamagedTable : public Error {
public:
    using Error::Error;
};

bool is_damage_code(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The check's report on one short line, for the line on standard error.
std::string one_line(std::string text)
{
    constexpr std::size_t shown = 200;
    const std::string_view banner = "*** in database main ***";
    if (text.starts_with(banner))
        text.erase(0, banner.size());
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
    if (text.size() > shown)
        text = to_valid_utf8(text.substr(0, shown)) + "...";
    return text;
}

// The integrity check of the pages and the shape of the table, when it exists.
void check_table(sqlite::Database& db)
{
    {
        auto check = db.prepare("PRAGMA quick_check");
        if (check.step() && check.text(0) != "ok")
            throw DamagedTable("the integrity check found: " + one_line(check.text(0)));
    }
    std::vector<std::string> columns;
    auto info = db.prepare("PRAGMA table_info(jobs)");
    while (info.step())
        columns.push_back(info.text(1));
    if (!columns.empty() && columns != job_columns)
        throw DamagedTable("its jobs table does not have the columns of a job queue");
}

// SQLite deletes a journal it finds beside a file that is not a database as
// it opens it; the header is checked first so that a damaged file is kept
// aside together with its journal.
void check_header(const fs::path& path)
{
    // Something else under the name is never opened (a FIFO would block the
    // start, a link would write elsewhere): it goes aside like a damaged file.
    if (const auto other = not_a_stored_file(path))
        throw DamagedTable("it is " + *other);
    constexpr std::string_view magic{"SQLite format 3\0", 16};
    constexpr std::uintmax_t header_size = 100;
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error || size == 0)
        return; // missing or empty: SQLite makes the table, or reports what is wrong
    std::ifstream file(path, std::ios::binary);
    std::string start(magic.size(), '\0');
    if (!file.read(start.data(), static_cast<std::streamsize>(start.size())))
        start.clear();
    if (size < header_size || start != magic)
        throw DamagedTable("file is not a database");
}

sqlite::Database open_and_check(const fs::path& path)
{
    sqlite::Database db(path, sqlite::OpenMode::read_write_create, std::chrono::milliseconds(5000));
    // Until the check passes, closing must leave a write-ahead log as it is:
    // a damaged file is kept aside together with the log it had.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        check_table(db);
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        db.exec(schema_batch);
    } catch (const DamagedTable&) {
        throw;
    } catch (const std::exception& error) {
        if (is_damage_code(sqlite3_errcode(db.handle())))
            throw DamagedTable(error.what());
        throw;
    }
    return db;
}

fs::path with_suffix(fs::path path, const char* suffix)
{
    path += suffix;
    return path;
}

sqlite::Database open_checked(const fs::path& path)
{
    check_header(path);
    std::error_code error;
    const bool had_wal = fs::exists(fs::symlink_status(with_suffix(path, "-wal"), error));
    const bool had_shm = fs::exists(fs::symlink_status(with_suffix(path, "-shm"), error));
    try {
        return open_and_check(path);
    } catch (const DamagedTable&) {
        // The connection is closed: the journal files that opening made for
        // the check are its own and go, so only what was there is kept aside.
        if (!had_wal && fs::file_size(with_suffix(path, "-wal"), error) == 0 && !error)
            fs::remove(with_suffix(path, "-wal"), error);
        if (!had_shm)
            fs::remove(with_suffix(path, "-shm"), error);
        throw;
    }
}

struct RunningRow {
    std::int64_t seq = 0;
    std::string id;
    std::string metadata;
    std::string request;
};

std::vector<RunningRow> read_running_rows(Jobs& jobs)
{
    std::lock_guard connection(jobs.connection_lock);
    std::vector<RunningRow> rows;
    auto statement = jobs.db.prepare(
        "SELECT seq, id, metadata, request FROM jobs WHERE status IN ('running','cancelling') ORDER BY seq DESC");
    while (statement.step())
        rows.push_back({statement.integer(0), statement.text(1), statement.text(2), statement.text(3)});
    return rows;
}

// The row's record when it reads and belongs to the row; a record naming
// another id would be written over that other job.
std::optional<Job> readable_record(const RunningRow& row)
{
    try {
        Job job = parse_job_metadata(row.metadata);
        if (job.id == row.id)
            return job;
    } catch (const std::exception&) {
        // An unreadable record is no job; the caller ends it as unreadable.
    }
    return std::nullopt;
}

// The value when the text parses within the nesting allowance; none otherwise.
std::optional<Json> parse_bounded(std::string_view text)
{
    try {
        return parse_json_value(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> salvaged_text(const std::optional<Json>& value, const char* key)
{
    if (!value || !value->is_object())
        return std::nullopt;
    auto text = text_member(*value, key);
    if (text && !is_valid_utf8(*text))
        return std::nullopt;
    return text;
}

} // namespace

Job unreadable_job_record(std::string_view id, std::string_view metadata, std::string_view request)
{
    try {
        // Only the request is unreadable: the record stays whole.
        Job job = parse_job_metadata(metadata);
        if (job.id == id) {
            job.status = status::failed;
            job.note = unreadable_note;
            job.error = std::string(unreadable_error);
            job.updated_at = utc_now();
            return job;
        }
    } catch (const std::exception&) {
        // Not a whole record: what does read is salvaged below.
    }
    std::optional<Json> old = parse_bounded(metadata);
    Job job;
    job.id = is_valid_utf8(id) ? std::string(id) : to_valid_utf8(id);
    job.label = salvaged_text(old, "label").value_or(std::string(unreadable_label));
    job.command = salvaged_text(old, "command").value_or(salvaged_text(parse_bounded(request), "command").value_or(""));
    job.project_id = salvaged_text(old, "projectId");
    job.page_id = salvaged_text(old, "pageId");
    job.status = status::failed;
    job.note = unreadable_note;
    job.error = std::string(unreadable_error);
    job.updated_at = utc_now();
    job.created_at = salvaged_text(old, "createdAt").value_or(job.updated_at);
    return job;
}

std::string unreadable_job_report(std::string_view id)
{
    constexpr std::size_t shown_id_limit = 100;
    if (id.empty() || id.size() > shown_id_limit || !is_valid_utf8(id))
        return "A job in the queue could not be read and was ended as failed";
    return "The job " + std::string(id) + " could not be read and was ended as failed";
}

void end_unreadable_row(sqlite::Database& db, std::int64_t seq, const Job& replacement, std::string_view request)
{
    // A request that does not read is of no use to a retry, and would keep the
    // row out of every listing: it becomes one naming the same command.
    std::optional<std::string> readable_request;
    try {
        parse_job_request(request);
    } catch (const std::exception&) {
        readable_request = serialize_job_request({replacement.command, Json()});
    }
    db.prepare("UPDATE jobs SET status=?, metadata=?, request=COALESCE(?,request) WHERE seq=?")
        .bind(1, std::string_view(replacement.status))
        .bind(2, std::string_view(serialize_job_metadata(replacement)))
        .bind(3, readable_request)
        .bind(4, seq)
        .run();
}

std::shared_ptr<Jobs> open_job_table(const fs::path& app_data)
{
    fs::path path = app_data / "jobs.sqlite3";
    try {
        return std::make_shared<Jobs>(open_checked(path));
    } catch (const DamagedTable& damage) {
        fs::path kept = move_aside_as_damaged(path);
        std::fprintf(stderr, "jobs.sqlite3 could not be used (%s); it is kept as %s and a new job queue was made\n",
            damage.what(), kept.filename().c_str());
        std::fflush(stderr);
    }
    return std::make_shared<Jobs>(open_checked(path));
}

std::vector<std::string> recover_interrupted_jobs(Jobs& jobs)
{
    std::vector<std::string> reports;
    std::lock_guard running(jobs.running_lock);
    try {
        std::vector<Job> interrupted;
        std::vector<std::pair<RunningRow, Job>> unreadable;
        for (const RunningRow& row : read_running_rows(jobs)) {
            if (std::optional<Job> job = readable_record(row)) {
                job->status = status::interrupted;
                job->note = interrupted_note;
                interrupted.push_back(std::move(*job));
            } else {
                unreadable.emplace_back(row, unreadable_job_record(row.id, row.metadata, row.request));
                reports.push_back(unreadable_job_report(row.id));
            }
        }
        update_jobs(jobs, interrupted);
        std::lock_guard connection(jobs.connection_lock);
        for (const auto& [row, replacement] : unreadable)
            end_unreadable_row(jobs.db, row.seq, replacement, row.request);
    } catch (const std::exception& error) {
        reports.push_back("The jobs left running by the last session could not be checked: " + error_chain_text(error));
    }
    try {
        end_stranded_dependants(jobs);
    } catch (const std::exception& error) {
        reports.push_back("The jobs waiting for others could not be checked: " + error_chain_text(error));
    }
    return reports;
}

} // namespace folvyn::jobs
