/*
 * Asks OpenAI or Gemini for one picture and returns its bytes with the tokens used and the time
 * taken. generate_image and generate_image_with_references lead to draw_image, which reads the
 * key, sets up the client and branches by provider. OpenAI gets a size in pixels and goes through
 * openai_attempts; Gemini gets an aspect label and goes through a loop that simplifies the request
 * when it is rejected and asks once more when the reply holds no image. Both paths add up the
 * tokens of each reply they read, so a retry is included in the result.
 */
#include "ai/images.hpp"

#include "ai/reply_json.hpp"

#include "ai/chat.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "imgops/aspect.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace folvyn::ai {

namespace {

using reply::first_of;
using reply::member;
using reply::string_at;

constexpr std::uint32_t image_time_out_seconds = 300;
constexpr int image_rate_limit_retries = 3;
constexpr std::size_t detail_chars = 500;

void add_usage(Usage& total, const Usage& more)
{
    total.input_tokens += more.input_tokens;
    total.output_tokens += more.output_tokens;
}

std::vector<std::uint8_t> decode_picture(const std::string& data, const std::string& failure)
{
    std::optional<std::vector<std::uint8_t>> bytes = base64_decode(data);
    if (!bytes)
        throw_with_cause(failure, "invalid base64 text");
    return std::move(*bytes);
}

// The test below 0x80 keeps isalnum from accepting bytes of a locale's extended alphabet, and the
// cast keeps its argument in the range it is defined for.
bool is_tchar(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (u < 0x80 && std::isalnum(u)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// "type/subtype" of RFC 2045 tokens, parameters after ";" allowed.
void check_media_type(std::string_view text)
{
    // For "image/png; q=1" the essence is "image/png" and the rest "; q=1". Without a semicolon
    // find gives npos and substr takes the whole text. A space before the semicolon fails, as a
    // space is no token character.
    std::string_view essence = text.substr(0, text.find(';'));
    auto slash = essence.find('/');
    auto tokens = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), is_tchar);
    };
    // Only the first slash splits, so "image/png/x" fails on the slash left in the subtype.
    bool ok = slash != std::string_view::npos && tokens(essence.substr(0, slash)) && tokens(essence.substr(slash + 1));
    if (ok && essence.size() < text.size()) {
        std::string_view params = text.substr(essence.size());
        // Control characters such as CR and LF are refused because the type becomes part of the
        // multipart form; a tab passes.
        ok = std::none_of(params.begin(), params.end(), [](char c) {
            auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && u != '\t') || u == 0x7f;
        });
    }
    if (!ok)
        throw_with_cause("a reference picture is not a type the API accepts",
            "\"" + std::string(text) + "\" is not a media type of the form type/subtype");
}

// Sends at most two requests. The second is made only when the first was answered without an
// image; an error from exchange, or an image that does not decode, leaves at once. `build` runs
// for each attempt, so each gets a fresh request, and the returned usage is the sum of the
// attempts made.
ImageReply openai_attempts(const AiClient& client, std::string_view key, std::string_view label,
    std::chrono::steady_clock::time_point start, const std::function<net::Request()>& build)
{
    Usage usage;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Json reply = exchange(client, build(), AiProvider::open_ai, label, key);
        add_usage(usage, parse_usage(reply));
        if (std::optional<std::string> data = read_b64_image(reply)) {
            ImageReply out;
            out.bytes = decode_picture(*data, "OpenAI sent an image that could not be decoded");
            out.usage = usage;
            out.ms = elapsed_ms(start);
            return out;
        }
    }
    throw Error("OpenAI returned no image data, twice");
}

// Builds the explanation for a reply without an image: the model's text, then the finish reason,
// then a block reason, joined by spaces. The text "Sorry" with finishReason "STOP" gives "Sorry
// [finish reason: STOP]".
std::string text_reply_detail(const Json& reply)
{
    const Json* candidate = first_of(&reply, "candidates");
    const Json* content = candidate ? member(*candidate, "content") : nullptr;
    const Json* parts = content ? member(*content, "parts") : nullptr;
    std::vector<std::string> pieces = parts ? gemini_reply_text(*parts) : std::vector<std::string>{};
    if (std::optional<std::string> reason = string_at(candidate, "finishReason"))
        pieces.push_back("[finish reason: " + *reason + "]");
    if (std::optional<std::string> blocked = string_at(member(reply, "promptFeedback"), "blockReason"))
        pieces.push_back("[prompt blocked: " + *blocked + "]");
    std::string detail;
    for (const std::string& piece : pieces)
        detail += (detail.empty() ? "" : " ") + piece;
    if (detail.empty())
        return "(no detail)";
    // The limit counts code points, not bytes, so the cut does not split a UTF-8 sequence. A
    // detail of exactly 500 code points ends with pos at the size and gets no ellipsis.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < detail_chars && pos < detail.size(); ++n)
        next_code_point(detail, pos);
    if (pos < detail.size())
        return detail.substr(0, pos) + "\u2026";
    return detail;
}

// Tells whether asking again is pointless because the provider withheld the image over its
// content. Any block reason for the prompt counts, but only three finish reasons do; "STOP" still
// leads to the second request.
bool stops_without_nudge(const Json& reply)
{
    std::optional<std::string> reason = string_at(first_of(&reply, "candidates"), "finishReason");
    if (reason && (*reason == "SAFETY" || *reason == "PROHIBITED_CONTENT" || *reason == "IMAGE_SAFETY"))
        return true;
    return string_at(member(reply, "promptFeedback"), "blockReason").has_value();
}

} // namespace

std::string_view aspect_label_for_size(std::uint32_t width, std::uint32_t height)
{
    // A zero side has no usable ratio, and a zero height would divide by zero.
    if (width == 0 || height == 0)
        return "1:1";
    return imgops::aspect_for_ratio(static_cast<double>(width) / static_cast<double>(height)).label;
}

std::string image_request_size_text(std::uint32_t width, std::uint32_t height)
{
    settings::PixelSize size = settings::image_request_size(width, height);
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string openai_image_quality(std::string_view setting) { return settings::openai_quality_sent(setting); }

bool is_gemini3_image_model(std::string_view model)
{
    std::string lower(model);
    // tolower is defined only for values of unsigned char and EOF, hence the parameter type.
    // "gemini-3-pro-image" matches; "gemini-2.5-flash-image" and a gemini-3 model without "image"
    // in its name do not.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("gemini-3") != std::string::npos && lower.find("image") != std::string::npos;
}

std::optional<std::string> read_b64_image(const Json& reply) { return string_at(first_of(&reply, "data"), "b64_json"); }

std::vector<std::string> gemini_reply_text(const Json& parts)
{
    std::vector<std::string> texts;
    if (!parts.is_array())
        return texts;
    for (const Json& part : parts) {
        if (!part.is_object())
            continue;
        const Json* thought = member(part, "thought");
        // A thought part is the model's reasoning, not its answer, so it is left out.
        if (thought && thought->is_boolean() && thought->get<bool>())
            continue;
        std::optional<std::string> text = string_at(&part, "text");
        if (!text)
            continue;
        std::string_view trimmed = trim_white_space(*text);
        if (!trimmed.empty())
            texts.emplace_back(trimmed);
    }
    return texts;
}

namespace {

// Works through four stages of generationConfig, moving on at each 400: 0 asks for an image with
// the aspect ratio (and the 2K size on gemini-3), 1 drops the size, 2 also allows text, 3 sends no
// generationConfig. Apart from this, one reply without an image earns a repeat with an added
// sentence in the prompt. With at most three steps and one such repeat, the loop ends after five
// passes at the latest.
std::pair<std::vector<std::uint8_t>, Usage> generate_image_gemini_unmasked(const AiClient& client, std::string_view key,
    std::string_view model, const std::vector<ImageAttachment>& pictures, std::string_view prompt,
    std::string_view aspect_label, std::string_view label)
{
    const std::string url = gemini_generate_url(model);
    const bool gemini3 = is_gemini3_image_model(model);
    // Encoded once and copied into each request; the prompt goes after the pictures.
    Json picture_parts = Json::array();
    for (const ImageAttachment& picture : pictures)
        picture_parts.push_back(
            {{"inline_data", {{"mime_type", picture.mime_type}, {"data", base64_encode(picture.bytes)}}}});
    int stage = 0;
    bool nudged = false;
    std::string text(prompt);
    Usage usage;
    for (;;) {
        Json parts = picture_parts;
        parts.push_back({{"text", text}});
        Json body = {{"contents", Json::array({{{"role", "user"}, {"parts", std::move(parts)}}})}};
        Json image_config = {{"aspectRatio", std::string(aspect_label)}};
        if (stage == 0 && gemini3)
            image_config["imageSize"] = "2K";
        if (stage <= 1)
            body["generationConfig"] = {{"responseModalities", {"IMAGE"}}, {"imageConfig", image_config}};
        else if (stage == 2)
            body["generationConfig"] = {{"responseModalities", {"TEXT", "IMAGE"}}, {"imageConfig", image_config}};

        net::Request request = ai_request(client, "POST", url, AiProvider::gemini, key);
        with_json_body(request, body);
        net::Response response;
        try {
            response = send_request(client, request);
        } catch (...) {
            rethrow_send_failure(client, request, AiProvider::gemini);
        }
        if (response.status == 400 && stage < 3) {
            // Without the size, stage 1 would repeat the body just rejected, so other models go
            // from 0 to 2: the stages are 0, 1, 2, 3 for gemini-3 and 0, 2, 3 otherwise. A 400 at
            // stage 3 falls through to the error below.
            stage = stage == 0 && !gemini3 ? 2 : stage + 1;
            continue;
        }
        if (response.status < 200 || response.status > 299)
            throw api_error_text(response, label, key);
        Json reply;
        try {
            reply = response_json(response);
        } catch (...) {
            rethrow_with_context("unreadable Gemini reply");
        }
        // Added before the search for the image, so that a reply that holds only text counts too.
        add_usage(usage, parse_usage(reply));

        const Json* candidate = first_of(&reply, "candidates");
        const Json* content = candidate ? member(*candidate, "content") : nullptr;
        const Json* reply_parts = content ? member(*content, "parts") : nullptr;
        if (reply_parts && reply_parts->is_array()) {
            for (const Json& part : *reply_parts) {
                if (!part.is_object())
                    continue;
                // Both spellings of the member are accepted; the first part with a "data" string
                // is the picture.
                const Json* inline_data = member(part, "inlineData");
                if (!inline_data)
                    inline_data = member(part, "inline_data");
                if (std::optional<std::string> data = inline_data ? string_at(inline_data, "data") : std::nullopt)
                    return {decode_picture(*data, "Gemini sent an image that could not be decoded"), usage};
            }
        }
        // The stage stays where it is, so the repeat starts from the configuration the service
        // just accepted. `nudged` allows this once.
        if (!nudged && !stops_without_nudge(reply)) {
            nudged = true;
            text = std::string(prompt) + "\n\nGenerate the image now.";
            continue;
        }
        throw Error(std::string("Gemini replied with text instead of an image") + (nudged ? ", twice" : "") +
            ". Its reply: " + text_reply_detail(reply));
    }
}

} // namespace

// The reply's own text and the parser's quote of it go into the error too:
// none of it may carry the key.
std::pair<std::vector<std::uint8_t>, Usage> generate_image_gemini(const AiClient& client, std::string_view key,
    std::string_view model, const std::vector<ImageAttachment>& pictures, std::string_view prompt,
    std::string_view aspect_label, std::string_view label)
{
    try {
        return generate_image_gemini_unmasked(client, key, model, pictures, prompt, aspect_label, label);
    } catch (...) {
        rethrow_with_key_masked(key);
    }
}

namespace {

// OpenAI draws from the prompt alone (images/generations, a JSON body) or
// follows the pictures (images/edits, a multipart form).
ImageReply draw_with_openai(const AiClient& client, std::string_view key, const settings::AppSettings& settings,
    std::string_view label, std::string_view prompt, const std::vector<ImageAttachment>& pictures, std::uint32_t width,
    std::uint32_t height, std::chrono::steady_clock::time_point start)
{
    const AiProvider provider = AiProvider::open_ai;
    const std::string size = image_request_size_text(width, height);
    const std::string quality = openai_image_quality(settings.openai_image_quality);
    if (pictures.empty()) {
        const Json body = {{"model", settings.openai_image_model}, {"prompt", std::string(prompt)}, {"size", size},
            {"quality", quality}, {"n", 1}};
        const std::string url = api_base(provider) + "/v1/images/generations";
        // openai_attempts calls the lambda before it returns, so capturing locals by reference
        // holds.
        return openai_attempts(client, key, label, start, [&] {
            net::Request request = ai_request(client, "POST", url, provider, key);
            with_json_body(request, body);
            return request;
        });
    }
    // Checked before the first request, so an unusable type among the pictures costs no call.
    for (const ImageAttachment& picture : pictures)
        check_media_type(picture.mime_type);
    const std::string url = api_base(provider) + "/v1/images/edits";
    return openai_attempts(client, key, label, start, [&] {
        net::Request request = ai_request(client, "POST", url, provider, key);
        request.multipart = {
            {"model", settings.openai_image_model, std::nullopt, std::nullopt},
            {"prompt", std::string(prompt), std::nullopt, std::nullopt},
            {"size", size, std::nullopt, std::nullopt},
            {"quality", quality, std::nullopt, std::nullopt},
            {"n", "1", std::nullopt, std::nullopt},
        };
        // Each picture is a file under the same field name "image[]", in the caller's order; the
        // first is named reference-1.png.
        for (std::size_t i = 0; i < pictures.size(); ++i)
            request.multipart.push_back({"image[]", std::string(pictures[i].bytes.begin(), pictures[i].bytes.end()),
                "reference-" + std::to_string(i + 1) + ".png", pictures[i].mime_type});
        return request;
    });
}

// Every picture request: the image provider's key, a client with the
// picture time-out and the call's clock, then the provider's own request.
ImageReply draw_image(const settings::AppSettings& settings, std::string_view label, std::string_view prompt,
    const std::vector<ImageAttachment>& pictures, std::uint32_t width, std::uint32_t height)
{
    const AiProvider provider = settings.image_provider;
    const std::string key = provider_key(settings, provider);
    if (key.empty())
        throw Error("no API key for the selected image provider \u2014 add one in Settings");
    AiClient client = http_client_with_timeout(image_time_out_seconds);
    // Two page drawings may ask at once; a service that says "too many"
    // is asked again after its pause rather than failing the page.
    client.rate_limit_retries = image_rate_limit_retries;
    const auto start = std::chrono::steady_clock::now();
    // Gemini gets the width and height only as an aspect label, so they do not fix the pixel size
    // of its picture.
    if (provider == AiProvider::gemini) {
        auto [bytes, usage] = generate_image_gemini(
            client, key, settings.gemini_image_model, pictures, prompt, aspect_label_for_size(width, height), label);
        return ImageReply{std::move(bytes), usage, elapsed_ms(start)};
    }
    return draw_with_openai(client, key, settings, label, prompt, pictures, width, height, start);
}

} // namespace

ImageReply generate_image(
    const settings::AppSettings& settings, std::string_view prompt, std::uint32_t width, std::uint32_t height)
{
    // The empty picture list selects OpenAI's images/generations request; for Gemini it leaves the
    // prompt as the only part.
    return draw_image(settings, "Image generation", prompt, {}, width, height);
}

ImageReply generate_image_with_references(const settings::AppSettings& settings, std::string_view label,
    std::string_view prompt, const std::vector<ImageAttachment>& pictures, std::uint32_t width, std::uint32_t height)
{
    // Without pictures this is plain generation, under its own label.
    if (pictures.empty())
        return generate_image(settings, prompt, width, height);
    return draw_image(settings, label, prompt, pictures, width, height);
}

} // namespace folvyn::ai
