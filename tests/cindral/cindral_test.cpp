/*
 * Drives the Cindral client through RelayStandIn, a local relay whose replies each test scripts
 * before start() and whose recorded requests it reads afterwards. The tests go from the parts to
 * the whole: the job form, the submit-and-wait loop, fetching one picture by URL or local path,
 * and then the text and image jobs built on these. Table tests turn a result or a thrown error
 * into one outcome string and compare its beginning, because the tail of some messages comes from
 * the parser or the system. Waiting tests pass a WaitOptions with its own clock, limit and floor,
 * so that they need not run in real time.
 */
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "cindral/client.hpp"
#include "cindral/jobs.hpp"
#include "imgops/sniff.hpp"
#include "relay_standin.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace folvyn;
using folvyn::test::error_of;
using namespace folvyn::cindral;
using folvyn::test::RelayStandIn;

namespace {

// Changes only the relay address. Tests that depend on a provider set that field on the returned
// copy, and the others run with the defaults.
settings::AppSettings relay_settings(const std::string& url)
{
    settings::AppSettings s = settings::default_settings();
    s.cindral_url = url;
    return s;
}

// The values are the clock, the limit and the floor between waits. A zero floor lets scripted
// replies be used up back to back; 1860 s is the form's 1800000 ms timeout plus one minute.
const WaitOptions no_pause{
    [] { return std::chrono::steady_clock::now(); }, std::chrono::seconds(1860), std::chrono::milliseconds(0)};

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller reads it.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The rest is spliced in unescaped before the closing brace, so it must start with a comma and be
// valid JSON members. The id holds a blank and a slash on purpose: unless encoded as j%201%2Fx it
// would break the request line or split into two path segments.
std::string job(std::string_view status, std::string_view rest = "")
{
    return "{\"id\":\"j 1/x\",\"status\":\"" + std::string(status) + "\"" + std::string(rest) + "}";
}

} // namespace

TEST(CindralForm, AddressClippingAndTextJob)
{
    // Blanks go first, then trailing slashes, and whatever ends up empty falls back to the default
    // address. That is why "///" gives the same result as "".
    for (auto [in, out] : std::initializer_list<std::pair<const char*, const char*>>{
             {"  http://relay.local:9000/// ", "http://relay.local:9000"}, {"", "http://127.0.0.1:7777"},
             {"   ", "http://127.0.0.1:7777"}, {"///", "http://127.0.0.1:7777"}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(cindral_base_url(relay_settings(in)), out);
    }
    // Clipping keeps 199 characters and adds an ellipsis, so 250 become 200 in all.
    const std::string long_title(250, 't');

    // The bytes 1 and 2 encode to "AQI=" in base64. Names count from 1 and take their ending from
    // the media type, with the GIF going out under .png.
    std::vector<ai::ImageAttachment> pictures{{{1, 2}, "image/jpeg"}, {{3}, "image/gif"}, {{4}, "image/webp"}};
    // The model is blank, so its key must be missing rather than empty, while " s1 " is trimmed
    // and kept.
    Json form = cindral_job_form("gemini", "  ", " s1 ", long_title, "the prompt", pictures);
    EXPECT_EQ(form["images"][0]["name"], "reference-1.jpg");
    EXPECT_EQ(form["images"][0]["data"], "AQI=");
    EXPECT_EQ(form["images"][1]["name"], "reference-2.png");
    EXPECT_EQ(form["images"][2]["name"], "reference-3.webp");
    EXPECT_EQ(form["title"], std::string(199, 't') + "\u2026");
    EXPECT_EQ(form["source"], "Folvyn");
    EXPECT_EQ(form["session"], "s1");
    EXPECT_FALSE(form.contains("model"));
    EXPECT_EQ(form["meta"], Json({{"from", "vellora-desk"}, {"kind", "text"}}));
    EXPECT_EQ(form["timeoutMs"], 1800000);
    // A title of mere whitespace counts as none. Unlike title and session, images stays in the
    // form as an empty array.
    Json bare = cindral_job_form("chatgpt", "", "", " \n ", "p", {});
    EXPECT_EQ(bare["images"], Json::array());
    EXPECT_FALSE(bare.contains("title") || bare.contains("session"));
}

TEST(CindralWait, StatusSequences)
{
    struct Case {
        const char* name;
        // Answers the submission; the entries of waits then answer the wait requests in order.
        // Rows whose submission is refused leave waits empty.
        RelayStandIn::Reply submit;
        std::vector<RelayStandIn::Reply> waits;
        std::string outcome; // the error, or "text:<text>/<images>"
    };
    // The rows also pin down lenient reading: a null result gives empty text and no pictures, a
    // null error gives "no reason given", and "Failed" is recognised despite its capital but
    // quoted as it came. A picture counts whether it has a downloadUrl or a path. Repeated keys
    // are an error, so an ambiguous id is never used.
    const std::vector<Case> cases{
        {"queued, running, done with pictures", {200, job("done")},
            {{200, job("queued")}, {200, job("running")},
                {200, job("done", R"(,"result":{"text":"hi","images":[{"downloadUrl":"/a"},{"path":"/tmp/b"}]})")}},
            "text:hi/2"},
        {"done without a result", {200, job("queued")}, {{200, job("done", R"(,"result":null)")}}, "text:/0"},
        {"failed with a null error", {200, job("queued")}, {{200, job("failed", R"(,"error":null)")}},
            "Cindral could not finish it (failed): no reason given"},
        {"failed with a reason", {200, job("queued")}, {{200, job("Failed", R"(,"error":"tab closed")")}},
            "Cindral could not finish it (Failed): tab closed"},
        {"cancelled", {200, job("queued")}, {{200, job("cancelled")}}, "the job was cancelled in Cindral"},
        {"422 with an error", {422, R"({"error":"unknown provider"})"}, {},
            "Cindral refused the job: HTTP 422 Unprocessable Entity: unknown provider"},
        {"500 with a plain body", {500, "boom"}, {}, "Cindral refused the job: HTTP 500 Internal Server Error: boom"},
        {"non-JSON", {200, "<html>not a job</html>"}, {},
            "Cindral refused the job: Cindral answered something that is not a job: <html>not a job</html>: "},
        {"duplicate keys", {200, R"({"id":"a","id":"b","status":"queued"})"}, {},
            "Cindral refused the job: Cindral answered something that is not a job: "},
        {"wait answers 404", {200, job("queued")}, {{404, R"({"error":"no such job"})"}},
            "HTTP 404 Not Found: no such job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new relay for each row keeps the recorded requests and cancels of one case out of the
        // next.
        RelayStandIn relay;
        relay.submit = c.submit;
        relay.waits(c.waits);
        relay.start();
        std::string outcome;
        try {
            CindralJobResult result =
                wait_for_cindral_job(relay_settings(relay.url()), {{"prompt", "p"}}, nullptr, no_pause);
            outcome = "text:" + result.text + "/" + std::to_string(result.images.size());
        } catch (const std::exception& e) {
            outcome = error_chain_text(e);
        }
        EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
        // No row may send a cancel: the job was refused, has ended by itself, or the wait request
        // failed.
        EXPECT_EQ(relay.cancels(), 0u);
        // Skips rows that never get as far as waiting, including those answered 200 with a body
        // that is not a job.
        if (c.submit.status == 200 && !c.waits.empty()) {
            // The first reply's status is never read; the id travels percent-encoded.
            ASSERT_FALSE(relay.wait_targets().empty());
            EXPECT_EQ(relay.wait_targets()[0], "/api/jobs/j%201%2Fx/wait?timeout=45000");
            EXPECT_EQ(Json::parse(relay.submitted().at(0)), Json({{"prompt", "p"}}));
        }
    }
}

TEST(CindralWait, NothingListening)
{
    std::string url;
    {
        // Starting a relay and letting it go out of scope yields a well-formed address with a port
        // where nothing listens any more.
        RelayStandIn gone;
        gone.start();
        url = gone.url();
    }
    // The default wait options do no harm here, since the submission fails before any waiting
    // starts.
    const std::string message = error_of([&] { wait_for_cindral_job(relay_settings(url), Json::object()); });
    // Only the two ends are compared; the cause between them is worded by the HTTP library or the
    // system.
    EXPECT_TRUE(message.starts_with("Cindral is not answering at " + url + " (the request to 127.0.0.1 failed: "))
        << message;
    EXPECT_TRUE(message.ends_with(") \u2014 start it first")) << message;
}

TEST(CindralWait, StopFlagSendsExactlyOneCancel)
{
    RelayStandIn relay;
    // The delay keeps the wait open long enough for the other thread, which looks every 5 ms, to
    // set the flag during it.
    relay.waits({{200, job("running"), std::chrono::milliseconds(300)}});
    relay.start();
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        // Stops while the first wait is in flight (it is answered after 300 ms).
        while (relay.wait_targets().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    EXPECT_EQ(error_of([&] { wait_for_cindral_job(relay_settings(relay.url()), Json::object(), &stop, no_pause); }),
        "stopped");
    // Joins before stop and relay are destroyed, as the thread uses both by reference. The check
    // above is an EXPECT, so a mismatch still reaches this join; destroying a joinable thread
    // would end the whole program.
    stopper.join();
    EXPECT_EQ(relay.wait_targets().size(), 1u); // the wait in flight completes first
    EXPECT_EQ(relay.cancels(), 1u);

    // A flag set before the call still submits the job, then cancels it at once.
    RelayStandIn early;
    // The flag is still true from the first half. This relay has no wait replies scripted because
    // none should be asked for.
    early.start();
    EXPECT_EQ(error_of([&] { wait_for_cindral_job(relay_settings(early.url()), Json::object(), &stop, no_pause); }),
        "stopped");
    // The submission has to come first, as its reply supplies the id that the cancel needs.
    EXPECT_EQ(early.submitted().size(), 1u);
    EXPECT_EQ(early.wait_targets().size(), 0u);
    EXPECT_EQ(early.cancels(), 1u);
}

TEST(CindralWait, GivesUpAfterTheLimitEvenWhenTheCancelFails)
{
    RelayStandIn relay;
    // A failing cancel must not replace the timeout as the error the caller sees.
    relay.cancel_route = false; // the cancel gets a 404
    relay.waits({{200, job("queued")}});
    relay.start();
    // Each reading of the clock moves it 700 s on: submission at 0, replies at 700, 1400, 2100.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // The time sits behind a shared pointer, so copies of this function advance the same clock.
    // The lambda adds before it returns, so the first reading is 700 s and the later ones are
    // measured from there.
    WaitOptions clock{
        [now] { return *now += std::chrono::seconds(700); }, std::chrono::seconds(1860), std::chrono::milliseconds(0)};
    EXPECT_EQ(error_of([&] { wait_for_cindral_job(relay_settings(relay.url()), Json::object(), nullptr, clock); }),
        "Cindral took more than 30 minutes \u2014 gave up");
    // The elapsed 700 s and 1400 s are under the 1860 s limit and 2100 s is over it, so the third
    // reply is the last. The one scripted reply answers all three waits.
    EXPECT_EQ(relay.wait_targets().size(), 3u);
    // Counts requests by path, because the cancel route itself is switched off here.
    EXPECT_EQ(relay.requests_to("/cancel"), 1u);
}

TEST(CindralWait, KeepsAFloorBetweenQuickWaits)
{
    RelayStandIn relay;
    relay.waits({{200, job("running")}, {200, job("running")}, {200, job("running")}, {200, job("done")}});
    relay.start();
    // Works on a copy, since no_pause is shared by the other tests.
    WaitOptions floor = no_pause;
    floor.floor = std::chrono::milliseconds(150);
    const auto start = std::chrono::steady_clock::now();
    wait_for_cindral_job(relay_settings(relay.url()), Json::object(), nullptr, floor);
    // Four waits have three gaps between them, and 3 × 150 ms is 450 ms. There is no upper bound,
    // as a busy machine may only make it slower.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(relay.wait_targets().size(), 4u);
}

TEST(CindralPicture, DownloadRules)
{
    RelayStandIn relay;
    // The second origin serves the same files, so a client that wrongly contacted it would get the
    // picture and the row would show "ok" instead of a refusal.
    RelayStandIn other;
    const auto picture = test::fake_png();
    auto serve = [&](RelayStandIn& r) {
        auto& s = r.server().server();
        s.Get("/files/pic", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(test::download_body(picture), "application/json");
        });
        // The target is a route that works, so following the redirect would succeed; the error
        // proves that it is not followed.
        s.Get("/files/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/files/pic"); });
        s.Get("/files/notjson",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>", "text/html"); });
        // The JSON is valid and only the base64 is bad, which takes this row past the parsing step
        // to the decoding step.
        s.Get("/files/badb64", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":"!!!"})", "application/json");
        });
        // Has a PNG header but too few bytes to count as an image. The download itself succeeds,
        // so its error lacks the "Could not retrieve" prefix.
        s.Get("/files/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(test::download_body(test::fake_png(100)), "application/json");
        });
        r.start();
    };
    serve(relay);
    serve(other);
    // The added slash checks that joining the address and a path works both with and without a
    // leading slash on the path.
    const auto settings = relay_settings(relay.url() + "/");
    const std::string port = std::to_string(relay.server().port());
    const std::string refused =
        "Could not retrieve a Cindral image: Cindral image download must use the configured local server";
    struct Case {
        std::string url;
        std::string outcome; // "ok" or the error's start
    };
    // Origins must match as written: localhost is refused although it may reach the same server,
    // and so is https. In the row with two addresses around an "@", the first is only user
    // information, so a plain prefix check would be fooled. The one starting with "//" looks like
    // a path but names another host.
    for (const Case& c : std::vector<Case>{
             {"/files/pic", "ok"},
             {"files/pic", "ok"},
             {relay.url() + "/files/pic", "ok"},
             {other.url() + "/files/pic", refused},
             {"http://localhost:" + port + "/files/pic", refused},
             {"http://user@127.0.0.1:" + port + "/files/pic", refused},
             {"http://127.0.0.1:" + port + "@127.0.0.1:" + port + "/files/pic", refused},
             {"//127.0.0.1:" + std::to_string(other.server().port()) + "/files/pic", refused},
             {"https://127.0.0.1:" + port + "/files/pic", refused},
             {"/files/moved", "Could not retrieve a Cindral image: Cindral image download was redirected"},
             {"/files/none",
                 "Could not retrieve a Cindral image: the relay answered HTTP 404 Not Found for " + relay.url() +
                     "/files/none"},
             {"/files/notjson",
                 "Could not retrieve a Cindral image: Cindral image download did not contain image data: "},
             {"/files/badb64", "Could not retrieve a Cindral image: Invalid Cindral image encoding: "},
             {"/files/small", "Cindral returned a file that is not an image"},
         }) {
        SCOPED_TRACE(c.url);
        std::string outcome;
        try {
            outcome = fetch_cindral_picture(settings, {c.url, ""}) == picture ? "ok" : "other bytes";
        } catch (const std::exception& e) {
            outcome = error_chain_text(e);
        }
        EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    }
    EXPECT_EQ(other.server().requests().size(), 0u); // nothing was sent to another origin
}

TEST(CindralPicture, SizeLimitByHeaderStreamAndFile)
{
    // A body of exactly the limit: a picture in base64, padded with blanks.
    const auto picture = test::fake_png((picture_limit - 12) / 4 * 3);
    // Base64 turns 3 bytes into 4 characters, so the picture takes at most the limit less 12, and
    // those 12 are left for the JSON around it. With a limit of 112, for example, 75 bytes become
    // 100 characters.
    std::string exact = test::download_body(picture);
    // Trailing blanks are legal after a JSON value. The body must not already exceed the limit, or
    // this unsigned subtraction would wrap to a huge count.
    exact.append(picture_limit - exact.size(), ' ');
    RelayStandIn relay;
    auto& s = relay.server().server();
    s.Get(
        "/exact", [&](const httplib::Request&, httplib::Response& res) { res.set_content(exact, "application/json"); });
    // Announces one byte too many in its Content-Length, so the size can be refused from the
    // header alone.
    s.Get("/stated", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(picture_limit + 1, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
            const std::string chunk(65536, ' ');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // A chunked reply states no length, so the client can only notice the excess by counting what
    // arrives.
    s.Get("/streamed", [](const httplib::Request&, httplib::Response& res) {
        // The counter is shared because the provider runs after this handler has returned.
        auto sent = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider("application/json", [sent](size_t, httplib::DataSink& sink) {
            const std::string chunk(1 << 20, ' ');
            // Cuts the last piece so that the total is exactly one byte over the limit.
            const std::size_t size = std::min(chunk.size(), picture_limit + 1 - *sent);
            *sent += size;
            sink.write(chunk.data(), size);
            if (*sent > picture_limit)
                sink.done();
            return true;
        });
    });
    relay.start();
    const auto settings = relay_settings(relay.url());
    // The limit is inclusive: a body of exactly that size is accepted.
    EXPECT_EQ(fetch_cindral_picture(settings, {"/exact", ""}), picture);
    for (const char* path : {"/stated", "/streamed"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(error_of([&] {
            fetch_cindral_picture(settings, {std::string(path), ""});
        }),
            "Could not retrieve a Cindral image: Cindral image is too large");
    }

    test::TempDir dir;
    // For a local file the limit applies to the raw bytes, with no base64 or JSON counted.
    const auto at_limit = test::fake_png(picture_limit);
    write_bytes(dir / "exact.png", at_limit);
    EXPECT_EQ(fetch_cindral_picture(settings, {std::nullopt, (dir / "exact.png").string()}).size(), picture_limit);
    // Adds a single byte, and the temporary stream closes at once, so the next fetch sees a file
    // just over the limit.
    std::ofstream(dir / "exact.png", std::ios::app) << 'x';
    EXPECT_EQ(error_of([&] {
        fetch_cindral_picture(settings, {std::nullopt, (dir / "exact.png").string()});
    }),
        "Could not retrieve a Cindral image: Cindral image is too large");
}

TEST(CindralPicture, LocalPathRules)
{
    test::TempDir dir;
    write_bytes(dir / "pic.png", test::fake_png());
    // 300 bytes are enough to pass the minimum size, so this file is turned down for its content.
    write_bytes(dir / "text.txt", std::vector<std::uint8_t>(300, 'a'));
    // Opening a FIFO for reading normally blocks until a writer appears, so a fetch that did so
    // before checking the file type would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string unavailable = "Could not retrieve a Cindral image: Cindral image is unavailable; update Cindral "
                                    "for Android download support: ";
    struct Case {
        std::string relay;
        std::filesystem::path path;
        std::string outcome;
    };
    // No relay runs in this test; only the host in the address decides whether a local path may be
    // read. Three spellings of loopback pass whatever the port, while 127.0.0.1.example.com merely
    // begins like one. An empty address becomes the local default, so those rows get as far as the
    // file checks.
    for (const Case& c : std::vector<Case>{
             {"http://127.0.0.1:7777", dir / "pic.png", "ok"},
             {"http://localhost:1", dir / "pic.png", "ok"},
             {"http://[::1]:7777", dir / "pic.png", "ok"},
             {"http://192.0.2.1:7777", dir / "pic.png", unavailable + "the relay is not on this machine"},
             {"http://127.0.0.1.example.com", dir / "pic.png", unavailable + "the relay is not on this machine"},
             {"", dir / "missing.png", unavailable + "No such file or directory"},
             {"", dir / "fifo", unavailable + "not a regular file"},
             {"", dir.path(), unavailable + "not a regular file"},
             {"", dir / "text.txt", "Cindral returned a file that is not an image"},
         }) {
        SCOPED_TRACE(c.relay + " " + c.path.string());
        std::string outcome;
        try {
            outcome =
                fetch_cindral_picture(relay_settings(c.relay), {std::nullopt, c.path.string()}) == test::fake_png()
                ? "ok"
                : "other bytes";
        } catch (const std::exception& e) {
            outcome = error_chain_text(e);
        }
        EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    }
}

TEST(CindralPicture, LooksLikeImage)
{
    // Pads the signature with zeros to the given size; the head must not be longer than that size.
    auto with = [](std::string_view head, std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0);
        std::copy(head.begin(), head.end(), bytes.begin());
        return bytes;
    };
    EXPECT_TRUE(imgops::looks_like_image(with("BM", 128)));
    // The signature is right but 100 bytes are too few, whereas the 128 used in the other rows are
    // enough.
    EXPECT_FALSE(imgops::looks_like_image(with("\x89PNG", 100)));
    EXPECT_TRUE(imgops::looks_like_image(with("\xFF\xD8\xFF", 128)));
    EXPECT_TRUE(imgops::looks_like_image(with("GIF89a", 128)));
    // The four bytes after RIFF hold a length and are ignored. The tag after them decides, which
    // tells WebP from a WAVE sound file.
    EXPECT_TRUE(imgops::looks_like_image(with("RIFF\1\2\3\4WEBP", 128)));
    EXPECT_FALSE(imgops::looks_like_image(with("RIFF\1\2\3\4WAVE", 128)));
    EXPECT_FALSE(imgops::looks_like_image(with("<svg", 500)));
}

TEST(CindralJobs, TextJob)
{
    RelayStandIn relay;
    // In a raw string \n stays a backslash and an n, which the JSON parser turns into a line
    // break. The reply also lists a picture, which a text job passes over.
    relay.waits({{200, job("done", R"(,"result":{"text":"\n\n  the answer \n","images":[{"path":"/x"}]})")}});
    relay.start();
    auto settings = relay_settings(relay.url());
    settings.cindral_text_provider = " gemini ";
    ai::TextReply reply = generate_text_via_cindral(settings, "p", {}, nullptr, no_pause);
    EXPECT_EQ(reply.text, "the answer");
    EXPECT_EQ(reply.usage.input_tokens + reply.usage.output_tokens, 0u);
    const Json sent = Json::parse(relay.submitted().at(0));
    EXPECT_EQ(sent["provider"], "gemini");
    EXPECT_EQ(sent["title"], "Folvyn \u00b7 Text");
    EXPECT_EQ(sent["meta"]["kind"], "text");

    // Provider names are trimmed but matched by case, so "ChatGPT" is refused just like an empty
    // one.
    for (const char* provider : {"ChatGPT", ""}) {
        settings.cindral_text_provider = provider;
        EXPECT_EQ(error_of([&] { generate_text_via_cindral(settings, "p", {}, nullptr, no_pause); }),
            "Choose ChatGPT or Gemini for Cindral text in Settings");
    }
    // Still one, from the first call: a bad provider is caught before anything is sent.
    EXPECT_EQ(relay.submitted().size(), 1u);

    RelayStandIn blank;
    blank.waits({{200, job("done", R"(,"result":{"text":" \n "})")}});
    blank.start();
    // Starts again from the defaults, so this part relies on the default text provider being an
    // accepted one.
    settings = relay_settings(blank.url());
    EXPECT_EQ(error_of([&] { generate_text_via_cindral(settings, "p", {}, nullptr, no_pause); }),
        "Cindral returned an empty text reply. Check the conversation in Cindral and try again.");
}

TEST(CindralJobs, ImageJobDropsReferenceEchoes)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    // Both pictures are 200 bytes long, so only their content can tell the echoed reference from
    // the drawn one.
    const auto reference = test::fake_png(200, 1);
    const auto drawn = test::fake_png(200, 2);
    write_bytes(dir / "b" / "ref.png", reference);
    write_bytes(dir / "a" / "second.jpg", test::fake_png(150, 3));
    write_bytes(dir / "drawn.png", drawn);
    // The order is deliberately not alphabetical by path. The form must keep the order of this
    // list, as the name checks below show.
    const std::vector<std::filesystem::path> references{dir / "b" / "ref.png", dir / "a" / "second.jpg"};

    RelayStandIn relay;
    // The relay hands back the reference file as well as the new drawing. Paths are put into the
    // JSON unescaped, so they must contain no quotes or backslashes.
    relay.waits({{200,
        job("done",
            R"(,"result":{"text":" here ","images":[{"path":")" + (dir / "b" / "ref.png").string() + R"("},{"path":")" +
                (dir / "drawn.png").string() + R"("}]})")}});
    relay.start();
    auto settings = relay_settings(relay.url());
    settings.cindral_provider = " chatgpt ";
    ai::TextAndImages reply = generate_image_via_cindral(settings, "draw", references, "Page 3", nullptr, no_pause);
    // An image job keeps the blanks around the text, whereas a text job trims them.
    EXPECT_EQ(reply.text, " here ");
    // Stops the test here if the count is wrong, as the next line would otherwise index past the
    // end.
    ASSERT_EQ(reply.images.size(), 1u);
    EXPECT_EQ(reply.images[0], drawn);
    const Json sent = Json::parse(relay.submitted().at(0));
    EXPECT_EQ(sent["tool"], "Create image");
    EXPECT_EQ(sent["provider"], "chatgpt");
    EXPECT_EQ(sent["meta"], Json({{"from", "vellora-desk"}}));
    EXPECT_EQ(sent["images"][0]["name"], "ref.png");
    EXPECT_EQ(sent["images"][1]["name"], "second.png"); // a PNG named ".jpg" goes as what it is
    EXPECT_EQ(sent["title"], "Page 3");
    EXPECT_FALSE(sent.contains("session"));

    RelayStandIn echo;
    // The only picture returned is an echo, so nothing is left once it is dropped. The error still
    // says 1 because it counts what the relay listed.
    echo.waits(
        {{200, job("done", R"(,"result":{"images":[{"path":")" + (dir / "b" / "ref.png").string() + R"("}]})")}});
    echo.start();
    settings = relay_settings(echo.url());
    settings.cindral_provider = "gemini";
    EXPECT_EQ(error_of([&] { generate_image_via_cindral(settings, "draw", references, "", nullptr, no_pause); }),
        "Cindral saved 1 picture(s) but none could be read back");
    // The tool name depends on the provider: singular for chatgpt, plural for gemini.
    EXPECT_EQ(Json::parse(echo.submitted().at(0))["tool"], "Create images");

    settings.cindral_provider = "  ";
    EXPECT_EQ(error_of([&] { generate_image_via_cindral(settings, "draw", references, "", nullptr, no_pause); }),
        "choose which Cindral provider draws (chatgpt or gemini) in Settings");
    settings.cindral_provider = "gemini";
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the system's own wording open.
    EXPECT_EQ(error_of([&] {
        generate_image_via_cindral(settings, "draw", {dir / "gone.png"}, "", nullptr, no_pause);
    }).rfind("cannot read " + (dir / "gone.png").string(), 0),
        0u);
}
