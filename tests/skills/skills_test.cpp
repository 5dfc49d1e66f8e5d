/*
 * Holds the finished skill texts against the code they describe. The tests read the markdown
 * files, pick out a section and compare it with what the program produces: composed prompts,
 * importer messages, archive limits, fonts and categories. For prompts and messages,
 * fixed_fragments cuts out the book's own words and numbers, and expect_fragments_in looks for
 * each remaining piece in the section. The JSON examples in the texts go through the importer's
 * own readers. A change of wording on either side therefore fails here until the other side
 * follows.
 */
#include "skills/skills.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "categories/categories.hpp"
#include "fonts/fonts.hpp"
#include "model/project.hpp"
#include "bookplan/warnings.hpp"
#include "bookplan/reply.hpp"
#include "prompts/cover_prompt.hpp"
#include "prompts/cover_prompt_texts.hpp"
#include "prompts/page_prompt.hpp"
#include "shell_core/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace folvyn::skills {
namespace {

// Reads the file from disk on each call, from a directory fixed at build time, so the tests see
// the texts as they lie there and not the embedded copies.
std::string skill_text(std::string_view file) { return read_file_text(std::filesystem::path(FOLVYN_SKILLS_DIR) / file); }

// Without a line break, find gives npos and substr then returns the whole text, so a file of one
// line works too.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// The fixed fragments of a composed text: what is left once the book's own
// words and the numbers are cut out, split into sentences and clauses.
std::vector<std::string> fixed_fragments(std::string text, const std::vector<std::string>& book_words)
{
    // The book's words go first, while they are still whole. The sample prompt "A girl flying a
    // kite over a patchwork field; the design runs to the edges" holds a "; ", and splitting there
    // first would leave two halves that no longer match the entry and would be demanded of the
    // skill. The list is worked through in order, so a phrase must stand before any shorter entry
    // it contains.
    for (const std::string& words : book_words) {
        // An empty entry is found at position 0 every time, so the loop below would insert marks
        // without end. The case with an empty prompt does pass one.
        if (words.empty())
            continue;
        // Each search starts at the beginning again; it ends because every replacement removes one
        // occurrence and the mark it leaves is not part of any entry the tests pass.
        for (std::size_t at; (at = text.find(words)) != std::string::npos;)
            text.replace(at, words.size(), "\x01");
    }
    // Must run before the plain number pattern. If only the numbers were cut, "of the width and"
    // (16 characters) and "of the height" (13) would remain and pass the length test below as
    // fragments of their own.
    text = std::regex_replace(text, std::regex(R"(from \d+% to \d+% of the width and \d+% to \d+% of the height)"), "\x01");
    text = std::regex_replace(text, std::regex(R"(\d+%?)"), "\x01");
    // Splits at blank lines, sentence ends, semicolons, spaced dashes and colons followed by a
    // blank. A comma or a single line break does not split, so the skill must have those in the
    // same place as the composed text.
    text = std::regex_replace(text, std::regex("\n\n|\\. |; | \u2014 |: "), "\x01");
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound includes the size itself: after a mark at the very end, start equals the size and
    // one last empty piece is read and dropped. A piece that runs to the end sets start to size +
    // 1, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\x01', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        // Trailing stops and commas are dropped, so a sentence that ends the composed text still
        // matches where the skill goes on differently after it.
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '.' || piece.back() == ','))
            piece.pop_back();
        while (!piece.empty() && piece.front() == ' ')
            piece.erase(0, 1);
        // Scraps left between two cuts, such as "across and" with its 10 characters, say too
        // little to be checked. The length counts bytes, so a character outside ASCII weighs more
        // than one.
        if (piece.size() >= 12)
            out.push_back(piece);
        start = end + 1;
    }
    return out;
}

// The failed assertion leaves only this helper; the calling test goes on. A composed text with no
// piece of 12 bytes or more passes without checking anything, so callers must keep book_words to
// what really varies.
void expect_fragments_in(const std::string& section, const std::string& composed, const std::vector<std::string>& book_words)
{
    ASSERT_FALSE(section.empty());
    for (const std::string& piece : fixed_fragments(composed, book_words))
        EXPECT_NE(section.find(piece), std::string::npos) << "not in the skill: \"" << piece << "\"";
}

// Returns the first json block of a section without its fences, or an empty string when either
// fence is not found. The 8 is the length of the opening fence with its line break; the break
// before the closing fence is left out as well.
std::string fenced_json(const std::string& section)
{
    const std::size_t open = section.find("```json\n");
    const std::size_t close = section.find("\n```", open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    return section.substr(open + 8, close - open - 8);
}

TEST(SkillTexts, FirstLinesAndGeminiMarker)
{
    EXPECT_EQ(first_line(skill_text("chat-skill.md")), chat_skill_first_line);
    EXPECT_EQ(first_line(skill_text("gemini-profile.md")), gemini_profile_first_line);
    EXPECT_EQ(first_line(skill_text("category-evidence.md")), category_evidence_first_line);
    const std::string work = skill_text("work-skill.md");
    EXPECT_EQ(first_line(work), work_skill_first_line);
    EXPECT_TRUE(work.find("\nname: kdp-book-workshop\ndescription: ") != std::string::npos);
    EXPECT_TRUE(work.find("\n---\n\n# KDP Book Workshop\n") != std::string::npos);

    const std::string gemini = skill_text("gemini-profile.md");
    std::size_t markers = 0;
    std::size_t marker_at = 0;
    // Steps on by one character after each hit, so every occurrence is counted. marker_at keeps
    // the last one, which is the only one when the count is 1. With no marker it stays 0, the part
    // before it is empty, and the check for the planning heading fails as well.
    for (std::size_t at = 0; (at = gemini.find(gemini_marker_line, at)) != std::string::npos; at += 1) {
        ++markers;
        marker_at = at;
    }
    EXPECT_EQ(markers, 1u);
    EXPECT_TRUE(gemini.substr(0, marker_at).find("\n## Plan richly; deliver valid JSON\n") != std::string::npos);
    EXPECT_TRUE(gemini.substr(marker_at).find("\n## Gemini: final delivery check\n") != std::string::npos);
    for (std::string_view file : skill_files) {
        const std::string text = skill_text(file);
        // Double braces open a placeholder in the templates, so one left in a finished text means
        // that it was not expanded.
        EXPECT_EQ(text.find("{{"), std::string::npos) << file;
        EXPECT_TRUE(text.ends_with("\n") && !text.ends_with("\n\n")) << file;
        EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << file;
    }
}

// The interface is served the finished texts themselves.
TEST(SkillTexts, ServedUnderSkills)
{
    const auto& table = shell_core::embedded_asset_table();
    for (std::string_view file : skill_files) {
        const auto served = table.read("/skills/" + std::string(file));
        // An assertion and not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE(served.has_value()) << file;
        EXPECT_EQ(std::string(served->begin(), served->end()), skill_text(file)) << file;
    }
}

// The headings of a level, in order.
std::vector<std::string> headings_of(const std::string& text, std::string_view level)
{
    std::vector<std::string> out;
    for (const std::string& heading : markdown_headings(text)) {
        // Every "###" heading also starts with "##", so the character after the level decides. For
        // a heading made of the level alone, that index equals the string's size, where
        // std::string yields a null character, and the heading is kept.
        if (heading.starts_with(level) && heading[level.size()] != '#')
            out.push_back(heading);
    }
    return out;
}

TEST(SkillTexts, SectionsInOrder)
{
    const std::vector<std::string> chat = {"## Decisions and proposed answers", "## Decide what to return",
        "## When you receive an image prompt", "## Complete-page artwork by default", "## Optional manual typesetting",
        "## Always include the supporting pages", "## How many pages", "## You are the designer",
        "## What the app adds to every prompt", "## Print facts to design with", "## JSON contract",
        "## Cover and listing", "## How generation works", "## Reusable authors"};
    const std::string chat_text = skill_text("chat-skill.md");
    // Whole lists are compared, so an added, missing, renamed or moved heading fails. Whoever
    // edits the skill's structure has to edit these lists with it.
    EXPECT_EQ(headings_of(chat_text, "##"), chat);
    EXPECT_EQ(headings_of(chat_text, "#"), std::vector<std::string>{std::string(chat_skill_first_line)});
    const std::vector<std::string> chat_sub = {"### What a complete brief says",
        "### Briefs that draw well (advice, not rules)", "### Examples of complete briefs (not templates)",
        "### Activity and supporting pages", "### Validate the exact deliverable", "### Quoting and complete delivery",
        "### Repairing an import error", "### Cover lettering", "### Cover text layers", "### Cover design advice"};
    EXPECT_EQ(headings_of(chat_text, "###"), chat_sub);

    const std::vector<std::string> work = {"## Decisions and proposed answers", "## Start with the available tools",
        "## When you receive an image prompt", "## Phase 1: complete plan and visual concept board",
        "## Phase 2: five representative samples, then STOP", "## Phase 3: complete and package",
        "## Composing each image prompt (you do this; the app does not)", "## ZIP contract \u2014 version 1",
        "## Planning contract", "## Complete-page artwork by default", "## Optional manual typesetting",
        "## Always include the supporting pages", "## How many pages", "## You are the designer", "## JSON contract",
        "## Cover and listing", "## How generation works", "## Reusable authors"};
    const std::string work_text = skill_text("work-skill.md");
    EXPECT_EQ(headings_of(work_text, "##"), work);
    // "Print facts to design with" is a section of its own in the chat skill but sits one level
    // lower here, inside the designer section. The check relies on markdown_section returning the
    // deeper headings along with their parent.
    const std::string designer = markdown_section(work_text, "## You are the designer");
    EXPECT_NE(designer.find("\n### Print facts to design with\n"), std::string::npos);
    EXPECT_NE(markdown_section(work_text, "### Validate the exact deliverable").find("schema"), std::string::npos);
    // The shared sections are the chat skill's own text.
    for (std::string_view heading : {"## How many pages", "## Reusable authors", "## Cover and listing"})
        EXPECT_EQ(markdown_section(work_text, heading), markdown_section(chat_text, heading)) << heading;

    const std::vector<std::string> evidence = {"## How to select categories", "## Use only relevant evidence",
        "## Paperback picker capture", "## Cross-check against the supplied picker HTML", "## Sources and maintenance"};
    EXPECT_EQ(headings_of(skill_text("category-evidence.md"), "##"), evidence);
}

// Composes four sample pages, each with and without a title value, and checks all eight prompts.
// Between them the cases cover four art modes, pages with and without text, an empty prompt, an
// empty element list and one text block.
TEST(SkillTexts, InteriorPromptPartsAreQuotedWordForWord)
{
    const std::string section = markdown_section(skill_text("chat-skill.md"), "## What the app adds to every prompt");
    struct Case {
        model::ArtMode mode;
        bool has_text;
        std::vector<model::ElementKind> elements;
        std::string prompt;
        bool band;
    };
    const Case cases[] = {
        {model::ArtMode::line_art, true, {model::ElementKind::animal, model::ElementKind::scenery},
            "The heading 'Count the Fish' across the top, a maze of coral below with 'START' and 'FINISH'", false},
        {model::ArtMode::color, false, {model::ElementKind::pattern, model::ElementKind::person},
            "A girl flying a kite over a patchwork field; the design runs to the edges", false},
        {model::ArtMode::grayscale, true, {}, "A quiet lighthouse on a rock", true},
        {model::ArtMode::monochrome, false, {model::ElementKind::vehicle}, "", false},
    };
    for (const Case& c : cases) {
        model::Project book = model::default_project();
        book.art_mode = c.mode;
        book.style.prompt = "Thick friendly outlines";
        book.style.extra = "Pip the hedgehog wears a leaf scarf";
        book.style.avoid = "frames, shading";
        // The full stop is deliberate test input: the list of cut words below holds the phrase
        // without it, so the phrase is cut whether or not the prompt keeps the stop. The avoid
        // list is likewise cut word by word, however the prompt joins it.
        book.style.typography = "rounded bold capitals.";
        model::Page page;
        page.id = "p1";
        page.prompt = c.prompt;
        page.has_text = c.has_text;
        page.elements = c.elements;
        if (c.band)
            page.texts.push_back(model::PageText{.text = "Once upon a time", .y = 0.8, .width = 0.8});
        book.pages.push_back(page);
        for (const std::optional<double> title : {std::optional<double>(), std::optional<double>(1.0)}) {
            const prompts::ComposedPrompt composed = prompts::build_page_prompt(book, book.pages[0], title);
            SCOPED_TRACE(composed.text);
            // The opening's MEDIUM and KIND are a row of the skill's table.
            const std::string aspect = prompts::aspect_phrase(double(composed.width_px) / composed.height_px).phrase;
            std::smatch opening;
            ASSERT_TRUE(std::regex_search(composed.text, opening, std::regex("^Draw a new (.+?) for a printed (.+?): ")));
            // The first group holds the aspect phrase, a blank and the medium. For an opening
            // "Draw a new A B for a printed C: " with the aspect phrase A, the medium is B and the
            // row looked for is " | B | C |".
            const std::string medium = opening[1].str().substr(aspect.size() + 1);
            const std::string row = " | " + medium + " | " + opening[2].str() + " |";
            EXPECT_NE(section.find(row), std::string::npos) << row;
            // The opening was checked as a table row, so only the text after it goes through the
            // fragment check.
            expect_fragments_in(section, composed.text.substr(opening.length()),
                {c.prompt, book.style.prompt, book.style.extra, "rounded bold capitals", "frames", "shading",
                    "SQUARE", "PORTRAIT", "LANDSCAPE"});
        }
    }
}

TEST(SkillTexts, CoverPromptPartsAreQuotedWordForWord)
{
    const std::string section = markdown_section(skill_text("chat-skill.md"), "## What the app adds to every prompt");
    model::Project book = model::default_project();
    book.name = "Woodland Friends";
    book.cover.style = "Bright flat colours";
    book.cover.front_prompt = "A hedgehog in a clearing";
    book.cover.back_prompt = "A quiet forest path";
    for (const model::LetteringMode mode : {model::LetteringMode::typeset, model::LetteringMode::drawn}) {
        book.cover.lettering.mode = mode;
        for (const bool back : {false, true}) {
            const prompts::ComposedPrompt composed = prompts::build_cover_prompt(book, back, false);
            SCOPED_TRACE(composed.text);
            // One list serves all four combinations of lettering and side, since an entry that the
            // prompt does not hold cuts nothing. Phrases with digits, such as "3 across and 2
            // down", go whole because book words are cut before numbers.
            expect_fragments_in(section, composed.text,
                {book.cover.style, book.cover.front_prompt, book.cover.back_prompt, "the title \"Woodland Friends\"",
                    prompts::aspect_phrase(double(composed.width_px) / composed.height_px).phrase, "SQUARE", "PORTRAIT",
                    "LANDSCAPE", "RIGHT", "LEFT", std::string(prompts::cover_texts::keep_all),
                    std::string(prompts::cover_texts::keep_subjects),
                    "6 in a row", "3 across and 2 down", "open sky", "still water", "soft ground", "a plain wall"});
        }
    }
}

TEST(SkillTexts, ImporterMessagesAreQuoted)
{
    const std::string section = markdown_section(skill_text("chat-skill.md"), "## JSON contract");
    // Gives the message of the Error that parsing throws, or an empty string if the reply is
    // accepted, which the checks on the message then report. An exception of another type is not
    // caught here and fails the test.
    auto error_of = [](std::string_view reply) {
        try {
            bookplan::parse_plan_reply(reply);
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // A syntax fault: the message's beginning, with its numbers as the skill names them.
    const std::string invalid = error_of("{\"title\": \"A\",, \"pages\": []}");
    // Everything from the line number to the end of that line becomes "line L, column C". The
    // closing quote added in the search below means that the skill must end its quotation right
    // there.
    const std::string lead = std::regex_replace(invalid, std::regex(R"(line \d+, column \d+.*)"), "line L, column C");
    EXPECT_TRUE(invalid.starts_with("the JSON is not valid at line ")) << invalid;
    EXPECT_NE(section.find("\"" + lead + "\""), std::string::npos) << lead;
    // A cut-off reply: the message is quoted but for its place and excerpt.
    const std::string cut = error_of("{\"title\": \"A\",\n\"pages\": [\n{\"name\": \"B\"}");
    EXPECT_NE(cut.find("stops early"), std::string::npos) << cut;
    // The excerpt of the reply is passed as a book word, so the skill need not repeat this
    // sample's own JSON.
    expect_fragments_in(section, cut, {"{\"name\": \"B\"}"});

    // A trim without its width, and fields the schema refuses.
    const std::string trim = error_of(R"({"title": "A", "setup": {"trim": {"height": 9}}, "pages": [{"name": "a", "prompt": "b"}]})");
    EXPECT_NE(trim.find("setup.trim.width"), std::string::npos) << trim;
    expect_fragments_in(section, trim, {});
    const std::string refused = error_of(R"({"title": "A", "pages": [{"name": "a", "prompt": "b", "complexity": 3}]})");
    EXPECT_TRUE(refused.starts_with("Invalid book plan:\n")) << refused;
    // The field's path is cut as a whole before its index could be cut as a number. The message's
    // first fragment keeps the line break after "Invalid book plan:", so the skill has to break
    // the line there too.
    expect_fragments_in(section, refused, {"- pages[0].complexity", "string", "number"});

    // The warnings' fixed words, for a plan of other counts than the skill's example.
    const bookplan::BookPlan plan = bookplan::parse_plan_reply(R"({"title": "Sea Days", "pages": [
        {"name": "a", "title": "", "prompt": "A crab", "elements": ["animal"], "complexity": "simple", "hasText": false},
        {"name": "b", "title": "", "prompt": "A gull", "elements": ["animal"], "complexity": "simple", "hasText": false}],
        "cover": {"style": "Flat", "frontPrompt": "An ISBN corner by the sea", "backPrompt": "A sign reading \"Sea Days\"",
            "includeTitle": false, "includeSubtitle": false},
        "listing": {"description": "Sea animals.", "keywords": ["sea"]}})");
    const std::vector<std::string> warnings = bookplan::plan_warnings(plan, false);
    // The exact count matters because the loop checks only the warnings that exist: if one stopped
    // appearing, its wording in the skill would go unchecked.
    ASSERT_EQ(warnings.size(), 4u);
    for (const std::string& warning : warnings)
        expect_fragments_in(section, warning, {"front cover prompt", "back cover prompt"});
}

TEST(SkillTexts, ExamplePlanImportsWithoutWarnings)
{
    const std::string json = fenced_json(markdown_section(skill_text("chat-skill.md"), "## JSON contract"));
    ASSERT_FALSE(json.empty());
    const bookplan::BookPlan plan = bookplan::parse_plan_reply(json);
    EXPECT_EQ(bookplan::plan_warnings(plan, false), std::vector<std::string>{});
    // The supporting pages, in their order, around the designs.
    ASSERT_GE(plan.pages.size(), 5u);
    // With at least five pages, the first three and the last are four different ones with a design
    // between them. The first prompt must hold the title in single quotes.
    EXPECT_NE(plan.pages[0].prompt.find("'" + plan.title + "'"), std::string::npos);
    EXPECT_NE(plan.pages[1].prompt.find("This Book Belongs To"), std::string::npos);
    EXPECT_NE(plan.pages[2].prompt.find("How to Use This Book"), std::string::npos);
    EXPECT_NE(plan.pages.back().prompt.find("Thank You"), std::string::npos);
    // An example that leaves the field out fails too: the fallback is true, so only an explicit
    // false passes.
    EXPECT_FALSE(plan.cover.include_title.value_or(true));
}

TEST(SkillTexts, ArchiveContractMatchesTheImporter)
{
    const std::string section = markdown_section(skill_text("work-skill.md"), "## ZIP contract \u2014 version 1");
    // The importer's own reader parses the example, so a field renamed in only one of the two
    // places shows up here.
    const bookzip::Manifest manifest = bookzip::read_manifest(fenced_json(section));
    EXPECT_EQ(manifest.format, bookzip::archive_format);
    EXPECT_EQ(manifest.version, bookzip::archive_version);
    EXPECT_TRUE(manifest.plan && !manifest.project);
    EXPECT_NE(section.find("`" + std::string(bookzip::backup_manifest_text) + "`"), std::string::npos);
    for (const char* limit : {"10,000 entries", "256 MB per file", "4 GB uncompressed", "8 MB per JSON"})
        EXPECT_NE(section.find(limit), std::string::npos) << limit;
    // Ties the limits quoted above to the constants: 256u << 20 is 268,435,456 bytes. The archive
    // limit of 4,294,967,296 bytes does not fit in 32 bits, hence the ull. The JSON limit is only
    // required to lie below the 8 MB that the text names.
    EXPECT_EQ(bookzip::max_archive_entries, 10'000u);
    EXPECT_EQ(bookzip::max_entry_bytes, 256u << 20);
    EXPECT_EQ(bookzip::max_archive_bytes, 4ull << 30);
    EXPECT_LT(bookzip::max_json_bytes, 8u << 20);
}

TEST(SkillTexts, CoverFontsAndCategoriesComeFromTheData)
{
    const std::string cover = markdown_section(skill_text("chat-skill.md"), "## Cover and listing");
    for (const fonts::BuiltinFont& font : fonts::builtin_fonts())
        EXPECT_NE(cover.find(std::string(font.family)), std::string::npos) << font.family;
    for (std::string_view face : bookplan::avoided_cover_faces())
        EXPECT_NE(cover.find(std::string(face)), std::string::npos) << face;

    // Every placement the evidence lists is one of the catalogue's.
    const std::string evidence = skill_text("category-evidence.md");
    const auto& placements = categories::category_catalog().placements;
    std::size_t listed = 0;
    // The pattern takes the line break before an entry but not the one after it, which leaves that
    // one for the next entry. If it took both, every second line of an unbroken list would be
    // missed.
    const std::regex line(R"(\n- (.+) \(node id [^)]+\))");
    for (auto it = std::sregex_iterator(evidence.begin(), evidence.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1];
        ++listed;
        EXPECT_TRUE(std::any_of(placements.begin(), placements.end(),
            [&](const categories::Placement& p) { return p.path == path; }))
            << path;
    }
    // Guards the loop above: if the list's format changed and the pattern matched nothing, no path
    // would be checked and the test would still pass.
    EXPECT_GT(listed, 5u);
    EXPECT_NE(evidence.find(std::to_string(placements.size()) + " exact placement paths"), std::string::npos);
}

TEST(SkillTemplates, PlaceholdersAndIncludes)
{
    // The value of b looks like a placeholder itself. It comes out as "{{a}}" in the expected
    // text, which shows that inserted values are not expanded again, while the content of an
    // included file is: part.md turns into "[A]".
    const SkillValues values = {{"a", "A"}, {"b", "{{a}}"}};
    const IncludeReader files = [](std::string_view file) -> std::string {
        if (file == "part.md")
            return "[{{a}}]";
        if (file == "loop.md")
            return "{{include:loop.md}}";
        throw Error("no file " + std::string(file));
    };
    EXPECT_EQ(expand_skill_template("x {{a}} {{include:part.md}} {{b}}", values, files), "x A [A] {{a}}");
    EXPECT_EQ(expand_skill_template("{{branch-count:Children's Books > Education & Reference}}", values, files),
        std::to_string(std::count_if(categories::category_catalog().placements.begin(),
            categories::category_catalog().placements.end(), [](const categories::Placement& p) {
                // The closing " > " limits the count to paths below the branch, so neither the
                // branch itself nor a neighbour whose name merely begins the same way is counted.
                return p.path.starts_with("Children's Books > Education & Reference > ");
            })));
    // Unknown names, an unclosed placeholder and a file that includes itself must all throw; the
    // last would otherwise expand without end.
    for (const char* bad : {"{{nope}}", "{{a", "{{include:loop.md}}", "{{schema:/nothing}}", "{{enum-x:y}}",
             "{{branch:No Such Branch}}"})
        EXPECT_THROW(expand_skill_template(bad, values, files), Error) << bad;
}

} // namespace
} // namespace folvyn::skills
