/*
 * Builds the text and picture jobs from the settings, runs them through wait_for_cindral_job and
 * turns the results into the program's own reply types. The provider is checked first, so a
 * missing choice fails before a file is read or a request sent. For pictures, the reference files
 * are read twice: once to upload them, and again after the job to remove copies of them from the
 * answer. Failures leave as exceptions, so a reply that is returned is complete.
 */
#include "cindral/jobs.hpp"

#include "ai/service.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "imgops/decode.hpp"

#include <algorithm>

namespace folvyn::cindral {

namespace {

// A provider other than these two gets an empty tool name, which is still sent as "tool". The
// names are matched exactly, so the caller trims first.
std::string_view default_tool(std::string_view provider)
{
    if (provider == "chatgpt")
        return "Create image";
    if (provider == "gemini")
        return "Create images";
    return "";
}

// The name a reference goes under: the relay's chat service takes a
// picture's type from its name, so the extension follows the bytes.
std::string sent_name(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    const std::string name = path.has_filename() ? to_valid_utf8(path.filename().string()) : std::string("image.png");
    const std::size_t dot = name.rfind('.');
    // A dot in first place belongs to the name: ".photo" has no extension, while "a.b.png" has
    // "png".
    const bool has_extension = dot != std::string::npos && dot != 0;
    const std::string given = has_extension ? name.substr(dot + 1) : std::string();
    const std::string extension = imgops::extension_for_picture(bytes, given);
    if (extension == given)
        return name;
    // Replaces the old extension or adds one. If the bytes call for "jpg", "cat.png" and "cat"
    // both become "cat.jpg", and "cat." does too, without a second dot.
    return (has_extension ? name.substr(0, dot) : name) + "." + extension;
}

Json reference_entries(const std::vector<std::filesystem::path>& references)
{
    Json images = Json::array();
    for (const auto& path : references) {
        std::vector<std::uint8_t> bytes;
        try {
            // One unreadable reference stops the whole call, so a job is not submitted with part
            // of its pictures missing.
            bytes = read_file_bytes(path);
        } catch (...) {
            rethrow_with_context("cannot read " + path.string());
        }
        images.push_back({{"name", sent_name(path, bytes)}, {"data", base64_encode(bytes)}});
    }
    return images;
}

// The relay's chat service may hand the uploaded references back as if it
// had drawn them; those are not answers.
void drop_reference_echoes(
    std::vector<std::vector<std::uint8_t>>& pictures, const std::vector<std::filesystem::path>& references)
{
    for (const auto& path : references) {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = read_file_bytes(path);
        } catch (const std::exception&) {
            // The job has already been done by now, so a reference that has since been moved or
            // deleted is passed over instead of costing the caller the answer.
            continue;
        }
        if (bytes.empty())
            continue;
        // Removes every equal copy, and only exact ones: a reference that came back re-encoded has
        // other bytes and stays.
        std::erase(pictures, bytes);
    }
}

} // namespace

ai::TextReply generate_text_via_cindral(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<ai::ImageAttachment>& pictures, const std::atomic<bool>* stop, const WaitOptions& options)
{
    const std::string_view provider = trim_white_space(settings.cindral_text_provider);
    if (provider != "chatgpt" && provider != "gemini")
        throw Error("Choose ChatGPT or Gemini for Cindral text in Settings");
    const auto start = std::chrono::steady_clock::now();
    // The empty model and session make cindral_job_form leave both out of the request.
    const Json request = cindral_job_form(provider, "", "", "Folvyn \u00b7 Text", prompt, pictures);
    const CindralJobResult result = wait_for_cindral_job(settings, request, stop, options);
    // A view, not a copy, so result must stay alive until the reply below has copied the text.
    const std::string_view text = trim_white_space(result.text);
    if (text.empty())
        throw Error("Cindral returned an empty text reply. Check the conversation in Cindral and try again.");
    return ai::TextReply{std::string(text), {}, ai::elapsed_ms(start)};
}

ai::TextAndImages generate_image_via_cindral(const settings::AppSettings& settings, std::string_view prompt,
    const std::vector<std::filesystem::path>& references, std::string_view title, const std::atomic<bool>* stop,
    const WaitOptions& options)
{
    const std::string provider(trim_white_space(settings.cindral_provider));
    if (provider.empty())
        throw Error("choose which Cindral provider draws (chatgpt or gemini) in Settings");
    // Started before the references are read, so the reported time covers reading and encoding
    // them as well as the job and the fetching of its pictures.
    const auto start = std::chrono::steady_clock::now();
    Json images = reference_entries(references);
    std::string tool(trim_white_space(settings.cindral_tool));
    if (tool.empty())
        tool = default_tool(provider);
    Json request = {{"provider", provider}, {"prompt", std::string(prompt)}, {"images", std::move(images)},
        {"tool", std::move(tool)}, {"timeoutMs", 1'800'000}, {"meta", {{"from", "vellora-desk"}}}};
    cindral_job_labels(request, title);
    if (auto model = trim_white_space(settings.cindral_model); !model.empty())
        request["model"] = std::string(model);

    CindralJobResult result = wait_for_cindral_job(settings, request, stop, options);
    ai::TextAndImages reply;
    for (const CindralJobImage& image : result.images)
        reply.images.push_back(fetch_cindral_picture(settings, image));
    drop_reference_echoes(reply.images, references);
    // Fetch failures have already thrown, so an empty list here means that the pictures of the job
    // were dropped as copies of the references. A job that lists no pictures is not an error: its
    // text is returned alone.
    if (reply.images.empty() && !result.images.empty())
        throw Error(
            "Cindral saved " + std::to_string(result.images.size()) + " picture(s) but none could be read back");
    reply.text = std::move(result.text);
    reply.ms = ai::elapsed_ms(start);
    return reply;
}

} // namespace folvyn::cindral
