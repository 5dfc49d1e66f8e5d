/*
 * Checks how a conversation becomes a Gemini or OpenAI request body, how a reply becomes text or
 * tool calls, and how chat_with_tools joins the two around an HTTP exchange. The schema and format
 * tests call the conversion functions directly and compare JSON values, so no server is involved.
 * The ChatWithTools tests queue replies on a ProviderStandIn, make the call, then inspect both the
 * recorded request and the returned reply. A reply must be queued before the call that consumes
 * it, and replies are served in the order they were queued.
 */
#include "ai/chat.hpp"
#include "provider_standin.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::ai;
using folvyn::test::error_of;
using folvyn::test::keyed_settings;
using folvyn::test::ProviderStandIn;

namespace {

Json j(const char* text) { return Json::parse(text); }

// The parameters include minLength and additionalProperties on purpose: the Gemini body must drop
// them and the OpenAI body must keep them, so one tool shows both treatments.
std::vector<ToolDescriptor> one_tool()
{
    return {{"find", "Finds things", j(R"({"type":"object","properties":{"q":{"type":"string","minLength":1}},
        "required":["q"],"additionalProperties":false})")}};
}

TEST(GeminiSchema, KeepsOnlyAcceptedKeywordsAtEveryLevel)
{
    // A name under properties is data, not a keyword: the property called title survives, while
    // the title keyword inside its schema is dropped. Filtering reaches nested properties and
    // items. Input that is not an object comes back unchanged, so minimum inside the top-level
    // array stays, and a properties value that is not an object is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"object","additionalProperties":false,"required":["a"],"properties":{
            "a":{"type":"string","minLength":1,"default":"x"},"title":{"type":["string","null"],"title":"T"}}})",
            R"({"type":"object","required":["a"],"properties":{"a":{"type":"string"},"title":{"type":["string","null"]}}})"},
        {R"({"type":"array","maxItems":3,"items":{"type":"object","properties":{"n":{"type":"integer","minimum":0}},"$schema":"x"}})",
            R"({"type":"array","items":{"type":"object","properties":{"n":{"type":"integer"}}}})"},
        {R"({"anyOf":[{"type":"string"}],"description":"d","properties":"odd"})",
            R"({"description":"d","properties":"odd"})"},
        {R"("just text")", R"("just text")"},
        {R"([1,{"minimum":1}])", R"([1,{"minimum":1}])"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(gemini_schema(j(in)), j(out)) << in;
}

TEST(GeminiFormat, ConversationBecomesContents)
{
    // The two ToolCallTurns differ in their last member. When it is null, the parts are built from
    // the calls; when it holds a stored message, that message is sent as it stands and the turn's
    // text and calls are ignored, so "thinking" and the call "x" appear nowhere in the output.
    std::vector<ChatTurn> conversation{
        UserText{" hi "},
        AssistantText{""},
        ToolCallTurn{"", {{"gemini-0", "find", j(R"({"q":"cats"})")}, {"gemini-1", "look", Json()}}, Json()},
        ToolCallTurn{"thinking", {{"x", "find", Json()}}, j(R"({"role":"model","parts":[{"keep":1}]})")},
        ToolResults{{{"gemini-0", "find", "3 cats"}, {"gemini-1", "look", "none"}}},
    };
    // Call ids such as gemini-0 are not sent, so a result is tied to its call by name. Empty
    // assistant text still gives a part, and missing arguments go out as null.
    EXPECT_EQ(gemini_contents(conversation), j(R"([
        {"role":"user","parts":[{"text":" hi "}]},
        {"role":"model","parts":[{"text":""}]},
        {"role":"model","parts":[{"functionCall":{"name":"find","args":{"q":"cats"}}},{"functionCall":{"name":"look","args":null}}]},
        {"role":"model","parts":[{"keep":1}]},
        {"role":"user","parts":[{"functionResponse":{"name":"find","response":{"result":"3 cats"}}},
                                {"functionResponse":{"name":"look","response":{"result":"none"}}}]}])"));
    // An empty system prompt still produces systemInstruction, while an empty tool list produces
    // no tools key at all; comparing the whole body proves both.
    Json body = gemini_chat_body("", {UserText{"q"}}, {});
    EXPECT_EQ(body,
        j(R"({"contents":[{"role":"user","parts":[{"text":"q"}]}],"systemInstruction":{"parts":[{"text":""}]}})"));
    // Tool parameters pass through the same keyword filter as gemini_schema, so minLength and
    // additionalProperties are gone.
    EXPECT_EQ(gemini_chat_body("s", {}, one_tool())["tools"][0]["functionDeclarations"][0]["parameters"],
        j(R"({"type":"object","properties":{"q":{"type":"string"}},"required":["q"]})"));
}

TEST(GeminiFormat, ReplyGivesTextAndNumberedCalls)
{
    // Text parts are joined first and trimmed afterwards: " Let me " and "look. " give "Let me
    // look.", including the part marked as a thought. A functionCall that is not an object still
    // takes the next number, with an empty name and null arguments.
    auto turn = std::get<ToolCallTurn>(read_gemini_chat_reply(j(R"({"candidates":[{"content":{"role":"model","parts":[
        {"text":" Let me "},{"functionCall":{"name":"find","args":{"q":1}}},{"text":"look. ","thought":true},
        {"functionCall":"odd"}]}}]})")));
    EXPECT_EQ(turn.text, "Let me look.");
    ASSERT_EQ(turn.calls.size(), 2u);
    EXPECT_EQ(turn.calls[0], (ToolCall{"gemini-0", "find", j(R"({"q":1})")}));
    EXPECT_EQ(turn.calls[1], (ToolCall{"gemini-1", "", Json()}));
    EXPECT_EQ(turn.message["role"], "model");
    // A reply without candidates reads as empty text, not as an error.
    EXPECT_EQ(std::get<std::string>(read_gemini_chat_reply(j("{}"))), "");
}

TEST(OpenAiFormat, ConversationBecomesMessages)
{
    // A stored message must go back field for field, including refusal, which the turn itself has
    // no member for.
    Json stored = j(R"({"role":"assistant","content":null,"tool_calls":[{"id":"c9"}],"refusal":null})");
    // Blank text with calls becomes null content, but " said " keeps its spaces. One ToolResults
    // turn holding three results expands to three tool messages, each carrying its own call id.
    std::vector<ChatTurn> conversation{
        UserText{"hi"},
        ToolCallTurn{"  ", {{"c1", "find", j(R"({"q":"a b"})")}, {"c2", "look", Json()}}, Json()},
        ToolCallTurn{" said ", {{"c3", "find", Json()}}, Json()},
        ToolCallTurn{"", {}, stored},
        ToolResults{{{"c1", "find", "r1"}, {"c2", "look", "r2"}, {"c3", "find", "r3"}}},
        AssistantText{"done"},
    };
    Json body = openai_chat_body("gpt-x", "", conversation, {});
    EXPECT_FALSE(body.contains("tools"));
    // OpenAI takes arguments as JSON text inside a string, hence the escaped quotes, and null
    // arguments become the string "null".
    EXPECT_EQ(body["messages"], j(R"([
        {"role":"system","content":""},
        {"role":"user","content":"hi"},
        {"role":"assistant","content":null,"tool_calls":[
            {"id":"c1","type":"function","function":{"name":"find","arguments":"{\"q\":\"a b\"}"}},
            {"id":"c2","type":"function","function":{"name":"look","arguments":"null"}}]},
        {"role":"assistant","content":" said ","tool_calls":[{"id":"c3","type":"function","function":{"name":"find","arguments":"null"}}]},
        {"role":"assistant","content":null,"tool_calls":[{"id":"c9"}],"refusal":null},
        {"role":"tool","tool_call_id":"c1","content":"r1"},
        {"role":"tool","tool_call_id":"c2","content":"r2"},
        {"role":"tool","tool_call_id":"c3","content":"r3"},
        {"role":"assistant","content":"done"}])"));
    EXPECT_EQ(openai_chat_body("m", "s", {}, one_tool())["tools"], j(R"([{"type":"function","function":{"name":"find",
        "description":"Finds things","parameters":{"type":"object","properties":{"q":{"type":"string","minLength":1}},
        "required":["q"],"additionalProperties":false}}}])"));
}

TEST(OpenAiFormat, ReplyGivesTextOrCalls)
{
    // Arguments arrive as text and are parsed again. Text that does not parse, such as "{oops" or
    // an empty string, gives null arguments instead of failing the reply, and an entry without id
    // or name still yields a call with empty strings.
    auto turn =
        std::get<ToolCallTurn>(read_openai_chat_reply(j(R"({"choices":[{"message":{"role":"assistant","content":" a ",
        "tool_calls":[{"id":"c1","type":"function","function":{"name":"find","arguments":"{\"q\":2}"}},
                      {"id":"c2","function":{"name":"x","arguments":"{oops"}},
                      {"type":"other","function":{"arguments":""}}]}}]})")));
    EXPECT_EQ(turn.text, "a");
    EXPECT_EQ(
        turn.calls, (std::vector<ToolCall>{{"c1", "find", j(R"({"q":2})")}, {"c2", "x", Json()}, {"", "", Json()}}));
    // The kept message retains the untrimmed content, since it is the form that can be sent back
    // later; only turn.text is trimmed.
    EXPECT_EQ(turn.message["content"], " a ");
    // An empty tool_calls list counts as a text reply, so the variant holds a string here.
    EXPECT_EQ(std::get<std::string>(read_openai_chat_reply(
                  j(R"({"choices":[{"message":{"content":"  two words \n","tool_calls":[]}}]})"))),
        "two words");
    EXPECT_EQ(std::get<std::string>(read_openai_chat_reply(j(R"({"id":"x"})"))), "");
}

TEST(ChatWithTools, OpenAiExchange)
{
    ProviderStandIn stand_in;
    stand_in.reply(j(R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[
        {"id":"call_1","type":"function","function":{"name":"find","arguments":"{\"q\":\"x\"}"}}]}}],
        "usage":{"prompt_tokens":120,"completion_tokens":8}})"));
    auto settings = keyed_settings(AiProvider::open_ai);
    ChatReply reply = chat_with_tools(settings, "sys", {UserText{"go"}}, one_tool());
    auto seen = stand_in.last();
    EXPECT_EQ(seen.target, "/v1/chat/completions");
    EXPECT_EQ(seen.header("Authorization"), std::string("Bearer ") + test::openai_key);
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.json()["model"], "gpt-5.1");
    EXPECT_EQ(seen.json()["tools"].size(), 1u);
    auto& turn = std::get<ToolCallTurn>(reply.reply);
    EXPECT_EQ(turn.calls, (std::vector<ToolCall>{{"call_1", "find", j(R"({"q":"x"})")}}));
    // Usage takes the prompt count first and the completion count second.
    EXPECT_EQ(reply.usage, (Usage{120, 8}));
}

TEST(ChatWithTools, GeminiExchangeWhenTheTextProviderIsUnset)
{
    ProviderStandIn stand_in;
    stand_in.reply(j(R"({"candidates":[{"content":{"parts":[{"text":" Done. "}]}}],
        "usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":2}})"));
    auto settings = keyed_settings(AiProvider::open_ai);
    // With no text provider chosen, the request goes to Gemini, the provider set for vision on the
    // next line.
    settings.text_provider.reset();
    settings.vision_provider = AiProvider::gemini;
    // The slash and the space must be percent-encoded, giving gemini%2Fx%20y, or the model name
    // would split into two path segments.
    settings.gemini_text_model = "gemini/x y";
    ChatReply reply = chat_with_tools(settings, "sys", {UserText{"go"}}, {});
    auto seen = stand_in.last();
    EXPECT_EQ(seen.target, "/v1beta/models/gemini%2Fx%20y:generateContent");
    EXPECT_EQ(seen.header("x-goog-api-key"), test::gemini_key);
    // Gemini gets its key in x-goog-api-key, and no bearer token may go along with it.
    EXPECT_EQ(seen.header("Authorization"), "");
    EXPECT_FALSE(seen.json().contains("tools"));
    EXPECT_EQ(std::get<std::string>(reply.reply), "Done.");
    EXPECT_EQ(reply.usage, (Usage{9, 2}));
}

TEST(ChatWithTools, Failures)
{
    ProviderStandIn stand_in;
    auto settings = keyed_settings(AiProvider::gemini);
    stand_in.reply(403, R"({"error":{"message":"API key not valid"}})");
    EXPECT_EQ(error_of([&] { chat_with_tools(settings, "", {}, {}); }),
        "Researching failed (403 Forbidden) \u2014 check the API key in Settings: API key not valid");
    // A success status does not make the body valid: text that is not JSON is reported as
    // unreadable, with a detail after the colon that the test leaves open.
    stand_in.reply(200, "not json");
    EXPECT_TRUE(error_of([&] { chat_with_tools(settings, "", {}, {}); }).starts_with("unreadable Gemini reply: "));
    // A key made of spaces counts as no key.
    settings.gemini_key = "   ";
    EXPECT_EQ(error_of([&] { chat_with_tools(settings, "", {}, {}); }),
        "no API key for the selected provider \u2014 add one in Settings");
    // Three calls but two requests: the one with the blank key stopped before anything was sent.
    EXPECT_EQ(stand_in.seen().size(), 2u);
}

} // namespace
