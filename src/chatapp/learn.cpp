/*
 * Turns an inventory of the live page into selectors that have been tried on that same page.
 * learn_selectors drives the chain: inventory script, prompt, one model call,
 * read_selector_proposal to cut out and clean the JSON, keep_selectors_in_role to test the lists
 * in the page, a merge into the working set and a last probe. That probe reads the selectors from
 * window.__vlra, so the merged set has to be installed there first. The learned entry goes to the
 * file only after the probe has found the composer.
 */
#include "chatapp/learn.hpp"

#include "base/error.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "chatapp/contract.hpp"
#include "json/record.hpp"
#include "json/record_text_reader.hpp"
#include "textgen/generate.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace folvyn::chatapp {

namespace {

// What the model proposes; a missing list is empty.
struct SelectorProposal {
    std::vector<std::string> composer;
    std::vector<std::string> send;
    std::vector<std::string> stop;
    std::vector<std::string> image;
    std::vector<std::string> reply;
    // Pieces of picture addresses, not CSS selectors: address_piece filters them, and they are not
    // tried on the page.
    std::vector<std::string> exclude;
};

// Enough alternatives to outlive one change of the page, few enough to try quickly.
constexpr std::size_t proposal_limit = 6;

// The proposed selectors that parse and find on the page what their list
// claims (scripts/selectors_in_role.js tells how each role is judged).
Selectors keep_selectors_in_role(chrome::CdpSession& session, Selectors proposal, std::uint32_t min_image)
{
    // The exclude list is not sent, so it comes back in the returned set just as it was proposed.
    const Json lists{{"composer", proposal.composer}, {"send", proposal.send}, {"stop", proposal.stop},
        {"image", proposal.image}, {"reply", proposal.reply}};
    Json kept;
    try {
        kept = run_page_script(session, chrome::script_call(scripts::selectors_in_role, {lists, Json(min_image)}));
    } catch (const std::exception&) {
        rethrow_with_context("could not try the proposed selectors on the page");
    }
    // Reads leniently: a missing key, a value that is not an array or an entry that is not a
    // string only makes the list shorter. A role with nothing left therefore ends up empty instead
    // of keeping its untested proposal.
    const auto list = [&](const char* key) {
        std::vector<std::string> out;
        if (const auto it = kept.find(key); it != kept.end() && it->is_array()) {
            for (const Json& entry : *it) {
                if (entry.is_string())
                    out.push_back(entry.get<std::string>());
            }
        }
        return out;
    };
    proposal.composer = list("composer");
    proposal.send = list("send");
    proposal.stop = list("stop");
    proposal.image = list("image");
    proposal.reply = list("reply");
    return proposal;
}

} // namespace

} // namespace folvyn::chatapp

namespace folvyn {

// A specialization has to stand in the template's own namespace and come before from_json_text
// reads the type, hence the break in the chatapp namespace. No field is marked required, so a
// reply may leave lists out.
template <>
struct RecordInfo<chatapp::SelectorProposal> {
    using R = chatapp::SelectorProposal;
    static constexpr std::string_view name = "SelectorProposal";
    static constexpr auto fields = std::tuple{
        field("composer", &R::composer),
        field("send", &R::send),
        field("stop", &R::stop),
        field("image", &R::image),
        field("reply", &R::reply),
        field("exclude", &R::exclude),
    };
};

} // namespace folvyn

namespace folvyn::chatapp {

// Puts the inventory last and unaltered, after the key table and the rules, so its length cannot
// push the instructions apart.
std::string selector_learning_prompt(std::string_view app_name, std::string_view inventory)
{
    struct Key {
        std::string_view name;
        std::string_view meaning;
    };
    // These names must match the field names in RecordInfo<SelectorProposal>, because the reply is
    // read back by them.
    constexpr Key keys[] = {
        {"composer", "where the user's message is typed (a textarea, or a contenteditable element)"},
        {"send", "the control that submits the message"},
        {"stop", "the control shown only WHILE a reply is being produced, if there is one"},
        {"image", "images that are GENERATED RESULTS, not avatars, logos or page decoration"},
        {"reply", "the element containing the assistant's reply text"},
        {"exclude",
            "substrings that appear in the URL of images that are NOT results (avatars, logos, static site "
            "artwork)"},
    };
    std::string prompt = "You are working out how to drive the chat web app at " + std::string(app_name) +
        " programmatically, by CSS selector. Below is an inventory of the VISIBLE elements on the page, taken "
        "live.\n\nReturn ONLY a JSON object, no prose and no code fence, with these keys \u2014 each an array of CSS "
        "selectors in preference order, most specific and most stable first:\n";
    for (const Key& key : keys) {
        std::string name(key.name);
        // Pads the name to a column of ten: "stop" gets six spaces, "composer" two. A name longer
        // than ten characters would be cut here, so a longer key needs a wider column.
        name.resize(10, ' ');
        prompt += name + std::string(key.meaning) + "\n";
    }
    prompt += "\nRules:\n"
              "- Prefer a stable id or a data attribute over a generated class name. Classes like `css-1x2y3z` or "
              "long utility strings change on every deploy; ids and data-* attributes usually do not.\n"
              "- An `alt` attribute that describes the content (for example alt^='Generated image') is often the "
              "most durable handle for a result image, because it survives the picture moving to another host.\n"
              "- Give two or three alternatives per key where you can, from most specific to a looser fallback.\n"
              "- Only use elements that appear in the inventory. Do not invent attributes.\n"
              "- If nothing on the page fits a key, give an empty array for it rather than guessing.\n"
              "\nPAGE INVENTORY:\n";
    prompt += inventory;
    return prompt;
}

namespace {

// A proposed list cleaned, each entry once, at most proposal_limit entries.
std::vector<std::string> proposed_list(const std::vector<std::string>& proposed)
{
    // The limit counts distinct entries: a repeat is skipped without taking a place, so seven
    // cleaned entries with one repeat still give six. The first occurrence stays where it was,
    // which matters because the lists are tried in order of preference.
    std::vector<std::string> out;
    for (std::string& entry : clean_selector_list(proposed, proposed.size())) {
        if (out.size() < proposal_limit && std::find(out.begin(), out.end(), entry) == out.end())
            out.push_back(std::move(entry));
    }
    return out;
}

// An exclude entry is a piece of a picture's address, which the page
// compares in lower case: one with a capital, white space or a character
// that an address never holds as it is could never match.
bool address_piece(std::string_view entry)
{
    // "/avatars/" passes, "Avatar" and "my logo" do not. An empty entry passes too, since all_of
    // holds on nothing.
    return std::all_of(entry.begin(), entry.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
    });
}

} // namespace

Selectors read_selector_proposal(std::string_view reply)
{
    // Taking the outermost braces drops a code fence or a sentence around the object. Prose with a
    // brace of its own gets drawn into the cut and then fails to read. The order test catches a
    // reply such as "} {", where both braces exist but enclose nothing.
    const std::size_t open = reply.find('{');
    const std::size_t close = reply.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw Error("the model did not return JSON: " + first_characters(reply, 200));
    const std::string_view part = reply.substr(open, close - open + 1);
    SelectorProposal proposal;
    try {
        proposal = from_json_text<SelectorProposal>(part);
    } catch (const std::exception&) {
        rethrow_with_context("unreadable reply: " + std::string(part));
    }
    Selectors learned;
    learned.composer = proposed_list(proposal.composer);
    learned.send = proposed_list(proposal.send);
    learned.stop = proposed_list(proposal.stop);
    learned.image = proposed_list(proposal.image);
    learned.reply = proposed_list(proposal.reply);
    // Filtered before proposed_list, so entries that could never match do not use up the six
    // places. The trimming serves the test only and leaves the entry itself as it is.
    std::erase_if(proposal.exclude, [](const std::string& entry) { return !address_piece(trim_white_space(entry)); });
    learned.exclude = proposed_list(proposal.exclude);
    // Only the composer is compulsory; the other lists may be empty without failing the proposal.
    if (learned.composer.empty())
        throw Error("the model found nowhere to type on this page");
    return learned;
}

// `working` is left unchanged and the merged set is returned. The merged set also stays installed
// in the page afterwards, with an empty prompt, so a caller that wants to type must install its
// own prompt.
Selectors learn_selectors(chrome::CdpSession& session, settings::ChatApp app, std::string_view host,
    const Selectors& working, const std::filesystem::path& folder, const settings::AppSettings& settings, StopFlag stop)
{
    std::string inventory;
    try {
        // Evaluated directly instead of through run_page_script, which accepts only a JSON object;
        // the inventory is passed on as plain text.
        inventory = session.evaluate(wrap_script(scripts::page_inventory));
    } catch (const std::exception&) {
        rethrow_with_context("could not read the page");
    }
    std::string answer;
    try {
        answer =
            textgen::generate_text(settings, selector_learning_prompt(chat_app_name(app), inventory), stop).text;
    } catch (const std::exception&) {
        // A raised stop lets the exception out unchanged, so a cancelled call is not reported as
        // an unreachable model. A null stop means the call cannot be cancelled.
        if (stop && *stop)
            throw;
        rethrow_with_context("the text model could not be reached");
    }
    // The size that counts as a result picture comes from the working set. The composer list is
    // tested again below because a proposal can be well formed and still match nothing fitting on
    // the page.
    const Selectors learned = keep_selectors_in_role(session, read_selector_proposal(answer), working.min_image);
    if (learned.composer.empty())
        throw Error("those selectors found nowhere to type on this page");
    const Selectors merged = apply_learned_selectors(working, learned);

    // Must come before the probe, which looks up window.__vlra.sel.composer. The prompt is empty
    // because nothing is typed here.
    install_bootstrap(session, merged, "");
    bool found = false;
    try {
        // A probe that throws counts as one that found nothing, so both end in the same sentence.
        found = run_probe_script(session).found;
    } catch (const std::exception&) {
        found = false;
    }
    if (!found)
        throw Error("those selectors found nowhere to type on this page");

    // Stores `learned`, not `merged`, so the file holds only what the model contributed and the
    // working selectors are not copied into it.
    try {
        std::filesystem::create_directories(folder);
        update_learned_selectors(folder, [&](LearnedMap& map) {
            map[std::string(host)] = Learned{utc_now(), app, learned};
        });
    } catch (const std::exception&) {
        // The selectors still serve this call; the next one learns again.
    }
    return merged;
}

} // namespace folvyn::chatapp
