/*
 * Checks the step that turns a model's reply into a saved book: find the JSON plan in the text,
 * settle style, author and trim, then write the book folder and return the project with its
 * warnings. Successful runs are read back from disk. Failing runs are followed by a look at the
 * projects folder, since a refused or broken save must leave no folder behind. Two tests call
 * save_new_book directly to reach failures in the saving step itself.
 */
#include "json/json_parse.hpp"
#include "json/record_text_writer.hpp"
#include "bookplan/check.hpp"
#include "bookplan/warnings.hpp"
#include "planning/finish_book.hpp"
#include "settings/styles.hpp"
#include "store/books.hpp"

#include "support/books.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <variant>

using namespace folvyn;
using namespace folvyn::bookplan;
using namespace folvyn::planning;
namespace fs = std::filesystem;

namespace {

using test::plan_prompts;
using test::plan_with;

// Names the folders directly under the projects folder. The missing-folder check matters because
// these tests do not create it themselves, and directory_iterator throws on a path that does not
// exist.
std::vector<std::string> book_folders(const fs::path& projects)
{
    std::vector<std::string> names;
    if (!fs::exists(projects))
        return names;
    for (const auto& entry : fs::directory_iterator(projects)) {
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    }
    return names;
}

} // namespace

TEST(FinishBookPlan, SavesALoadableBookWithItsWarnings)
{
    test::TempDir dir;
    const fs::path projects = dir / "projects";
    const fs::path app_data = dir / "data";
    // The name differs from the plan's " Kawaii Doodle " in case and outer spaces, so the match
    // has to ignore both.
    settings::write_styles(app_data,
        {{.id = "my-kawaii", .name = "kawaii doodle", .prompt = "soft doodles", .art_mode = model::ArtMode::color}});
    IdeaSpec idea;
    // Must lose against the style the plan names, whether that is found in the library or not.
    idea.style_prompt = "idea style";
    // Prose and a code fence surround the plan, as in a chat answer; the JSON object has to be
    // found inside.
    const std::string reply = "Here you go:\n```json\n" +
        plan_with({{"styleName", " Kawaii Doodle "}, {"author", {{"name", "Ada"}}}, {"pages", plan_prompts(3)}}).dump() +
        "\n```";
    const ProjectWithWarnings made = finish_book_plan(projects, app_data, idea, reply, "caller-style");
    // The text form of a UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(made.project.id.size(), 36u);
    EXPECT_FALSE(made.project.created_at.empty());
    // The library style named by the plan wins over the caller's style id and brings its own
    // prompt and art mode.
    EXPECT_EQ(made.project.style.preset, "my-kawaii");
    EXPECT_EQ(made.project.style.prompt, "soft doodles");
    EXPECT_EQ(made.project.art_mode, model::ArtMode::color);
    EXPECT_EQ(made.project.author, "Ada");
    // An author given by name alone gets an id. The second plan reuses it through the idea, so the
    // test must stop here if there is none.
    ASSERT_TRUE(made.project.author_id);
    // Three designed pages with a blank after each make 3 * 2 = 6. A warning does not keep the
    // book from being saved.
    ASSERT_EQ(made.warnings.size(), 1u);
    EXPECT_TRUE(made.warnings[0].starts_with("This plan prints to 6 pages (3 designed, each followed by a blank)"));

    const model::Project loaded = store::load_book(projects, made.project.id);
    EXPECT_EQ(loaded.name, "Ocean Friends");
    EXPECT_EQ(loaded.pages.size(), made.project.pages.size());
    EXPECT_EQ(loaded.author_id, made.project.author_id);

    // The answer's JSON must carry the project and the warnings as two members beside each other.
    const Json answer = parse_json_value(to_json_compact(made));
    EXPECT_EQ(answer["project"]["id"], made.project.id);
    EXPECT_EQ(answer["warnings"], Json(made.warnings));

    // No author in the plan: the idea's author. A style the library lacks
    // drops the caller's style id and names the style after the plan.
    idea.author_id = made.project.author_id;
    const ProjectWithWarnings second =
        finish_book_plan(projects, app_data, idea, plan_with({{"styleName", " Moody Ink "}}).dump(), "caller-style");
    EXPECT_EQ(second.project.author_id, made.project.author_id);
    EXPECT_EQ(second.project.style.preset, std::nullopt);
    EXPECT_EQ(second.project.style.prompt, "Moody Ink");
    // No style name: the caller's style id stays.
    idea.author_id.reset();
    EXPECT_EQ(finish_book_plan(projects, app_data, idea, plan_with({}).dump(), "caller-style").project.style.preset,
        "caller-style");
}

TEST(FinishBookPlan, AFailedReadOrSaveLeavesNoBook)
{
    test::TempDir dir;
    const fs::path projects = dir / "projects";
    // The two failures come at different points: the first reply holds no JSON at all, the second
    // parses but names an author id that does not exist.
    EXPECT_EQ(test::error_of([&] { finish_book_plan(projects, dir / "data", {}, "no plan", {}); }),
        "no JSON object found in the reply");
    EXPECT_EQ(test::error_of([&] {
        finish_book_plan(projects, dir / "data", {}, plan_with({{"author", {{"id", "nobody"}}}}).dump(), {});
    }),
        "Unknown author ID 'nobody'. Select an existing author or provide a new author name.");
    EXPECT_TRUE(book_folders(projects).empty());
}

TEST(FinishBookPlan, ATrimNoPageCanBePrintedAtIsRefusedBeforeTheBookIsMade)
{
    test::TempDir dir;
    const fs::path projects = dir / "projects";
    // Stands for a brief with an unusable trim. Case keeps a reference to its idea, so this object
    // and plain_idea must outlive the list of cases.
    IdeaSpec zero_idea;
    zero_idea.trim = {0, 0};
    struct Case {
        Json members;
        const IdeaSpec& idea;
        std::string error;
    };
    const IdeaSpec plain_idea;
    // A side of 100.5 is just over the limit of 100, and the fitting width of 8.5 beside it shows
    // that one side too large is enough to refuse the trim.
    for (const Case& c : std::vector<Case>{
             {{{"setup", {{"trim", {{"width", 500}, {"height", 11}}}}}}, plain_idea,
                 "The trim size 500.0 x 11.0 inches is too large to print (at most 100.0 inches a side)"},
             {{{"setup", {{"trim", {{"width", 8.5}, {"height", 100.5}}}}}}, plain_idea,
                 "The trim size 8.5 x 100.5 inches is too large to print (at most 100.0 inches a side)"},
             // No trim in the plan: the brief's is used, and checked the same way.
             {Json::object(), zero_idea, "The trim size must be positive: it is 0.0 x 0.0 inches"},
         }) {
        SCOPED_TRACE(c.members.dump());
        EXPECT_EQ(
            test::error_of([&] { finish_book_plan(projects, dir / "data", c.idea, plan_with(c.members).dump(), {}); }),
            c.error);
    }
    // Checked once after the loop, since the cases share one projects folder and a book left by
    // any of them would show here. The count of one at the end also rests on this.
    EXPECT_TRUE(book_folders(projects).empty());
    // The largest trim that prints is taken.
    const ProjectWithWarnings made = finish_book_plan(
        projects, dir / "data", {}, plan_with({{"setup", {{"trim", {{"width", 100}, {"height", 100}}}}}}).dump(), {});
    EXPECT_EQ(made.project.trim.width, 100);
    EXPECT_EQ(book_folders(projects).size(), 1u);
}

TEST(FinishBookPlan, ATitleLongerThanABookNameIsRefused)
{
    test::TempDir dir;
    const fs::path projects = dir / "projects";
    model::Project project = model::default_project();
    project.id = "0b6f7b8e-94a5-4a8e-9d55-0d7d1a3c2b12";
    // One character over the limit of 500.
    project.name = std::string(501, 'L');
    EXPECT_EQ(test::error_of([&] { save_new_book(projects, project, std::nullopt); }),
        "Book name must be 500 characters or fewer");
    EXPECT_TRUE(book_folders(projects).empty());
}

TEST(FinishBookPlan, ASaveThatFailsAfterMakingTheFolderRemovesIt)
{
    test::TempDir dir;
    const fs::path projects = dir / "projects";
    model::Project project = model::default_project();
    project.id = "0b6f7b8e-94a5-4a8e-9d55-0d7d1a3c2b11";
    // finish_book_plan would refuse this trim before making a folder, so save_new_book is called
    // directly to fail later, while drawing.
    project.trim = {2000, 2000}; // too large to draw the copyright page
    model::Page copyright;
    copyright.id = "c1";
    copyright.kind = model::PageKind::copyright;
    copyright.copyright_text = "(c) me";
    project.pages.push_back(copyright);
    // Any error will do, so its wording is not fixed. The text compared here must be exactly what
    // the helper returns when nothing was thrown, or the check would pass without a failure.
    EXPECT_NE(test::error_of([&] { save_new_book(projects, project, std::nullopt); }), "(no error)");
    EXPECT_TRUE(book_folders(projects).empty());
}
