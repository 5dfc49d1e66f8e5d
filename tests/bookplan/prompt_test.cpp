/*
 * Checks the path from a JSON brief to the prompt text sent to a chat. `spec_from` turns JSON into
 * an `IdeaSpec`, and the fixture's `prompt` hands that spec to `compose_plan_prompt` together with
 * a projects folder of its own. The tests go from reading the spec, through the choice of sample
 * pages and single sections of the text, to whole prompts compared with golden files. Authors must
 * be created in the same projects folder before the prompt is composed, since the prompt carries
 * their ids.
 */
#include "authors/authors.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_parse.hpp"
#include "json/record_value_reader.hpp"
#include "bookplan/idea.hpp"
#include "bookplan/prompt.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace folvyn;
using namespace folvyn::bookplan;
namespace fs = std::filesystem;

namespace {

IdeaSpec spec_from(std::string_view json) { return from_json_value<IdeaSpec>(parse_json_value(json)); }

// GoogleTest builds a new fixture for each test, so authors made in one test do not show up in
// another. `m_dir` is ready before the constructor body runs, which lets that body call
// `projects()`.
class PlanPrompt : public testing::Test {
protected:
    PlanPrompt() { fs::create_directories(projects()); }
    fs::path projects() const { return m_dir.path() / "projects"; }
    std::string prompt(std::string_view json) { return compose_plan_prompt(projects(), spec_from(json)); }

    test::TempDir m_dir;
};

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(IdeaSpecReading, DefaultsFormsAndRefusals)
{
    const IdeaSpec defaults = spec_from("{}");
    EXPECT_EQ(defaults, IdeaSpec{});
    EXPECT_EQ(defaults.design_count, 24u);
    EXPECT_EQ(defaults.trim, (model::Trim{8.5, 11}));
    EXPECT_TRUE(defaults.blank_page_between);
    EXPECT_EQ(spec_from(R"({"trim": [6, 9]})").trim, (model::Trim{6, 9}));
    EXPECT_EQ(spec_from(R"({"trim": {"width": 6, "height": 9, "unit": "in"}})").trim, (model::Trim{6, 9}));
    EXPECT_EQ(spec_from(R"({"authorId": null, "designCount": 0})").design_count, 0u);
    // The array form fills fields by position: null goes to the author id, "Owls" to the topic,
    // and the fields past the end keep their defaults.
    const IdeaSpec array = spec_from(R"([null, "Owls"])");
    EXPECT_FALSE(array.author_id);
    EXPECT_EQ(array.topic, "Owls");
    EXPECT_EQ(array.design_count, 24u);
    // A count must be a whole number without a decimal point, so 24.0 is refused although it
    // equals the default. Null is fine for `authorId` but not for `topic`, a trim needs both
    // measures, and the long array has sixteen elements where the fullest brief below sets fifteen
    // members.
    for (const char* refused : {R"({"designCount": 24.0})", R"({"designCount": -1})", R"({"topic": null})",
             R"({"trim": [6]})", R"({"trim": {"width": 6}})",
             "[null,\"\",\"\",1,[1,1],\"white\",\"line-art\",\"\",\"\",true,\"\",\"\",\"\",[],0,1]", "7"})
        EXPECT_THROW(spec_from(refused), Error) << refused;
}

TEST(PlanPromptSamples, EvenlyFromTheFirstToTheLastDesign)
{
    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> positions;
    };
    // Designs start at position 4, and at most six are picked, rounding down. For 24 designs the
    // step is 23 / 5 = 4.6, giving 4, 8.6, 13.2, 17.8, 22.4 and 27, hence 4, 8, 13, 17, 22, 27.
    // The last case would overflow if the position times the span were computed in 32 bits.
    for (const Case& c :
        std::vector<Case>{{0, {}}, {1, {4}}, {3, {4, 5, 6}}, {4, {4, 5, 6, 7}}, {24, {4, 8, 13, 17, 22, 27}},
            {4000000000u, {4, 800000003, 1600000003, 2400000003, 3200000003u, 4000000003u}}})
        EXPECT_EQ(default_sample_positions(c.count), c.positions) << c.count;
}

TEST_F(PlanPrompt, BriefSectionsFollowTheSpec)
{
    struct Case {
        std::string spec;
        std::vector<std::string> present, absent;
    };
    // Blank fields count as not given, so a style name without a style prompt is dropped.
    // `coverReferences` splits the pictures: 2 of 5 leaves 3 interior samples, while 9 is capped
    // at the 5 that exist and leaves no second group. A design count of 0 still asks for the 4
    // other entries, and the sample rows go from 1 to 2 once there are 4 designs.
    for (const Case& c : std::vector<Case>{
             {R"({"topic": "   "})",
                 {"Choose a strong, commercially appealing subject yourself, and say what you chose in the title.",
                     "No house style is set yet — propose one in the `style` field.",
                     "Selected author ID: unassigned. If author is omitted from the plan, keep this selection."},
                 {"Audience:", "Also respect:", "--- Market research ---", "Attached are pictures"}},
             {R"({"topic": " Owls ", "stylePrompt": "soft pencil", "styleName": " "})",
                 {"The book is about: Owls\nHouse style (already chosen): soft pencil"}, {}},
             {R"({"stylePrompt": " ", "styleName": "Ink"})", {"No house style is set yet"}, {"\"Ink\""}},
             {R"({"stylePrompt": "ink", "styleName": "Ink", "avoid": "clowns"})",
                 {"House style (already chosen, \"Ink\"): ink\nNever plan a page around, or include on any page: "
                  "clowns\n\n"},
                 {"Also respect:"}},
             {R"({"market": "  top sellers are dense  "})", {"--- Market research ---\ntop sellers are dense---\n\n\n"},
                 {}},
             {R"({"references": ["a", "b", "c", "d", "e"], "coverReferences": 2})",
                 {" The first 2 are COVERS", " The remaining 3 are SAMPLE INTERIOR PAGES"}, {}},
             {R"({"references": ["a", "b", "c", "d", "e"], "coverReferences": 9})", {" The first 5 are COVERS"},
                 {"The remaining"}},
             {R"({"references": ["a", "b", "c", "d", "e"]})", {" The remaining 5 are SAMPLE INTERIOR PAGES"},
                 {"COVERS"}},
             {R"({"designCount": 0})",
                 {"\"samples\": {\"pages\": [], \"rows\": 1,", "must contain exactly 0 + 4 entries (4 in all)"}, {}},
             {R"({"designCount": 4, "authorId": "a-1"})",
                 {"\"pages\": [4, 5, 6, 7], \"rows\": 2,", "Selected author ID: a-1."}, {}},
         }) {
        const std::string text = prompt(c.spec);
        for (const std::string& part : c.present)
            EXPECT_TRUE(contains(text, part)) << c.spec << " lacks: " << part;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(contains(text, part)) << c.spec << " has: " << part;
        // Whatever sections come and go, the author sentence has to stay last.
        EXPECT_TRUE(text.ends_with("keep this selection.")) << c.spec;
    }
}

TEST_F(PlanPrompt, CategoryEvidenceComesFromTheCatalogueAndOnlyOnAMatch)
{
    // The evidence sits between the paragraph ending in "art." and the reply instructions. "The
    // Kids Book" matches no category, and then the heading must vanish too, which the last check
    // pins down to the line breaks.
    const std::string text = prompt(R"({"topic": "dinosaur colouring", "audience": "kids"})");
    EXPECT_TRUE(contains(text, "art.\n\nListing-only category evidence: KDP picker capture "));
    EXPECT_TRUE(contains(text, "\n- Children's Books > Animals > Dinosaurs > Fiction\n"));
    EXPECT_TRUE(contains(text, "breadcrumb.\n- "));
    EXPECT_FALSE(contains(prompt(R"({"topic": "The Kids Book"})"), "category evidence"));
    EXPECT_TRUE(contains(prompt(R"({"topic": "The Kids Book"})"),
        "art.\n\n\nReply with ONLY this JSON. No prose before or after, no code fence, no comments:\n\n{\n"));
}

// The whole prompt for a table of briefs; FOLVYN_UPDATE_GOLDENS=1 rewrites them.
TEST_F(PlanPrompt, WholePromptsEqualTheirGoldens)
{
    // The author must exist before the prompts are composed: the loop expects this id in each of
    // them, even in the brief that selects "chosen-id".
    const std::string author_id = authors::create_author(projects(), "Ada Lane").id;
    struct Case {
        std::string file, spec;
    };
    for (const Case& c : std::vector<Case>{
             {"prompt-default.txt", "{}"},
             {"prompt-full.txt",
                 R"({"authorId": "chosen-id", "topic": "Dinosaur colouring adventures", "audience": "kids 4-8",
                     "designCount": 30, "trim": [8.25, 8.25], "paper": "cream", "artMode": "line-art",
                     "stylePrompt": "thick friendly outlines", "styleName": "Chunky", "blankPageBetween": false,
                     "notes": "one dinosaur per page", "avoid": "blood, teeth close-ups",
                     "market": "Best sellers use big simple shapes.", "references": ["/r/1.png", "/r/2.png", "/r/3.png"],
                     "coverReferences": 1})"},
             {"prompt-grayscale.txt",
                 R"({"topic": "Mandala coloring", "audience": "adults", "designCount": 3, "artMode": "grayscale"})"},
         }) {
        std::string text = prompt(c.spec);
        const std::size_t at = text.find(author_id); // a fresh id each run
        ASSERT_NE(at, std::string::npos);
        // Only the first occurrence is replaced, so a prompt that named the id twice would differ
        // from its golden on each run.
        text.replace(at, author_id.size(), "AUTHOR-ID");
        const fs::path golden = fs::path(FOLVYN_TEST_DATA) / c.file;
        // Any value of the variable, even an empty one, turns rewriting on. The comparison below
        // then reads back what was just written, so such a run says nothing about changes in the
        // prompt.
        if (std::getenv("FOLVYN_UPDATE_GOLDENS"))
            write_file_atomic(golden, text);
        EXPECT_EQ(text, read_file_text(golden)) << c.file;
    }
}

} // namespace
