#include "ai/service.hpp"
#include "provider_standin.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::ai;
using folvyn::test::error_of;
using folvyn::test::ProviderStandIn;

namespace {

// Stands between the status and a hint; a status without a hint, such as 500, goes straight on to
// the colon.
const std::string dash = "\u2014";

net::Response reply_of(long status, std::string body)
{
    net::Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

TEST(ApiErrorText, SentenceHintAndMessageByStatusAndBody)
{
    // Longer than the cut applied to a body that is not JSON: the 502 row keeps 300 characters,
    // the 6 of the opening tag and 294 x's.
    const std::string long_html = "<html>" + std::string(3000, 'x') + "</html>";
    std::string multibyte;
    // Each é is two bytes in UTF-8, so this makes 800 bytes. The 503 row expects 600 of them,
    // which is 300 whole characters; a cut counted in bytes would stop after 150.
    for (int i = 0; i < 400; ++i)
        multibyte += "\u00e9";
    struct Case {
        long status;
        std::string body;
        std::string expected;
    };
    // The message counts only when error.message is a string: a flat error or a number there falls
    // back to the whole body. The zero-quota hint needs the exact lower-case text, so "Limit: 0"
    // gets the ordinary rate-limit hint. A status without a known name still gives a full
    // sentence, and a byte that is not UTF-8 becomes U+FFFD.
    const Case cases[] = {
        {400, R"({"error":{"message":"bad size"}})",
            "Op failed (400 Bad Request) " + dash +
                " the model may have rejected the prompt or the requested size: bad size"},
        {401, R"({"error":{"message":"nope"}})",
            "Op failed (401 Unauthorized) " + dash + " check the API key in Settings: nope"},
        {403, R"({"error":{"message":"nope"}})",
            "Op failed (403 Forbidden) " + dash + " check the API key in Settings: nope"},
        {429, R"({"error":{"message":"Quota exceeded, limit: 0, model x"}})",
            "Op failed (429 Too Many Requests) " + dash +
                " this key is not entitled to that model at all: the quota is zero, not used up, so waiting will not "
                "help. Press Load beside the model box in Settings to list the models your key can actually call, "
                "and pick one. Free Gemini keys get the Flash models but not the Pro ones.: Quota exceeded, limit: 0, "
                "model x"},
        {429, R"({"error":{"message":"Limit: 0"}})",
            "Op failed (429 Too Many Requests) " + dash + " rate limited or out of quota: Limit: 0"},
        // "limit: 0" outside the message does not count.
        {429, R"({"error":{"message":"slow down"},"note":"limit: 0"})",
            "Op failed (429 Too Many Requests) " + dash + " rate limited or out of quota: slow down"},
        {500, R"({"error":{"message":"boom"}})", "Op failed (500 Internal Server Error): boom"},
        {500, "", "Op failed (500 Internal Server Error): "},
        {502, long_html, "Op failed (502 Bad Gateway): " + long_html.substr(0, 300)},
        {503, multibyte, "Op failed (503 Service Unavailable): " + multibyte.substr(0, 600)},
        {500, R"({"error":"flat"})", R"(Op failed (500 Internal Server Error): {"error":"flat"})"},
        {500, R"({"error":{"message":5}})", R"(Op failed (500 Internal Server Error): {"error":{"message":5}})"},
        {599, "x", "Op failed (599 <unknown status code>): x"},
        {500, "bad \xff byte", "Op failed (500 Internal Server Error): bad \uFFFD byte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api_error_text(reply_of(c.status, c.body), "Op", "").what(), c.expected) << c.body.substr(0, 60);
}

TEST(ApiErrorText, NeverCarriesTheKey)
{
    const std::string key = "sk-proj-abcdefghijklmnopqrstuvwxyz";
    std::string text = api_error_text(
        reply_of(401, R"({"error":{"message":"Incorrect API key provided: sk-proj-abcdefghijklmnopqrstuvwxyz."}})"),
        "Key check", key)
                           .what();
    // Searches for a piece from inside the key, so a mask that hid only its beginning would fail
    // too.
    EXPECT_EQ(text.find("abcdefghijkl"), std::string::npos) << text;
    EXPECT_NE(text.find("Incorrect API key provided: [hidden key]."), std::string::npos) << text;
    // A partial echo of the key is masked too; ordinary words are not.
    EXPECT_EQ(mask_key("key ...ghijklmnopqrstu... rejected", key), "key ...[hidden key]... rejected");
    // Both texts hold a piece of the key: the fifteen characters above are masked, these seven are
    // not.
    EXPECT_EQ(mask_key("sk-proj rejected", key), "sk-proj rejected");
    // A body that is not JSON is cut to 300 characters: the cut must not leave
    // the start of the key behind.
    text = api_error_text(reply_of(500, std::string(290, 'x') + key), "Op", key).what();
    // After 290 x's only ten characters fit. Masking before cutting leaves "[hidden ke", hence the
    // open-ended comparison; cutting first would leave "sk-proj-ab", perhaps too short to be
    // recognised as the key.
    EXPECT_TRUE(text.starts_with("Op failed (500 Internal Server Error): " + std::string(290, 'x') + "[hidden"))
        << text;
    EXPECT_EQ(text.find("sk-proj"), std::string::npos) << text;
}

TEST(ParseUsage, ReadsBothFormsAndOnlyUnsignedWholeNumbers)
{
    struct Case {
        const char* reply;
        std::uint64_t input;
        std::uint64_t output;
    };
    // A usageMetadata that is present and not null decides alone, even when it is the number 5;
    // only null or absence lets usage be read. Within usage, prompt_tokens of 0 is a real count
    // and stops the search, while 12.5 is no whole number and gives way to input_tokens. The
    // largest 64-bit value must come through unrounded, and a reply that is not an object counts
    // as zero.
    const Case cases[] = {
        {R"({"usageMetadata":{"promptTokenCount":11,"candidatesTokenCount":4}})", 11, 4},
        {R"({"usageMetadata":{}})", 0, 0},
        {R"({"usageMetadata":5,"usage":{"prompt_tokens":7}})", 0, 0},
        {R"({"usageMetadata":null,"usage":{"prompt_tokens":7,"completion_tokens":3}})", 7, 3},
        {R"({"usage":{"prompt_tokens":0,"input_tokens":5,"output_tokens":2}})", 0, 2},
        {R"({"usage":{"prompt_tokens":12.5,"input_tokens":6,"completion_tokens":-1}})", 6, 0},
        {R"({"usage":{"input_tokens":18446744073709551615}})", 18446744073709551615u, 0},
        {R"([1,2])", 0, 0},
    };
    for (const Case& c : cases) {
        Usage usage = parse_usage(Json::parse(c.reply));
        EXPECT_EQ(usage.input_tokens, c.input) << c.reply;
        EXPECT_EQ(usage.output_tokens, c.output) << c.reply;
    }
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(percent_encode("gemini-3.1-pro_preview~x"), "gemini-3.1-pro_preview~x");
    // Works byte by byte with upper-case hex, so the two bytes of é become %C3%A9. The slash is
    // escaped as well, which keeps the text within one path segment.
    EXPECT_EQ(percent_encode("a/b:c?d#e f%\xc3\xa9"), "a%2Fb%3Ac%3Fd%23e%20f%25%C3%A9");
}

class Exchange : public testing::Test {
protected:
    Json send(std::string path, std::string_view key = "k-123")
    {
        AiClient client = http_client_with_timeout(240);
        net::Request request =
            ai_request(client, "POST", api_base(AiProvider::open_ai) + path, AiProvider::open_ai, key);
        with_json_body(request, Json{{"b", 1}, {"a", "x"}});
        return exchange(client, request, AiProvider::open_ai, "Op", key);
    }
    // The 700 ms time-out is less than half of the 1500 ms delay used below, yet leaves prompt
    // replies ample room.
    ProviderStandIn stand_in{std::chrono::milliseconds(700)};
};

TEST_F(Exchange, SendsCompactJsonWithTheKeyAndReadsTheReply)
{
    stand_in.reply(Json{{"ok", true}});
    EXPECT_EQ(send("/v1/x"), (Json{{"ok", true}}));
    auto seen = stand_in.last();
    // The body was built with b before a; it leaves with sorted keys and no spaces, which is why
    // the text can be compared exactly.
    EXPECT_EQ(seen.body, R"({"a":"x","b":1})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Authorization"), "Bearer k-123");
}

TEST_F(Exchange, FailuresReadAsOneSentenceWithTheirCause)
{
    stand_in.reply(200, "<html>ok</html>");
    EXPECT_TRUE(error_of([&] { send("/v1/x"); }).starts_with("unreadable OpenAI reply: "));
    stand_in.reply(200, "");
    EXPECT_TRUE(error_of([&] { send("/v1/x"); }).starts_with("unreadable OpenAI reply: "));
    stand_in.reply_with({200, "{}", std::chrono::milliseconds(1500)});
    EXPECT_TRUE(error_of([&] { send("/v1/x"); }).starts_with("could not reach the OpenAI API: ")) << "time-out";
    stand_in.reply(429, R"({"error":{"message":"slow"}})");
    EXPECT_EQ(error_of([&] { send("/v1/x"); }),
        "Op failed (429 Too Many Requests) " + dash + " rate limited or out of quota: slow");
}

TEST_F(Exchange, RedirectsAreNotFollowed)
{
    stand_in.reply_with({302, "", {}, stand_in.url() + "/elsewhere"});
    EXPECT_EQ(error_of([&] { send("/v1/x"); }), "Op failed (302 Found): ");
    ASSERT_EQ(stand_in.seen().size(), 1u);
}

TEST_F(Exchange, AKeyThatIsNotAHeaderValueIsNeverSent)
{
    // The line break would end the Authorization header and begin another one, so the call must
    // fail before anything is sent.
    std::string error = error_of([&] { send("/v1/x", "k-1\r\nX-Injected: 1"); });
    EXPECT_EQ(error, "could not reach the OpenAI API: the Authorization header is not a valid header value");
    EXPECT_TRUE(stand_in.seen().empty());
}

TEST(ExchangeRefused, NoServerIsCouldNotReach)
{
    // Port 1 on loopback normally has no listener, so the connection fails without leaving the
    // machine.
    set_ai_service({"http://127.0.0.1:1", "http://127.0.0.1:1", std::nullopt, std::chrono::seconds(2)});
    AiClient client = http_client_with_timeout(240);
    net::Request request =
        ai_request(client, "GET", api_base(AiProvider::gemini) + "/v1beta/models", AiProvider::gemini, "k");
    EXPECT_TRUE(error_of([&] {
        exchange(client, request, AiProvider::gemini, "Op", "k");
    }).starts_with("could not reach the Gemini API: the request to 127.0.0.1 failed"));
    set_ai_service({});
}

} // namespace
