#include "../cindral/relay_standin.hpp"
#include "app/task_context.hpp"
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "categories/categories.hpp"
#include "planning/category_repair.hpp"
#include "store/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace folvyn;
using namespace folvyn::planning;
namespace fs = std::filesystem;

namespace {

// Turns a throwing call into its message chain, so a test can compare the whole text. A run that
// does not throw yields "no error", which fails such a comparison instead of passing unnoticed.
std::string error_of(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return error_chain_text(e);
    }
    return "no error";
}

// Both paths must exist in the category catalogue and be found as candidates for the fixture's
// dinosaur book; otherwise the relay's answers below would be refused as unsupported.
const std::string dino_fiction = "Children's Books > Animals > Dinosaurs > Fiction";
const std::string dino_facts = "Children's Books > Animals > Dinosaurs > Nonfiction";

} // namespace

TEST(CategoryReply, AcceptsOneToThreeCandidatesAndNamesEachFault)
{
    const std::vector<std::string> candidates{"A > B", "A > C", "A > D", "A > E"};
    // The reply's order is kept: C comes before B although the candidates list B first.
    EXPECT_EQ(check_category_reply("```json\n{\"categories\": [\"A > C\", \"A > B\"]}\n```", candidates),
        (std::vector<std::string>{"A > C", "A > B"}));
    // An array whose single element is the category list is read like the object form.
    EXPECT_EQ(check_category_reply(" [[\"A > E\"]] ", candidates), std::vector<std::string>{"A > E"});
    EXPECT_EQ(
        check_category_reply("```\n{\"categories\":[\"A > D\"]}```", candidates), std::vector<std::string>{"A > D"});
    // Just the start of the message is fixed, because the parser's own detail follows it. That is
    // why the loop compares with starts_with.
    const std::string not_json = "Cindral must return JSON with a categories array; please retry: ";
    struct Case {
        std::string reply, message;
    };
    // 32769 spaces report the length and not bad JSON, so the size check comes before parsing. An
    // upper-case fence tag, an extra member and a string in place of the array all count as
    // malformed. Names must match a candidate exactly, including case.
    for (const Case& c : std::vector<Case>{
             {std::string(32769, ' '), "Cindral category reply is too long"},
             {"```JSON\n{\"categories\":[\"A > B\"]}```", not_json},
             {"{\"categories\":[\"A > B\"], \"why\": 1}", not_json},
             {"{\"categories\":\"A > B\"}", not_json},
             {"{\"categories\":[]}",
                 "Cindral must choose one to three relevant categories; try a more specific book "
                 "description or select them manually"},
             {"{\"categories\":[\"A > B\",\"A > C\",\"A > D\",\"A > E\"]}", "Cindral must choose one to three"},
             {"{\"categories\":[\"a > b\"]}", "Cindral returned an unsupported category: a > b"},
             {"{\"categories\":[\"A > B\",\"A > B\"]}", "Cindral returned duplicate categories; please retry"},
         }) {
        const std::string message = error_of([&] { check_category_reply(c.reply, candidates); });
        EXPECT_TRUE(message.starts_with(c.message)) << c.reply.substr(0, 40) << ": " << message;
    }
    // The JSON text is 24 characters long, so with the padding the reply has exactly 32768, the
    // largest length still accepted.
    EXPECT_EQ(
        check_category_reply(std::string(32768 - 24, ' ') + "{\"categories\":[\"A > B\"]}", candidates).size(), 1u);
}

TEST(CurrentCategories, NormalFormsResolveAndTheRestAreNamed)
{
    const auto& placements = categories::category_catalog().placements;
    // Passes by not throwing. A slash as separator and spaces around a path are tolerated, so
    // categories stored in these forms need no repair.
    categories::require_current_categories(
        placements, {"Books > Crafts, Hobbies & Home / Coloring Books for Grown-Ups", " " + dino_fiction + " "});
    // The valid category is left out of the message, so the user sees just the one to replace.
    EXPECT_EQ(error_of([&] {
        categories::require_current_categories(placements, {dino_fiction, "Made > Up"});
    }),
        "Choose current KDP categories in the listing before publishing: Made > Up");
    // An empty list is refused as well, with nothing to name after the colon.
    EXPECT_EQ(error_of([&] { categories::require_current_categories(placements, {}); }),
        "Choose current KDP categories in the listing before publishing: ");
}

class CategoryRepair : public testing::Test {
protected:
    CategoryRepair()
    {
        m_context.projects = m_dir.path() / "projects";
        m_context.app_data = m_dir.path();
        // Shared with the repair through the context; a test that changes the book while a repair
        // runs must hold it too.
        m_context.edit_lock = std::make_shared<std::mutex>();
        m_context.stop = std::make_shared<std::atomic<bool>>(false);
        fs::create_directories(m_context.projects / "b1");
        model::Project book = model::default_project();
        book.id = "b1";
        book.name = "Dinosaur Friends";
        book.listing.description = "A dinosaur colouring book for kids.";
        book.listing.categories = {"Old > Path"};
        store::persist_project(m_context.projects, book);
    }

    // Writes the address to the settings file. The same context works afterwards, because the
    // repair reads the settings when it is called.
    void use_relay(const std::string& url)
    {
        settings::AppSettings s = settings::default_settings();
        s.cindral_url = url;
        settings::write_settings(m_dir.path(), s);
    }

    // Reads the book back from disk, so a check sees what was really saved and not just what the
    // repair returned.
    model::Project stored() const { return store::load_book(m_context.projects, "b1"); }

    test::TempDir m_dir;
    app::TaskContext m_context;
    const cindral::WaitOptions m_wait{
        [] { return std::chrono::steady_clock::now(); }, std::chrono::seconds(60), std::chrono::milliseconds(0)};
};

TEST_F(CategoryRepair, SavesTheChosenCandidatesOnlyWhenNobodyChangedThemMeanwhile)
{
    EXPECT_EQ(error_of([&] { repair_kdp_categories(m_context, "b1", m_wait); }), "Set up Cindral in Settings first");

    test::RelayStandIn relay;
    // The model's answer is JSON carried as a string inside the relay's JSON, so it is escaped
    // once more when the outer object is written.
    relay.waits({{200,
        json_compact(Json{{"id", "j"}, {"status", "done"},
            {"result", {{"text", "{\"categories\":[\"" + dino_facts + "\"]}"}, {"images", Json::array()}}}})}});
    relay.start();
    use_relay(relay.url());
    std::vector<std::string> notes;
    m_context.note = [&](std::string_view note) { notes.emplace_back(note); };
    const model::Project saved = repair_kdp_categories(m_context, "b1", m_wait);
    EXPECT_EQ(saved.listing.categories, std::vector<std::string>{dino_facts});
    EXPECT_EQ(stored().listing.categories, std::vector<std::string>{dino_facts});
    EXPECT_EQ(notes, std::vector<std::string>{"Cindral is choosing current KDP categories\u2026"});
    const Json sent = parse_json_value(relay.submitted().at(0));
    EXPECT_EQ(sent["title"], "Dinosaur Friends \u00b7 Fix KDP categories");
    EXPECT_NE(
        sent["prompt"].get<std::string>().find("\nAllowed candidates: [\"Children's Books > "), std::string::npos);

    // The user edits the categories while the relay works: nothing is saved.
    relay.waits({{200,
        json_compact(Json{{"id", "j"}, {"status", "done"},
            {"result", {{"text", "{\"categories\":[\"" + dino_fiction + "\"]}"}, {"images", Json::array()}}}}),
        std::chrono::milliseconds(2000)}});
    // Counted before the thread starts, because the first repair has already left its own wait
    // requests. Comparing with zero would let the edit run at once, before the second repair has
    // read the book.
    const std::size_t waits_before = relay.wait_targets().size();
    // The two second delay of the relay's answer is the window for this edit. If the edit came
    // before the repair read the book, "Mine" would be its starting point and no conflict would
    // arise.
    std::thread edit([&] {
        // Once the repair has read the book and waits for the relay's answer.
        while (relay.wait_targets().size() == waits_before)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Covers the load, change and save as one step. The repair must not hold this lock while
        // it waits for the relay, or the edit could not land in between.
        std::lock_guard lock(*m_context.edit_lock);
        model::Project book = stored();
        book.listing.categories = {"Mine"};
        store::persist_project(m_context.projects, book);
    });
    EXPECT_EQ(error_of([&] { repair_kdp_categories(m_context, "b1", m_wait); }),
        "Categories changed while Cindral was working. Your edits were kept; retry to fix the current selection.");
    // The edit has to be finished before the book is read and rewritten below.
    edit.join();
    EXPECT_EQ(stored().listing.categories, std::vector<std::string>{"Mine"});

    // A meaningless name and no description match nothing in the catalogue, so there are no
    // candidates to offer and the repair ends with advice for the user.
    model::Project vague = stored();
    vague.name = "Zz";
    vague.listing.description = "";
    store::persist_project(m_context.projects, vague);
    EXPECT_EQ(error_of([&] { repair_kdp_categories(m_context, "b1", m_wait); }),
        "No category matches found. Add a clearer book description or choose categories manually.");
}
