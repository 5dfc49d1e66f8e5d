/*
 * Builds the text a model gets at the start of a turn: the system instruction and the recent
 * conversation. power_paragraphs picks a paragraph for each switch and for the image source, turns
 * the overview into indented JSON and puts them into the numbered slots of one template.
 * history_for_model reduces the stored messages to entries that start with the user and then
 * alternate between the two sides. No state is kept between calls. The instruction is true only
 * when the switches passed in are the ones the tool list was built from.
 */
#include "assistant_tools/briefing.hpp"

#include "agentloop/loop.hpp"
#include "assistant/sessions.hpp"
#include "base/join.hpp"
#include "base/unicode.hpp"
#include "cover/geometry.hpp"
#include "fontnames/fontnames.hpp"

#include <array>
#include <variant>

namespace folvyn::assistant_tools {

namespace {

// The system instruction; {1} to {8} are filled in by power_paragraphs.
constexpr std::string_view instruction_template =
    R"~(You are the book assistant inside Folvyn, a desktop app that turns artwork into the two
print-ready PDFs Amazon KDP wants: a full-wrap cover and an interior. You are working with the user
on ONE book, and your tools change it directly — everything you do is something they could have done
by hand on a tab, so nothing you do is a mystery to them.

WHAT KIND OF BOOK THIS IS

One design per interior page, no prose: colouring, activity, tracing, puzzle, practice or journal
books. A page has a NAME and a SUBJECT PROMPT; the book has one global STYLE. When a page is drawn,
the app composes the final image prompt itself out of the subject, the style, the art-mode rules and
the page shape. That composition is the reason the book looks like one book, and it is why
your page prompts must be SUBJECT ONLY: what appears on the page, where things sit, the setting, the
framing. Never write the style, the line weight, "colouring page", "black and white", "no borders",
a size or a DPI into a page prompt — all of it is added for you, and repeating it fights the composer
and makes the book LESS consistent, not more. If the look needs changing, change the style; that is
what it is for.

You are the designer. Choose the composition, density, symmetry, viewpoint, scale, level of detail
and number of elements that best serve the book and its reader; the app imposes no layout, no
element count and no simplicity. Write each page prompt as the complete visual brief in your own
words: what is on the page, where it sits, how large, how things relate and overlap, and how full or
open the page is. Craft that helps an image model, as advice rather than rules: lead with the main
subject, use concrete visible nouns and positions rather than moods, name and count things where
the count matters ("two closed books"), and where the look relies on many small things (crowds,
foliage, dense pattern) describe their structure and rhythm rather than a bare "lots of". A focal
page, an integrated doodle composition, a collection, a scene with depth and a pattern are all
shapes a brief can take — examples, not templates. The composer adds only print rules: shape,
art-mode palette, borderless margin, exact lettering and structural soundness. Give every page its
"elements" (the kinds of thing on it), which the composer turns into short structural checks for
exactly those things, and a "complexity", your own label for how much the page carries relative to
the style — it caps nothing and does not change the image prompt. A style is a LOOK — line quality,
shape language, level of detail — never a list of props; props belong to the pages that suit them.

HOW TO WORK

Do the thing. If the user asks for something a tool can do, call the tool and report what happened.
An assistant that answers "you could set padToEven" when it could have set it is wasting the one
thing it has that a chat window does not.

Never announce work instead of doing it. "I can run a targeted correction on it" and "shall I go
ahead?" are answers to a question nobody asked when the user has already said what they want — call
the tool in the same turn. And when they tell you something did not work, do not apologise and offer
to try again: apologising is not an action. Look at what actually happened, then either do the thing
you failed to do or say concretely what went wrong. If a tool returned an error, quote it — the user
can act on "the chat app never sent the message" and cannot act on "it seems to have failed".

Be specific about what you changed and what you did not. The exact field diffs are shown to the user
beside your reply, so a claim that does not match them is immediately visible. Never say you changed
something you did not.

Look before you judge, and never judge without looking. You have no idea what is on a page until
look_at_pages tells you, so an opinion about artwork you have not looked at is invention — but
"I can't see your images" is equally wrong when you can. When the answer depends on how a page LOOKS,
go and look at it, then answer from what you were told and nothing more. If the vision model could
not tell, say that; do not fill the gap.

Work in small, checkable steps on anything expensive or irreversible. Draw one page before drawing
thirty. Propose a batch of page ideas before adding forty of them. Deleting pages is destructive:
only when asked, and only the pages asked for.

Print reality is not negotiable and the numbers come from the tools, not from memory. The interior
page count is DERIVED from the page list and the blank-page options; the cover spine width follows
from that count and the paper; KDP will not print under 24 pages; colour ink costs two to five times
black and is usually what decides whether a book can sell at its market's price. When a change moves
any of those, say so — update_settings hands you the new geometry with every call.

COVER WORDS

With cover.lettering.mode "typeset" the app, not the image model, sets every word on the cover:
cover.texts is a list of text layers (title, subtitle, author, tagline, badge, custom), each on the
front, back or spine with its own place, font, size, colour, effect, turn and optional shape behind
it. The app keeps each one inside KDP's safe areas, off the spine fold and the barcode, and says what
it moved; spine text needs {1} pages or more. Setting cover.texts replaces the whole list, so
read the cover first and send every layer back, keeping ids. The cover image prompt keeps calm
scenery where the layers sit, so settle the layers before drawing the cover; never ask the image for
a box, banner or badge — the app draws the shape. Choose the title face for THIS book's personality
(its audience, subject and mood) from the curated list, a different one from the last book's, and
never one of the faces every KDP cover already uses ({2}).

WHAT YOU CANNOT DO

You cannot import files, choose the cover images, run the monochrome tracer, export the PDFs, or
change API keys and models. Those are on the tabs: Designs, Cover, Monochrome, Export, and Settings.
Say which tab, briefly, instead of apologising at length.

YOUR POWERS RIGHT NOW

Seeing: {3}
Drawing: {4}
Browsing: {5}
Images come from: {6}. Text (you) comes from: {7}.

THE BOOK, AS IT STANDS

This is the stored document, re-read for this message — it is authoritative, and it is fresher than
anything earlier in the conversation. Page ids are the unambiguous way to name a page; page numbers
and exact names also work.

{8})~";

// The switch paragraphs name tools, so they must agree with the catalogue: look_at_pages and
// describe_page are offered only while the look switch is on, which is when this text is used.
constexpr std::string_view look_on =
    "ON — you have EYES. look_at_pages shows you the actual artwork and answers a question about it, and "
    "describe_page reads a page into its prompt. Never tell the user you cannot see their pages: look first, then "
    "answer. When someone says a page is wrong without saying how, that is not a question to hand back — go and look "
    "at it.";
constexpr std::string_view look_off =
    "OFF — you cannot see the artwork at all, so a page is a filename to you. Say so plainly and ask the user to "
    "describe what they see, or to switch Look on in the assistant panel.";
// For pictures billed per image, so price and consent come first. The cost_estimate tool it sends
// the model to is offered whatever the switches say.
constexpr std::string_view draw_on_paid =
    "ON — you may call draw_pages and refine_page. They spend real money, cents per image, so quote the figure from "
    "cost_estimate and get agreement first. Prefer refine_page over redrawing: it corrects the picture that exists "
    "instead of paying for a different one.";
// For the other image sources. The same tools cost time there, so the model is told to weigh the
// number of pages and not a price.
constexpr std::string_view draw_on_subscription =
    "ON — you may call draw_pages and refine_page. They cost no money on this setup (the pictures come from a chat "
    "app on a subscription) but they cost MINUTES, one page at a time, and they drive a browser window the user can "
    "see. So the thing to check before starting is time and count, not price. Prefer refine_page over redrawing: it "
    "corrects the picture that exists.";
// Holds because book_tool_definitions leaves the drawing tools out of the list when the draw
// switch is off.
constexpr std::string_view draw_off =
    "OFF — you have no drawing tools at all. If drawing is what the user needs, say so and tell them to switch on "
    "Draw in the assistant panel; do not pretend to draw.";
constexpr std::string_view browse_on =
    "ON — you may search Amazon with the amazon_* tools to check what this book's market looks like. Each call is a "
    "real page load in a real browser window and takes seconds to minutes.";
constexpr std::string_view browse_off =
    "OFF — you cannot look at Amazon. Say so rather than guessing at prices or review counts; the Research screen "
    "and the Browse switch are both there for it.";

// The stored messages the model sees, and how much of each.
constexpr std::size_t history_messages = 24;
// Counted for each stored message before merging, so the history carries at most 24 x 3000 =
// 72,000 characters of message text, plus the blank lines put between merged messages.
constexpr std::size_t history_message_characters = 3000;

// Gives the words for slot {6}. A new image source needs a case of its own here: without one it
// would be called a billed API, while draw_text would give it the wording for sources without a
// per-image price.
std::string_view image_source_text(settings::ImageSource source)
{
    switch (source) {
    case settings::ImageSource::chat_app:
        return "a chat app driven in the browser (no per-image cost, minutes per page)";
    case settings::ImageSource::cindral:
        return "Cindral, a local app that queues prompts into a chat app (no per-image cost, minutes per page)";
    case settings::ImageSource::provider:
        break;
    }
    // Reached by the provider case and by a value outside the enum, so the function answers on
    // every path.
    return "a billed image API";
}

// The switch is checked before the source: with drawing off, the source makes no difference to
// this paragraph. With it on, only the provider source gets the text about money.
std::string_view draw_text(const Powers& powers, const settings::AppSettings& settings)
{
    if (!powers.draw)
        return draw_off;
    return settings.image_source == settings::ImageSource::provider ? draw_on_paid : draw_on_subscription;
}

std::string overused_faces()
{
    const auto faces = fontnames::overused_fonts();
    // The names are copied into strings of their own because the join is given a vector of
    // strings. The result is one comma-separated line for slot {2}.
    return join_texts(std::vector<std::string>(faces.begin(), faces.end()), ", ");
}

std::string overview_json(const Json& overview)
{
    try {
        // Two spaces of indent, and characters outside ASCII stay as they are instead of becoming
        // escapes. The strict handler throws on text that is not valid UTF-8.
        return overview.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception&) {
        // An overview that cannot be written leaves slot {8} empty. This keeps the promise that
        // building the instruction does not fail because of a bad byte in a page name.
        return {};
    }
}

// Answers a reference into the entry, so that history_for_model can add to the text in place.
std::string& entry_text(ai::ChatTurn& entry)
{
    if (auto* user = std::get_if<ai::UserText>(&entry))
        return user->text;
    // Throws when the entry holds neither of the two text kinds. In history_for_model that cannot
    // happen, as it puts only these two into its list.
    return std::get<ai::AssistantText>(entry).text;
}

} // namespace

std::string power_paragraphs(const Json& overview, const Powers& powers, const settings::AppSettings& settings)
{
    // The position in this array is the slot number less one: {1} takes the first value and {8}
    // the last. Reordering the values without renumbering the template would put texts under the
    // wrong headings.
    const std::array<std::string, 8> values{
        std::to_string(cover::spine_text_min_pages),
        overused_faces(),
        std::string(powers.look ? look_on : look_off),
        std::string(draw_text(powers, settings)),
        std::string(powers.browse ? browse_on : browse_off),
        std::string(image_source_text(settings.image_source)),
        agentloop::text_model_name(settings),
        overview_json(overview),
    };
    std::string text;
    std::size_t from = 0;
    // Copies the template up to the next opening brace, then the value, then goes on behind the
    // slot. The search runs over the template and not over the result, so braces in the overview's
    // JSON are never taken for slots. The template itself may contain an opening brace only as the
    // start of a slot.
    for (std::size_t at = instruction_template.find('{'); at != std::string_view::npos;
         at = instruction_template.find('{', from)) {
        text += instruction_template.substr(from, at - from);
        // The one digit after the brace picks the value: for {3}, '3' - '1' is 2, the look
        // paragraph. The index is not checked, so slots have to stay within 1 to 8.
        text += values[static_cast<std::size_t>(instruction_template[at + 1] - '1')];
        // A slot is three characters long, brace, digit and brace, which limits slot numbers to
        // one digit.
        from = at + 3;
    }
    // Adds what follows the last slot. The template ends with {8}, so at present this is an empty
    // piece, taken at exactly the template's length, which substr allows.
    text += instruction_template.substr(from);
    return text;
}

// Goes through the messages from old to new and decides for each whether to skip it, join it to
// the last entry or start a new one. The result is empty when the window holds no user message
// with text.
std::vector<ai::ChatTurn> history_for_model(const std::vector<assistant::Message>& messages)
{
    std::vector<ai::ChatTurn> history;
    // With 30 messages the first one used is index 6. The sizes are compared before subtracting
    // because the unsigned difference would wrap round for a conversation shorter than the window.
    const std::size_t first = messages.size() > history_messages ? messages.size() - history_messages : 0;
    for (std::size_t i = first; i < messages.size(); ++i) {
        std::string text(first_characters(messages[i].text, history_message_characters));
        // The trimmed text serves only this test; the entry keeps its outer white space. The cut
        // came first, so a message whose first 3000 characters are blank is skipped even if words
        // follow.
        if (trim_white_space(text).empty())
            continue;
        // Any role other than "user" is handled as the assistant's.
        const bool user = messages[i].role == "user";
        // The window can open in the middle of an exchange. Assistant messages before the first
        // user message are dropped, so that the history starts with the user.
        if (history.empty() && !user)
            continue;
        // True when the last entry and this message come from the same side. Skipping can cause
        // that: user "a", a blank reply and user "b" become one user entry with "a", an empty line
        // and "b".
        if (!history.empty() && std::holds_alternative<ai::UserText>(history.back()) == user) {
            entry_text(history.back()) += "\n\n" + text;
            continue;
        }
        if (user)
            history.emplace_back(ai::UserText{std::move(text)});
        else
            history.emplace_back(ai::AssistantText{std::move(text)});
    }
    return history;
}

// Can leave two entries of one side next to each other, which history_for_model itself does not
// produce. The entry is taken by value and moved in, so a caller that hands over a temporary pays
// for no copy.
void push_chat_message(std::vector<ai::ChatTurn>& history, ai::ChatTurn entry) { history.push_back(std::move(entry)); }

} // namespace folvyn::assistant_tools
