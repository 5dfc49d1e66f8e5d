/*
 * Checks the stored form of a job: its metadata and request as JSON text, and the SQLite table
 * that holds them. The text tests pin the exact output, since the reader is strict about types,
 * duplicates and nesting but lenient about unknown keys. The table tests insert rows with plain
 * SQL, then go through update_job, fetch_job and list_job_records to see which column each value
 * comes from. The last two tests damage a database file on disk and expect the next open to set it
 * aside unchanged and start an empty table.
 */
#include "jobs/records.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "jobs/jobs.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace folvyn::jobs {
namespace {

constexpr std::string_view full_metadata =
    R"({"id":"j1","projectId":"b1","pageId":"p1","slot":"front","batchId":"x","cindralProvider":"gemini",)"
    R"("label":"L","status":"queued","command":"export_cover","done":2,"total":3,"note":"n","error":"e",)"
    R"("output":"o","createdAt":"2025-01-31T09:05:00Z","updatedAt":"2025-01-31T09:05:01Z","dependsOn":"j0"})";

// An empty result means that the text was read, which is how the case table below marks its
// accepted inputs.
std::string error_of(std::string_view text)
{
    try {
        parse_job_metadata(text);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Returns full_metadata with the value of one key replaced by raw JSON text, so the caller
// supplies any quotes. The value starts key.size() + 3 characters after the match, past two quotes
// and a colon: 7 for "done". A string value ends after its closing quote, another value at the
// next comma or brace, so this suits flat values only.
std::string with(std::string_view key, std::string_view value)
{
    std::string text(full_metadata);
    auto at = text.find("\"" + std::string(key) + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    auto start = at + key.size() + 3;
    auto end = text.find_first_of(",}", start);
    if (text[start] == '"')
        end = text.find('"', start + 1) + 1;
    return text.replace(start, end - start, value);
}

TEST(JobMetadata, WritesAllKeysInRecordOrderAndReadsBack)
{
    Job bare{
        .id = "j", .label = "L", .status = "queued", .command = "c", .note = "n", .created_at = "t", .updated_at = "t"};
    // Empty optionals are written as null rather than left out, so the text has the same keys for
    // every job.
    EXPECT_EQ(serialize_job_metadata(bare),
        R"({"id":"j","projectId":null,"pageId":null,"slot":null,"batchId":null,"cindralProvider":null,"label":"L",)"
        R"("status":"queued","command":"c","done":0,"total":0,"note":"n","error":null,"output":null,"createdAt":"t",)"
        R"("updatedAt":"t","dependsOn":null})");
    EXPECT_EQ(parse_job_metadata(serialize_job_metadata(bare)), bare);
    Job full = parse_job_metadata(full_metadata);
    // The sample lists its keys in record order without spaces, which is why reading and writing
    // it gives back the same bytes.
    EXPECT_EQ(serialize_job_metadata(full), full_metadata);
    EXPECT_EQ(full.cindral_provider, CindralProvider::gemini);
    EXPECT_EQ(full.depends_on, "j0");
}

TEST(JobMetadata, ReaderStrictness)
{
    struct Case {
        std::string text;
        std::string error; // empty: reads
    };
    std::string deep = std::string(full_metadata);
    // Without its closing brace the sample can take further members; each case adds the brace
    // again.
    deep.pop_back();
    // With the outer object, 127 arrays and objects may be open at once.
    std::string nested_126 = deep + ",\"extra\":" + std::string(126, '[') + std::string(126, ']') + "}";
    // One array too many: the text before the brackets is 303 characters long, so the 127th
    // bracket stands at column 430. With the outer object it would be the 128th open level, and
    // the error names that column.
    std::string nested_127 = deep + ",\"extra\":" + std::string(127, '[') + std::string(127, ']') + "}";
    for (const Case& c :
        std::initializer_list<Case>{
            {with("done", "4294967295"), ""},
            {with("done", "-1"), "done: invalid value: integer `-1`, expected u32"},
            {with("done", "1.5"), "done: invalid type: floating point `1.5`, expected u32"},
            {with("total", "4294967296"), "total: invalid value: integer `4294967296`, expected u32"},
            {with("cindralProvider", "\"claude\""),
                "cindralProvider: unknown variant `claude`, expected `chatgpt` or `gemini`"},
            {with("cindralProvider", "3"), "cindralProvider: invalid type: integer `3`, expected a provider name"},
            {with("cindralProvider", "null"), ""},
            {with("dependsOn", "null"), ""},
            {with("label", "null"), "label: invalid type: null, expected a string"},
            {with("pageId", "7"), "pageId: invalid type: integer `7`, expected a string"},
            {deep + ",\"whatever\":{\"a\":[1,{\"b\":2}]}}", ""},
            {deep + ",\"id\":\"again\"}", "duplicate field `id`"},
            {deep + ",\"note\":\"again\"}", "duplicate field `note`"},
            {nested_126, ""},
            {nested_127, "recursion limit exceeded at line 1 column 430"},
            {std::string(full_metadata) + " \n", ""},
            {R"({"label":"L","status":"s","command":"c","done":0,"total":0,"note":"n","createdAt":"t","updatedAt":"t"})",
                "missing field `id`"},
            {R"({"id":"j","label":"L","status":"s","command":"c","total":0,"createdAt":"t"})", "missing field `done`"},
            {"[]", "invalid type: sequence, expected struct Job"},
        }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text), c.error);
    }
    // Trailing white space was accepted above, but other text after the object is refused. Only
    // the refusal is checked here, not its wording.
    EXPECT_NE(error_of(std::string(full_metadata) + "x"), "");
    // The optional keys may be missing altogether, although the writer puts them all in.
    EXPECT_FALSE(parse_job_metadata(R"({"id":"j","label":"L","status":"s","command":"c","done":0,"total":0,)"
                                    R"("note":"n","createdAt":"t","updatedAt":"t"})")
                     .depends_on);
}

TEST(JobRequest, TextIgnoresKeyOrderAndReadsBack)
{
    Request a{"export_cover", Json::parse(R"({"outPath":"/x","id":"b","nested":{"z":1,"a":2}})")};
    Request b{"export_cover", Json::parse(R"({"nested":{"a":2,"z":1},"id":"b","outPath":"/x"})")};
    // Keys are sorted at each level of args, so equal requests give equal text and can be compared
    // as strings.
    EXPECT_EQ(serialize_job_request(a), serialize_job_request(b));
    EXPECT_EQ(serialize_job_request(a),
        R"({"command":"export_cover","args":{"id":"b","nested":{"a":2,"z":1},"outPath":"/x"}})");
    EXPECT_EQ(parse_job_request(serialize_job_request(a)), a);
    // args may be null and unknown keys are skipped, but args must be present and may appear only
    // once.
    EXPECT_EQ(parse_job_request(R"({"args":null,"command":"c","other":1})"), (Request{"c", nullptr}));
    EXPECT_THROW(parse_job_request(R"({"command":"c"})"), Error);
    EXPECT_THROW(parse_job_request(R"({"command":"c","args":1,"args":2})"), Error);
}

TEST(JobRequest, CindralProviderOfArgs)
{
    EXPECT_EQ(job_cindral_provider(Json::parse(R"({"cindralProvider":"chatgpt"})")), CindralProvider::chatgpt);
    EXPECT_EQ(job_cindral_provider(Json::parse(R"({"cindralProvider":null})")), std::nullopt);
    // Arguments that are not an object count as naming no provider, the same as a missing key or
    // null.
    EXPECT_EQ(job_cindral_provider(Json::parse(R"([1])")), std::nullopt);
    EXPECT_EQ(job_cindral_provider(Json::parse(R"({})")), std::nullopt);
    // Names are matched with their case, and a value of the wrong type gets the same message as an
    // unknown name.
    for (const char* bad :
        {R"({"cindralProvider":"ChatGPT"})", R"({"cindralProvider":1})", R"({"cindralProvider":["gemini"]})"}) {
        SCOPED_TRACE(bad);
        try {
            job_cindral_provider(Json::parse(bad));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Unknown Cindral provider: choose chatgpt or gemini");
        }
    }
}

class JobTable : public ::testing::Test {
protected:
    // Writes the row directly, leaving the result column NULL. The status goes in twice, as its
    // own column and inside the metadata. The bound views may point at temporaries, which live
    // until the end of the full statement, run() included.
    void insert(const Job& job, const std::string& request)
    {
        queue->db.prepare("INSERT INTO jobs(id,status,request,metadata) VALUES(?,?,?,?)")
            .bind(1, std::string_view(job.id))
            .bind(2, std::string_view(job.status))
            .bind(3, std::string_view(request))
            .bind(4, std::string_view(serialize_job_metadata(job)))
            .run();
    }
    static Job make(const std::string& id)
    {
        return {.id = id,
            .label = "L",
            .status = "queued",
            .command = "c",
            .note = "n",
            .created_at = "t",
            .updated_at = "t"};
    }

    test::TempDir dir;
    // Declared after dir, so it is released first and the database is let go before the folder is
    // removed.
    std::shared_ptr<Jobs> queue = open_job_table(dir.path());
};

TEST_F(JobTable, OpensTwiceWithTableAndIndex)
{
    insert(make("a"), R"({"command":"c","args":{}})");
    // The first handle is dropped before the second open; otherwise both would exist while the
    // assignment runs.
    queue.reset();
    queue = open_job_table(dir.path());
    auto names = queue->db.prepare("SELECT name FROM sqlite_master WHERE name IN ('jobs','jobs_status') ORDER BY name");
    std::vector<std::string> found;
    while (names.step())
        found.push_back(names.text(0));
    EXPECT_EQ(found, (std::vector<std::string>{"jobs", "jobs_status"}));
    EXPECT_EQ(list_job_records(*queue).size(), 1u);
}

TEST_F(JobTable, UpdateKeepsOrReplacesResult)
{
    Job job = make("a");
    insert(job, R"({"command":"c","args":{}})");
    EXPECT_FALSE(fetch_job(*queue, "a").result);
    Json result{{"path", "/x"}};
    update_job(*queue, job, &result);
    EXPECT_EQ(fetch_job(*queue, "a").result, result);
    job.note = "later";
    // Without a result pointer the stored result stays as it is. update_job also puts the new time
    // into the job passed in, which is why the two updated_at values agree below.
    update_job(*queue, job);
    JobRecord read = fetch_job(*queue, "a");
    EXPECT_EQ(read.result, result);
    EXPECT_EQ(read.job.note, "later");
    EXPECT_EQ(read.job.updated_at, job.updated_at);
    EXPECT_NE(job.updated_at, "t");
    // A pointer to a null value is not the same as no pointer: it replaces the stored result with
    // the JSON text null.
    Json null_result;
    update_job(*queue, job, &null_result);
    EXPECT_EQ(fetch_job(*queue, "a").result, Json());
    auto text = queue->db.prepare("SELECT result FROM jobs WHERE id='a'");
    ASSERT_TRUE(text.step());
    EXPECT_EQ(text.text(0), "null");

    // Updating an id that has no row neither throws nor inserts one.
    Job stranger = make("nobody");
    EXPECT_NO_THROW(update_job(*queue, stranger));
    EXPECT_EQ(list_job_records(*queue).size(), 1u);
}

TEST_F(JobTable, FetchAndListing)
{
    EXPECT_TRUE(list_job_records(*queue).empty());
    try {
        fetch_job(*queue, "missing");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Query returned no rows");
    }
    Job first = make("first");
    first.page_id = "p-meta";
    first.slot = "back";
    // The metadata says page p-meta and slot back, the request says slot front and no page. The
    // listing takes both from the request's args, so it shows front and no page, while fetch_job
    // returns the page from the metadata.
    insert(first, R"({"command":"c","args":{"slot":"front"}})");
    Job second = make("second");
    // An array that merely contains the text "pageId" has no such key, and must not upset the
    // listing.
    insert(second, R"({"command":"c","args":["pageId"]})");
    auto listed = list_job_records(*queue);
    ASSERT_EQ(listed.size(), 2u);
    // Both rows have the same created_at, and the one inserted later comes first.
    EXPECT_EQ(listed[0].id, "second");
    EXPECT_EQ(listed[1].id, "first");
    EXPECT_EQ(listed[1].page_id, std::nullopt);
    EXPECT_EQ(listed[1].slot, "front");
    EXPECT_EQ(fetch_job(*queue, "first").job.page_id, "p-meta");

    // One row with unreadable metadata makes the whole listing fail; it is not skipped.
    queue->db.exec("UPDATE jobs SET metadata='{}' WHERE id='first'");
    EXPECT_THROW(list_job_records(*queue), Error);
}

} // namespace
} // namespace folvyn::jobs

namespace folvyn::jobs {
namespace {

// A queue whose pages are damaged is moved aside as it is: the check that
// finds the damage leaves no journal files behind under the kept name.
TEST(DamagedJobTable, IsKeptAsideWithoutJournalFiles)
{
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "jobs.sqlite3";
    {
        std::shared_ptr<Jobs> queue = open_job_table(dir.path());
        // Forty rows of 400 bytes need about 16000 bytes, so the table spreads over several pages.
        // The metadata is not JSON, so listing these rows would throw.
        for (int i = 0; i < 40; ++i)
            queue->db.prepare("INSERT INTO jobs(id,status,request,metadata) VALUES(?,'completed','{}',?)")
                .bind(1, std::string_view("job-" + std::to_string(i)))
                .bind(2, std::string_view(std::string(400, 'x')))
                .run();
        // Moves the logged changes into the main file, so that the bytes read below hold all the
        // rows.
        queue->db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::string bytes = read_file_text(file);
    // With SQLite's default page size of 4096 this overwrites the start of the second page and
    // leaves the file header and the length as they were.
    bytes.replace(4096, 64, std::string(64, '\x7f'));
    write_file_atomic(file, bytes);

    testing::internal::CaptureStderr();
    std::shared_ptr<Jobs> queue = open_job_table(dir.path());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(list_job_records(*queue).empty());
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("jobs.sqlite3.damaged-"))
            kept.push_back(entry.path().filename().string());
    }
    // A journal file kept beside the database would share the prefix and raise the count above
    // one.
    ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
    EXPECT_EQ(read_file_text(dir.path() / kept[0]), bytes);
}

// A write-ahead log beside the damaged file is kept with it as it was: the
// check that finds the damage must not play the log into the damaged pages.
TEST(DamagedJobTable, KeepsItsWriteAheadLogUnplayed)
{
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "jobs.sqlite3";
    const std::filesystem::path wal = dir.path() / "jobs.sqlite3-wal";
    std::string log;
    {
        std::shared_ptr<Jobs> queue = open_job_table(dir.path());
        for (int i = 0; i < 40; ++i)
            queue->db.prepare("INSERT INTO jobs(id,status,request,metadata) VALUES(?,'completed','{}',?)")
                .bind(1, std::string_view("job-" + std::to_string(i)))
                .bind(2, std::string_view(std::string(400, 'x')))
                .run();
        queue->db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // Made after the checkpoint, this change is in the log but not yet in the main file.
        queue->db.exec("UPDATE jobs SET status='failed' WHERE id='job-39'");
        // The log is copied while the connection is open, because closing the last one normally
        // checkpoints and deletes it. Both files are written back after the close.
        log = read_file_text(wal);
    }
    ASSERT_FALSE(log.empty());
    std::string bytes = read_file_text(file);
    bytes.replace(4096, 64, std::string(64, '\x7f'));
    write_file_atomic(file, bytes);
    write_file_atomic(wal, log);

    testing::internal::CaptureStderr();
    std::shared_ptr<Jobs> queue = open_job_table(dir.path());
    testing::internal::GetCapturedStderr();
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("jobs.sqlite3.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            kept = name;
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(read_file_text(dir.path() / kept), bytes);
    // Equal bytes show that the log was moved along under the kept name, neither emptied nor
    // rewritten by the check.
    EXPECT_EQ(read_file_text(dir.path() / (kept + "-wal")), log);
}

} // namespace
} // namespace folvyn::jobs
