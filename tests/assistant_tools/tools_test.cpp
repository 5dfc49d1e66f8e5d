// Tool calls through run_book_tool against a small book in a temporary data
// folder: the frame (names, gates), the argument readers, page references,
// and each tool's main path and refusals.
#include "art_fixture.hpp"

#include "assistant_tools/catalogue.hpp"
#include "json/record_text_writer.hpp"
#include "kdp/kdp.hpp"
#include "json/record_value_writer.hpp"
#include "model/fields.hpp"
#include "settings/styles.hpp"
#include "store/books.hpp"

#include <fstream>

using namespace folvyn;
using namespace folvyn::test;
using assistant_tools::Powers;
using assistant_tools::ToolResult;

namespace {

// The switches are positional: looking, drawing, browsing. Below, {false, true, false} adds just
// the three drawing tools to the list and {false, false, true} just the amazon tools. A switch
// inserted elsewhere in Powers would silently change what these tests grant.
constexpr Powers all_on{true, true, true};

class Tools : public ArtFixture {
protected:
    // Runs one tool on book "b" with every switch on unless told otherwise. Errors pass through,
    // so a refusal the test did not expect fails it at once; refusal() is the counterpart that
    // catches them.
    ToolResult call(std::string_view name, std::string_view arguments, Powers powers = all_on) const
    {
        return assistant_tools::run_book_tool(Json::parse(arguments), "b", name, with_notes(), powers);
    }
    // The text a failed call hands the model.
    std::string refusal(std::string_view name, std::string_view arguments, Powers powers = all_on) const
    {
        try {
            // The word junk is not JSON text and would fail in Json::parse before the tool ran, so
            // it is turned into a parsed value of the wrong kind, a JSON string. Other malformed
            // text is caught here too and comes back as the parser's message, not the tool's.
            const Json parsed = arguments == "junk" ? Json("junk") : Json::parse(arguments);
            assistant_tools::run_book_tool(parsed, "b", name, with_notes(), powers);
        } catch (const std::exception& error) {
            return error_chain_text(error);
        }
        // A call that succeeds yields this text, so a comparison with an expected refusal fails
        // and shows why.
        return "(no error)";
    }
    app::TaskContext with_notes() const
    {
        app::TaskContext c = context();
        // The lambda holds its own copy of the shared pointer, so the list lives as long as any
        // context that writes to it. The pointer also lets a const method hand out a writer:
        // constness covers the pointer, not the vector behind it.
        c.note = [notes = m_notes](std::string_view note) { notes->emplace_back(note); };
        return c;
    }
    // The whole stored book as one text. Taken before and after refused calls, it shows a change
    // in any field, not just in the field the call named.
    std::string stored_text() const { return to_json_compact(book()); }

    std::shared_ptr<std::vector<std::string>> m_notes = std::make_shared<std::vector<std::string>>();
};

TEST_F(Tools, UnknownNamesAndSwitchGates)
{
    // These fourteen names are listed with every switch off. Their order counts, because whole
    // messages are compared; tools that a switch brings in follow after the last of them.
    const std::string fixed = "book_overview, page_prompt, style_library, search_fonts, cost_estimate, "
                              "update_settings, add_pages, update_pages, replace_blank_after, remove_pages, "
                              "reorder_pages, page_versions, restore_page_version, apply_style";
    const std::string draw_off =
        "drawing is switched off for this conversation. Ask the user to turn on Draw in the assistant panel — it "
        "costs money per image, which is why it is off by default.";
    const Powers none{false, false, false};
    // Names are matched exactly. A capital letter misses, and so does a leading space, which the
    // next message repeats as it came and so shows two spaces after "named".
    EXPECT_EQ(refusal("Book_overview", "{}", none), "no tool named Book_overview. Available: " + fixed);
    EXPECT_EQ(refusal(" book_overview", "{}", {false, true, false}),
        "no tool named  book_overview. Available: " + fixed + ", draw_pages, draw_cover, refine_page");
    // Switched-off tools do not all answer alike: look_at_pages and amazon_search read as unknown
    // names, while the drawing tools and describe_page say which switch is off.
    EXPECT_EQ(refusal("look_at_pages", R"({"pages":["1"],"question":"q"})", none),
        "no tool named look_at_pages. Available: " + fixed);
    EXPECT_EQ(refusal("amazon_search", "{}", none), "no tool named amazon_search. Available: " + fixed);
    // The gate comes before the arguments are read and the book is loaded.
    for (std::string_view tool : {"draw_pages", "draw_cover", "refine_page"}) {
        try {
            // Both the arguments and the book are bad here, so reading either of them first would
            // bring a different sentence from the one about Draw.
            assistant_tools::run_book_tool(Json("junk"), "../no-such-book", tool, context(), none);
            // Without this, a call that went through would pass unnoticed, since only the catch
            // block compares anything.
            ADD_FAILURE() << tool;
        } catch (const Error& error) {
            EXPECT_EQ(error_chain_text(error), draw_off) << tool;
        }
    }
    EXPECT_TRUE(refusal("describe_page", "junk", none).starts_with("looking is switched off"));
}

TEST_F(Tools, BrowseRunsTheResearchToolsWithNoChangeNotes)
{
    // With browsing alone the four amazon names follow apply_style directly: the drawing tools are
    // not listed between them.
    EXPECT_TRUE(refusal("amazon_Search", "{}", {false, false, true})
                    .ends_with("apply_style, amazon_search, amazon_product, amazon_listing, amazon_suggest"));
    // A number as the query is refused while the arguments are read, so no search is started.
    EXPECT_TRUE(refusal("amazon_search", R"({"query":5})").starts_with("amazon_search arguments: "));
    // A blank prefix has no completions and needs no browser.
    const ToolResult result = call("amazon_suggest", R"({"prefix":"  "})");
    EXPECT_EQ(result.value, Json::parse(R"({"prefix":"  ","suggestions":[]})"));
    EXPECT_TRUE(result.changes.empty());
    // A folder in place of the settings file is set aside, and the defaults serve.
    fs::remove(app_data() / "settings.json");
    // A folder cannot be created over an existing file, so the file had to go first. The call must
    // give the same answer as before and leave no folder under the settings name.
    fs::create_directory(app_data() / "settings.json");
    EXPECT_EQ(call("amazon_suggest", R"({"prefix":"  "})").value, result.value);
    EXPECT_FALSE(fs::is_directory(app_data() / "settings.json"));
}

// Each of these refusals starts with the tool's name and "arguments: ", which tells a badly formed
// call apart from one whose content the tool turned down.
TEST_F(Tools, ArgumentsAreReadIntoTheirRecordsFirst)
{
    struct Case {
        std::string_view tool;
        std::string_view arguments;
        // Only the start of the message is compared; what follows it is left open.
        std::string_view starts;
    };
    // A list is read by position against the tool's fields. page_prompt takes one, so [] and
    // ["1","2"] are refused for their lengths 0 and 2. Numbers are strict: -1 has the right type
    // but a value out of range, while 2.0 is a float where an integer is wanted. Null does not
    // count as a field left out, as the search_fonts row shows.
    for (const Case& c : std::initializer_list<Case>{
             {"page_prompt", "{}", "page_prompt arguments: missing field `page`"},
             {"describe_page", "{}", "describe_page arguments: missing field `page`"},
             {"page_prompt", R"({"page":3})", "page_prompt arguments: invalid type: integer `3`"},
             {"page_prompt", "[]", "page_prompt arguments: invalid length 0"},
             {"page_prompt", R"(["1","2"])", "page_prompt arguments: invalid length 2"},
             {"page_prompt", "null", "page_prompt arguments: invalid type: null"},
             {"page_prompt", R"("1")", "page_prompt arguments: invalid type: string \"1\""},
             {"remove_pages", R"({"pages":["1",2]})", "remove_pages arguments: invalid type: integer `2`"},
             {"remove_pages", R"({"pages":"1"})", "remove_pages arguments: invalid type: string \"1\""},
             {"search_fonts", R"({"query":null})", "search_fonts arguments: invalid type: null"},
             {"draw_pages", R"({"limit":-1})", "draw_pages arguments: invalid value: integer `-1`"},
             {"draw_pages", R"({"limit":2.0})", "draw_pages arguments: invalid type: floating point `2"},
             {"update_settings", "{}", "update_settings arguments: missing field `settings`"},
             {"draw_cover", R"({"slot":"spine"})", "draw_cover arguments: unknown variant `spine`"},
             {"restore_page_version", R"({"file":1,"page":2})",
                 "restore_page_version arguments: invalid type: integer `1`"},
             {"restore_page_version", "{}", "restore_page_version arguments: missing field `page`"},
             {"look_at_pages", "{}", "look_at_pages arguments: missing field `pages`"},
             {"update_pages", R"({"updates":[{"name":"x"}]})", "update_pages arguments: missing field `page`"},
         }) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::string(c.arguments));
        // The call is repeated only when the check fails, to print the whole text; EXPECT_TRUE
        // alone would say no more than false.
        EXPECT_TRUE(refusal(c.tool, c.arguments).starts_with(c.starts)) << refusal(c.tool, c.arguments);
    }
    // Arguments that read: extra keys are skipped, a list is positional,
    // and the tools without arguments never look at them.
    EXPECT_EQ(call("page_prompt", R"({"page":"p1","zoom":2})").value["page"], "Lion");
    EXPECT_EQ(call("page_prompt", R"(["p1"])").value["page"], "Lion");
    // A number as "page" would be a type error in page_prompt. Here it changes nothing and all
    // three pages of the fixture's book come back.
    EXPECT_EQ(call("book_overview", R"({"page":5,"anything":[1]})").value["pages"].size(), 3u);
}

// A reference is tried as an id, then as a position counted from 1, then as a name. Ids keep their
// case; names are compared without regard to case or outer spaces.
TEST_F(Tools, PageReferences)
{
    // The added pages compete with each other. "3" is the id of the fourth page and also the third
    // position; one page is named 12 in a book of 7 pages; "cat " and "Cat" become the same name
    // once case and outer spaces are ignored.
    change_book([](model::Project& b) {
        b.pages.push_back(page("3", "Twelve", ""));
        b.pages.push_back(page("p5", "12", ""));
        b.pages.push_back(page("p6", "cat ", ""));
        b.pages.push_back(page("p7", "Cat", ""));
    });
    // A page of another book is no page of this one.
    model::Project other = model::default_project();
    other.id = "other";
    other.pages = {page("q1", "Elsewhere", "")};
    store::persist_project(projects(), other);

    struct Case {
        std::string_view reference;
        std::string_view page; // or the refusal
    };
    // "+2" and "002" both read as position 2, while "-3" is no position and ends up as an unknown
    // name. "12" reads as a number, so it is refused for being past page 7 even though a page
    // bears that name.
    for (const Case& c : std::initializer_list<Case>{
             {"p2", "Cub"},
             {"2", "Cub"},
             {"+2", "Cub"},
             {"002", "Cub"},
             {"CUB", "Cub"},
             {"  Cub \t", "Cub"},
             {"3", "Twelve"}, // an id before a position
             {"P2", "no page called \"P2\" — use the id or the page number from book_overview"},
             {"0", "there is no page 0 — this book has 7 page(s)"},
             {"12", "there is no page 12 — this book has 7 page(s)"},
             {"-3", "no page called \"-3\" — use the id or the page number from book_overview"},
             {"CAT", "2 pages are called \"CAT\" — use the id or the page number instead"},
             {"q1", "no page called \"q1\" — use the id or the page number from book_overview"},
             {" ", "no page given"},
         }) {
        SCOPED_TRACE(c.reference);
        // Building the arguments through Json escapes the tab in "  Cub \t", which pasted raw into
        // a JSON string would not parse.
        const std::string arguments = Json{{"page", c.reference}}.dump();
        try {
            // One column serves both outcomes. A call that wrongly succeeds compares a page name
            // with the refusal and fails; one that wrongly throws compares its error with the page
            // name.
            EXPECT_EQ(call("page_prompt", arguments).value["page"], c.page);
        } catch (const std::exception& error) {
            EXPECT_EQ(error_chain_text(error), c.page);
        }
    }
}

TEST_F(Tools, ReadingTools)
{
    // With the chat app as the image source, images are not billed one by one: billedPerImage is
    // false and the estimate carries a note that says so.
    set_settings([](settings::AppSettings& s) { s.image_source = settings::ImageSource::chat_app; });
    const ToolResult prompt = call("page_prompt", R"({"page":"Cub"})");
    EXPECT_EQ(prompt.value["hasSubject"], false);
    // The tool must show the same text that prompt_of composes for the page, not a version of its
    // own.
    EXPECT_EQ(prompt.value["composed"], prompt_of("p2").text);
    EXPECT_EQ(prompt.value["id"], "p2");
    EXPECT_TRUE(prompt.changes.empty());

    const ToolResult cost = call("cost_estimate", "{}");
    EXPECT_EQ(cost.value["count"], 3);
    EXPECT_EQ(cost.value["remaining"], 3);
    EXPECT_EQ(cost.value["billedPerImage"], false);
    EXPECT_TRUE(cost.value["note"].get<std::string>().starts_with("Images are drawn through a chat app"));
    // The empty change must leave settings whose image source is no longer the chat app: the next
    // check wants the note gone altogether, not merely blank.
    set_settings([](settings::AppSettings&) {});
    EXPECT_FALSE(call("cost_estimate", "{}").value.contains("note"));

    settings::Style papercut{"papercut", "Papercut", "layered paper shapes", model::ArtMode::monochrome};
    settings::write_styles(app_data(), {papercut});
    // The user's saved style comes first in the library, so index 0 finds it whatever follows.
    EXPECT_EQ(call("style_library", "{}").value["styles"][0]["id"], "papercut");

    // "1" is a position here. A page that was never drawn has an empty list of versions, which is
    // an answer and not an error.
    EXPECT_EQ(call("page_versions", R"({"page":"1"})").value, (Json{{"page", "Lion"}, {"versions", Json::array()}}));
    give_art("p1", "lion.png", patterned_png(64, 64, 1));
    const Json versions = call("page_versions", R"({"page":"1"})").value["versions"];
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]["file"], "lion.png");
    // The drawing in use is itself listed as a version, marked current, so one drawing gives one
    // entry.
    EXPECT_EQ(versions[0]["current"], true);

    // The cached catalogue of the book's fonts folder is read while fresh.
    fs::create_directories(folder() / "fonts");
    // The text has the characters )]}' ahead of its JSON, which the reader must skip. The stream
    // is a temporary and closes at the end of the statement, so the file is complete before the
    // search reads it.
    std::ofstream(folder() / "fonts" / "catalog.json")
        << R"()]}'{"familyMetadataList":[{"family":"Baloo Bhai 2","category":"Display","fonts":{"400":{},"700":{},"400i":{}}},{"family":"Baloo 2","category":"Display","fonts":{"800":{},"400":{}}},{"family":"Lato","fonts":{}}]})";
    // The query is trimmed and matched in any case, and Lato drops out. Baloo 2 comes before Baloo
    // Bhai 2 although the file has them the other way round; its weights 800, 400 come back as
    // 400, 800, and the entry 400i is left out.
    EXPECT_EQ(call("search_fonts", R"({"query":" BALOO "})").value["fonts"],
        Json::parse(R"([{"category":"Display","family":"Baloo 2","weights":["400","800"]},)"
                    R"({"category":"Display","family":"Baloo Bhai 2","weights":["400","700"]}])"));
}

TEST_F(Tools, OverviewOfTheBook)
{
    // A file name made of blanks counts as no drawing, so page 2 has hasArt false and drawn stays
    // 0. Page 3 counts as reviewed by its status alone, though it is undrawn too.
    change_book([](model::Project& b) {
        b.pages[1].file = "  ";
        b.pages[1].border_enabled = false;
        b.pages[2].status = model::PageStatus::done;
    });
    const Json overview = call("book_overview", "{}").value;
    std::vector<std::string> keys;
    for (const auto& [key, value] : overview.items())
        keys.push_back(key);
    // The keys are compared as a full list, so a key added to or lost from the overview shows up
    // here.
    EXPECT_EQ(keys,
        (std::vector<std::string>{"artTarget", "artTargetError", "book", "geometry", "pages", "progress", "sources"}));
    EXPECT_EQ(overview["book"].size(), 15u);
    EXPECT_EQ(overview["book"]["pageCountOverride"], nullptr);
    EXPECT_EQ(overview["artTarget"]["widthPx"], prompt_of("p1").width_px);
    EXPECT_EQ(overview["artTargetError"], nullptr);
    EXPECT_EQ(overview["progress"],
        Json::parse(R"({"drawn":0,"needsRefinement":0,"pages":3,"reviewed":1,)"
                    R"("undrawn":3,"withoutPrompt":1})"));
    EXPECT_EQ(overview["pages"][1]["hasArt"], false);
    EXPECT_EQ(overview["pages"][1]["borderEnabled"], false);
    // A page that sets no border of its own reports null, which the model can tell from the
    // explicit false of page 2.
    EXPECT_EQ(overview["pages"][0]["borderEnabled"], nullptr);
    // No settings file: the defaults.
    EXPECT_EQ(overview["sources"],
        Json::parse(R"({"image":"provider","imageModel":"gemini-3-pro-image-preview","text":"provider"})"));

    // A titled first page without the title style: the target is an error,
    // the rest is whole.
    change_book([](model::Project& b) {
        b.pages[0].title = "Lion";
        b.text_styles.clear();
    });
    const Json titled = call("book_overview", "{}").value;
    EXPECT_EQ(titled["artTarget"], nullptr);
    EXPECT_EQ(titled["artTargetError"], "Choose a page-title font on the Style tab before adding titles");
    EXPECT_EQ(titled["pages"].size(), 3u);

    // With no pages there is no first page to take the art target from, yet a usable size must
    // still be given.
    change_book([](model::Project& b) { b.pages.clear(); });
    const Json empty = call("book_overview", "{}").value;
    EXPECT_GT(empty["artTarget"]["widthPx"], 0);
    EXPECT_EQ(empty["progress"]["pages"], 0);
}

// A refused change must leave the stored book as it was, even when the same call also holds fields
// that could be set.
TEST_F(Tools, SettingsToolRefusesBeforeTouchingTheBook)
{
    const std::string settable = "Settable: name, subtitle, trim, paper, artMode, inkDarkness, pageCountOverride, "
                                 "pdf, border, style, textStyles, mono, cover, export, listing";
    const std::string before = stored_text();
    struct Case {
        std::string settings;
        std::string expected;
    };
    const std::string blank_art =
        " cannot be set here: the blank page's artwork is a file the user draws or picks for it, not set by hand";
    // Field names at the top are checked before nested ones: with both pages and cover.front in a
    // call, pages is named. Nested fields are reported by their full path, and null does not get
    // past the check, so cover.front cannot be cleared this way either. Values come last, as with
    // "big" for a trim.
    for (const Case& c : std::initializer_list<Case>{
             {"[]", "`settings` must be an object of the fields to change"},
             {"null", "`settings` must be an object of the fields to change"},
             {R"({"zoom":1,"pages":[]})", "pages is not a setting this tool can change. " + settable},
             {R"({"pages":[],"cover":{"front":"x.png"}})", "pages is not a setting this tool can change. " + settable},
             {R"({"cover":{"front":null}})",
                 "cover.front cannot be set here: the front cover image is a file the user picks on the Cover tab"},
             {R"({"style":{"preset":"x","prompt":"y"}})",
                 "style.preset cannot be set here: the preset id is set by applying a style, not by hand — use "
                 "apply_style"},
             {R"({"pdf":{"blankReplacement":{"enabled":true,"page":{"file":"../../../../secret.png"}}}})",
                 "pdf.blankReplacement.page.file" + blank_art},
             {R"({"pdf":{"blankReplacement":{"page":{"candidates":["a.png"]}}}})",
                 "pdf.blankReplacement.page.candidates" + blank_art},
             {R"({"trim":"big"})", "those settings do not fit the project document"},
             // What a window save refuses, the assistant does not save either.
             {Json{{"name", std::string(600, 'x')}}.dump(), "Book name must be 500 characters or fewer"},
             {R"({"name":"Sea\u0007Life"})", "Book name cannot contain control characters"},
             {R"({"subtitle":"Fish\u0001"})", "Subtitle cannot contain control characters"},
             {R"({"pdf":{"blankReplacement":{"page":{"history":[{"file":"../../../settings.json"}]}}}})",
                 "Unsafe archive path: ../../../settings.json"},
         }) {
        SCOPED_TRACE(c.settings);
        EXPECT_TRUE(
            refusal("update_settings", "{\"settings\":" + c.settings + "}").starts_with(c.expected))
            << refusal("update_settings", "{\"settings\":" + c.settings + "}");
    }
    // One comparison after the loop is enough: if any row had saved something, the book would
    // differ from the text taken before it.
    EXPECT_EQ(stored_text(), before);

    // The present value is read first and then flipped, so the test makes a real change whatever
    // the default is.
    const bool pad = book().pdf.pad_to_even;
    const ToolResult changed =
        call("update_settings", Json{{"settings", {{"pdf", {{"padToEven", !pad}}}, {"name", "Sea Life"}}}}.dump());
    ASSERT_EQ(changed.changes.size(), 2u);
    EXPECT_EQ(changed.value["changed"][0], "name: Sea Animals → Sea Life");
    // The window's line wraps each name in U+2068 and U+2069, which keep a name's writing
    // direction from disturbing the text around it. The model's line above has the names bare.
    // Values such as true and false get no marks, so the second line is the same in both.
    EXPECT_EQ(changed.changes[0], "name: \u2068Sea Animals\u2069 → \u2068Sea Life\u2069");
    EXPECT_EQ(changed.changes[1], std::string("pdf.padToEven: ") + (pad ? "true → false" : "false → true"));
    EXPECT_EQ(changed.value["changed"][1], changed.changes[1]);
    // The geometry is worked out from the book as saved, so it already reflects the flipped
    // padToEven.
    EXPECT_EQ(changed.value["geometry"]["interiorPageCount"], kdp::kdp_print_report(book()).interior_page_count);
    EXPECT_EQ(book().pdf.pad_to_even, !pad);
    EXPECT_EQ(book().name, "Sea Life");
    // An empty object is a valid call that changes nothing; it reports no changes instead of
    // failing.
    const ToolResult same = call("update_settings", R"({"settings":{}})");
    EXPECT_TRUE(same.changes.empty());
}

TEST_F(Tools, PageListTools)
{
    EXPECT_EQ(refusal("add_pages", R"({"pages":[]})"), "no pages given");
    // "at" counts from 1, so the new pages become 2 and 3 and Cub moves to 4. The blank name is
    // replaced by "Page 1", and ["Seal"] is a page given by position, with its name first.
    const ToolResult added = call("add_pages", R"({"pages":[{"name":" ","prompt":"A crab"},["Seal"]],"at":2})");
    EXPECT_EQ(added.value["added"], 2);
    EXPECT_EQ(added.value["total"], 5);
    EXPECT_EQ(added.value["note"], "The pages have no artwork yet.");
    EXPECT_EQ(added.value["pages"][0]["n"], 2);
    EXPECT_EQ(added.value["pages"][0]["name"], "Page 1");
    EXPECT_EQ(added.value["pages"][1]["name"], "Seal");
    EXPECT_FALSE(added.value.contains("changed"));
    EXPECT_FALSE(added.changes.empty());

    EXPECT_EQ(refusal("update_pages", R"({"updates":[]})"), "no updates given");
    const std::string before = stored_text();
    // Page names follow the rule of book names.
    EXPECT_EQ(refusal("add_pages", R"({"pages":[{"name":"Bell\u0000"}]})"), "Page name cannot contain control characters");
    // 500 characters is the limit, so 501 is the shortest name that must fail.
    EXPECT_EQ(refusal("update_pages", Json{{"updates", {{{"page", "1"}, {"name", std::string(501, 'x')}}}}}.dump()),
        "Page name must be 500 characters or fewer");
    // U+202E reverses the text after it and could make a name read as something else; U+2069 in
    // the next case would close the isolation put around names in the change lines.
    EXPECT_EQ(refusal("add_pages", R"({"pages":[{"name":"Lion\u202e"}]})"), store::page_name_direction_refusal);
    EXPECT_EQ(refusal("update_pages", R"({"updates":[{"page":"1","name":"\u2069\u202eEscape 34"}]})"),
        store::page_name_direction_refusal);
    EXPECT_EQ(stored_text(), before);
    // The first update is sound, but the second names no page, so neither may be saved.
    EXPECT_EQ(refusal("update_pages", R"({"updates":[{"page":"1","name":"A"},{"page":"nope","name":"B"}]})"),
        "no page called \"nope\" — use the id or the page number from book_overview");
    EXPECT_EQ(stored_text(), before);
    // A borderZoom of 10 is not refused: it is brought down to 4.0, as the stored page shows.
    const ToolResult updated = call("update_pages", R"({"updates":[{"page":"Seal","borderZoom":10}]})");
    EXPECT_EQ(updated.value["updated"], 1);
    EXPECT_EQ(model::find_page(book(), added.value["pages"][1]["id"].get<std::string>())->border_zoom, 4.0);

    // Pages left out of the order are not lost. Those named go first and the rest follow, so all
    // five are still there.
    const ToolResult order = call("reorder_pages", R"({"order":["Seal"]})");
    EXPECT_EQ(order.value["order"][0], (Json{{"n", 1}, {"name", "Seal"}}));
    EXPECT_EQ(order.value["order"].size(), 5u);

    EXPECT_EQ(
        refusal("replace_blank_after", R"({"page":"Cub"})"), "There is no automatic blank after this page to replace");
    change_book([](model::Project& b) { b.pdf.blank_page_between = true; });
    const ToolResult back = call("replace_blank_after", R"({"page":"Cub"})");
    EXPECT_EQ(back.value["name"], "Back of Cub");
    // Asking a second time gives the same page back by its id and does not add another.
    EXPECT_EQ(call("replace_blank_after", R"({"page":"Cub"})").value["id"], back.value["id"]);

    EXPECT_EQ(refusal("remove_pages", R"({"pages":[]})"), "no pages given");
    // "Cub" and "p2" are the same page and it is removed once. The book had six pages by now, five
    // and the back page, so four remain.
    const ToolResult removed = call("remove_pages", R"({"pages":["Cub","p2"]})");
    EXPECT_EQ(removed.value["remaining"], 4); // the back page went with it
    EXPECT_EQ(removed.value["changed"].back(), "removed: Cub");
    EXPECT_EQ(removed.changes.back(), "removed: \u2068Cub\u2069");
}

TEST_F(Tools, TheModelReadsChangedNamesAsStoredAndTheWindowInRunsOfTheirOwn)
{
    const auto isolation_marks = [](const std::string& text) {
        return text.find("\u2066") != std::string::npos || text.find("\u2067") != std::string::npos ||
            text.find("\u2068") != std::string::npos || text.find("\u2069") != std::string::npos;
    };
    const ToolResult renamed = call("update_pages",
        R"({"updates":[{"page":"Lion","name":"قطة 12"},{"page":"Cub","name":"\u200fLion 12","prompt":"a cub"}]})");
    const std::string model_text = renamed.value.dump(-1, ' ', false);
    EXPECT_FALSE(isolation_marks(model_text)) << model_text;
    // The path counts pages from 1 and already bears the new name, also for the prompt line of the
    // same page. The two spaces before the last arrow are the empty old prompt.
    EXPECT_EQ(renamed.value["changed"], (Json{"pages[1] قطة 12.name: Lion → قطة 12",
                                            "pages[2] \u200fLion 12.name: Cub → \u200fLion 12",
                                            "pages[2] \u200fLion 12.prompt:  → a cub"}));
    EXPECT_EQ(renamed.changes.front(), "pages[1] \u2068قطة 12\u2069.name: \u2068Lion\u2069 → \u2068قطة 12\u2069");

    // A name the model copies from its result names the page.
    const std::string copied = renamed.value["changed"][1].get<std::string>().substr(std::string("pages[2] ").size(),
        std::string("\u200fLion 12").size());
    // The copied name begins with the invisible U+200F, which must survive for the page to be
    // found again.
    const ToolResult again = call("update_pages", Json{{"updates", {{{"page", copied}, {"name", copied + " b"}}}}}.dump());
    EXPECT_EQ(again.value["changed"], (Json{"pages[2] \u200fLion 12 b.name: \u200fLion 12 → \u200fLion 12 b"}));
    EXPECT_EQ(page_of("p2").name, "\u200fLion 12 b");
}

TEST_F(Tools, RestoreAndApplyStyle)
{
    give_art("p1", "lion.png", patterned_png(64, 64, 1));
    change_book([](model::Project& b) {
        model::Page& lion = *model::find_page_mut(b, "p1");
        lion.history.push_back({"lion-old.png", "2024-01-01T00:00:00Z", "generated"});
    });
    // The earlier drawing needs a real file as well as its history entry; a copy of the current
    // one will do.
    fs::copy_file(folder() / "art" / "lion.png", folder() / "art" / "lion-old.png");
    // The file name must match exactly: capitals make it a drawing the page never had.
    EXPECT_EQ(refusal("restore_page_version", R"({"page":"Lion","file":"LION-OLD.png"})"),
        "that drawing is not one this page has had");
    const ToolResult restored = call("restore_page_version", R"({"page":"1","file":"lion-old.png"})");
    EXPECT_EQ(restored.value, (Json{{"page", "Lion"}, {"restored", "lion-old.png"}}));
    EXPECT_EQ(restored.changes, std::vector<std::string>{"restored an earlier drawing of Lion"});
    EXPECT_EQ(page_of("p1").file, "lion-old.png");
    // Once restored, the drawing is the current one and no longer an earlier one, so restoring it
    // again is refused.
    EXPECT_EQ(refusal("restore_page_version", R"({"page":"1","file":"lion-old.png"})"),
        "that drawing is not one this page has had");

    settings::write_styles(app_data(),
        {{"papercut", "Papercut", "layered paper", model::ArtMode::monochrome},
            {"bold", "Bold and easy", "thick lines", model::ArtMode::line_art}});
    // Styles are found by id, and the name "Papercut" with its capital is not one. The list gives
    // the user's own styles first, each with its name in brackets.
    EXPECT_TRUE(refusal("apply_style", R"({"styleId":"Papercut"})")
                    .starts_with("no style with id Papercut. Available: papercut (Papercut), bold (Bold and easy), "));
    // Spaces around the id are ignored, unlike its case.
    const ToolResult applied = call("apply_style", R"({"styleId":" papercut "})");
    EXPECT_EQ(applied.value["applied"], "Papercut");
    EXPECT_EQ(applied.value["artMode"], "monochrome");
    EXPECT_EQ(book().art_mode, model::ArtMode::monochrome);
    EXPECT_EQ(book().style.preset, "papercut");
    // Applying the style the book already has changes nothing and so reports nothing.
    EXPECT_TRUE(call("apply_style", R"({"styleId":"papercut"})").changes.empty());
}

} // namespace
