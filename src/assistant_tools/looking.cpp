/*
 * Lets a vision model read page artwork, either to answer a question about several pages or to
 * write one page's prompt. For a question, the references are resolved to pictures, a prompt is
 * built that names them in order, and the request is sent and logged with its tokens and cost.
 * Pages that could not be read are carried through to the answer rather than failing the call,
 * unless no picture is left. Describing a page is delegated to the AI module, and the prompt is
 * then taken from the book it returns.
 */
#include "assistant_tools/arms.hpp"

#include "ai/vision.hpp"
#include "assistant/edits.hpp"
#include "assistant_tools/args.hpp"
#include "base/files.hpp"
#include "base/join.hpp"
#include "base/isolate.hpp"
#include "base/unicode.hpp"
#include "model/project.hpp"
#include "platform/book_paths.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "store/books.hpp"
#include "textgen/generate.hpp"

#include <optional>

namespace folvyn::assistant_tools {

namespace {

// One call looks at no more than this many page references.
constexpr std::size_t max_looked_pages = 6;

constexpr std::string_view look_note =
    "This is a vision model's reading of the pixels, not yours. Pass it on as what it is, and do not embellish it "
    "with detail it did not give you.";
constexpr std::string_view grounding_text =
    "Ground every statement in what is actually visible. Name the page you mean. Be concrete — \"the bear's left "
    "arm joins at the hip\" rather than \"there are anatomy issues\". If the question cannot be answered from these "
    "images, say exactly that instead of guessing. ";
constexpr std::string_view colouring_judging =
    "Judge them as artwork to be coloured: whether every region meant for colour is closed and large enough for the "
    "reader's tool, whether the line weight and level of detail match across pages, and whether anything is "
    "malformed or accidentally fused. Do not comment on the absence of colour or shading — that is the point of the "
    "book.";
constexpr std::string_view printed_judging =
    "Judge them as printed artwork: whether the rendering and level of detail match across pages, whether the tones "
    "or colours will print cleanly, and whether anything is malformed or accidentally fused.";

std::string joined(const std::vector<std::string>& texts) { return join_texts(texts, ", "); }

// The names in seen and the entries of pictures run in parallel: seen[i] is the page shown in
// pictures[i]. The prompt relies on this when it says the pictures come in the order named.
struct Looked {
    std::vector<std::string> seen;
    std::vector<std::string> not_seen;
    std::vector<ai::ImageAttachment> pictures;
};

// The pictures of the first six references; a page without artwork, or
// whose picture cannot be read, is too large or is not a plain file name of
// "art", is reported as not seen.
Looked gather_pictures(const model::Project& book, const std::filesystem::path& art, const LookArg& arg)
{
    Looked looked;
    // References past the sixth are left out silently, in neither list. With seven references of
    // which the second has no artwork, five pages are seen, one is not seen and the seventh is not
    // mentioned. A repeated reference uses up a place each time.
    const std::size_t count = std::min(arg.pages.size(), max_looked_pages);
    for (std::size_t i = 0; i < count; ++i) {
        const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.pages[i])];
        if (trim_white_space(page.file).empty()) {
            looked.not_seen.push_back(page.name);
            continue;
        }
        // Declared outside the try so that the picture can be used after it; past the catch it
        // always holds a value.
        std::optional<ai::ImageAttachment> picture;
        try {
            picture = ai::vision_picture(join_plain_name(art, page.file));
        } catch (const std::exception&) {
            // One unreadable file costs only its own page; the loop goes on with the rest.
            looked.not_seen.push_back(page.name);
            continue;
        }
        // Both lists grow together, and only after the picture was read, which keeps them matched.
        looked.pictures.push_back(std::move(*picture));
        looked.seen.push_back(page.name);
    }
    return looked;
}

// Puts the question between the page names and the rules for answering. The closing rules depend
// on the book: a colouring book is judged by closed regions and line weight, others by tones and
// rendering.
std::string vision_prompt(const Looked& looked, bool colouring, std::string_view question)
{
    return "You are looking at " + std::to_string(looked.pictures.size()) + " interior page(s) from " +
        (colouring ? "a print book of artwork to be coloured in" : "a print book") +
        ", in the order named: " + joined(looked.seen) + ".\n\nAnswer this question about them:\n\n" +
        std::string(question) + "\n\n" + std::string(grounding_text) +
        std::string(colouring ? colouring_judging : printed_judging) +
        " No preamble; answer in a few short paragraphs or bullets.";
}

// The log names the model the request goes to: the relay's, or the vision
// provider's text model (the command line never reads pictures).
std::string vision_model_label(const settings::AppSettings& settings)
{
    if (settings.text_source == settings::TextSource::cindral)
        return ai::text_model_label(settings);
    return settings.vision_provider == settings::AiProvider::open_ai ? settings.openai_text_model
                                                                     : settings.gemini_text_model;
}

} // namespace

ToolResult look_at_pages_arm(ToolCall call)
{
    const LookArg arg = read_tool_args<LookArg>("look_at_pages", std::move(call.arguments));
    const std::string question(trim_white_space(arg.question));
    // Tested on the trimmed text, so a question of spaces alone is refused before the book is
    // loaded or any request is made.
    if (question.empty())
        throw Error("say what you want to know about the pages");
    const app::TaskContext& context = call.context;
    const model::Project book = store::load_book(context.projects, call.book_id);
    const Looked looked = gather_pictures(book, platform::project_dir(context.projects, call.book_id) / "art", arg);
    // Without a picture there is nothing to send, so no request is made and nothing is logged. The
    // names in brackets tell the model which pages were tried.
    if (looked.pictures.empty()) {
        std::string text = "none of those pages have artwork to look at yet";
        if (!looked.not_seen.empty())
            text += " (" + joined(looked.not_seen) + ")";
        throw Error(text);
    }
    // A single page is named, more are only counted. The name is isolated so that its writing
    // direction cannot disturb the text around it.
    send_note(context,
        "Looking at " +
            (looked.pictures.size() == 1 ? isolated_text(looked.seen.front())
                                         : std::to_string(looked.pictures.size()) + " pages"));
    const settings::AppSettings settings = settings::read_settings(context.app_data);
    const settings::Prices prices = settings::read_prices_or_default(context.app_data);
    // The same name goes into the log entry and into the price lookup, so the recorded cost
    // belongs to the recorded model.
    const std::string model = vision_model_label(settings);

    // The book again, for the art mode and name: the vision call may be the
    // first thing the turn does after a change to either.
    bool colouring = true;
    std::string book_name;
    try {
        const model::Project fresh = store::load_book(context.projects, call.book_id);
        colouring = fresh.art_mode == model::ArtMode::line_art;
        book_name = fresh.name;
    } catch (const std::exception&) {
        // A book that cannot be read now is described as a colouring book without a name.
    }
    // Prepared before the request, so that a failed call is logged with the same book, pages and
    // question as a successful one.
    settings::AiLogEntry entry =
        settings::new_ai_log_entry(settings::ModelKind::vision, settings.vision_provider, model);
    entry.book_id = std::string(call.book_id);
    entry.book_name = book_name;
    entry.page_name = joined(looked.seen);
    // The log keeps the user's question alone, not the full prompt built around it.
    entry.prompt = question;

    ai::TextReply reply;
    try {
        reply = textgen::generate_text_with_pictures(
            settings, vision_prompt(looked, colouring, question), looked.pictures, context.stop.get());
    } catch (const std::exception& error) {
        // The text is taken once and used twice: the log and the error the model receives say the
        // same. The entry is moved away here, which is fine because this branch always throws.
        const std::string text = error_chain_text(error);
        settings::log_ai_failure(context.app_data, std::move(entry), text);
        throw Error(text);
    }
    entry.ms = reply.ms;
    entry.usage = {reply.usage.input_tokens, reply.usage.output_tokens};
    // Worked out from the reported tokens and the price table read before the call, not taken from
    // the provider's reply.
    entry.cost_usd =
        settings::text_call_cost(prices.models, model, reply.usage.input_tokens, reply.usage.output_tokens);
    settings::append_ai_log(context.app_data, entry);
    return answer(LookAnswer{reply.text, looked.not_seen, looked.seen, std::string(look_note), question});
}

ToolResult describe_page_arm(ToolCall call)
{
    const PageArg arg = read_tool_args<PageArg>("describe_page", std::move(call.arguments));
    const model::Project book = store::load_book(call.context.projects, call.book_id);
    const model::Page& page = book.pages[assistant::resolve_page_ref(book.pages, arg.page)];
    const std::string id = page.id;
    const std::string name = page.name;
    send_note(call.context, "Reading " + isolated_text(name));
    // The id is passed rather than the position, and it also serves to find the page again in the
    // book that comes back.
    const model::Project saved = ai::describe_page_art(call.context, call.book_id, id);
    const model::Page* described = model::find_page(saved, id);
    // If the returned book no longer has the page, the prompt is answered as empty text instead of
    // following a null pointer.
    return answer(PageDescribed{name, described ? described->prompt : std::string()},
        {"read " + isolated_text(name) + " and wrote its prompt"});
}

} // namespace folvyn::assistant_tools
