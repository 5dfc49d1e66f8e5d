/*
 * Tests the desktop publishing hand-off from the answers it checks to the files it leaves behind.
 * The first tests call the plain functions on a project in memory: the preparation, the session
 * text and the AI disclosure. The Handoff fixture then stores a book in a temporary folder and
 * starts real hand-offs, with a callback in place of the browser that catches the local address.
 * From that address the tests take port and token, and play the helper over a socket, signing with
 * the pairing key. A live hand-off shows in two places, its open port and a ".handoff-" file in
 * the book's "out" folder, so the later tests watch both as it is received, replaced, refused or
 * ended.
 */
#include "publishing/handoff.hpp"

#include "base/exit_tasks.hpp"
#include "base/files.hpp"
#include "bookzip/zip.hpp"
#include "helper/helper.hpp"
#include "base/ids.hpp"
#include "json/json_parse.hpp"
#include "publishing/finished_book.hpp"
#include "publishing/work_files.hpp"
#include "publishing/socket_client.hpp"
#include "settings/settings.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>
#include <sys/stat.h>

using namespace folvyn;
using namespace folvyn::publishing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The author is filled in so that the book passes as it stands; a case that then changes one
// answer is refused for that answer alone.
model::Project ready_book()
{
    model::Project project = test::finished_book();
    project.author = "Ann Example";
    return project;
}

// The rows stand in the order text, images, translations; the leading flag says whether anything
// was AI-generated.
const AiDisclosure no_ai{false, {"None", ""}, {"None", ""}, {"None", ""}};

// The authorization is an argument and not part of the project, so a stored book cannot carry the
// consent to publish. A preparation that passes comes back as "(no error)".
std::string preparation_error(const model::Project& project, bool authorized = false)
{
    return test::error_of([&] { handoff_preparation(project, authorized, no_ai); });
}

} // namespace

// Each case starts from a fresh ready book and changes it, so cases do not affect one another and
// may stand in any order.
TEST(HandoffPreparation, ChecksTheAnswersInOrder)
{
    struct Case {
        std::function<void(model::Project&)> change;
        bool authorized;
        std::string error;
    };
    // Makes a change that publishes directly at the given price with the rights confirmed. The
    // price matters on this path: the case with the price "bad" and the default completion passes,
    // while the same kind of text here is refused.
    auto direct = [](std::string price) {
        return [price](model::Project& p) {
            p.publishing.completion = "publish-directly";
            p.publishing.amazon_com_price = price;
            p.publishing.worldwide_rights = true;
        };
    };
    const std::string price_error = "Enter a positive Amazon.com price with up to two decimal places";
    // The rows sit on both sides of each limit. An author of 100 characters passes and 101 fails,
    // and three spaces count as no author. For prices, "1234.99" passes but "12345" does not,
    // "12.5" passes but "12.345" does not, and a digit is needed on both sides of a point, so ".5"
    // and "12." fail. "0.00" is well formed but not positive. Language and finish are matched by
    // their stored keys, so "English" and "Matte" fail.
    const std::vector<Case> cases{
        {[](model::Project& p) { p.author = std::string(100, 'a'); }, false, "(no error)"},
        {[](model::Project& p) { p.author = std::string(101, 'a'); }, false, "Enter the author or pen name"},
        {[](model::Project& p) { p.author = "   "; }, false, "Enter the author or pen name"},
        {[](model::Project& p) { p.publishing.language = "English"; }, false, "Choose the language"},
        {[](model::Project& p) { p.publishing.language = "norwegian_bokmal"; }, false, "(no error)"},
        {[](model::Project& p) { p.publishing.finish = "Matte"; }, false, "Choose cover finish"},
        {[](model::Project& p) { p.publishing.completion = "publish"; }, false, "Choose how to finish"},
        {[](model::Project& p) { p.publishing.amazon_com_price = "bad"; }, false, "(no error)"},
        {direct("12"), true, "(no error)"},
        {direct("12.5"), true, "(no error)"},
        {direct("1234.99"), true, "(no error)"},
        {direct("0"), true, price_error},
        {direct("0.00"), true, price_error},
        {direct(".5"), true, price_error},
        {direct("12."), true, price_error},
        {direct("12.345"), true, price_error},
        {direct("12345"), true, price_error},
        {direct("1,5"), true, price_error},
        {direct(" 12"), true, price_error},
        {direct("+12"), true, price_error},
        {direct("9.99"), false, "Confirm worldwide rights and authorize publication at this price"},
        {[&](model::Project& p) {
             // Takes a passing price first and then withdraws the rights, so the price check is
             // behind it. The row above withholds the authorization instead and gets the same
             // message: both are needed.
             direct("9.99")(p);
             p.publishing.worldwide_rights = false;
         },
            true, "Confirm worldwide rights and authorize publication at this price"},
    };
    for (const Case& c : cases) {
        model::Project project = ready_book();
        c.change(project);
        EXPECT_EQ(preparation_error(project, c.authorized), c.error) << project.publishing.amazon_com_price;
    }
}

TEST(HandoffPreparation, AnswersAndSessionText)
{
    // Blanks around the name matter only to the check for an empty author; the name itself is
    // handed on as typed, here with its two leading spaces. The price "oops" is handed on too, as
    // this book does not publish directly.
    model::Project project = ready_book();
    project.author = "  Ann";
    project.publishing.amazon_com_price = "oops";
    const Preparation stop = handoff_preparation(project, true, no_ai);
    EXPECT_EQ(stop.author_last, "  Ann");
    EXPECT_EQ(stop.amazon_com_price, "oops");
    // The caller passed true for the authorization, yet neither consent is set, because the
    // completion is not "publish-directly". Consent given for one way of finishing does not leak
    // into another.
    EXPECT_FALSE(stop.accept_terms);
    EXPECT_FALSE(stop.authorize_publish);
    EXPECT_EQ(stop.isbn_choice, "free");
    EXPECT_FALSE(stop.ai_generated);

    // The values are given by position, so a change in the order of the struct's members changes
    // what they mean here, and two neighbouring flags could swap without a compile error. With
    // these answers the ISBN choice also moves from "free" to "none".
    project.publishing = {"english", "owned", "glossy", "publish-directly", "9.99", true, true, false};
    const Preparation direct = handoff_preparation(project, true, no_ai);
    EXPECT_TRUE(direct.accept_terms);
    EXPECT_TRUE(direct.authorize_publish);
    EXPECT_EQ(direct.isbn_choice, "none");

    project.id = "b1";
    const std::string session = handoff_session(project, direct);
    // The pattern fixes the whole text except the session id, 36 characters of lowercase hex and
    // hyphens. A member that is added, renamed or moved fails the match, so a change to the format
    // has to be made here as well.
    const std::regex form(R"(\{"format":"vellora-app-handoff","preparation":\{"acceptTerms":true,"adultContent":false,)"
                          R"("aiDisclosure":\{"images":\{"extent":"None","tools":""\},"text":\{"extent":"None","tools":""\},)"
                          R"("translations":\{"extent":"None","tools":""\}\},"aiGenerated":false,"amazonComPrice":"9.99",)"
                          R"("authorFirst":"","authorLast":"  Ann","authorizePublish":true,"completion":"publish-directly",)"
                          R"("finish":"glossy","isbnChoice":"none","language":"english","largePrint":false,)"
                          R"("lowContent":true,"replaceFiles":false,"rights":"owned","worldwideRights":true\},)"
                          R"("projectId":"b1","sessionId":"[0-9a-f-]{36}","version":1\})");
    EXPECT_TRUE(std::regex_match(session, form)) << session;
    EXPECT_EQ(session, json_compact(parse_json_value(session))) << "members in the byte order of their keys";
    EXPECT_NE(session, handoff_session(project, direct)) << "a fresh session id each time";

    // 64 lowercase hex digits, the same shape parse_address expects after the "#" of the address.
    const std::string token = handoff_token();
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
    EXPECT_NE(token, handoff_token());
}

// The disclosure is worked out from the histories, the cover versions and the text boxes of the
// book, together with the tool uses a log holds. The user is not asked, so the wording stored in a
// history entry decides the outcome.
TEST(HandoffPreparation, DisclosureFollowsHowTheBookWasMade)
{
    // Gives the first pages one older picture each, with the given text on how it was made. That
    // text is what tells a generated picture from one the user brought.
    auto drawn = [](model::Project& p, std::size_t pages, std::string how) {
        for (std::size_t i = 0; i < pages; ++i)
            p.pages[i].history.push_back({"old.png", "", how, 0, 0});
    };
    struct Case {
        std::string what;
        std::function<void(model::Project&)> change;
        // What the log holds: whether the use was for a picture, the page it was for, and the
        // tool. Two uses of Gemini around one of ChatGPT come out as "Gemini, ChatGPT", each tool
        // named once. Where the list is empty, the expected tool is ChatGPT.
        std::vector<AiToolUse> uses;
        AiDisclosure expected;
    };
    const AiDisclosureRow none{"None", ""};
    // The boundary between the two extents lies between three and four pictures: three drawn pages
    // give this row, four give the next.
    const AiDisclosureRow few{"One or a few AI-generated images, with minimal or no editing", "ChatGPT"};
    const AiDisclosureRow many{"Many AI-generated images, with minimal or no editing", "ChatGPT"};
    const std::vector<Case> cases{
        {"pictures the user brought", [&](model::Project& p) { drawn(p, 24, "pasted from the clipboard"); }, {},
            {false, none, none, none}},
        {"three drawn pages", [&](model::Project& p) { drawn(p, 3, "generated"); }, {}, {true, none, few, none}},
        {"four drawn or refined pages",
            [&](model::Project& p) {
                // Pages 1 and 2 here, with pages 6 and 7 below, make four. "refined: darker" and
                // "generated (alternative 2)" must therefore both count; if either were missed,
                // three would be left and the result would be the row for a few.
                drawn(p, 2, "generated");
                p.pages[5].history.push_back({"r.png", "", "refined: darker", 0, 0});
                p.pages[6].history.push_back({"r.png", "", "generated (alternative 2)", 0, 0});
            },
            {}, {true, none, many, none}},
        {"a drawn front cover counts, an imported back does not",
            [&](model::Project& p) {
                p.cover.back = "back.png";
                // The front version carries the file name the cover uses now, "front.png", and was
                // generated; with no drawn pages beside it, it is enough to set the flag.
                p.cover.versions = {{model::CoverSide::front, "front.png", "", "generated", 0, 0},
                    {model::CoverSide::back, "back.png", "", "imported", 0, 0}};
            },
            {}, {true, none, few, none}},
        {"drawings the log holds name their tools", [](model::Project&) {},
            {{true, "p1", "Gemini"}, {true, "p2", "ChatGPT"}, {true, "gone", "Gemini"}},
            {true, none, {few.extent, "Gemini, ChatGPT"}, none}},
        {"page text", [](model::Project& p) { p.pages[3].texts.push_back({"body", " Hello ", 0, 0, 1}); },
            {{false, "", "Gemini"}}, {true, {"Some sections, with minimal or no editing", "Gemini"}, none, none}},
        {"blank text boxes are no text", [](model::Project& p) { p.pages[3].texts.push_back({"body", "  ", 0, 0, 1}); },
            {}, {false, none, none, none}},
    };
    for (const Case& c : cases) {
        model::Project project = ready_book();
        c.change(project);
        EXPECT_EQ(derive_ai_disclosure(project, c.uses), c.expected) << c.what;
    }
}

namespace {

// A stored book, settings naming a browser, and a stand-in for the browser
// that keeps the addresses it was asked to open.
class Handoff : public ::testing::Test {
protected:
    // Sets up what a hand-off needs before it starts: a browser path that exists, a stored book
    // with an author, and a pairing key. Each failure test takes one or more of these away again.
    Handoff()
    {
        fs::create_directories(projects());
        settings::AppSettings settings;
        settings.browser_path = "/bin/true";
        settings::write_settings(app_data(), settings);
        test::save_finished_book(projects(), book(), "Ann Example");
        // Kept for signing requests as the helper would. The key lies in a file in the helper
        // folder, and a hand-off is refused when that file is gone.
        key = helper::ensure_pairing_key(helper::helper_folder(app_data()));
    }
    static model::Project book()
    {
        model::Project project = test::finished_book();
        // Replaces the categories of the finished book, since one of them, "Children's Books >
        // Animals > Dinosaurs", is refused by the hand-off as not current.
        project.listing.categories = {"Arts & Photography > Architecture > Criticism"};
        return project;
    }
    fs::path app_data() const { return dir.path(); }
    fs::path projects() const { return dir / "projects"; }
    // A request for the stored book whose browser is only a callback. The callback holds a pointer
    // to the fixture, so the request must not be used after the test ends.
    HandoffRequest request()
    {
        HandoffRequest r;
        r.projects = projects();
        r.app_data = app_data();
        r.id = "b1";
        r.open_browser = [this](const fs::path& browser, const std::string& address) {
            EXPECT_EQ(browser, "/bin/true");
            addresses.push_back(address);
        };
        return r;
    }
    // Lists the bundles waiting in the book's "out" folder. The folder may not exist before the
    // first bundle, and directory_iterator would throw on it, hence the check.
    std::vector<fs::path> handoff_files() const
    {
        std::vector<fs::path> out;
        if (fs::exists(projects() / "b1" / "out"))
            for (const auto& entry : fs::directory_iterator(projects() / "b1" / "out"))
                if (entry.path().filename().string().starts_with(".handoff-"))
                    out.push_back(entry.path());
        return out;
    }
    // Waits up to about two seconds, 200 rounds of 10 ms, for the bundle to go. The endpoint
    // deletes it on its own time after the answer, so looking once would make the tests depend on
    // timing.
    bool wait_no_handoff_files()
    {
        for (int i = 0; i < 200 && !handoff_files().empty(); ++i)
            std::this_thread::sleep_for(10ms);
        return handoff_files().empty();
    }

    test::TempDir dir;
    std::string key;
    // One address for each time the browser was asked to open, in order of the starts; empty means
    // that no hand-off got that far.
    std::vector<std::string> addresses;
};

struct Address {
    std::uint16_t port = 0;
    std::string host;
    std::string token;
};

// Takes the address apart and checks its form. The token stands after the "#", a part browsers do
// not send to the server, so the page has to read it and pass it on itself. If the form does not
// match, the port text is empty and std::stoi throws, which ends the test there.
Address parse_address(const std::string& address)
{
    std::smatch match;
    const std::regex form(R"(http://(127\.0\.0\.1:(\d+))/vellora-helper/#([0-9a-f]{64}))");
    EXPECT_TRUE(std::regex_match(address, match, form)) << address;
    return {static_cast<std::uint16_t>(std::stoi(match[2])), match[1], match[3]};
}

// A request as a helper holding this key makes it.
std::string keyed_request(const Address& at, const std::string& key, const std::string& line)
{
    // The line is a method and a path with one space between, such as "GET
    // /vellora-helper/session". Both parts are signed with the host and the token, so a signature
    // made for one request does not fit another path or another hand-off.
    const std::size_t space = line.find(' ');
    return test::exchange(at.port, line + " HTTP/1.1\r\nHost: " + at.host +
            "\r\nOrigin: chrome-extension://abcdefghijklmnopabcdefghijklmnop\r\nAuthorization: Bearer " + at.token +
            "\r\nX-Vellora-Signature: " +
            request_signature(key, line.substr(0, space), line.substr(space + 1), at.host, at.token) + "\r\n\r\n");
}

// Needs a whole answer with the blank line that ends its headers; the 4 skips the two line breaks.
std::string body_of(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

TEST_F(Handoff, TheHelperFetchesSessionAndBundleAndTheReceiptEndsIt)
{
    std::vector<std::string> labels;
    HandoffRequest r = request();
    r.progress = [&](std::uint32_t, std::uint32_t, std::string_view label) { labels.emplace_back(label); };
    start_publishing_handoff(r);
    ASSERT_EQ(addresses.size(), 1u);
    const Address at = parse_address(addresses[0]);
    EXPECT_EQ(labels.back(), "Publishing bundle ready");

    // The page is asked for with neither token nor signature, since a browser opening the address
    // has no way to send them. It is the helper's own handoff.html and holds nothing of the book.
    const std::string page = test::exchange(at.port, "GET /vellora-helper/ HTTP/1.1\r\nHost: " + at.host + "\r\n\r\n");
    EXPECT_EQ(body_of(page), helper::helper_file("handoff.html"));

    // Another process that read the address off the browser's command line
    // holds the token but not the key: it gets nothing, and the helper still
    // gets everything after it.
    for (const std::string line : {"GET /vellora-helper/session", "GET /vellora-helper/bundle", "POST /vellora-helper/received"})
        EXPECT_EQ(keyed_request(at, std::string(64, '0'), line).substr(0, 22), "HTTP/1.1 403 Forbidden") << line;

    // The answer is signed as well, over the path, host, token and the SHA-256 of the body in
    // lowercase hex. The helper can tell by it that the session came from a holder of the key and
    // was not changed.
    const std::string answer = keyed_request(at, key, "GET /vellora-helper/session");
    const Json session = Json::parse(body_of(answer));
    EXPECT_NE(answer.find("\r\nX-Vellora-Signature: " +
                  response_signature(key, "/vellora-helper/session", at.host, at.token, hex_lower(sha256(body_of(answer)))) +
                  "\r\n"),
        std::string::npos)
        << "the session is signed with the key";
    EXPECT_EQ(session["projectId"], "b1");
    EXPECT_EQ(session["preparation"]["authorLast"], "Ann Example");
    EXPECT_EQ(session["preparation"]["aiGenerated"], false);

    // The size has to be read before the receipt is posted, as the receipt deletes the file.
    const std::vector<fs::path> files = handoff_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string bundle = body_of(keyed_request(at, key, "GET /vellora-helper/bundle"));
    EXPECT_EQ(bundle.size(), fs::file_size(files[0]));
    const fs::path copy = dir / "received.zip";
    // The stream is a temporary and closes at the end of this statement, so the copy is complete
    // on disk before the zip reader opens it.
    std::ofstream(copy, std::ios::binary) << bundle;
    EXPECT_EQ(bookzip::ZipReader(copy).entry(0).name, "publishing.json");

    // The receipt is answered first; deleting the bundle and closing the port follow, so both are
    // polled for.
    EXPECT_EQ(keyed_request(at, key, "POST /vellora-helper/received").substr(0, 23), "HTTP/1.1 204 No Content");
    EXPECT_TRUE(wait_no_handoff_files());
    for (int i = 0; i < 100 && test::can_connect(at.port); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(test::can_connect(at.port));
}

// Starting a second hand-off ends the first, even for the same book. The newer one must come
// through untouched, with its bundle in place and its session still served, and the receipt at the
// end closes it too.
TEST_F(Handoff, ANewerHandOffStopsTheOlderOne)
{
    start_publishing_handoff(request());
    start_publishing_handoff(request());
    ASSERT_EQ(addresses.size(), 2u);
    const Address first = parse_address(addresses[0]);
    const Address second = parse_address(addresses[1]);
    EXPECT_NE(first.token, second.token);
    for (int i = 0; i < 100 && test::can_connect(first.port); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(test::can_connect(first.port));
    EXPECT_EQ(handoff_files().size(), 1u) << "the first endpoint deleted its own bundle";
    EXPECT_EQ(keyed_request(second, key, "GET /vellora-helper/session").substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(keyed_request(second, key, "POST /vellora-helper/received").substr(0, 12), "HTTP/1.1 204");
    EXPECT_TRUE(wait_no_handoff_files());
}

// Each step restores what the step before it broke and breaks the next thing, so the messages also
// show the order of the checks: browser, pairing key, then the book's categories.
TEST_F(Handoff, FailuresComeBeforeTheBundleOrTakeItAlong)
{
    HandoffRequest r = request();
    // The browser is opened after the bundle is written, so a failure here must both reach the
    // caller and take the bundle away.
    r.open_browser = [](const fs::path&, const std::string&) {
        throw Error("Could not open the publishing browser");
    };
    EXPECT_EQ(test::error_of([&] { start_publishing_handoff(r); }), "Could not open the publishing browser");
    EXPECT_TRUE(wait_no_handoff_files());

    // A real start of a program that is not there.
    EXPECT_TRUE(test::error_of([] { open_publishing_browser("/nonexistent/browser", "http://127.0.0.1:1/"); })
                    .starts_with("Could not open the publishing browser: "));

    // The browser is looked for first, so a bad book id still gets its message.
    settings::AppSettings settings;
    settings.browser_path = "/nonexistent/browser";
    settings::write_settings(app_data(), settings);
    r = request();
    r.id = "no-such-book";
    EXPECT_TRUE(test::error_of([&] { start_publishing_handoff(r); })
                    .starts_with("Desktop publishing requires Microsoft Edge or Google Chrome. Install one and add "
                                 "Vellora Helper using Set up browser helper, then try again."));

    // With the browser found again, the missing key is the next refusal. It is made anew below so
    // that the categories come next.
    settings.browser_path = "/bin/true";
    settings::write_settings(app_data(), settings);
    fs::remove(helper::helper_folder(app_data()) / helper::pairing_file_name);
    EXPECT_EQ(test::error_of([&] { start_publishing_handoff(request()); }),
        "Set up the browser helper first: use Set up browser helper, load the helper folder it prepares into the "
        "browser, then try again");
    helper::ensure_pairing_key(helper::helper_folder(app_data()));
    model::Project project = book();
    project.listing.categories = {"Children's Books > Animals > Dinosaurs"};
    test::save_finished_book(projects(), project, "Ann Example");
    EXPECT_EQ(test::error_of([&] { start_publishing_handoff(request()); }),
        "Choose current KDP categories in the listing before publishing: Children's Books > Animals > Dinosaurs");
    // The one request that reached its browser had the throwing callback, and the others were
    // refused before that point, so no address was kept and no bundle is left.
    EXPECT_TRUE(addresses.empty());
    EXPECT_TRUE(handoff_files().empty());
}

// Where the hand-off stops at its first refusal, the readiness goes on and collects them. The book
// is broken in nine ways at once, and the lists below are compared by position.
TEST_F(Handoff, ReadinessListsEveryRefusalAtOnceInTheOrderTheHandOffChecks)
{
    EXPECT_TRUE(handoff_readiness(projects(), app_data(), "b1", false).blockers.empty());

    settings::AppSettings settings;
    settings.browser_path = "/nonexistent/browser";
    settings::write_settings(app_data(), settings);
    fs::remove(helper::helper_folder(app_data()) / helper::pairing_file_name);
    model::Project project = book();
    project.publishing.language = "English";
    // Without this completion the price and the authorization would not be looked at, and two of
    // the nine entries would be missing.
    project.publishing.completion = "publish-directly";
    project.publishing.amazon_com_price = "9.999";
    project.listing.categories = {"Pets > Unicorns"};
    project.cover.front.reset();
    project.pages.resize(20);
    project.author = "  ";
    // Saved without a named author, so the blank one set above is what gets stored.
    test::save_finished_book(projects(), project);

    const HandoffReadiness ready = handoff_readiness(projects(), app_data(), "b1", false);
    std::vector<std::string> texts;
    std::vector<std::string> fixes;
    std::vector<std::string> codes;
    for (const Blocker& b : ready.blockers) {
        // Keeps the part before the first ": ", which leaves out details such as the category
        // names. A text without one stays whole, because find then returns npos.
        texts.push_back(b.text.substr(0, b.text.find(": ")));
        fixes.push_back(b.fix);
        codes.push_back(b.code);
    }
    EXPECT_EQ(texts,
        (std::vector<std::string>{
            "Desktop publishing requires Microsoft Edge or Google Chrome. Install one and add Vellora Helper using Set "
            "up browser helper, then try again.",
            "Set up the browser helper first",
            "Enter the author or pen name",
            "Choose the language",
            "Enter a positive Amazon.com price with up to two decimal places",
            "Confirm worldwide rights and authorize publication at this price",
            "Choose current KDP categories in the listing before publishing",
            "Choose a front cover picture on the Cover tab before preparing for KDP",
            "The page count is unsupported for the selected ink and paper",
        }));
    EXPECT_EQ(fixes, (std::vector<std::string>{"", "helper", "", "", "", "", "", "cover", ""}));
    // Each carries its code and the figures its sentence names, for the sheet to word it in its language.
    EXPECT_EQ(codes,
        (std::vector<std::string>{
            "browser", "helper", "author", "language", "price", "authorize", "categories", "cover-front", "page-range"}));
    // Positions 6 and 8 are the categories and the page range in the lists above. The book was cut
    // to 20 pages, below the lowest count of 24.
    EXPECT_EQ(ready.blockers[6].figures, (std::vector<kdp::Figure>{{"list", "Pets > Unicorns"}}));
    EXPECT_EQ(ready.blockers[8].figures, (std::vector<kdp::Figure>{{"pages", "20"}, {"min", "24"}, {"max", "590"}}));
    EXPECT_TRUE(ready.blockers[8].text.ends_with("this book has 20 interior pages, and this trim and paper take 24 to 590."));
    // The hand-off refuses with the first of them, and a book it cannot load
    // still gets the refusals that come before loading it.
    EXPECT_EQ(test::error_of([&] { start_publishing_handoff(request()); }), ready.blockers.front().text);
    EXPECT_EQ(handoff_readiness(projects(), app_data(), "no-such-book", false).blockers.size(), 2u);
}

TEST_F(Handoff, ReadinessListsThePicturesThatAreAwayAsTheExportsRefuseThem)
{
    // The pictures are moved out of the book while the stored project still names them. The 24
    // pages share the one file "art.png", so a single move makes the count below 24, and yet they
    // give one refusal and not one for each page.
    fs::rename(projects() / "b1" / "cover" / "front.png", dir / "front.png");
    fs::rename(projects() / "b1" / "art" / "art.png", dir / "art.png");
    const HandoffReadiness ready = handoff_readiness(projects(), app_data(), "b1", false);
    ASSERT_EQ(ready.blockers.size(), 2u);
    const Blocker& cover = ready.blockers[0];
    EXPECT_EQ(cover.text, "The front cover picture is not in the book's folder. Put it back, or choose or make it "
                          "again on the Cover tab, then export.");
    EXPECT_EQ(cover.fix, "cover");
    EXPECT_EQ(cover.code, "cover-picture-missing");
    EXPECT_EQ(cover.figures, (std::vector<kdp::Figure>{{"side", "front"}}));
    // Every page, as the interior export names them.
    const Blocker& pages = ready.blockers[1];
    EXPECT_EQ(pages.code, "pages-picture-missing");
    EXPECT_EQ(pages.figures.at(0), (kdp::Figure{"count", "24"}));
    EXPECT_TRUE(pages.text.starts_with("The pictures of 24 pages are not in the book's folder: Page 1, Page 2, "))
        << pages.text;
    EXPECT_EQ(test::error_of([&] { start_publishing_handoff(request()); }), cover.text);
}

// The browser is the user's own: it starts with the umask the program
// started with, not the data folder's private one, so their downloads are
// not private to them.
TEST(PublishingBrowser, StartsWithTheUsersUmask)
{
    test::TempDir dir;
    // The umask belongs to the whole process, so the old one is put back at the end for the tests
    // that follow. 022 has to be set before the data folder is made private, as it is the value
    // the browser is expected to get.
    const mode_t old = ::umask(022);
    make_data_folder_private(dir / "data");
    const fs::path seen = dir / "umask";
    // A script in place of the browser that writes down its umask. It writes under another name
    // and then moves the file, so the wait below cannot see it half written. It needs mode 0755 to
    // be run as a program.
    write_file_atomic(dir / "browser", "#!/bin/sh\numask > '" + seen.string() + ".tmp' && mv '" + seen.string() +
            ".tmp' '" + seen.string() + "'\n", 0755);
    open_publishing_browser(dir / "browser", "http://127.0.0.1:1/");
    // Opening the browser does not wait for it to finish, so the file is waited for; the long
    // limit costs time only when it does not come.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(seen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(read_file_text(seen), "0022\n");
    ::umask(old);
}

TEST_F(Handoff, ExitRemovesTheWaitingBundleAndTheNextStartWhatAKillLeft)
{
    start_publishing_handoff(request());
    const Address at = parse_address(addresses[0]);
    ASSERT_EQ(handoff_files().size(), 1u);
    // What the program runs as it ends.
    run_exit_tasks();
    // Checked at once, without waiting: the bundle must be gone when the exit tasks return, since
    // the program ends after them. The port may take a little longer.
    EXPECT_TRUE(handoff_files().empty());
    for (int i = 0; i < 100 && test::can_connect(at.port); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(test::can_connect(at.port));

    // What a killed bundle or hand-off leaves, beside what is not ours.
    const fs::path out = projects() / "b1" / "out";
    // A full id of 36 characters. The row with its first character cut off has 35 and must not be
    // taken for a leftover.
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Leftover {
        std::string name;
        bool folder;
        bool removed;
    };
    // A leftover has to match in its whole name and in its kind: a folder ".publishing-" with an
    // id, or a file ".handoff-" with an id and ".zip". Anything else in "out" belongs to the user
    // and stays.
    const std::vector<Leftover> table{
        {".publishing-" + id, true, true},
        {".handoff-" + id + ".zip", false, true},
        {".publishing-" + id, false, false}, // a file by a folder's name
        {".handoff-" + id + ".zip.keep", false, false},
        {".handoff-" + id.substr(1) + ".zip", false, false},
        {"interior.pdf", false, false},
    };
    for (const Leftover& l : table) {
        // Two rows use the same name, once as a folder and once as a file, so whatever is there is
        // cleared before each row.
        fs::remove_all(out / l.name);
        if (l.folder) {
            fs::create_directories(out / l.name);
            std::ofstream(out / l.name / "interior.pdf") << "%PDF";
        } else {
            std::ofstream(out / l.name) << "x";
        }
        // The count is of leftovers, not of the files in them: the folder with its "interior.pdf"
        // counts as one.
        EXPECT_EQ(clean_publishing_leftovers(projects()), l.removed ? 1u : 0u) << l.name;
        EXPECT_EQ(fs::exists(out / l.name), !l.removed) << l.name;
    }
    // A link by the name of a leftover is removed as a link; its target stays.
    fs::create_directories(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "keep.zip") << "mine";
    // The table leaves a plain file by this name, which has to go before the link can be made.
    fs::remove(out / (".publishing-" + id));
    fs::create_directory_symlink(dir / "elsewhere", out / (".publishing-" + id));
    clean_publishing_leftovers(projects());
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "keep.zip"));
    // Nor is a link followed inside a leftover, nor an "out" or a book that is a link.
    fs::remove(out / (".publishing-" + id));
    fs::create_directories(out / (".publishing-" + id));
    fs::create_directory_symlink(dir / "elsewhere", out / (".publishing-" + id) / "pages");
    EXPECT_EQ(clean_publishing_leftovers(projects()), 1u);
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "keep.zip"));
    // Holds a folder and a file that would both be removed in a real book. They can be reached
    // through a linked book and through a linked "out", and the count of 0 shows that neither way
    // is taken.
    const fs::path foreign = dir / "foreign";
    fs::create_directories(foreign / "out" / (".publishing-" + id));
    std::ofstream(foreign / "out" / (".handoff-" + id + ".zip")) << "theirs";
    fs::create_directory_symlink(foreign, projects() / "linked-book");
    fs::create_directories(projects() / "b2");
    fs::create_directory_symlink(foreign / "out", projects() / "b2" / "out");
    EXPECT_EQ(clean_publishing_leftovers(projects()), 0u);
    EXPECT_TRUE(fs::exists(foreign / "out" / (".handoff-" + id + ".zip")));
    EXPECT_TRUE(fs::exists(foreign / "out" / (".publishing-" + id)));
}

} // namespace
