/*
 * Checks which command names and JSON arguments a background job accepts, and how it refuses the
 * rest. The job_kinds table is compared with the executor, the labels, the TypeScript list and the
 * real dispatcher. Then one small argument record is read twice, by job_args as in a job and by
 * args_record as in a direct call. Both must give equal values, while each refusal is compared as
 * a whole message text.
 */
#include "jobs/executor.hpp"

#include "app/args.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "commands/dispatcher.hpp"
#include "jobs/kinds.hpp"
#include "jobs/queue.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::jobs {
namespace {

// Returns the message of the Error thrown by read, or an empty string if it returns normally;
// other exceptions pass through to the test.
std::string failure_of(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(JobExecutor, KindsAreMatchedExactly)
{
    app::App app;
    app::TaskContext context;
    JobBodies bodies;
    // The body hands its arguments back, so the equality below shows both that it was chosen and
    // that the arguments arrived unchanged.
    bodies.add("export_cover_png", [](app::App&, const Json& args, const app::TaskContext&) { return args; });
    EXPECT_EQ(bodies.run(app, {"export_cover_png", {{"id", "b"}}}, context), (Json{{"id", "b"}}));
    for (const char* command : {"Export_cover_png", "export_cover_png ", "", "no_such_job"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(failure_of([&] { bodies.run(app, {command, Json::object()}, context); }), "Unsupported job");
    }
    EXPECT_TRUE(bodies.contains("export_cover_png"));
    EXPECT_FALSE(bodies.contains("export_cover_png "));
}

// The last check compares whole texts, so after a change to the kinds jobKinds.ts has to be
// written again or this test fails.
TEST(JobKinds, OneTableDrivesTheExecutorTheQueueAndTheInterface)
{
    EXPECT_EQ(failure_of([] { JobBodies().add("delete_project", {}); }), "not a job kind: delete_project");
    EXPECT_EQ(job_kind_label("export_cover_png"), "Export cover PNG");
    EXPECT_EQ(job_kind_label("delete_project"), std::nullopt);
    // The interface's list is written from the table (target job_kinds_ts).
    EXPECT_EQ(
        read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "ui/src/api/jobKinds.ts"), job_kinds_typescript());
}

// Every kind has a body; each is also a direct task command, but for
// fix_kdp_categories, which exists only as a job.
TEST(JobKinds, EveryKindWithABodyIsAlsoADirectTaskCommand)
{
    const commands::Dispatcher dispatcher = commands::build_dispatcher();
    for (const JobKind& kind : job_kinds) {
        SCOPED_TRACE(kind.command);
        EXPECT_TRUE(dispatcher.job_bodies()->contains(kind.command));
        // The right side is false just for fix_kdp_categories, so adding that one as a direct
        // command fails here too.
        EXPECT_EQ(dispatcher.contains(kind.command), kind.command != "fix_kdp_categories");
        EXPECT_FALSE(dispatcher.is_synchronous(kind.command));
    }
}

// The arguments of a long command, as its argument record reads them in a
// job and in a direct call: the same values, each way with its own refusals.
struct SampleArgs {
    // id and size must be present; the three optionals come out empty for a missing key as well as
    // for null.
    std::string id;
    std::optional<std::string> out_path;
    std::optional<bool> flag;
    std::optional<std::vector<std::string>> pages;
    std::uint32_t size = 0;
    bool operator==(const SampleArgs&) const = default;
};

} // namespace
} // namespace folvyn::jobs

namespace folvyn {

// The namespace jobs is closed for this because a template is specialized in a namespace that
// encloses it, and before its first use.
template <>
struct RecordInfo<jobs::SampleArgs> {
    using R = jobs::SampleArgs;
    static constexpr std::string_view name = "SampleArgs";
    // Fields are checked in this order, so moving an entry can change which refusal is reported
    // when several values are bad.
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("outPath", &R::out_path),
        field("flag", &R::flag),
        field("pages", &R::pages),
        field("size", &R::size),
    };
};

} // namespace folvyn

namespace folvyn::jobs {
namespace {

app::CommandMessage sample_call(app::Payload payload) { return {"sample", std::move(payload), nullptr, nullptr}; }

TEST(LongCommandArguments, OneRecordReadInAJobAndInADirectCall)
{
    // The unknown key "extra" is ignored by both readers, and the null outPath reads as empty.
    const Json given = Json::parse(R"({"id":"b","outPath":null,"flag":true,"pages":["a","b"],"size":3,"extra":1})");
    const SampleArgs read{"b", std::nullopt, true, std::vector<std::string>{"a", "b"}, 3};
    EXPECT_EQ(job_args<SampleArgs>(given), read);
    EXPECT_EQ(app::args_record<SampleArgs>(sample_call(given)), read);
    const Json least = Json::parse(R"({"id":"b","size":0})");
    EXPECT_EQ(job_args<SampleArgs>(least), (SampleArgs{"b"}));
    EXPECT_EQ(app::args_record<SampleArgs>(sample_call(least)), (SampleArgs{"b"}));

    struct Case {
        std::string args;
        std::string job_failure;
        std::string call_refusal; // after "invalid args `KEY` for command `sample`: "
    };
    // The two readers differ on a missing key: a job treats it as null and reports a wrong type,
    // while a direct call says the key is missing. An array has no keys, so ["b"] fails on id
    // instead of being read by position.
    for (const Case& c : std::vector<Case>{
             {R"({"size":1})", "id: invalid type: null, expected a string", "command sample missing required key id"},
             {R"(["b"])", "id: invalid type: null, expected a string", "command sample missing required key id"},
             {R"({"id":null,"size":1})", "id: invalid type: null, expected a string",
                 "invalid type: null, expected a string"},
             // The first field in declaration order is reported, not the first key in byte order.
             {R"({"id":1,"flag":"x","size":1})", "id: invalid type: integer `1`, expected a string",
                 "invalid type: integer `1`, expected a string"},
             {R"({"id":"b","flag":"x","size":1})", "flag: invalid type: string \"x\", expected a boolean",
                 "invalid type: string \"x\", expected a boolean"},
             {R"({"id":"b","pages":["a",2],"size":1})", "pages: invalid type: integer `2`, expected a string",
                 "invalid type: integer `2`, expected a string"},
             {R"({"id":"b"})", "size: invalid type: null, expected u32", "command sample missing required key size"},
             {R"({"id":"b","size":-1})", "size: invalid value: integer `-1`, expected u32",
                 "invalid value: integer `-1`, expected u32"},
         }) {
        SCOPED_TRACE(c.args);
        const Json args = Json::parse(c.args);
        EXPECT_EQ(failure_of([&] { job_args<SampleArgs>(args); }), c.job_failure);
        // The job's message starts with the field name, so "size: invalid type: null, expected
        // u32" gives "size", which the direct call's message must name as well.
        const std::string key = c.job_failure.substr(0, c.job_failure.find(':'));
        EXPECT_EQ(failure_of([&] { app::args_record<SampleArgs>(sample_call(args)); }),
            "invalid args `" + key + "` for command `sample`: " + c.call_refusal);
    }
    // A bytes payload has no keys at all, so the refusal falls on the first field, id.
    EXPECT_EQ(failure_of([] {
        app::args_record<SampleArgs>(sample_call(app::Bytes{1, 2}));
    }),
        "invalid args `id` for command `sample`: command sample expected a value for key id but the IPC call used a "
        "bytes payload");
}

} // namespace
} // namespace folvyn::jobs
