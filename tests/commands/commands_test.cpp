/*
 * Registers small commands on a Dispatcher, calls them through Harness or directly with invoke,
 * and compares the reply text exactly in most cases. Two tables offer the same command names, one
 * reading each key by hand and one filling argument records, so a single list of cases can hold
 * both to the same answers and refusals. The dispatcher built by build_dispatcher is checked
 * separately for its names and for how each one runs. The remaining tests follow a failure from
 * the handler to the reply, a task from its start to its answer, and notes from a task context to
 * its window.
 */
#include "app/args.hpp"
#include "app/task_context.hpp"
#include "json/json_parse.hpp"
#include "base/unicode.hpp"
#include "commands/dispatcher.hpp"
#include "commands/harness.hpp"
#include "commands/typed_command.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

using namespace folvyn;
using namespace folvyn::commands;

namespace {

// A table with one command per argument kind, each echoing what it read.
Dispatcher argument_table()
{
    Dispatcher d;
    // Wraps a reader into a handler that turns the value read into compact JSON. The inner lambda
    // copies `read`, because the handler is kept in the dispatcher and called long after this
    // function has returned.
    auto echo = [](auto read) { return [read](App&, const CommandMessage& m) { return json_compact(read(m)); }; };
    d.add("text", Kind::synchronous, echo([](const CommandMessage& m) { return Json(app::string_arg(m, "v")); }));
    // A missing key and an explicit null both come back as no value, and both are answered with
    // the string "unset".
    d.add("opt_text", Kind::synchronous, echo([](const CommandMessage& m) {
        auto v = app::optional_string_arg(m, "v");
        return v ? Json(*v) : Json("unset");
    }));
    d.add("flag", Kind::synchronous, echo([](const CommandMessage& m) { return Json(app::bool_arg(m, "v")); }));
    d.add("u32", Kind::synchronous, echo([](const CommandMessage& m) { return Json(app::u32_arg(m, "v")); }));
    d.add("u8", Kind::synchronous, echo([](const CommandMessage& m) { return Json(app::u8_arg(m, "v")); }));
    d.add("list", Kind::synchronous, echo([](const CommandMessage& m) { return Json(app::string_list_arg(m, "v")); }));
    // The value passes through unconverted, so null is a legal value here: {"v":null} answers
    // null, while {} is refused for the missing key.
    d.add("any", Kind::synchronous, echo([](const CommandMessage& m) { return app::value_arg(m, "v"); }));
    // The keys are read in separate statements, so a bad `a` throws before `b` is looked at. With
    // {"a":1,"b":-1} the refusal therefore names `a`, although both values are wrong.
    d.add("two", Kind::task, echo([](const CommandMessage& m) {
        auto a = app::string_arg(m, "a");
        auto b = app::u32_arg(m, "b");
        return Json::array({a, b});
    }));
    // Returns the reply text itself instead of going through echo. It never looks at the message,
    // so an array or a bytes payload is answered just like an object.
    d.add("none", Kind::synchronous, [](App&, const CommandMessage&) { return std::string("null"); });
    return d;
}

// Argument record with the single key `v`. Being a template, it serves every one-argument command
// of the typed table, and T alone decides which JSON values are accepted.
template <class T>
struct Value {
    T v;
};

struct Two {
    std::string a;
    std::uint32_t b = 0;
};

} // namespace

namespace folvyn {

// A specialization has to stand in the namespace of its primary template, which is why the unnamed
// namespace is closed above and opened again below. It must also come before the add_command calls
// that use the record. The string "v" in `fields` is the JSON key, tied to the member by its
// pointer.
template <class T>
struct RecordInfo<Value<T>> {
    static constexpr std::string_view name = "Value";
    static constexpr auto fields = std::tuple{field("v", &Value<T>::v)};
};

// The fields stand in the order in which argument_table reads them, `a` before `b`. Keep the two
// in step, since the cases expect both tables to name the same key when both values are wrong.
template <>
struct RecordInfo<Two> {
    static constexpr std::string_view name = "Two";
    static constexpr auto fields = std::tuple{field("a", &Two::a), field("b", &Two::b)};
};

} // namespace folvyn

namespace {

// Handler for the one-argument commands: what it returns becomes the JSON reply, so no handler of
// the typed table builds JSON itself. T is spelled out at registration, for example
// echo_value<bool> for "flag".
template <class T>
T echo_value(const Call&, const Value<T>& args)
{
    return args.v;
}

// The same commands registered with argument records (all but "any").
Dispatcher typed_argument_table()
{
    Dispatcher d;
    add_command(d, "text", Kind::synchronous, echo_value<std::string>);
    // The unary plus turns the captureless lambda into a plain function pointer, the same form as
    // the echo_value instances passed by its neighbours. An absent optional stands for both a
    // missing key and null, as in the other table.
    add_command(d, "opt_text", Kind::synchronous, +[](const Call&, const Value<std::optional<std::string>>& args) {
        return args.v.value_or("unset");
    });
    add_command(d, "flag", Kind::synchronous, echo_value<bool>);
    add_command(d, "u32", Kind::synchronous, echo_value<std::uint32_t>);
    add_command(d, "u8", Kind::synchronous, echo_value<std::uint8_t>);
    add_command(d, "list", Kind::synchronous, echo_value<std::vector<std::string>>);
    // PairReply is written as a two-element array, so {"a":"x","b":7} answers ["x",7], the same
    // text the per-key version builds with Json::array.
    add_command(d, "two", Kind::task, +[](const Call&, const Two& args) {
        return PairReply<std::string, std::uint32_t>{args.a, args.b};
    });
    // A handler that returns nothing is answered with null, which matches the literal text of the
    // per-key "none".
    add_command(d, "none", Kind::synchronous, +[](const Call&, const NoArgs&) {});
    return d;
}

} // namespace

// Commands read with per-key readers and commands registered with argument
// records accept and refuse the same values in the same words.
TEST(Arguments, AcceptedAndRefusedValuesPerKind)
{
    Harness per_key(argument_table());
    Harness typed(typed_argument_table());
    struct Case {
        const char* command;
        const char* args;
        bool ok;
        const char* answer; // the JSON value, or the refusal text
    };
    // The unsigned kinds are tried on both sides of their limits: 4294967295 and 255 pass, one
    // more is refused as an invalid value. A number written with a point or an exponent is refused
    // by its type even when it is whole, so 2.0 fails and 1e2 is quoted back as 100.0. Accepted
    // answers are compared as JSON text, with quotes; refusals as plain sentences.
    for (const Case& c : std::initializer_list<Case>{
             {"text", R"({"v":"héllo"})", true, R"("héllo")"},
             {"text", R"({"v":null})", false,
                 "invalid args `v` for command `text`: invalid type: null, expected a string"},
             {"text", R"({"v":5})", false,
                 "invalid args `v` for command `text`: invalid type: integer `5`, expected a string"},
             {"text", R"({})", false, "invalid args `v` for command `text`: command text missing required key v"},
             {"text", R"([1])", false, "invalid args `v` for command `text`: command text missing required key v"},
             {"opt_text", R"({"v":null})", true, R"("unset")"},
             {"opt_text", R"({})", true, R"("unset")"},
             {"opt_text", R"("not an object")", true, R"("unset")"},
             {"opt_text", R"({"v":true})", false,
                 "invalid args `v` for command `opt_text`: invalid type: boolean `true`, expected a string"},
             {"flag", R"({"v":false})", true, "false"},
             {"flag", R"({"v":"true"})", false,
                 "invalid args `v` for command `flag`: invalid type: string \"true\", expected a boolean"},
             {"u32", R"({"v":0})", true, "0"},
             {"u32", R"({"v":4294967295})", true, "4294967295"},
             {"u32", R"({"v":4294967296})", false,
                 "invalid args `v` for command `u32`: invalid value: integer `4294967296`, expected u32"},
             {"u32", R"({"v":-1})", false,
                 "invalid args `v` for command `u32`: invalid value: integer `-1`, expected u32"},
             {"u32", R"({"v":2.5})", false,
                 "invalid args `v` for command `u32`: invalid type: floating point `2.5`, expected u32"},
             {"u32", R"({"v":2.0})", false,
                 "invalid args `v` for command `u32`: invalid type: floating point `2.0`, expected u32"},
             {"u32", R"({"v":1e2})", false,
                 "invalid args `v` for command `u32`: invalid type: floating point `100.0`, expected u32"},
             {"u8", R"({"v":255})", true, "255"},
             {"u8", R"({"v":256})", false,
                 "invalid args `v` for command `u8`: invalid value: integer `256`, expected u8"},
             {"list", R"({"v":[]})", true, "[]"},
             {"list", R"({"v":["a","b"]})", true, R"(["a","b"])"},
             {"list", R"({"v":["a",1]})", false,
                 "invalid args `v` for command `list`: invalid type: integer `1`, expected a string"},
             {"list", R"({"v":{}})", false,
                 "invalid args `v` for command `list`: invalid type: map, expected a sequence"},
             {"any", R"({"v":null})", true, "null"},
             {"any", R"({})", false, "invalid args `v` for command `any`: command any missing required key v"},
             {"none", R"([1,2])", true, "null"},
             // Extra members are ignored; the first parameter in order decides the refusal.
             {"two", R"({"a":"x","b":7,"extra":1})", true, R"(["x",7])"},
             {"two", R"({"a":1,"b":-1})", false,
                 "invalid args `a` for command `two`: invalid type: integer `1`, expected a string"},
             {"two", R"({"a":"x","b":"7"})", false,
                 "invalid args `b` for command `two`: invalid type: string \"7\", expected u32"},
         }) {
        // Iterates over pointers so that the address tells which table is being tried, both for
        // the skip below and for the trace label.
        for (Harness* h : {&per_key, &typed}) {
            // The typed table registers no "any", so calling it there would end the test at the
            // `found` assertion.
            if (h == &typed && std::string_view(c.command) == "any")
                continue;
            SCOPED_TRACE(std::string(h == &typed ? "typed " : "per key ") + c.command + " " + c.args);
            auto answer = h->call(c.command, c.args);
            ASSERT_TRUE(answer.found);
            EXPECT_EQ(answer.ok, c.ok);
            EXPECT_EQ(c.ok ? answer.json : answer.error(), c.answer);
        }
    }
}

// "opt_text" is the telling choice: it answers "unset" for a missing key and even for JSON that is
// not an object. A refusal here shows that a bytes payload is not treated as an absent value.
TEST(Arguments, BytesPayloadIsRefusedForAnyKey)
{
    // Loops over the functions that build the tables, so each round gets a fresh dispatcher to
    // hand over to its harness.
    for (Dispatcher (*table)() : {argument_table, typed_argument_table}) {
        Harness h(table());
        auto answer = h.call_bytes("opt_text", {1, 2, 3});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error(),
            "invalid args `v` for command `opt_text`: command opt_text expected a value for key v but the IPC call "
            "used a bytes payload");
        // A command that reads no argument answers whatever it receives.
        EXPECT_TRUE(h.call_bytes("none", {}).ok);
    }
}

TEST(Dispatcher, NamesAreExact)
{
    Harness h;
    EXPECT_TRUE(h.call("platform_info").found);
    // Near misses of a real name: other case, trailing space, bare prefix, one character too many,
    // and nothing at all. The reply quotes the name unchanged, so the empty one gives two spaces
    // between "command" and "not found".
    for (auto name : {"Platform_info", "platform_info ", "pla", "platform_info_", ""}) {
        SCOPED_TRACE(name);
        auto answer = h.call(name);
        EXPECT_FALSE(answer.found);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error(), "command " + std::string(name) + " not found");
    }
    EXPECT_EQ(not_found_text("pla"), "command pla not found");
}

// The command index: every name the interface may call, and how it runs. A
// synchronous command holds the command thread for its work, so a slow one
// there stalls every other; a task command must not be called where its
// caller relies on commands running one at a time. Long commands that exist
// only as jobs (fix_kdp_categories) are reached through enqueue_jobs and are
// not names of the dispatcher. book_agent_confirm answers the assistant's
// spending question; kdp_ai_disclosure and kdp_publishing_blockers read
// the publishing sheet's disclosure and what blocks its run.
TEST(Dispatcher, EveryCommandHasTheKindOfTheIndex)
{
    const std::vector<std::string_view> synchronous{
        "platform_info", "get_job", "list_jobs", "enqueue_jobs", "cancel_job", "retry_job", "duplicate_page",
        "restore_document", "restore_page", "project_folder", "list_projects", "load_project", "save_project",
        "delete_project", "list_authors", "create_author", "rename_author", "delete_author", "remove_page",
        "reorder_pages", "new_page", "insert_page", "replace_blank_after", "clear_monochrome", "page_versions",
        "open_in_editor", "page_art_path", "page_art_stamp", "compose_prompt", "page_assets", "ai_log",
        "clear_ai_log", "ai_totals", "load_prices", "save_prices", "estimate_book_cost", "load_settings",
        "save_settings", "list_styles", "upsert_style", "delete_style", "restore_builtin_styles", "cover_fonts",
        "cover_text_preset", "cover_text_defaults", "compose_cover_prompt", "stop_cover_generation",
        "cover_versions", "export_status", "book_prompt", "import_references", "import_pasted_reference",
        "book_agent_tools", "book_agent_sessions", "book_agent_history", "book_agent_new_session",
        "book_agent_rename_session", "book_agent_delete_session", "book_agent_undo", "stop_book_agent",
        "learned_selectors", "forget_selectors", "agent_tools", "stop_research", "research_brief", "idea_brief",
        "reference_folder", "save_research", "load_research", "delete_research",
        "book_agent_confirm"};
    const std::vector<std::string_view> tasks{
        "add_pages", "geometry", "book_agent_chat", "read_picked_text", "export_all_books", "fetch_references",
        "idea_references", "suggest_book_ideas", "copy_book_grayscale", "create_book_from_json",
        "generate_book_plan", "plan_book_via_chat", "list_research", "suggest_topics", "create_project", "test_provider_key",
        "cindral_status", "list_models", "chrome_status", "chrome_open", "chrome_quit", "chrome_peek",
        "chrome_window", "chat_ask", "generate_page_via_chat", "choose_page_candidate", "restore_page_version",
        "refine_page_image", "replace_page_art", "paste_page_art", "paste_cover_art", "copy_cover_image",
        "clipboard_text", "chat_profiles", "chat_sign_in", "amazon_search", "amazon_product", "amazon_suggest",
        "run_agent_tool", "import_book_zip", "export_book_zip", "prepare_kdp_bundle", "start_kdp_publishing",
        "generate_page_image", "describe_page", "copy_page_image", "refresh_page_art", "search_fonts",
        "preview_font", "local_fonts", "ensure_fonts", "ensure_page_metrics", "page_preview", "mono_preview",
        "cover_info", "set_cover_image", "cover_layout_guide", "generate_cover_image", "restore_cover_version",
        "delete_cover_version", "cover_fonts_lacking_letters", "process_monochrome_page", "export_interior", "export_cover", "export_cover_png",
        "export_ebook_pdf", "export_ebook_cover", "save_text_file", "save_vellora_helper",
        "prepare_vellora_helper_folder", "copy_file_to_clipboard", "share_skill_with_chatgpt",
        "share_text_with_gemini", "backup_status", "pick_backup_folder", "set_backup_folder", "backup_now",
        "restore_backups", "import_zip",
        "kdp_ai_disclosure", "kdp_publishing_blockers"};
    // Checks the table build_dispatcher returns, without calling any command. A name placed in the
    // wrong list is found by its kind, and one placed in both lists fails one of the two loops.
    const Dispatcher dispatcher = build_dispatcher();
    for (auto name : synchronous) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dispatcher.contains(name));
        EXPECT_TRUE(dispatcher.is_synchronous(name));
    }
    for (auto name : tasks) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dispatcher.contains(name));
        EXPECT_FALSE(dispatcher.is_synchronous(name));
    }
    // The fixed sizes make every change to the index deliberate: a new command needs its name in
    // the list of its kind and that count raised. Since the loops have shown that each listed name
    // exists, a dispatcher size equal to the sum, 152, leaves no room for an unlisted one.
    EXPECT_EQ(synchronous.size(), 71u);
    EXPECT_EQ(tasks.size(), 81u);
    // No name beyond the index.
    EXPECT_EQ(dispatcher.size(), synchronous.size() + tasks.size());
    EXPECT_FALSE(dispatcher.contains("fix_kdp_categories"));
}

TEST(Dispatcher, PlatformInfoKeysInOrder)
{
    Harness h;
    auto answer = h.call("platform_info", R"({"unexpected":1})");
    ASSERT_TRUE(answer.ok);
    // Compared as text rather than as parsed JSON, because parsing would hide a change in the
    // order of the keys. The expected values are those of a Linux build, and the unexpected
    // argument has no effect.
    EXPECT_EQ(answer.json,
        R"({"os":"linux","mobile":false,"browser":true,"localCli":true,"reveal":true,"pickToSave":false})");
}

TEST(Dispatcher, TasksAnswerEvenWhenTheyFault)
{
    Dispatcher d;
    // An exception that is not one of the program's own errors is still answered, with "background
    // task failed: " put before its message.
    d.add("fault", Kind::task,
        [](App&, const CommandMessage&) -> std::string { throw std::out_of_range("vector index 9"); });
    // rethrow_with_context works on the exception being handled, so it has to be called inside the
    // catch block. The reply joins the context and the cause with a colon and shows no "background
    // task failed" prefix.
    d.add("fails", Kind::task, [](App&, const CommandMessage&) -> std::string {
        try {
            throw Error("permission denied");
        } catch (...) {
            rethrow_with_context("cannot create /p");
        }
    });
    // No store was handed to this harness's app, so asking for it fails. The checks below look
    // only for the quoted state and command names, not for the whole sentence.
    d.add("missing_state", Kind::task, [](App& app, const CommandMessage& m) {
        app::store_state(app, m);
        return std::string("null");
    });
    // Memory running out is answered in words, in both kinds of command and
    // also when it comes as the cause of one of our errors.
    for (Kind kind : {Kind::task, Kind::synchronous})
        d.add(kind == Kind::task ? "greedy" : "greedy_now", kind,
            [](App&, const CommandMessage&) -> std::string { throw std::bad_alloc(); });
    // Here the allocation failure is the cause beneath an added context. The reply must keep the
    // context and still put the cause in words, not show the text of std::bad_alloc.
    d.add("greedy_step", Kind::task, [](App&, const CommandMessage&) -> std::string {
        try {
            throw std::bad_alloc();
        } catch (...) {
            rethrow_with_context("cannot search the fonts");
        }
    });
    // The dispatcher is moved into the harness, so every command has to be registered before this
    // point.
    Harness h(std::move(d));
    EXPECT_EQ(h.call("fault").error(), "background task failed: vector index 9");
    EXPECT_EQ(h.call("fails").error(), "cannot create /p: permission denied");
    EXPECT_EQ(h.call("greedy").error(), "not enough memory to finish the command");
    EXPECT_EQ(h.call("greedy_now").error(), "not enough memory to finish the command");
    EXPECT_EQ(h.call("greedy_step").error(), "cannot search the fonts: not enough memory to finish the command");
    auto refused = h.call("missing_state");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error().find("`store`"), std::string::npos);
    EXPECT_NE(refused.error().find("`missing_state`"), std::string::npos);
}

TEST(Dispatcher, TaskIsTakenBeforeItRunsAndRefusalComesFromTheTask)
{
    Dispatcher d;
    // The handler keeps its own share of the gate, so the flag stays alive for as long as the task
    // may be polling it.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    d.add("slow", Kind::task, [gate](App&, const CommandMessage& m) {
        while (!gate->load())
            std::this_thread::yield();
        return json_compact(Json(app::string_arg(m, "id")));
    });
    App app;
    std::promise<app::Reply> promise;
    auto future = promise.get_future();
    // The channel refers to the local promise, which therefore has to outlive the reply; waiting
    // on the future further down ensures that. A promise can be set only once, so a second reply
    // would throw.
    CommandMessage message{"slow", Json::object(),
        std::make_shared<app::ReplyChannel>([&](app::Reply r) { promise.set_value(r); }), nullptr};
    // True means only that the command was taken. The message has no `id`, yet that is found out
    // later, by the task itself, and reported through the reply channel.
    EXPECT_TRUE(d.invoke(app, std::move(message)));
    // While the gate is closed the handler cannot reach its argument, so no reply may arrive. If
    // invoke ran the handler on this thread, the line above would never return.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // Must come before future.get(), which would otherwise wait forever for a task that is still
    // spinning.
    gate->store(true);
    auto reply = future.get();
    EXPECT_FALSE(reply.ok);
    // This reads the raw reply instead of Harness's error(), so the sentence appears as it is
    // sent: a JSON string with its quotes.
    EXPECT_EQ(reply.json, "\"invalid args `id` for command `slow`: command slow missing required key id\"");
}

TEST(TaskContext, DirectWorkSendsNotesAndProgressToItsWindow)
{
    auto window = std::make_shared<RecordingWindow>();
    app::Store store;
    store.projects = "/p";
    auto context = app::task_context(store, window);
    context.note("drawing \"page\"");
    context.progress(2, 5, "Page 2");
    // The flag is raised after the context was made, and stopped() still sees it, so the context
    // follows the store's flag and does not keep the value from its creation.
    store.agent_stop->store(true);
    EXPECT_TRUE(context.stopped());
    auto events = window->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "book-agent-note");
    // The note travels as a JSON string, so its inner quotes arrive escaped.
    EXPECT_EQ(events[0].json, R"("drawing \"page\"")");
    EXPECT_EQ(events[1].name, "export-progress");
    // Without a window there is nowhere to send notes and the callback is left empty, so work that
    // may run without one has to test `note` before calling it.
    EXPECT_FALSE(app::task_context(store).note);
}

TEST(ErrorReplies, AreValidUtf8WhateverTheMessageQuotes)
{
    // A refused value cut inside a character, a stray byte, and the parser's
    // own excerpt of what it last read.
    std::string parser_message;
    // 0xC3 opens a two-byte UTF-8 character, and the text ends right after it, inside an unclosed
    // string. The message is copied because the exception is gone once the catch block ends.
    try {
        parse_json_value("[\"caf\xc3");
    } catch (const std::exception& error) {
        parser_message = error.what();
    }
    for (const std::string& text :
        {std::string("no book \"caf\xc3\""), std::string("bad byte \xff here"), parser_message}) {
        // The channel writes into this local, and the checks read it straight after respond_error,
        // which relies on the reply being delivered before that call returns.
        app::Reply reply;
        app::CommandMessage message{
            "x", Json(), std::make_shared<app::ReplyChannel>([&](app::Reply r) { reply = r; }), nullptr};
        app::respond_error(message, text);
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(is_valid_utf8(reply.json)) << reply.json;
        // Valid UTF-8 alone is not enough: the reply also has to parse, and as a single string,
        // since that is the form an error takes.
        EXPECT_TRUE(Json::parse(reply.json).is_string());
    }
    EXPECT_TRUE(is_valid_utf8(parser_message));
    // Guards the line above: had the parser accepted the input, the message would be empty, and an
    // empty string passes as valid UTF-8.
    EXPECT_FALSE(parser_message.empty());
}
