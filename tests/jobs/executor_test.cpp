#include "jobs/executor.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "jobs/kinds.hpp"
#include "jobs/queue.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace folvyn::jobs {
namespace {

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
    register_job_kind("export_cover_png", [](app::App&, const Json& args, const app::TaskContext&) { return args; });
    EXPECT_EQ(execute_job(app, {"export_cover_png", {{"id", "b"}}}, context), (Json{{"id", "b"}}));
    for (const char* command : {"Export_cover_png", "export_cover_png ", "", "no_such_job"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(failure_of([&] { execute_job(app, {command, Json::object()}, context); }), "Unsupported job");
    }
    EXPECT_TRUE(job_kind_registered("export_cover_png"));
    EXPECT_FALSE(job_kind_registered("export_cover_png "));
}

TEST(JobKinds, OneTableDrivesTheExecutorTheQueueAndTheInterface)
{
    EXPECT_EQ(failure_of([] { register_job_kind("delete_project", {}); }), "not a job kind: delete_project");
    EXPECT_EQ(job_kind_label("export_cover_png"), "Export cover PNG");
    EXPECT_EQ(job_kind_label("delete_project"), std::nullopt);
    // The interface's list is written from the table (target job_kinds_ts).
    EXPECT_EQ(
        read_file_text(std::filesystem::path(FOLVYN_SOURCE_DIR) / "ui/src/api/jobKinds.ts"), job_kinds_typescript());
}

TEST(JobExecutor, ArgumentReaders)
{
    const Json args =
        Json::parse(R"({"id":"b","outPath":null,"num":1,"flag":true,"list":["a","b"],"text":"x","mixed":["a",2]})");
    EXPECT_EQ(job_text_arg(args, "id"), "b");
    EXPECT_EQ(job_optional_text_arg(args, "outPath"), std::nullopt);
    EXPECT_EQ(job_optional_text_arg(args, "missing"), std::nullopt);
    EXPECT_EQ(job_optional_flag_arg(args, "flag"), true);
    EXPECT_EQ(job_optional_flag_arg(args, "missing"), std::nullopt);
    EXPECT_EQ(job_text_list_arg(args, "list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(job_text_list_arg(args, "missing").empty());
    EXPECT_TRUE(job_text_list_arg(Json::parse(R"({"contextPages":null})"), "contextPages").empty());

    struct Case {
        std::function<void()> read;
        std::string failure;
    };
    for (const Case& c : std::vector<Case>{
             {[&] { job_text_arg(args, "pageId"); }, "pageId: invalid type: null, expected a string"},
             {[&] { job_text_arg(Json::array({"b"}), "id"); }, "id: invalid type: null, expected a string"},
             {[&] { job_text_arg(Json(), "id"); }, "id: invalid type: null, expected a string"},
             {[&] { job_text_arg(args, "num"); }, "num: invalid type: integer `1`, expected a string"},
             {[&] { job_optional_text_arg(args, "flag"); }, "flag: invalid type: boolean `true`, expected a string"},
             {[&] { job_optional_flag_arg(args, "text"); }, "text: invalid type: string \"x\", expected a boolean"},
             {[&] { job_text_list_arg(args, "text"); }, "text: invalid type: string \"x\", expected a sequence"},
             {[&] { job_text_list_arg(args, "mixed"); }, "mixed: invalid type: integer `2`, expected a string"},
         }) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(failure_of(c.read), c.failure);
    }
}

} // namespace
} // namespace folvyn::jobs
