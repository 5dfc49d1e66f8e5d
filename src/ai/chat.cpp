/*
 * Turns a provider-neutral conversation into a request for Gemini or OpenAI, and the reply back
 * into text or tool calls. chat_with_tools picks the provider and its key, has the matching body
 * function build the JSON, sends it and passes the answer to the matching reader. A reader returns
 * a ToolCallTurn when it finds calls and plain text otherwise, and that turn keeps the provider's
 * message so that a later request can send it back. The two sides differ in how they pair a result
 * with its call: OpenAI by id, Gemini by name.
 */
#include "ai/chat.hpp"

#include "ai/reply_json.hpp"

#include "base/unicode.hpp"
#include "store/json_value.hpp"

#include <array>

namespace folvyn::ai {

namespace {

using reply::first_of;
using reply::member;
using reply::string_at;

constexpr std::uint32_t chat_time_out_seconds = 240;

// Joins several lambdas into one callable for std::visit, which picks the lambda by the turn's
// type. A new ChatTurn alternative without a lambda in both body builders does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

Json text_part(std::string_view text) { return Json{{"text", std::string(text)}}; }

// A missing member or one of another type reads as an empty string, so a malformed reply does not
// raise a JSON type error here.
std::string string_member(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

Json gemini_contents(const std::vector<ChatTurn>& conversation)
{
    Json contents = Json::array();
    for (const ChatTurn& turn : conversation) {
        std::visit(Overloaded{
                       [&](const UserText& t) {
                           contents.push_back({{"role", "user"}, {"parts", Json::array({text_part(t.text)})}});
                       },
                       [&](const AssistantText& t) {
                           contents.push_back({{"role", "model"}, {"parts", Json::array({text_part(t.text)})}});
                       },
                       [&](const ToolCallTurn& t) {
                           // A Gemini message goes back whole, with any fields that `text` and
                           // `calls` do not hold. An OpenAI message has no "parts", so such a turn
                           // is rebuilt from its text and calls below.
                           if (t.message.is_object() && t.message.contains("parts")) {
                               contents.push_back(t.message);
                               return;
                           }
                           Json parts = Json::array();
                           if (!is_blank(t.text))
                               parts.push_back(text_part(t.text));
                           for (const ToolCall& call : t.calls)
                               parts.push_back({{"functionCall", {{"name", call.name}, {"args", call.args}}}});
                           contents.push_back({{"role", "model"}, {"parts", std::move(parts)}});
                       },
                       [&](const ToolResults& t) {
                           Json parts = Json::array();
                           // Gemini's "response" must be an object, so the text is wrapped under
                           // "result". The id is not sent.
                           for (const ToolResult& result : t.results)
                               parts.push_back({{"functionResponse",
                                   {{"name", result.name}, {"response", {{"result", result.content}}}}}});
                           // All results of a round travel in one turn, under the role "user".
                           contents.push_back({{"role", "user"}, {"parts", std::move(parts)}});
                       },
                   },
            turn);
    }
    return contents;
}

// Unlisted keywords are dropped at each level reached. For
// {"type":"object","additionalProperties":false,"properties":{"title":{"type":"string","minLength":1}}}
// the copy keeps both "type" entries and the property "title", and loses "additionalProperties"
// and "minLength". A schema that is not an object, such as true, comes back as it is.
Json gemini_schema(const Json& schema)
{
    if (!schema.is_object())
        return schema;
    static constexpr std::array<std::string_view, 8> kept{
        "type", "format", "description", "nullable", "enum", "items", "properties", "required"};
    Json out = Json::object();
    for (auto it = schema.begin(); it != schema.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(kept.begin(), kept.end(), key) == kept.end())
            continue;
        if (key == "items") {
            out[key] = gemini_schema(it.value());
        } else if (key == "properties" && it.value().is_object()) {
            // The keys here are parameter names, not keywords, so none is filtered; a parameter
            // called "title" would otherwise vanish.
            Json properties = Json::object();
            for (auto p = it.value().begin(); p != it.value().end(); ++p)
                properties[p.key()] = gemini_schema(p.value());
            out[key] = std::move(properties);
        } else {
            out[key] = it.value();
        }
    }
    return out;
}

Json gemini_function_declarations(const std::vector<ToolDescriptor>& tools)
{
    Json declarations = Json::array();
    for (const ToolDescriptor& tool : tools)
        declarations.push_back(
            {{"name", tool.name}, {"description", tool.description}, {"parameters", gemini_schema(tool.parameters)}});
    return declarations;
}

std::vector<ToolCall> gemini_function_calls(const Json& parts)
{
    std::vector<ToolCall> calls;
    if (!parts.is_array())
        return calls;
    for (const Json& part : parts) {
        const Json* call = member(part, "functionCall");
        if (!call)
            continue;
        ToolCall out;
        // The id is made from the number of calls found so far: for the parts text, call, call the
        // ids are gemini-0 and gemini-1. The numbering restarts with each reply, so an id is not
        // unique across a conversation.
        out.id = "gemini-" + std::to_string(calls.size());
        out.name = string_member(*call, "name");
        if (const Json* args = member(*call, "args"))
            out.args = *args;
        calls.push_back(std::move(out));
    }
    return calls;
}

Json gemini_chat_body(
    std::string_view system, const std::vector<ChatTurn>& conversation, const std::vector<ToolDescriptor>& tools)
{
    Json body = {{"contents", gemini_contents(conversation)},
        {"systemInstruction", {{"parts", Json::array({text_part(system)})}}}};
    // An empty list leaves the member out, so no function is offered; run_loop's closing request
    // relies on this.
    if (!tools.empty())
        body["tools"] = Json::array({{{"functionDeclarations", gemini_function_declarations(tools)}}});
    return body;
}

std::variant<std::string, ToolCallTurn> read_gemini_chat_reply(const Json& reply)
{
    const Json* candidate = first_of(&reply, "candidates");
    // A copy, because it is moved into the turn at the end. `parts` points into it, so the move
    // has to come after the last read of the parts.
    Json content = candidate ? member(*candidate, "content") ? *member(*candidate, "content") : Json() : Json();
    const Json* parts = member(content, "parts");
    std::string text;
    std::vector<ToolCall> calls;
    if (parts && parts->is_array()) {
        for (const Json& part : *parts) {
            const Json* piece = member(part, "text");
            // Pieces are joined without a separator; only the whole is trimmed.
            if (piece && piece->is_string())
                text += piece->get<std::string>();
        }
        calls = gemini_function_calls(*parts);
    }
    text = std::string(trim_white_space(text));
    // A reply with neither text nor calls, or without a candidate, ends here as an empty string,
    // not as an error.
    if (calls.empty())
        return text;
    return ToolCallTurn{std::move(text), std::move(calls), std::move(content)};
}

// The schema goes out as it is; only the Gemini side filters keywords.
Json openai_tools(const std::vector<ToolDescriptor>& tools)
{
    Json list = Json::array();
    for (const ToolDescriptor& tool : tools)
        list.push_back({{"type", "function"},
            {"function", {{"name", tool.name}, {"description", tool.description}, {"parameters", tool.parameters}}}});
    return list;
}

Json openai_chat_body(std::string_view model, std::string_view system, const std::vector<ChatTurn>& conversation,
    const std::vector<ToolDescriptor>& tools)
{
    Json messages = Json::array();
    messages.push_back({{"role", "system"}, {"content", std::string(system)}});
    for (const ChatTurn& turn : conversation) {
        std::visit(Overloaded{
                       [&](const UserText& t) {
                           messages.push_back({{"role", "user"}, {"content", t.text}});
                       },
                       [&](const AssistantText& t) {
                           messages.push_back({{"role", "assistant"}, {"content", t.text}});
                       },
                       [&](const ToolCallTurn& t) {
                           if (t.message.is_object() && t.message.contains("role")) {
                               messages.push_back(t.message);
                               return;
                           }
                           Json calls = Json::array();
                           // OpenAI carries the arguments as JSON text inside a string, so they
                           // are serialized here and parsed again in read_openai_chat_reply.
                           for (const ToolCall& call : t.calls)
                               calls.push_back({{"id", call.id}, {"type", "function"},
                                   {"function", {{"name", call.name}, {"arguments", json_compact(call.args)}}}});
                           // Blank text becomes a null content, which the API accepts beside tool
                           // calls.
                           messages.push_back(
                               {{"role", "assistant"}, {"content", is_blank(t.text) ? Json() : Json(t.text)},
                                   {"tool_calls", std::move(calls)}});
                       },
                       [&](const ToolResults& t) {
                           // One message per result, since each carries the tool_call_id of the
                           // call it answers.
                           for (const ToolResult& result : t.results)
                               messages.push_back(
                                   {{"role", "tool"}, {"tool_call_id", result.id}, {"content", result.content}});
                       },
                   },
            turn);
    }
    Json body = {{"model", std::string(model)}, {"messages", std::move(messages)}};
    if (!tools.empty())
        body["tools"] = openai_tools(tools);
    return body;
}

std::variant<std::string, ToolCallTurn> read_openai_chat_reply(const Json& reply)
{
    const Json* choice = first_of(&reply, "choices");
    const Json* message = choice ? member(*choice, "message") : nullptr;
    if (!message)
        return std::string();
    std::vector<ToolCall> calls;
    const Json* list = member(*message, "tool_calls");
    if (list && list->is_array()) {
        for (const Json& element : *list) {
            ToolCall call;
            call.id = string_member(element, "id");
            if (const Json* function = member(element, "function")) {
                call.name = string_member(*function, "name");
                const Json* arguments = member(*function, "arguments");
                if (arguments && arguments->is_string()) {
                    // The model writes this text itself and it may not be valid JSON. The call is
                    // then kept with null args, because OpenAI expects an answer to each call id
                    // of the message sent back.
                    try {
                        call.args = store::parse_json_value(arguments->get<std::string>());
                    } catch (const std::exception&) {
                        call.args = Json();
                    }
                }
            }
            calls.push_back(std::move(call));
        }
    }
    std::string text(trim_white_space(string_member(*message, "content")));
    if (calls.empty())
        return text;
    // The whole message is kept, so the ids in it match those of the results sent after it.
    return ToolCallTurn{std::move(text), std::move(calls), *message};
}

AiProvider text_provider(const settings::AppSettings& settings)
{
    return settings.text_provider.value_or(settings.vision_provider);
}

std::string provider_key(const settings::AppSettings& settings, AiProvider provider)
{
    // A key of white space only becomes empty here, which is what the callers' test for a missing
    // key looks for.
    return std::string(trim_white_space(provider == AiProvider::open_ai ? settings.openai_key : settings.gemini_key));
}

std::string gemini_generate_url(std::string_view model)
{
    return api_base(AiProvider::gemini) + "/v1beta/models/" + percent_encode(model) + ":generateContent";
}

ChatReply chat_with_tools(const settings::AppSettings& settings, std::string_view system,
    const std::vector<ChatTurn>& conversation, const std::vector<ToolDescriptor>& tools, std::string_view label,
    const std::atomic<bool>* stop)
{
    const AiProvider provider = text_provider(settings);
    const std::string key = provider_key(settings, provider);
    if (key.empty())
        throw Error("no API key for the selected provider \u2014 add one in Settings");
    AiClient client = http_client_with_timeout(chat_time_out_seconds);
    client.stop = stop;
    const auto start = std::chrono::steady_clock::now();
    ChatReply out;
    if (provider == AiProvider::open_ai) {
        net::Request request = ai_request(client, "POST", api_base(provider) + "/v1/chat/completions", provider, key);
        with_json_body(request, openai_chat_body(settings.openai_text_model, system, conversation, tools));
        Json reply = exchange(client, request, provider, label, key);
        out.reply = read_openai_chat_reply(reply);
        out.usage = parse_usage(reply);
    } else {
        net::Request request =
            ai_request(client, "POST", gemini_generate_url(settings.gemini_text_model), provider, key);
        with_json_body(request, gemini_chat_body(system, conversation, tools));
        Json reply = exchange(client, request, provider, label, key);
        out.reply = read_gemini_chat_reply(reply);
        out.usage = parse_usage(reply);
    }
    out.ms = elapsed_ms(start);
    return out;
}

} // namespace folvyn::ai
