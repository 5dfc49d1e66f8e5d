/*
 * Runs whole assistant turns against a scripted AI provider and checks what they leave behind: the
 * reply, the saved conversation, the book, the log and the events sent to the window. A test
 * queues the provider's replies in the order the turn will ask for them, model rounds and pictures
 * in one queue, sets hooks on the window, and calls chat(), which returns when the turn is over.
 * The hooks run in the middle of the turn, so they can stop it, answer a question about money or
 * change the stored book under it. Results are mostly read back from disk and from the requests
 * the provider saw.
 */
#include "assistant_turn/turn.hpp"

#include "ai/provider_standin.hpp"
#include "assistant/fields.hpp"
#include "assistant/sessions.hpp"
#include "assistant/undo.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/record_text_reader.hpp"
#include "model/value_writer.hpp"
#include "settings/ai_log.hpp"
#include "store/book_document.hpp"
#include "store/books.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

using namespace folvyn;
using assistant::Step;
using assistant_turn::book_agent_chat;
namespace fs = std::filesystem;

namespace {

// Keeps the steps and spending questions the turn announces; can act on each.
class StepWindow : public app::Window {
public:
    std::function<void(const Step&)> on_step;
    std::function<void(const assistant::SpendQuestion&)> on_spend;
    std::function<void(const std::string&)> on_note;
    std::vector<Step> steps;
    std::vector<assistant::SpendQuestion> questions;
    void emit(std::string_view event, std::string json) override
    {
        // Notes are not kept, only passed on, so a test that needs one must set on_note before the
        // turn starts.
        if (event == "book-agent-note") {
            if (on_note)
                on_note(Json::parse(json).get<std::string>());
            return;
        }
        if (event == "book-agent-spend") {
            // The question is stored before the hook runs, so inside on_spend the current question
            // is the last one and questions.size() - 1 is its index.
            questions.push_back(from_json_text<assistant::SpendQuestion>(json));
            if (on_spend)
                on_spend(questions.back());
            return;
        }
        if (event != "book-agent-step")
            return;
        // A call arrives here twice, before it runs and after, and both are kept. The hook
        // therefore has to tell them apart, by ok or by an empty outcome.
        steps.push_back(from_json_text<Step>(json));
        if (on_step)
            on_step(steps.back());
    }
};

// A model round that asks for tools. Ids come from the position in the list and start again at
// call-0 each round. The text travels beside the calls and ends up as a step's thinking. Every
// such round reports 100 tokens in and 10 out, which the usage checks add up.
Json openai_calls(const std::vector<std::pair<std::string, Json>>& calls, std::string text = "")
{
    Json list = Json::array();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // In this format the arguments are a string holding JSON, not an object, so they are
        // written out first. A plain "junk" thus arrives as valid JSON of the wrong type.
        list.push_back({{"id", "call-" + std::to_string(i)}, {"type", "function"},
            {"function", {{"name", calls[i].first}, {"arguments", json_compact(calls[i].second)}}}});
    }
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}, {"tool_calls", list}}}}}},
        {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 10}}}};
}

// A round without tool calls, which ends the turn. Its 50 and 5 tokens differ from those of
// openai_calls, so a sum shows which rounds were counted.
Json openai_text(const std::string& text)
{
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}},
        {"usage", {{"prompt_tokens", 50}, {"completion_tokens", 5}}}};
}

// Gemini's form of a tool round: the arguments are an object and the calls carry no ids.
Json gemini_calls(const std::vector<std::pair<std::string, Json>>& calls)
{
    Json parts = Json::array();
    for (const auto& [name, args] : calls)
        parts.push_back({{"functionCall", {{"name", name}, {"args", args}}}});
    return {{"candidates", {{{"content", {{"role", "model"}, {"parts", parts}}}}}},
        {"usageMetadata", {{"promptTokenCount", 70}, {"candidatesTokenCount", 7}}}};
}

Json gemini_text(const std::string& text)
{
    return {{"candidates", {{{"content", {{"role", "model"}, {"parts", {{{"text", text}}}}}}}}},
        {"usageMetadata", {{"promptTokenCount", 30}, {"candidatesTokenCount", 3}}}};
}

// One book, one store and one provider for each test. The turn id is fixed, so hooks can stop or
// answer for the running turn by name.
class Turn : public testing::Test {
protected:
    // Declared first and so destroyed last, after the members that work with files inside it.
    test::TempDir dir;
    app::Store store;
    std::shared_ptr<StepWindow> window = std::make_shared<StepWindow>();
    test::ProviderStandIn provider;
    std::string id = "book-1";
    // Looking, drawing and browsing start switched off; a test that draws must set powers.draw
    // before it calls chat().
    assistant_tools::Powers powers{false, false, false};
    std::string turn = "turn-1";

    Turn()
    {
        // The paths come first, because use() and make_book() write below them.
        store.app_data = dir.path();
        store.projects = dir / "projects";
        use(settings::AiProvider::open_ai);
        make_book();
    }

    // The book "Cats" with pages p1 to p3, none drawn.
    void make_book()
    {
        // Starts from the default project, so calling this again after a deletion brings back the
        // same undrawn book.
        model::Project book = model::default_project();
        book.id = id;
        book.name = "Cats";
        for (int i = 1; i <= 3; ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.name = "Page " + std::to_string(i);
            page.prompt = "a cat";
            book.pages.push_back(page);
        }
        // The book's folder is made before the book is saved into it.
        fs::create_directories(store.projects / id);
        store::persist_project(store.projects, book);
    }

    // Writes the settings to disk, where the next turn reads them, so it has to be called before
    // chat().
    void use(settings::AiProvider which, settings::TextSource source = settings::TextSource::provider)
    {
        settings::AppSettings s = test::keyed_settings(which);
        s.openai_text_model = "gpt-5";
        s.text_source = source;
        settings::write_settings(store.app_data, s);
    }

    // Powers and turn id are taken at the moment of the call. An error of the turn is thrown from
    // here, even when the turn itself has been saved.
    assistant_turn::TurnReply chat(const std::string& text, const std::string& session = "s1")
    {
        return book_agent_chat(store, window, id, session, text, powers, turn);
    }

    Json unstamped_book() const
    {
        Json value = model::project_to_value(store::load_book(store.projects, id));
        // Each save may stamp the book anew, and undoing is a save as well, so a book put back
        // exactly would still differ in this field.
        value.erase("updatedAt");
        return value;
    }

    std::vector<settings::AiLogEntry> log() const { return settings::read_ai_log(store.app_data, 100); }

    // Gives the page at `index` a drawing of its own, with no earlier ones.
    void give_art(std::size_t index)
    {
        const fs::path art = store.projects / id / "art";
        fs::create_directories(art);
        // The picture is made with another seed than the one openai_picture sends, so an old
        // drawing and a new one have different bytes.
        write_file_atomic(art / "old.png", test::patterned_png(64, 64, 9));
        model::Project book = store::load_book(store.projects, id);
        book.pages[index].file = "old.png";
        // An empty history lets a test count exactly what the turn adds to it.
        book.pages[index].history.clear();
        store::persist_project(store.projects, book);
    }
};

TEST_F(Turn, ToolRoundsEditTheBookAndTheTurnIsSavedAndUndone)
{
    const Json before = unstamped_book();
    // Three rounds: a read and a change, then two calls that fail, then the answer. The failures
    // do not end the turn; the model reads them and goes on.
    provider.reply(openai_calls({{"book_overview", Json::object()},
                                    {"update_settings", {{"settings", {{"trim", {{"width", 6}}}}}}}},
                       "Narrowing the trim."))
        .reply(openai_calls({{"remove_pages", {{"pages", {"Unicorns"}}}}, {"no_such_tool", Json::object()}}))
        .reply(openai_text("The trim is now 6 inches wide."));

    // Outer spaces go and the inner line break stays, as the stored message shows further down.
    const assistant_turn::TurnReply reply = chat("  Make the book 6 inches wide\nplease ");
    const assistant::Message& message = reply.message;
    EXPECT_EQ(message.text, "The trim is now 6 inches wide.");
    EXPECT_EQ(message.rounds, 3u);
    EXPECT_TRUE(message.can_undo);
    // The sum of all three requests: 100 + 100 + 50.
    EXPECT_EQ(message.usage.input_tokens, 250u);
    // The context is not a sum and not the last request's 50, but the 100 of a single larger one.
    EXPECT_EQ(message.context_tokens, 100u);
    EXPECT_EQ(reply.context_window, 400'000u);
    EXPECT_EQ(reply.book.trim.width, 6);
    ASSERT_EQ(message.steps.size(), 4u);
    EXPECT_EQ(message.steps[0].effect, assistant::ToolEffect::read);
    EXPECT_EQ(message.steps[0].outcome, "3 pages, 0 drawn");
    EXPECT_EQ(message.steps[1].thinking, "Narrowing the trim.");
    EXPECT_EQ(message.steps[1].effect, assistant::ToolEffect::write);
    EXPECT_EQ(message.steps[1].outcome.rfind("trim.width: 8.5 → 6.0", 0), 0u);
    // Only the second call changed anything, so the message's list of changes equals that step's
    // own.
    EXPECT_EQ(message.changed, message.steps[1].changed);
    EXPECT_FALSE(message.steps[2].ok);
    // A failed call is still a step and belongs to the round that asked for it.
    EXPECT_EQ(message.steps[2].round, 2u);
    EXPECT_EQ(message.steps[3].effect, assistant::ToolEffect::read) << "an unknown tool counts as reading";
    // Four calls, each announced twice, make eight.
    EXPECT_EQ(window->steps.size(), 8u) << "each call that runs is announced before and after";

    // The model read each result, errors as "ERROR: " texts.
    const std::vector<std::string> results = test::tool_results(provider.seen()[2].json());
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2], "ERROR: no page called \"Unicorns\" — use the id or the page number from book_overview");
    EXPECT_EQ(results[3].rfind("ERROR: ", 0), 0u);

    // Stored, listed and titled from the message.
    const assistant::Session session = assistant::load_session(store.projects, id, "s1");
    ASSERT_EQ(session.messages.size(), 2u);
    EXPECT_EQ(session.messages[0].text, "Make the book 6 inches wide\nplease");
    EXPECT_EQ(session.messages[1], message);
    // The title is the first line of the message; the dots stand for the rest of it.
    EXPECT_EQ(assistant::list_sessions(store.projects, id)[0].title, "Make the book 6 inches wide…");
    // Three requests to the provider make one line in the log, because the line is for the turn.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].ok);
    EXPECT_EQ(log()[0].prompt, "assistant: Make the book 6 inches wide\nplease");

    // Undoing must bring back every field but the time stamp, not just the trim.
    assistant::undo_book_agent_message(store, id, "s1", message.id);
    EXPECT_EQ(unstamped_book(), before);
}

TEST_F(Turn, GeminiTurnWithOnlyReadingTakesNoSnapshot)
{
    use(settings::AiProvider::gemini);
    provider.reply(gemini_calls({{"book_overview", Json::object()}})).reply(gemini_text("Three pages."));
    const assistant::Message message = chat("How many pages?").message;
    EXPECT_EQ(message.text, "Three pages.");
    EXPECT_EQ(message.rounds, 2u);
    EXPECT_FALSE(message.can_undo);
    // The snapshot for undoing is taken only for a turn that changes the book, so a reading turn
    // does not even make the folder.
    EXPECT_FALSE(fs::exists(store.projects / id / "agent" / "undo"));
    // The second request holds the user's message, the model's call and the result of that call.
    EXPECT_EQ(provider.seen()[1].json()["contents"].size(), 3u);

    // A second message in the same conversation, answered without tools: one round and no steps.
    provider.reply(gemini_text("Hello."));
    const assistant::Message plain = chat("Hi").message;
    EXPECT_EQ(plain.rounds, 1u);
    EXPECT_TRUE(plain.steps.empty());
}

TEST_F(Turn, RoundsAndCallsAreCapped)
{
    // Ten rounds of three calls ask for 30, and the limit is 24. Rounds 1 to 8 use it up (8 × 3 =
    // 24), so the six calls of rounds 9 and 10, steps 24 to 29, are refused without running.
    for (int round = 0; round < 10; ++round) {
        provider.reply(openai_calls(
            {{"book_overview", Json::object()}, {"book_overview", Json::object()}, {"book_overview", Json::object()}}));
    }
    provider.reply(openai_text("Done looking."));
    const assistant::Message message = chat("Look a lot").message;
    // The closing request comes after the tenth round and is not counted as one, hence ten rounds
    // but eleven requests.
    EXPECT_EQ(message.rounds, 10u);
    EXPECT_EQ(message.text, "Done looking.");
    ASSERT_EQ(message.steps.size(), 30u);
    EXPECT_TRUE(message.steps[23].ok);
    for (std::size_t i = 24; i < 30; ++i) {
        EXPECT_EQ(message.steps[i].outcome, "budget spent");
        EXPECT_FALSE(message.steps[i].ok);
    }
    const auto seen = provider.seen();
    ASSERT_EQ(seen.size(), 11u);
    // The tenth request still offers tools; the closing one leaves them out, so the model can only
    // answer in words.
    EXPECT_TRUE(seen[9].json().contains("tools"));
    EXPECT_FALSE(seen[10].json().contains("tools"));
    const std::vector<std::string> results = test::tool_results(seen[10].json());
    // The last result carries two texts: its own refusal and, after it, the notice that goes with
    // the closing request.
    EXPECT_EQ(results[29],
        "Tool budget spent (24 calls in one message). Call no more tools; report what you have done so far."
        "\n\n[No more tool calls are available in this message. Answer now: say what you did and what is left.]");
}

TEST_F(Turn, StopRefusesTheRestAndAFailedClosingRequestIsStillSaved)
{
    // The announcement before a call is not ok yet, so this stops the turn right after the first
    // call has succeeded and before the second one starts.
    window->on_step = [&](const Step& step) {
        if (step.ok)
            store.agent_turns->stop(turn);
    };
    // The second reply is meant for the closing request, which a stopped turn still sends so that
    // the model can report. Here it fails.
    provider
        .reply(openai_calls({{"update_settings", {{"settings", {{"inkDarkness", 50}}}}},
            {"book_overview", Json::object()}}))
        .reply(500, R"({"error":{"message":"the closing request broke"}})");
    const std::string error = test::error_of([&] { chat("Lighter ink"); });
    EXPECT_EQ(error.rfind("The assistant's request failed (500", 0), 0u) << error;
    EXPECT_NE(error.find("the closing request broke"), std::string::npos) << error;
    // start() hands out the turn's stop flag. A flag that is not set shows that the earlier stop
    // ended with its turn. The finish() after it closes this trial start again.
    EXPECT_FALSE(store.agent_turns->start(turn)->load()) << "the ended turn is no longer running";
    store.agent_turns->finish(turn);

    const std::vector<std::string> results = test::tool_results(provider.seen()[1].json());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1],
        "The user stopped this turn. Call no more tools. Say what you did and stop."
        "\n\n[No more tool calls are available in this message. Answer now: say what you did and what is left.]");

    // The turn threw, yet both messages are stored, the assistant's with the error in place of a
    // text.
    const assistant::Session session = assistant::load_session(store.projects, id, "s1");
    ASSERT_EQ(session.messages.size(), 2u);
    const assistant::Message& saved = session.messages[1];
    EXPECT_EQ(saved.text, "");
    EXPECT_EQ(saved.error, error);
    // The first call had changed the book before the stop, so the change stays and can be undone:
    // ink 50 now, and the default 100 after undoing.
    EXPECT_TRUE(saved.can_undo);
    ASSERT_EQ(saved.steps.size(), 2u);
    EXPECT_EQ(saved.steps[1].outcome, "stopped");
    EXPECT_EQ(store::load_book(store.projects, id).ink_darkness, 50);
    assistant::undo_book_agent_message(store, id, "s1", saved.id);
    EXPECT_EQ(store::load_book(store.projects, id).ink_darkness, 100);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_FALSE(log()[0].ok);
}

// The window changes a conversation while a turn in it runs: the turn, saved
// from the copy it read at its start, keeps what the window did.
TEST_F(Turn, ARenameUndoOrDeleteDuringATurnStays)
{
    const auto during_turn = [&](std::function<void()> act) {
        // The flag makes the act run once, at the first call that succeeds, although later steps
        // reach the hook too. Setting a new act replaces the one before it.
        window->on_step = [act = std::move(act), done = false](const Step& step) mutable {
            if (step.ok && !done) {
                done = true;
                act();
            }
        };
    };
    // A turn that changes nothing itself, so whatever differs afterwards comes from the act. Its
    // one tool call is there to give the act its moment.
    const auto look = [&](const std::string& session, const std::string& text) {
        provider.reply(openai_calls({{"book_overview", Json::object()}})).reply(openai_text("Looked."));
        chat(text, session);
    };

    // A first turn renamed while it runs keeps the user's name.
    during_turn([&] { assistant::rename_session(store.projects, id, "s1", "Cat talk"); });
    provider.reply(openai_calls({{"update_settings", {{"settings", {{"subtitle", "Purrs"}}}}}}))
        .reply(openai_text("Added."));
    const assistant::Message changed = chat("Add a subtitle").message;
    ASSERT_TRUE(changed.can_undo);
    EXPECT_EQ(assistant::load_session(store.projects, id, "s1").title, "Cat talk");

    // An earlier turn undone and the conversation renamed during the next.
    during_turn([&] {
        assistant::undo_book_agent_message(store, id, "s1", changed.id);
        assistant::rename_session(store.projects, id, "s1", "Cats, undone");
    });
    look("s1", "Look again");
    // The turn read the conversation before the act, so saving its own copy unchanged would have
    // brought back the old title and the undone turn's can_undo.
    assistant::Session session = assistant::load_session(store.projects, id, "s1");
    EXPECT_EQ(session.title, "Cats, undone");
    // Two messages for each turn: the undone one stays in the conversation and is only marked.
    ASSERT_EQ(session.messages.size(), 4u);
    EXPECT_FALSE(session.messages[1].can_undo);
    EXPECT_EQ(session.messages[1].changed.size(), changed.changed.size() + 1) << "the undone mark";
    EXPECT_TRUE(store::load_book(store.projects, id).subtitle.empty());

    // Deleted while it runs: only the turn comes back, titled by its message.
    during_turn([&] { assistant::delete_session(store.projects, id, "s1"); });
    look("s1", "One more look");
    session = assistant::load_session(store.projects, id, "s1");
    EXPECT_EQ(session.title, "One more look");
    ASSERT_EQ(session.messages.size(), 2u);
    EXPECT_EQ(session.messages[0].text, "One more look");

    // A turn with no change from the window still titles a new conversation.
    window->on_step = nullptr;
    // With the hook cleared, this shows that the title still comes from the first message when
    // nobody has renamed the conversation.
    look("s2", "Count the pages");
    EXPECT_EQ(assistant::load_session(store.projects, id, "s2").title, "Count the pages");
}

TEST_F(Turn, AFailedRoundKeepsTheTurnWithItsStepsSoFar)
{
    // The first request succeeds and changes the book; the second, which should have brought the
    // answer, is refused with 429.
    provider.reply(openai_calls({{"update_settings", {{"settings", {{"subtitle", "Purrs"}}}}}}))
        .reply(429, R"({"error":{"message":"slow down"}})");
    const std::string error = test::error_of([&] { chat("Add a subtitle"); });
    const assistant::Session session = assistant::load_session(store.projects, id, "s1");
    ASSERT_EQ(session.messages.size(), 2u);
    const assistant::Message& saved = session.messages[1];
    EXPECT_EQ(saved.error, error);
    // The request that failed counts as a round, while only the first round added a step.
    EXPECT_EQ(saved.rounds, 2u);
    EXPECT_EQ(saved.steps.size(), 1u);
    EXPECT_TRUE(saved.can_undo);
    EXPECT_EQ(store::load_book(store.projects, id).subtitle, "Purrs") << "what the tools changed stays";
    // The request the provider answered was billed: the failed line counts it.
    ASSERT_EQ(log().size(), 1u);
    EXPECT_FALSE(log()[0].ok);
    EXPECT_EQ(log()[0].usage.input_tokens, 100u);
    EXPECT_EQ(log()[0].usage.output_tokens, 10u);
}

TEST_F(Turn, FailuresBeforeTheFirstRequest)
{
    // A message of nothing but spaces is refused and logged as failed, but starts no conversation,
    // so the agent folder is not created.
    EXPECT_EQ(test::error_of([&] { chat(" \n "); }), "type something to ask");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_FALSE(log()[0].ok);
    EXPECT_FALSE(fs::exists(store.projects / id / "agent"));

    // The same key with another text source: the turn ends before any request, and the check below
    // covers both failures.
    use(settings::AiProvider::open_ai, settings::TextSource::claude_code);
    EXPECT_EQ(test::error_of([&] { chat("hi"); }),
        "The assistant needs an AI text provider for tool calls. Cindral and local Claude Code do not support these "
        "calls. Switch Text to AI provider in Settings.");
    EXPECT_TRUE(provider.seen().empty());
}

// The provider's answer to a drawing request. The image has to be a real PNG, since the turn saves
// it as a page's or a cover's artwork.
Json openai_picture()
{
    return Json{{"data", {{{"b64_json", base64_encode(test::patterned_png(64, 64, 1))}}}},
        {"usage", {{"input_tokens", 40}, {"output_tokens", 4000}}}};
}

// A page counts as drawn when it names a file; the file itself is not opened.
bool drawn(const model::Project& book, std::size_t index) { return !book.pages[index].file.empty(); }

// An Allow covers the amount it showed. Page 2 fails, so redrawing it stays
// within what was allowed; page 3 would go past it and is asked again.
TEST_F(Turn, AnAllowCoversTheAmountItShowedAndAsksAgainBeyondIt)
{
    powers.draw = true;
    // One answer for each expected question. at() throws on a third, so a question too many cannot
    // pass unnoticed.
    const std::vector<bool> answers{true, false};
    window->on_spend = [&](const assistant::SpendQuestion& question) {
        EXPECT_EQ(question.turn_id, turn);
        // The call's first announcement has no outcome yet, so the window already shows it as
        // running while the question is open.
        EXPECT_FALSE(window->steps.back().outcome.size()) << "asked while the call is shown as running";
        EXPECT_TRUE(store.agent_turns->answer(question.id, answers.at(window->questions.size() - 1)));
        EXPECT_FALSE(store.agent_turns->answer(question.id, true)) << "a question is answered once";
    };
    // The queue in order: the first round's calls, picture 1, a refusal for page 2, a call for
    // page 2, its picture, a call for page 3, the closing text. No picture is queued for page 3,
    // because the second answer is no.
    provider.reply(openai_calls({{"update_settings", {{"settings", {{"subtitle", "Purrs"}}}}},
                       {"draw_pages", {{"pages", {"1", "2"}}}}}))
        .reply(openai_picture())
        .reply(400, R"({"error":{"message":"refused by policy"}})")
        .reply(openai_calls({{"draw_pages", {{"pages", {"2"}}}}}))
        .reply(openai_picture())
        .reply(openai_calls({{"draw_pages", {{"pages", {"3"}}}}}))
        .reply(openai_text("Drew two pages."));
    const assistant::Message message = chat("Draw them").message;
    EXPECT_EQ(message.text, "Drew two pages.");
    ASSERT_EQ(window->questions.size(), 2u);
    const double each = window->questions[0].per_image_usd;
    EXPECT_GT(each, 0);

    struct Row {
        std::string what;
        std::string args;
        bool asked;
        double spent_before;
        std::string outcome;
    };
    // The first Allow covers two images. One is drawn and one fails, so one image's price is
    // spent. Redrawing page 2 brings that to two, still within the allowance. Page 3 would make
    // three, so it is asked, with 2 × each already spent. The refused picture is not counted.
    const std::vector<Row> rows{
        {"the first paid call asks", R"({"pages":["1","2"]})", true, 0, ""},
        {"a call within the allowed amount goes ahead", R"({"pages":["2"]})", false, 0, "drew \u2068Page 2\u2069"},
        {"a call beyond it asks again", R"({"pages":["3"]})", true, 2 * each, "not allowed to spend"},
    };
    ASSERT_EQ(message.steps.size(), 4u);
    std::size_t asked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        // Step 0 is the change of the subtitle, so row i belongs to step i + 1.
        const Step& step = message.steps[i + 1];
        EXPECT_EQ(step.args, row.args);
        if (!row.outcome.empty()) {
            EXPECT_EQ(step.outcome, row.outcome);
        }
        // Rows without a question are skipped, so the counter below moves only with questions and
        // stays in step with them.
        if (!row.asked)
            continue;
        const assistant::SpendQuestion& question = window->questions.at(asked++);
        EXPECT_EQ(question.args, row.args);
        EXPECT_DOUBLE_EQ(question.spent_usd, row.spent_before);
        // The quote is for the images of this call alone; what was spent before is reported
        // separately.
        EXPECT_DOUBLE_EQ(question.total_usd, question.images * each);
        EXPECT_DOUBLE_EQ(step.quoted_usd, question.total_usd);
    }
    EXPECT_EQ(window->questions[0].images, 2u);
    const model::Project book = store::load_book(store.projects, id);
    EXPECT_TRUE(drawn(book, 0) && drawn(book, 1));
    EXPECT_FALSE(drawn(book, 2));
}

// A cover is quoted at what drawing it is charged: the cover panel's size.
TEST_F(Turn, ACoverIsQuotedAtTheCoverPrice)
{
    powers.draw = true;
    model::Project book = store::load_book(store.projects, id);
    // The front needs a prompt before it can be drawn, so it is stored before the turn starts.
    book.cover.front_prompt = "a cat on a hill";
    store::persist_project(store.projects, book);
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    provider.reply(openai_calls({{"draw_cover", {{"slot", "front"}}}}))
        .reply(openai_picture())
        .reply(openai_text("Drew the front."));
    const assistant::Message message = chat("Draw the cover").message;
    ASSERT_EQ(message.steps.size(), 1u);
    EXPECT_TRUE(message.steps[0].ok) << message.steps[0].outcome;
    const auto entries = log();
    // The log holds a line for the turn as well as one for the picture, so the picture's line is
    // picked out by its kind.
    const auto picture = std::find_if(
        entries.begin(), entries.end(), [](const settings::AiLogEntry& e) { return e.kind == settings::ModelKind::image; });
    ASSERT_NE(picture, entries.end());
    EXPECT_GT(picture->cost_usd, 0);
    // The quote made before drawing must equal the cost logged after it. A quote at a page's size
    // could differ from what the cover really costs.
    EXPECT_DOUBLE_EQ(message.steps[0].quoted_usd, picture->cost_usd);
}

// The Draw switch answers before the arguments are read and before anything
// is quoted: nobody is asked to spend on a call that cannot run.
TEST_F(Turn, TheDrawGateComesBeforeTheQuote)
{
    const std::string draw_off =
        "ERROR: drawing is switched off for this conversation. Ask the user to turn on Draw in the assistant panel — "
        "it costs money per image, which is why it is off by default.";
    // A question would be a mistake here. It is answered all the same, so the turn can run to its
    // end and the check on questions can report it.
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    // "spine" is no cover slot and "junk" is no argument object, so an argument reader placed
    // before the gate would give itself away by another message.
    provider
        .reply(openai_calls({{"draw_pages", Json::object()}, {"draw_cover", {{"slot", "spine"}}},
            {"refine_page", "junk"}}))
        .reply(openai_text("Draw is off."));
    chat("Draw the book");
    EXPECT_TRUE(window->questions.empty());
    EXPECT_EQ(test::tool_results(provider.seen()[1].json()), std::vector<std::string>(3, draw_off));
    EXPECT_EQ(provider.seen().size(), 2u) << "no picture was asked for";
}

// A model can send megabytes of arguments; the conversation file and the
// step events keep their start.
TEST_F(Turn, AHugeArgumentIsKeptAsAnExcerpt)
{
    // The JSON around the value, {"junk":""}, takes 11 bytes, so the whole argument is 300,011
    // bytes long, the size the excerpt names at its end.
    provider.reply(openai_calls({{"book_overview", {{"junk", std::string(300'000, 'x')}}}}))
        .reply(openai_text("Three pages."));
    const assistant::Message message = chat("How many pages?").message;
    ASSERT_EQ(message.steps.size(), 1u);
    const std::string& args = message.steps[0].args;
    EXPECT_LT(args.size(), 4'100u);
    EXPECT_EQ(args.rfind(R"({"junk":"xxx)", 0), 0u);
    EXPECT_TRUE(args.ends_with("… [300011 bytes in all]")) << args.substr(args.size() - 40);
    // The event before the call, the event after it and the stored file all carry the same
    // excerpt.
    for (const Step& step : window->steps)
        EXPECT_EQ(step.args, args);
    EXPECT_EQ(assistant::load_session(store.projects, id, "s1").messages[1].steps[0].args, args);
}

TEST_F(Turn, ARefusedCostDrawsNothingForTheRestOfTheTurn)
{
    powers.draw = true;
    window->on_spend = [&](const assistant::SpendQuestion& question) {
        store.agent_turns->answer(question.id, false);
    };
    // Page 3 gets a drawing so that refine_page has something to work on. It also leaves only two
    // pages for draw_pages to draw, hence the question about two images.
    give_art(2);
    provider.reply(openai_calls({{"draw_pages", Json::object()}}))
        .reply(openai_calls({{"refine_page", {{"page", "3"}, {"instruction", "thicker lines"}}}}))
        .reply(openai_text("I did not draw anything."));
    const assistant::Message message = chat("Draw the book").message;
    EXPECT_EQ(message.text, "I did not draw anything.");
    // The second paid call is refused on the strength of the first answer; the user is not asked
    // again.
    ASSERT_EQ(window->questions.size(), 1u);
    EXPECT_EQ(window->questions[0].images, 2u);

    const auto seen = provider.seen();
    ASSERT_EQ(seen.size(), 3u) << "no picture was asked for";
    const std::string declined =
        "ERROR: the user did not allow spending money in this message, so nothing was drawn. Call no paid tool again "
        "in this message; say what you would draw and what it would cost, and let them ask again.";
    EXPECT_EQ(test::tool_results(seen[1].json()), std::vector<std::string>{declined});
    // The third request repeats the first result, so the new one is at index 1.
    EXPECT_EQ(test::tool_results(seen[2].json())[1], declined);
    for (const Step& step : message.steps) {
        EXPECT_EQ(step.outcome, "not allowed to spend");
        EXPECT_FALSE(step.ok);
    }
    // A turn whose paid calls were all refused changed nothing, so it has nothing to undo.
    EXPECT_FALSE(message.can_undo);
    EXPECT_FALSE(drawn(store::load_book(store.projects, id), 0));
}

TEST_F(Turn, StopWhileAskingEndsTheTurn)
{
    powers.draw = true;
    std::thread stopper;
    window->on_spend = [&](const assistant::SpendQuestion&) {
        // The stop command's two steps, from another thread while the turn waits.
        stopper = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            store.agent_turns->stop(turn);
        });
    };
    provider.reply(openai_calls({{"draw_pages", Json::object()}, {"update_settings", {{"settings", {{"subtitle", "x"}}}}}}))
        .reply(openai_text("Stopped before drawing."));
    const assistant::Message message = chat("Draw the book").message;
    // The thread uses the fixture and a reference to this test's variable, so it is joined before
    // anything goes out of scope.
    stopper.join();
    EXPECT_EQ(message.text, "Stopped before drawing.");
    ASSERT_EQ(message.steps.size(), 2u);
    // The call that was waiting and the one queued after it both end as stopped, so the subtitle
    // is never written.
    EXPECT_EQ(message.steps[0].outcome, "stopped");
    EXPECT_EQ(message.steps[1].outcome, "stopped");
    const auto seen = provider.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].json().contains("tools"));
    // The text ends here without the closing notice, which goes only with the last result of the
    // request.
    EXPECT_EQ(test::tool_results(seen[1].json())[0], "The user stopped this turn. Call no more tools. Say what you did and stop.");
    EXPECT_TRUE(store::load_book(store.projects, id).subtitle.empty());
}

TEST_F(Turn, CallsThatCannotSpendNeverAsk)
{
    powers.draw = true;
    model::Project book = store::load_book(store.projects, id);
    // With no page left to draw, the first call has nothing to pay for. The other two name a page
    // and a cover slot that do not exist.
    for (model::Page& page : book.pages)
        page.prompt.clear();
    store::persist_project(store.projects, book);
    provider
        .reply(openai_calls({{"draw_pages", Json::object()}, {"draw_pages", {{"pages", {"nope"}}}},
            {"draw_cover", {{"slot", "middle"}}}}))
        .reply(openai_text("Nothing to draw."));
    chat("Draw the book");
    // No hook answers questions in this test, so a question asked by mistake would leave the turn
    // waiting.
    EXPECT_TRUE(window->questions.empty());
    const std::vector<std::string> results = test::tool_results(provider.seen()[1].json());
    ASSERT_EQ(results.size(), 3u);
    for (const std::string& result : results)
        EXPECT_EQ(result.rfind("ERROR: ", 0), 0u) << result;
    EXPECT_NE(results[0].find("nothing to draw"), std::string::npos);
    EXPECT_NE(results[1].find("no page called \"nope\""), std::string::npos) << results[1];
}

// A call that cannot run answers with its own sentence before anything is
// quoted: nobody is asked to pay for it, and a sound paid call after it in
// the same turn is still asked and drawn.
TEST_F(Turn, CallsThatCannotRunAskNothingAndLeaveTheRestOfTheTurnAlone)
{
    powers.draw = true;
    model::Project book = store::load_book(store.projects, id);
    // A prompt of one blank counts as none, so drawing page 3 fails without a request to the
    // provider.
    book.pages[2].prompt = " ";
    // The back is to match a front that was never drawn, which makes draw_cover for the back
    // impossible.
    book.cover.match_front = true;
    store::persist_project(store.projects, book);
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    struct Row {
        std::string tool;
        Json args;
        std::string result; // the model's text, or where it starts for a result value
    };
    // The first four rows fail as errors. The last comes back as a result value that lists the
    // page under failed, yet with nothing drawn it is shown as a failed step too.
    const std::vector<Row> rows{
        {"refine_page", {{"page", "1"}, {"instruction", " \n "}}, "ERROR: say what to change about the page"},
        {"refine_page", {{"page", "99"}, {"instruction", "thicker lines"}},
            "ERROR: there is no page 99 — this book has 3 page(s)"},
        {"refine_page", {{"page", "2"}, {"instruction", "thicker lines"}},
            "ERROR: this page has no artwork yet — draw it first, then refine it"},
        {"draw_cover", {{"slot", "back"}},
            "ERROR: there is no front cover yet and cover.matchFront is on, so the back would have nothing to match. "
            "Draw the front first, or turn matchFront off."},
        {"draw_pages", {{"pages", {"3"}}}, R"({"drawn":[],"failed":[{"error":"this page has no prompt yet")"},
    };
    std::vector<std::pair<std::string, Json>> calls;
    for (const Row& row : rows)
        calls.emplace_back(row.tool, row.args);
    // Only one picture is queued, for the sound call in the second round. The five calls before it
    // must not use it up.
    provider.reply(openai_calls(calls))
        .reply(openai_calls({{"draw_pages", {{"pages", {"1"}}}}}))
        .reply(openai_picture())
        .reply(openai_text("Drew page 1."));
    const assistant::Message message = chat("Fix the book").message;

    ASSERT_EQ(window->questions.size(), 1u) << "only the sound call was asked about";
    EXPECT_EQ(window->questions[0].args, R"({"pages":["1"]})");
    EXPECT_EQ(window->questions[0].images, 1u);
    const std::vector<std::string> results = test::tool_results(provider.seen()[1].json());
    ASSERT_EQ(results.size(), rows.size());
    ASSERT_EQ(message.steps.size(), rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].tool + " " + json_compact(rows[i].args));
        // Only the start is compared, because the last row's result goes on after the sentence
        // given there.
        EXPECT_EQ(results[i].rfind(rows[i].result, 0), 0u) << results[i];
        EXPECT_FALSE(message.steps[i].ok) << "shown as failed";
        EXPECT_EQ(message.steps[i].quoted_usd, 0);
    }
    EXPECT_EQ(message.steps[4].outcome, "Page 3: this page has no prompt yet");
    // The sound call is the sixth step, after the five that could not run.
    EXPECT_EQ(message.steps[5].changed, std::vector<std::string>{"drew \u2068Page 1\u2069"});
    EXPECT_TRUE(drawn(store::load_book(store.projects, id), 0));
}

// Stop while a paid picture is on its way: the picture is finished, kept and
// counted, within the call; the pages after it are not drawn.
TEST_F(Turn, StopWithAPictureInFlightKeepsItWithinTheCall)
{
    powers.draw = true;
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    // This note comes when the drawing of page 1 begins, so the stop arrives with that picture
    // already under way and page 2 still to come.
    window->on_note = [&](const std::string& note) {
        if (note.starts_with("Drawing \u2068Page 1\u2069"))
            store.agent_turns->stop(turn);
    };
    struct Row {
        bool had_art;
        std::string change;
        std::string listed_in;
    };
    // Both rows run in the same book and under the same turn id. The second gives page 1 a drawing
    // of its own first, replacing what the first row drew and clearing its history. It also shows
    // that a stop does not carry over to the next turn with that id.
    for (const Row& row : {Row{false, "drew \u2068Page 1\u2069", "drawn"},
             Row{true, "kept a new drawing of \u2068Page 1\u2069 among its versions", "keptAsVersion"}}) {
        SCOPED_TRACE(row.listed_in);
        if (row.had_art)
            give_art(0);
        // The provider keeps the requests of the row before, so new ones are counted from here.
        const std::size_t asked = provider.seen().size();
        provider.reply(openai_calls({{"draw_pages", {{"pages", {"1", "2"}}}}}))
            .reply(openai_picture())
            .reply(openai_text("Stopped after page 1."));

        const assistant_turn::TurnReply reply = chat("Draw two pages");
        const assistant::Message& message = reply.message;
        ASSERT_EQ(message.steps.size(), 1u);
        EXPECT_TRUE(message.steps[0].ok);
        EXPECT_EQ(message.steps[0].changed, std::vector<std::string>{row.change});
        EXPECT_EQ(message.changed, std::vector<std::string>{row.change});
        const auto seen = provider.seen();
        ASSERT_EQ(seen.size(), asked + 3) << "one picture, then the closing request";
        const std::string text = test::tool_results(seen.back().json())[0]; // with the closing notice after it
        // The closing notice follows the JSON after a blank line and would not parse, so the text
        // is cut where it starts.
        const Json result = Json::parse(text.substr(0, text.find("\n\n[")));
        EXPECT_EQ(result[row.listed_in], Json({"Page 1"}));
        EXPECT_EQ(result["stoppedBeforeDrawing"], Json({"Page 2"}));
        EXPECT_EQ(result["note"], "The user stopped this. Do not start it again; say what got drawn and wait.");

        const model::Project after = store::load_book(store.projects, id);
        EXPECT_EQ(after.pages[0].file, reply.book.pages[0].file) << "nothing changed after the answer";
        // A page that had a drawing keeps it, and the new one goes into its history as a version.
        // A page without one takes the new drawing as its own and its history stays empty.
        EXPECT_EQ(after.pages[0].file == "old.png", row.had_art);
        EXPECT_FALSE(after.pages[0].file.empty());
        EXPECT_EQ(after.pages[0].history.size(), row.had_art ? 1u : 0u);
        EXPECT_FALSE(drawn(after, 1));
    }
}

// The program's exit ends a turn that waits, whether for the user's answer
// about money or for the model's reply; the turn is kept with that said, and
// no turn starts after it.
// The window saves a page's new name while the turn's drawing waits for its
// picture: the name is the user's, so undoing the turn keeps it while it
// takes back what the turn's tools changed.
TEST_F(Turn, AnEditTheWindowSavesWhileAToolRunsIsNotTheTurns)
{
    powers.draw = true;
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    const model::Project opened = store::load_book(store.projects, id);
    test::ProviderStandIn::Reply picture{200, json_compact(openai_picture())};
    // Runs when the request for the picture arrives and before it is answered, so the edit falls
    // between the turn's rename of page 3 and the end of its drawing.
    picture.before = [&] {
        model::Project edited = opened;
        edited.pages[1].name = "Kitten";
        std::lock_guard lock(*store.edit_lock);
        // The save gets the book as the window first opened it, so only the user's own edit counts
        // as a change. The edited copy still says "Page 3", yet "Tiger", saved by the turn in the
        // meantime, must survive.
        store::save_edited_book(store.projects, edited, opened);
    };
    provider
        .reply(openai_calls({{"update_pages", {{"updates", {{{"page", "3"}, {"name", "Tiger"}}}}}},
            {"draw_pages", {{"pages", {"1"}}}}}))
        .reply_with(picture)
        .reply(openai_text("Renamed page 3 and drew page 1."));
    const assistant::Message message = chat("Rename page 3 and draw page 1").message;
    ASSERT_EQ(message.steps.size(), 2u);
    EXPECT_EQ(message.steps[1].changed, std::vector<std::string>{"drew \u2068Page 1\u2069"});
    ASSERT_TRUE(message.can_undo);
    const auto names = [](const model::Project& book) {
        std::vector<std::string> out;
        for (const model::Page& page : book.pages)
            out.push_back(page.name);
        return out;
    };
    EXPECT_EQ(names(store::load_book(store.projects, id)), (std::vector<std::string>{"Page 1", "Kitten", "Tiger"}));

    const model::Project undone = assistant::undo_book_agent_message(store, id, "s1", message.id);
    // Undoing takes back "Tiger", which a tool wrote, and leaves "Kitten", which came from the
    // window during the same turn.
    EXPECT_EQ(names(undone), (std::vector<std::string>{"Page 1", "Kitten", "Page 3"}));
    EXPECT_TRUE(drawn(undone, 0)) << "a drawing stays with its page";
}

// The book is deleted while its turn runs: the turn ends with loading's
// sentence and writes nothing for it, so no folder of the book comes back.
TEST_F(Turn, ABookDeletedWhileItsTurnRunsStaysGone)
{
    powers.draw = true;
    window->on_spend = [&](const assistant::SpendQuestion& question) { store.agent_turns->answer(question.id, true); };
    const auto delete_book = [&] {
        // The deletion holds the store's edit lock, as the window's save does in the test above.
        std::lock_guard lock(*store.edit_lock);
        store::delete_book(store.projects, id);
    };
    const auto deleting = [&](Json reply) {
        test::ProviderStandIn::Reply scripted{200, json_compact(reply)};
        // The book disappears after the request has arrived and before its answer, so the turn
        // gets a good reply for a book that is gone.
        scripted.before = delete_book;
        return scripted;
    };
    struct Row {
        std::string moment;
        std::function<void()> script;
    };
    const std::vector<Row> rows{
        {"while the turn waits for the model",
            [&] { provider.reply_with(deleting(openai_text("The book has three pages."))); }},
        {"between two changing tools",
            [&] {
                window->on_step = [&](const Step& step) {
                    // An empty outcome marks the announcement before the call runs:
                    // update_settings has already saved its change, and update_pages finds no
                    // book.
                    if (step.tool == "update_pages" && step.outcome.empty())
                        delete_book();
                };
                provider.reply(openai_calls({{"update_settings", {{"settings", {{"subtitle", "Purrs"}}}}},
                    {"update_pages", {{"updates", {{{"page", "3"}, {"name", "Tiger"}}}}}}}));
            }},
        {"while a drawing waits for its picture",
            [&] {
                provider.reply(openai_calls({{"draw_pages", {{"pages", {"1"}}}}})).reply_with(deleting(openai_picture()));
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moment);
        // The row before deleted the book, so it is made anew, and the second row's hook is
        // removed before it could delete the book of the third.
        make_book();
        window->on_step = nullptr;
        row.script();
        EXPECT_EQ(test::error_of([&] { chat("Work on the book"); }), "project book-1 not found");
        // Nothing of the turn may be written after the deletion: saving the conversation or the
        // picture would create the folder again.
        EXPECT_FALSE(fs::exists(store.projects / id));
    }
}

TEST_F(Turn, TheProgramsExitEndsAWaitingTurn)
{
    powers.draw = true;
    std::thread closer;
    window->on_spend = [&](const assistant::SpendQuestion&) {
        // Closing is done from a thread of its own, because this hook runs inside the very turn
        // that has to end.
        closer = std::thread([&] { store.agent_turns->close(); });
    };
    // No closing text is queued: unlike a stop by the user, the program's exit does not leave the
    // model a last word.
    provider.reply(openai_calls({{"draw_pages", {{"pages", {"1"}}}}}));
    const std::string closed = "The program was closed while this turn was running.";
    EXPECT_EQ(test::error_of([&] { chat("Draw page 1"); }), closed);
    closer.join();
    EXPECT_FALSE(drawn(store::load_book(store.projects, id), 0));
    // The turn is saved with the reason it ended, so the conversation can show it when it is next
    // opened.
    EXPECT_EQ(assistant::load_session(store.projects, id, "s1").messages.back().error, closed);
    EXPECT_EQ(test::error_of([&] { chat("Draw it now"); }), "the program is closing");
}

TEST_F(Turn, TheProgramsExitAbandonsTheModelsReplyInFlight)
{
    provider.reply_with({200, json_compact(openai_text("too late")), {}, {}, true});
    std::thread closer([&] {
        // Closing waits until the provider has the request. Closed any earlier, the turn might not
        // start at all and would fail with "the program is closing" instead.
        provider.wait_for_requests(1);
        store.agent_turns->close();
    });
    EXPECT_EQ(test::error_of([&] { chat("How many pages?"); }), "The program was closed while this turn was running.");
    closer.join();
    // With no time to wait, this holds only if the turn has already been taken off the list of
    // running ones.
    EXPECT_TRUE(store.agent_turns->wait_until_none(std::chrono::milliseconds(0)));
}

TEST(ToolResults, CutAtTwelveThousandBytesOnACharacterBoundary)
{
    const std::string notice = "\n\n[truncated — call a narrower tool if you need the rest]";
    // A JSON string of n bytes in all: the quotes take two.
    const auto text_of = [](std::size_t bytes) { return Json(std::string(bytes - 2, 'a')); };
    // Exactly 12,000 bytes still go whole and without a notice; the limit itself is allowed.
    EXPECT_EQ(assistant_turn::tool_result_text(text_of(12'000)).size(), 12'000u);
    const std::string cut = assistant_turn::tool_result_text(text_of(12'001));
    // The cut text keeps 12,000 bytes and the notice comes on top, so the result is longer than
    // the limit.
    EXPECT_EQ(cut, json_compact(text_of(12'001)).substr(0, 12'000) + notice);
    // "é" takes bytes 12,000 and 12,001 (counted from 1): it goes whole.
    const Json straddling(std::string(11'998, 'a') + "é" + std::string(10, 'a'));
    // The opening quote and 11,998 letters fill 11,999 bytes. Cutting at 12,000 would leave half
    // of the two-byte character, which is not valid UTF-8, so the cut moves back by one.
    EXPECT_EQ(assistant_turn::tool_result_text(straddling), json_compact(straddling).substr(0, 11'999) + notice);
}

// Each step's one-line outcome is read back from the answer its tool wrote.
TEST_F(Turn, StepOutcomesSummariseTheToolsOwnAnswers)
{
    // Five reading tools in one round, so the steps and the results in the next request line up by
    // index.
    provider
        .reply(openai_calls({{"book_overview", Json::object()}, {"page_prompt", {{"page", "2"}}},
            {"cost_estimate", Json::object()}, {"style_library", Json::object()}, {"page_versions", {{"page", "1"}}}}))
        .reply(openai_text("Read it all."));
    const assistant::Message message = chat("Tell me about the book").message;
    const std::vector<std::string> results = test::tool_results(provider.seen()[1].json());
    ASSERT_EQ(message.steps.size(), 5u);
    ASSERT_EQ(results.size(), 5u);
    const Json prompt = Json::parse(results[1]);
    const Json estimate = Json::parse(results[2]);
    char money[64];
    // The price of one image is shown with three decimals and the total with two; the figures are
    // taken from the tool's own answer, not worked out again.
    std::snprintf(money, sizeof money, "$%.3f each — $%.2f", estimate["perImageUsd"].get<double>(),
        estimate["totalUsd"].get<double>());
    // The expected lines are built from the results the model read, so they stay right when
    // prices, prompts or built-in styles change. page_versions has no summary of its own and ends
    // as plain "done".
    const std::vector<std::string> outcomes{"3 pages, 0 drawn",
        "Page 2 — " + std::to_string(prompt["composed"].get<std::string>().size()) + " chars of composed prompt",
        "3 undrawn at " + std::string(money),
        std::to_string(Json::parse(results[3])["styles"].size()) + " saved styles", "done"};
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(message.steps[i].tool);
        EXPECT_TRUE(message.steps[i].ok);
        EXPECT_EQ(message.steps[i].outcome, outcomes[i]);
    }
    // The line about the prompt would also match at 0 characters on both sides, so the text is
    // checked not to be empty.
    EXPECT_GT(prompt["composed"].get<std::string>().size(), 0u);
}

} // namespace
