/*
 * Covers the log of AI calls from a single line up to the commands that report it. Entries are
 * serialized to one JSON line each, appended to a file in the data folder and read back newest
 * first, with lines that do not parse left out. The command tests go through LogHarness, whose
 * store and log file share one temporary folder, so a test can write the file directly and then
 * ask a command about it. Costs shown by the commands are worked out from the current price table,
 * not taken from the stored line.
 */
#include "app/state.hpp"
#include "base/files.hpp"
#include "commands/harness.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <fstream>
#include <thread>

using namespace folvyn;
using namespace folvyn::settings;

namespace {

// Runs commands against a store rooted in a temporary folder. The order of the members matters:
// the constructor body needs both, and dir, declared first, is destroyed last, so the folder
// outlives the harness that uses it.
struct LogHarness {
    test::TempDir dir;
    commands::Harness harness;
    LogHarness() { harness.app().manage(std::make_shared<app::Store>(app::Store{dir.path(), dir / "projects"})); }
    commands::Harness::Answer call(const std::string& name, const std::string& args = "{}")
    {
        return harness.call(name, args);
    }
    fs::path log() const { return ai_log_path(dir.path()); }
    // Replaces the whole log with exactly these bytes. Binary mode keeps line ends as given, and
    // the temporary stream is closed at the end of the statement, so a command called next sees
    // the full text.
    void put_log(std::string_view text) const { std::ofstream(log(), std::ios::binary) << text; }
};

// The time is fixed and fields not set here keep their defaults, which makes serialized entries
// predictable from one run to the next.
AiLogEntry entry_for(std::string id, ModelKind kind, std::string model, std::string book_id = "")
{
    AiLogEntry e;
    e.id = std::move(id);
    e.at = "2026-01-02T03:04:05Z";
    e.kind = kind;
    e.model = std::move(model);
    e.book_id = std::move(book_id);
    return e;
}

std::vector<std::string> ids_of(const std::vector<AiLogEntry>& entries)
{
    std::vector<std::string> ids;
    for (const auto& e : entries)
        ids.push_back(e.id);
    return ids;
}

// Reads the ids in the order of the reply, which is what the newest-first checks depend on. An
// entry without an id throws and so fails the test.
std::vector<std::string> reply_ids(const std::string& json)
{
    std::vector<std::string> ids;
    for (const Json& e : Json::parse(json))
        ids.push_back(e.at("id").get<std::string>());
    return ids;
}

} // namespace

TEST(AiLog, EntryIsWrittenWithEveryKeyInOrderAndReadsBack)
{
    // The quote in the book id and the line break in the prompt must come out escaped, since a raw
    // line break would split the entry over two lines of the log.
    AiLogEntry e = entry_for("a", ModelKind::vision, "gpt-5.1", "book\"1");
    e.provider = AiProvider::open_ai;
    e.book_name = "Zoo";
    e.page_id = "p1";
    e.page_name = "Lion";
    e.prompt = "line one\nline two";
    e.ok = false;
    e.error = "boom";
    e.ms = 1234;
    e.width = 1024;
    e.height = 1536;
    e.bytes = 99;
    e.usage = {7, 8};
    e.quality = "high";
    e.cost_usd = 0.5;
    EXPECT_EQ(serialize_ai_log_entry(e),
        R"({"id":"a","at":"2026-01-02T03:04:05Z","kind":"vision","provider":"open-ai","model":"gpt-5.1",)"
        R"("bookId":"book\"1","bookName":"Zoo","pageId":"p1","pageName":"Lion","prompt":"line one\nline two",)"
        R"("ok":false,"error":"boom","ms":1234,"width":1024,"height":1536,"bytes":99,)"
        R"("usage":{"inputTokens":7,"outputTokens":8},"quality":"high","costUsd":0.5})");
    EXPECT_EQ(parse_ai_log_line(serialize_ai_log_entry(e)), e);

    AiLogEntry fresh = new_ai_log_entry(ModelKind::text, AiProvider::gemini, "m");
    // A hyphenated UUID has 36 characters, 32 hex digits and 4 hyphens, and a UTC time in whole
    // seconds such as 2026-01-02T03:04:05Z has 20.
    EXPECT_EQ(fresh.id.size(), 36u);
    EXPECT_EQ(fresh.at.size(), 20u);
    EXPECT_TRUE(fresh.ok);
    EXPECT_EQ(fresh.cost_usd, 0);
}

TEST(AiLog, LinesAreReadLenientlyButStrictly)
{
    test::TempDir dir;
    // Four of these lines survive: first, any-order, usage with its carriage return, and no-feed,
    // which ends without a line break. The others are dropped one by one for a wrong word or
    // letter case, a repeated key, a null text, trailing characters, a negative time, or a width
    // of 4294967296, one more than 32 bits can hold.
    std::ofstream(ai_log_path(dir.path()), std::ios::binary)
        << R"({"id":"first"})"
           "\n"
        << R"({"costUsd":1,"id":"any-order","kind":"text","extra":[1,{"x":2}]})"
           "\n"
        << R"({"id":"bad-kind","kind":"Image"})"
           "\n"
        << R"({"id":"bad-provider","provider":"openai"})"
           "\n"
        << R"({"id":"twice","id":"again"})"
           "\n"
        << R"({"id":"null-text","model":null})"
           "\n"
        << R"({"id":"trailing"} x)"
           "\n"
        << R"({"id":"negative","ms":-1})"
           "\n"
        << R"({"id":"wide","width":4294967296})"
           "\n"
        << R"(not json)"
           "\n"
        << "   \t\n"
        << "\n"
        << R"({"id":"usage","usage":{"outputTokens":3,"other":true}})"
           "\r\n"
        << R"({"id":"no-feed","ok":false})";
    const std::vector<AiLogEntry> entries = read_ai_log(dir.path(), no_ai_log_limit);
    EXPECT_EQ(ids_of(entries), (std::vector<std::string>{"no-feed", "usage", "any-order", "first"}));
    // This line holds only an id, so the values checked here are the ones a missing key falls back
    // to.
    const AiLogEntry& first = entries.back();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.kind, ModelKind::image);
    EXPECT_EQ(first.provider, AiProvider::gemini);
    // The absent input count reads as 0 and the unknown key inside usage is ignored.
    EXPECT_EQ(entries[1].usage, (Usage{0, 3}));
    EXPECT_FALSE(entries[0].ok);

    // The limit counts from the newest end, and a limit of 0 gives nothing; the ai_log command
    // differs, as it raises 0 to 1.
    EXPECT_EQ(ids_of(read_ai_log(dir.path(), 2)), (std::vector<std::string>{"no-feed", "usage"}));
    EXPECT_TRUE(read_ai_log(dir.path(), 0).empty());
}

TEST(AiLog, NonFiniteCostIsWrittenAsNullAndStillReads)
{
    AiLogEntry e = entry_for("nan", ModelKind::image, "m");
    e.cost_usd = std::numeric_limits<double>::infinity();
    const std::string line = serialize_ai_log_entry(e);
    // JSON has no way to write infinity, so the cost becomes null. This is the last key of the
    // line, hence the closing brace in the search.
    EXPECT_NE(line.find(R"("costUsd":null})"), std::string::npos);
    auto back = parse_ai_log_line(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, "nan");
    // A null cost is accepted where a null model is not, and it comes back as NaN. NaN is unequal
    // even to itself, so the entry cannot be checked with a plain comparison to what was written.
    EXPECT_TRUE(std::isnan(back->cost_usd));
}

TEST(AiLog, TextThatIsNotUtf8NeverSpoilsTheLog)
{
    test::TempDir dir;
    AiLogEntry e = entry_for("bad-bytes", ModelKind::text, "m");
    e.error = "server said \xff\xfe";
    append_ai_log(dir.path(), e);
    append_ai_log(dir.path(), entry_for("after", ModelKind::text, "m"));
    const auto entries = read_ai_log(dir.path(), no_ai_log_limit);
    ASSERT_EQ(ids_of(entries), (std::vector<std::string>{"after", "bad-bytes"}));
    // Each of the two bad bytes is replaced by U+FFFD, which is EF BF BD in UTF-8. Left raw in the
    // file, they would make the ai_log command fail for the whole log, not just for this entry.
    EXPECT_EQ(entries[1].error, "server said \xef\xbf\xbd\xef\xbf\xbd");
}

TEST(AiLog, AppendingNeverFailsTheCaller)
{
    test::TempDir dir;
    // The application-data "folder" is a file: nothing can be created under it.
    std::ofstream(dir / "not-a-folder") << "x";
    EXPECT_NO_THROW(append_ai_log(dir / "not-a-folder", entry_for("x", ModelKind::text, "m")));
    EXPECT_NO_THROW(log_ai_failure(dir / "not-a-folder" / "deeper", entry_for("y", ModelKind::text, "m"), "e"));

    // A missing folder is created with its parents.
    log_ai_failure(dir / "a" / "b", entry_for("z", ModelKind::image, "m"), "no quota");
    const auto entries = read_ai_log(dir / "a" / "b", 10);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].ok);
    EXPECT_EQ(entries[0].error, "no quota");
}

TEST(AiLog, ConcurrentAppendsKeepEveryLineWhole)
{
    test::TempDir dir;
    constexpr int threads = 8;
    constexpr int per_thread = 150;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while earlier
        // workers are running. The rest is shared by reference and stays valid until the joins
        // below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                AiLogEntry e = entry_for(std::to_string(t) + "-" + std::to_string(i), ModelKind::text, "m");
                // Long lines make torn or interleaved writes likely if they can happen.
                e.prompt = std::string(6000 + 97 * t, static_cast<char>('a' + t));
                append_ai_log(dir.path(), e);
            }
        });
    }
    for (auto& w : workers)
        w.join();

    const std::string text = read_file_text(ai_log_path(dir.path()));
    // The prompts hold no line breaks, so the count equals the number of appends, 8 times 150, or
    // 1200. Two entries run together on one line would lower it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), threads * per_thread);
    const auto entries = read_ai_log(dir.path(), no_ai_log_limit);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(threads * per_thread));
    for (const auto& e : entries) {
        // The id starts with the thread number and stoi stops at the hyphen, so 3-17 gives 3. That
        // entry must then hold 6000 + 97 * 3 = 6291 letters d, which shows up any text mixed in
        // from another thread.
        const int t = std::stoi(e.id);
        ASSERT_EQ(e.prompt, std::string(6000 + 97 * t, static_cast<char>('a' + t))) << e.id;
    }
}

TEST(AiLogCost, RulesOfOneLoggedCall)
{
    const Prices prices = default_prices();
    struct Case {
        const char* what;
        AiLogEntry entry;
        double cost;
    };
    // Takes the entry by value, so the cases can start from the same picture without changing it
    // for one another.
    auto with = [](AiLogEntry e, auto change) {
        change(e);
        return e;
    };
    // At 1000 by 1000 the picture is exactly one megapixel, so its cost equals the rate per
    // megapixel.
    const AiLogEntry picture = with(entry_for("i", ModelKind::image, "gpt-image-1"), [](AiLogEntry& e) {
        e.width = 1000;
        e.height = 1000;
    });
    // A row is found by exact model name and by kind, with vision using the text rows. That is why
    // an image model logged as text costs 0, while an image name in the wrong case falls to the
    // 0.15 used for unknown pictures. The 11.25 is a million tokens each way: 1.25 for input and
    // 10 for output.
    for (const Case& c : std::vector<Case>{
             {"per-megapixel, no quality", picture, 0.05},
             {"per-megapixel, high", with(picture, [](AiLogEntry& e) { e.quality = "high"; }), 0.2},
             {"failed picture", with(picture, [](AiLogEntry& e) { e.ok = false; }), 0},
             {"per-image ignores size",
                 with(entry_for("g", ModelKind::image, "gemini-3-pro-image-preview"),
                     [](AiLogEntry& e) { e.width = 4000; }),
                 0.134},
             {"unknown image model", entry_for("u", ModelKind::image, "GPT-IMAGE-1"), 0.15},
             {"vision uses the text row",
                 with(entry_for("v", ModelKind::vision, "gpt-5.1"),
                     [](AiLogEntry& e) {
                         e.usage = {1000000, 1000000};
                     }),
                 11.25},
             // A run that failed after answered requests was billed for them.
             {"failed text keeps its usage",
                 with(entry_for("f", ModelKind::text, "gpt-5.1"),
                     [](AiLogEntry& e) {
                         e.ok = false;
                         e.usage = {1000000, 1000000};
                     }),
                 11.25},
             {"text without a row",
                 with(entry_for("t", ModelKind::text, "gpt-image-1"),
                     [](AiLogEntry& e) {
                         e.usage = {5, 5};
                     }),
                 0},
             // The relay and the chat app bill the user's own accounts, not
             // this program: nothing unless the table names them.
             {"relay picture", entry_for("r", ModelKind::image, "cindral/chatgpt"), 0},
             {"relay without a provider", entry_for("r", ModelKind::image, "cindral"), 0},
             {"chat-app picture", entry_for("c", ModelKind::image, "Dola"), 0},
             {"not a relay label", entry_for("n", ModelKind::image, "cindralish"), 0.15},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(ai_log_entry_cost(prices, c.entry), c.cost);
    }
    // A row of the user's own comes before the rule that makes relay pictures free, so the same
    // kind of label now costs 0.02.
    Prices named = prices;
    named.models.push_back({"cindral/gemini", ModelKind::image, Billing::per_image, 0.02, 0, 0, 0});
    EXPECT_DOUBLE_EQ(ai_log_entry_cost(named, entry_for("r", ModelKind::image, "cindral/gemini")), 0.02);
}

TEST(AiLogCommands, EmptyLogAndClearing)
{
    LogHarness h;
    EXPECT_EQ(h.call("ai_log", R"({"limit":10})").json, "[]");
    EXPECT_EQ(h.call("ai_totals", R"({"bookId":""})").json, R"({"requests":0,"failed":0,"images":0,"costUsd":0.0})");
    // Clearing a log that does not exist yet counts as success.
    EXPECT_EQ(h.call("clear_ai_log").json, "null");

    append_ai_log(h.dir.path(), entry_for("x", ModelKind::text, "m"));
    ASSERT_TRUE(fs::exists(h.log()));
    auto cleared = h.call("clear_ai_log");
    EXPECT_TRUE(cleared.ok);
    EXPECT_EQ(cleared.json, "null");
    EXPECT_FALSE(fs::exists(h.log()));
    EXPECT_EQ(h.call("ai_log", R"({"limit":10})").json, "[]");
    append_ai_log(h.dir.path(), entry_for("y", ModelKind::text, "m"));
    EXPECT_EQ(reply_ids(h.call("ai_log", R"({"limit":10})").json), (std::vector<std::string>{"y"}));

    // Something that cannot be deleted stays and names itself.
    fs::remove(h.log());
    // A folder with something in it now sits at the log's path, and a plain delete of a non-empty
    // folder fails on any account, even one with full rights.
    fs::create_directories(h.log() / "inside");
    auto refused = h.call("clear_ai_log");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error().rfind("cannot delete " + h.log().string() + ": ", 0), 0u) << refused.error();
    EXPECT_TRUE(fs::exists(h.log() / "inside"));
}

TEST(AiLogCommands, LimitIsClampedAndChecked)
{
    LogHarness h;
    std::string text;
    // One entry more than the highest limit, so that the clamp has something to cut off. The text
    // is built in memory and written once, sparing 5001 separate appends.
    for (int i = 0; i < 5001; ++i)
        text += serialize_ai_log_entry(entry_for("e" + std::to_string(i), ModelKind::text, "m")) + "\n";
    h.put_log(text);

    EXPECT_EQ(reply_ids(h.call("ai_log", R"({"limit":0})").json), (std::vector<std::string>{"e5000"}));
    EXPECT_EQ(
        reply_ids(h.call("ai_log", R"({"limit":3})").json), (std::vector<std::string>{"e5000", "e4999", "e4998"}));
    // The limit is lowered to 5000, which drops only the oldest entry, e0, and leaves e1 at the
    // end.
    const auto all = reply_ids(h.call("ai_log", R"({"limit":100000})").json);
    EXPECT_EQ(all.size(), 5000u);
    EXPECT_EQ(all.back(), "e1");

    // Clamping applies to whole numbers from 0 up. A negative, fractional or absent limit is an
    // argument error instead.
    for (const char* args : {R"({"limit":-1})", R"({"limit":2.5})", R"({})"}) {
        SCOPED_TRACE(args);
        auto answer = h.call("ai_log", args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error().rfind("invalid args `limit` for command `ai_log`", 0), 0u) << answer.error();
    }
}

TEST(AiLogCommands, CostsFollowTheCurrentPrices)
{
    LogHarness h;
    AiLogEntry picture = entry_for("pic", ModelKind::image, "gemini-3-pro-image-preview", "book-1");
    picture.cost_usd = 5;
    AiLogEntry failed = entry_for("failed", ModelKind::image, "gemini-3-pro-image-preview", "book-1");
    failed.ok = false;
    failed.cost_usd = 3;
    AiLogEntry chat = entry_for("chat", ModelKind::text, "gpt-5.1", "book-1");
    chat.usage = {1000000, 0};
    // The capital B makes this a different book, as ids are compared with regard to case.
    AiLogEntry other = entry_for("other", ModelKind::image, "gemini-3-pro-image-preview", "Book-1");
    for (const auto& e : {picture, failed, chat, other})
        append_ai_log(h.dir.path(), e);

    // The reply is newest first, so the entries are in the reverse of the order above: other,
    // chat, failed, picture.
    auto listed = Json::parse(h.call("ai_log", R"({"limit":10})").json);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_DOUBLE_EQ(listed[3].at("costUsd").get<double>(), 0.134); // stored 5
    EXPECT_DOUBLE_EQ(listed[2].at("costUsd").get<double>(), 0.0); // failed
    EXPECT_DOUBLE_EQ(listed[1].at("costUsd").get<double>(), 1.25);

    // The failed picture counts as a request but neither as an image nor in the cost: 0.134 for
    // the picture plus 1.25 for the chat gives 1.384.
    EXPECT_EQ(
        h.call("ai_totals", R"({"bookId":"book-1"})").json, R"({"requests":3,"failed":1,"images":1,"costUsd":1.384})");
    EXPECT_EQ(
        h.call("ai_totals", R"({"bookId":"BOOK-1"})").json, R"({"requests":0,"failed":0,"images":0,"costUsd":0.0})");
    auto all = Json::parse(h.call("ai_totals", R"({"bookId":""})").json);
    EXPECT_EQ(all.at("requests"), 4);
    EXPECT_EQ(all.at("images"), 2);

    // A changed price changes the figures of past calls.
    Prices doubled = default_prices();
    // Relies on the first default row being the picture model used above; another row placed in
    // front would break the figures below. The book then costs 0.268 + 1.25 = 1.518.
    doubled.models[0].image_usd *= 2;
    write_prices(h.dir.path(), doubled);
    listed = Json::parse(h.call("ai_log", R"({"limit":10})").json);
    EXPECT_DOUBLE_EQ(listed[3].at("costUsd").get<double>(), 0.268);
    EXPECT_DOUBLE_EQ(
        Json::parse(h.call("ai_totals", R"({"bookId":"book-1"})").json).at("costUsd").get<double>(), 1.518);
}

TEST(AiLogCommands, UnreadableFilesFailTheCommands)
{
    LogHarness h;
    const std::string sound = serialize_ai_log_entry(entry_for("ok", ModelKind::text, "m")) + "\n";
    // C3 opens a two-byte character that is never completed. Unlike a line that is merely bad
    // JSON, this fails the whole read, and the sound lines around it are not returned.
    h.put_log(sound + "{\"id\":\"\xc3\"}\n" + sound);
    const std::string expected = "cannot read " + h.log().string() + ": stream did not contain valid UTF-8";
    EXPECT_EQ(h.call("ai_log", R"({"limit":10})").error(), expected);
    EXPECT_EQ(h.call("ai_totals", R"({"bookId":""})").error(), expected);

    // The price table is read first and its error wins, even over an empty log.
    fs::remove(h.log());
    std::ofstream(h.dir / "prices.json", std::ios::binary) << "{\"version\":2\xff}";
    const std::string prices_error = "cannot read " + (h.dir / "prices.json").string();
    EXPECT_EQ(h.call("ai_log", R"({"limit":1})").error().rfind(prices_error, 0), 0u);
    EXPECT_EQ(h.call("ai_totals", R"({"bookId":""})").error().rfind(prices_error, 0), 0u);
}

TEST(AiLogCommands, ReplyKeepsTheFileKeyOrder)
{
    LogHarness h;
    AiLogEntry e = entry_for("k", ModelKind::text, "nobody");
    e.usage = {1, 2};
    append_ai_log(h.dir.path(), e);
    // The command works out 0 for a text model without a price row, so the expected entry carries
    // that figure. Comparing text rather than parsed JSON is what makes a change in key order
    // visible.
    e.cost_usd = 0;
    EXPECT_EQ(h.call("ai_log", R"({"limit":1})").json, "[" + serialize_ai_log_entry(e) + "]");
}
