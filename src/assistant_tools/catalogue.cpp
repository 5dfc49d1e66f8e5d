/*
 * Builds the list of tools a model is offered for one book: name, description, parameter schema
 * and effect. Small helpers assemble the schemas as JSON, the row functions join them with the
 * texts below, and book_tool_definitions puts the rows together according to the switches. A tool
 * whose switch is off is left out of the list entirely. tool_effect then looks up a name in such a
 * list, so it should be given the same list that was offered. The parameter keys must stay equal
 * to those the argument records read.
 */
#include "assistant_tools/catalogue.hpp"

#include "assistant_tools/schemas.hpp"
#include "research_tools/catalogue.hpp"

#include <initializer_list>
#include <string>
#include <utility>

namespace folvyn::assistant_tools {

namespace {

// What each tool tells the model, whole.
constexpr std::string_view book_overview_about =
    R"~(Re-read the whole book: every setting, every page with its prompt and whether it has been drawn, the derived print geometry (interior page count, spine width, margins, what Amazon charges to print a copy), any warnings that would stop it publishing, and what has been exported. The same snapshot is already in your instructions; call this only after you have changed something and want to see the result, or when the conversation has gone on long enough that the snapshot may be stale.)~";
// The descriptions are raw strings that end only at the closing mark with the tilde, so quotes and
// brackets inside them need no escaping.
constexpr std::string_view page_prompt_about =
    R"~(The EXACT text an image model would be sent for one page — the page's subject with the book's style, the art-mode rules and the size instruction already folded in. Use it to check your work after editing a prompt, and before blaming a bad drawing on the model: most disappointing pages are a prompt problem, and this is the prompt.)~";
// The ids this tool lists are what apply_style takes as its styleId.
constexpr std::string_view style_library_about =
    R"~(The user's saved art styles, each with the art mode it belongs to. Read this before writing a style from scratch — applying one the user already keeps is usually better than inventing a new description of the same look.)~";
constexpr std::string_view search_fonts_about =
    R"~(Search the Google Fonts catalogue by family name. Text styles reference families from here exactly as listed, and the app downloads the font on first render — so check a family exists (and has the weight you want) before putting it in a text style, rather than discovering a typo when a title fails to typeset.)~";
constexpr std::string_view cost_estimate_about =
    R"~(What drawing the undrawn pages would cost at the current provider, model and quality, and what this book has already spent. Call it before proposing to draw anything: the answer is the difference between a suggestion and a bill.)~";
// The braces are plain text for the model, and nothing is filled in here. The example shows the
// inner object; the whole call is {"settings":{"pdf":{"padToEven":true}}}, because the schema
// wraps the settings in one required key.
constexpr std::string_view update_settings_about =
    R"~(Change the book's settings. Send ONLY the fields you mean to change — anything you omit keeps its current value, and nested objects merge, so {"pdf":{"padToEven":true}} leaves every other pdf option alone. Returns the exact before/after of each field that moved, plus anything that had to be clamped. Values out of a sane print range are corrected rather than accepted, so read what comes back.)~";
// Speaks of title, elements and complexity, which new_page_schema describes as well, so a change
// to their rules has to be made in both places. The hasText field is explained in the schema
// alone.
constexpr std::string_view add_pages_about =
    R"~(Add pages. Each is a name and a SUBJECT prompt: what this page depicts, and nothing else. Do not repeat the style, the art mode, the line weight, the words 'colouring page', the size, or 'no borders' — all of that is added automatically from the book's own settings, and repeating it in a page prompt fights the composer and makes the book less consistent, not more. The design is yours: write each prompt as the complete visual brief in your own words — what is on the page, where, how large, how things relate, how full or open it is — at whatever composition, density and detail suit the book. The composer adds only print rules. By default the heading is drawn in the image (write it in the prompt, leave 'title' empty). Also say which kinds of thing the page contains ('elements'), which become short structural checks, and your label for how much it carries ('complexity'). Pages arrive with no artwork; drawing them is a separate step the user has to allow.)~";
constexpr std::string_view update_pages_about =
    R"~(Edit existing pages: rename them, rewrite their subject prompts, mark where they stand in the user's review, or override the frame for one page. Send one entry per page and only the fields you are changing. Rewriting a prompt does NOT redraw the page — the artwork it already has stays until something draws it again.)~";
constexpr std::string_view replace_blank_after_about =
    R"~(Replace the automatic blank after a page with an editable artwork page, preserving the printed page count. The new page starts without artwork; edit its prompt and draw or import it. Repeating the call returns the existing back page.)~";
constexpr std::string_view remove_pages_about =
    R"~(Remove pages from the book into its trash, retaining their artwork for undo. Not something to do on your own initiative: only when the user has asked for those specific pages to go. Removing a replacement back restores the owner's automatic blank; removing an owner removes its replacement back too.)~";
constexpr std::string_view reorder_pages_about =
    R"~(Set the order of the book. Give the pages in the order you want them; any page you omit keeps its relative position at the end, so a partial list can move a few pages to the front without listing all forty. Order matters more than it looks in a book with a blank between designs — it decides which side of the spread each design lands on.)~";
// The file names in this tool's answer are the input of restore_page_version, whose text and
// schema both refer to page_versions by name.
constexpr std::string_view page_versions_about =
    R"~(Every drawing a page has had, newest first, with what produced each one — 'generated', 'refined: <what was asked>', 'imported'. Nothing is ever written over, so a redraw that made a page worse is always recoverable. Read this before telling anyone a page is lost, and read it after a refine that went wrong so you can name the version to go back to.)~";
constexpr std::string_view restore_page_version_about =
    R"~(Put an earlier drawing back on a page. This is the undo for a redraw or a refine that came back worse — and it is itself reversible, because the drawing being replaced joins the history in its turn. Get the file name from page_versions. Costs nothing: the picture is already on disk.)~";
// Sends the model to style_library by name. Tool names inside these texts are not tied to the rows
// below, so renaming a tool means searching the texts too.
constexpr std::string_view apply_style_about =
    R"~(Apply one of the user's saved styles to the whole book. This sets the style text AND the art mode the style belongs to, because the two are not independent — papercut is only meaningful as monochrome, and bold-and-easy only as line art. Get the ids from style_library.)~";
constexpr std::string_view look_at_pages_about =
    R"~(LOOK at the artwork on one or more pages and answer a question about what is actually there. This is your only way to see a drawing — you are a text model, and without this tool a page is a filename to you. Reach for it whenever the answer depends on how a page LOOKS: the user saying a page is wrong without saying how, checking whether a set of pages share one style, judging whether a design is too busy or too sparse to colour, or verifying that a page matches its own prompt. Ask a specific question — 'what is anatomically wrong with the bear' beats 'describe this' — and pass several pages when the question is a comparison. Costs one cheap vision call however many pages you send. Report what it tells you honestly, including that it could not tell.)~";
// Contrasts itself with look_at_pages, which is offered under the same switch, so the model has
// the other choice whenever it reads this.
constexpr std::string_view describe_page_about =
    R"~(Look at a page's existing artwork and REPLACE that page's prompt with a description of what is drawn there. This is how an IMPORTED page — a scan, or something drawn elsewhere — gets a prompt at all, so that it can be redrawn or so the rest of the book can be written to match it. Costs one cheap vision call. Use look_at_pages instead when you only want to know what is on a page: this one overwrites the prompt.)~";
// Names no batch size: the ceiling for one call stands in the description of the limit parameter.
constexpr std::string_view draw_pages_about =
    R"~(Draw the artwork for pages that have a prompt. This SPENDS MONEY — one image model call per page, a minute or more each — so say what it will cost and get agreement before calling it, and prefer drawing one page first so the style can be judged before the other thirty are paid for. Pages are drawn one at a time and a failure on one does not stop the rest. Whatever a page had before is replaced, and its review verdict is cleared, because a verdict is about a specific image.)~";
constexpr std::string_view draw_cover_about =
    R"~(Draw the front or back cover from cover.frontPrompt / cover.backPrompt. This SPENDS MONEY — one image call, the largest image in the book — so agree the prompt with the user first. Draw the FRONT first: with cover.matchFront on, the back is drawn with the finished front attached as a reference so the two read as one piece, and a back drawn before its front has nothing to match. The front needs a frontPrompt; the back does not need a backPrompt. Whatever the panel had before stays in the cover history.)~";
constexpr std::string_view refine_page_about =
    R"~(Redraw ONE page with a correction applied, feeding its current artwork back in — so a page that is nearly right gets corrected instead of replaced by a fresh drawing of the same subject. This is almost always what you want over redrawing: re-rolling loses whatever was already working, and in a book where every page has to look like one hand drew it, that is usually worse than the flaw. Costs one image call. The instruction should name the one thing to change, not restate the whole page.)~";

// The schema type is string, so a position is sent as the text "7" and not as the number 7.
constexpr std::string_view page_ref_text =
    "A page, given as its id, its 1-based position in the book ('7'), or its exact name. Ids are the only "
    "unambiguous form and are in book_overview; a name that two pages share is rejected rather than guessed at.";

// The base of the other schema helpers. An empty description leaves the key out: node("string") is
// just {"type":"string"}.
Json node(std::string_view type, std::string_view description = {})
{
    // The doubled braces matter: they make an object with one pair, where a single pair of braces
    // round the two values would make a list of them.
    Json schema{{"type", std::string(type)}};
    if (!description.empty())
        schema["description"] = std::string(description);
    return schema;
}

Json text_list(std::initializer_list<std::string_view> texts)
{
    // Starts as an array, because a fresh Json is null and would stay null when there are no texts
    // to add.
    Json list = Json::array();
    for (std::string_view text : texts)
        list.push_back(std::string(text));
    return list;
}

// Takes the schema by value, adds the allowed values and hands it back, so it can wrap a node call
// in place. The front and back choice becomes {"type":"string","enum":["front","back"]}.
Json with_enum(Json schema, std::initializer_list<std::string_view> choices)
{
    schema["enum"] = text_list(choices);
    return schema;
}

// The description belongs to the list as a whole. A description for the single entry has to be
// part of the items schema passed in, as with page references.
Json list_of(Json items, std::string_view description = {})
{
    Json schema = node("array", description);
    schema["items"] = std::move(items);
    return schema;
}

// An object schema; "required" only when some key is.
Json object_schema(Json properties, std::initializer_list<std::string_view> required = {})
{
    Json schema{{"type", "object"}, {"properties", std::move(properties)}};
    if (required.size() != 0)
        schema["required"] = text_list(required);
    return schema;
}

// Json::object() and not a default Json, which is null: a tool without arguments still needs
// "properties" to be an object.
Json no_arguments() { return object_schema(Json::object()); }

// The parameters of the four tools that work on one page and need nothing else: page_prompt,
// replace_blank_after, page_versions and describe_page. The key is the one PageArg reads.
Json page_argument() { return object_schema({{"page", page_ref_schema()}}, {"page"}); }

// Describes one entry of add_pages. Only name and prompt are required. The kinds of element are
// listed in the description and not as an enum, so the schema itself lets other words through,
// while complexity is limited to its three values.
Json new_page_schema()
{
    return object_schema(
        {
            {"name", node("string", "A short label, shown in the page list and used for the artwork's file name.")},
            {"prompt",
                node("string",
                    "The page's complete visual brief in your own words: content, arrangement, density, detail and "
                    "any exact text, including the heading when it is drawn in the image. No house style or print "
                    "rules.")},
            {"elements",
                list_of(node("string"),
                    "The kinds of thing on the page, from: person, animal, plant, furniture, object, vehicle, "
                    "building, fabric, food, scenery, pattern.")},
            {"complexity",
                with_enum(node("string",
                              "Your own label for how much the page carries relative to the book's style. It caps "
                              "nothing and does not change the image prompt; write the density into the prompt "
                              "itself."),
                    {"simple", "medium", "rich"})},
            {"hasText",
                node("boolean",
                    "True when the image body contains instructions, words, numerals or symbols. An app-rendered "
                    "title alone does not set this. Put exact body text in the prompt.")},
            {"title",
                node("string",
                    "Leave empty by default: the heading is drawn in the image, written in the prompt. Set it only "
                    "when the user wants the app to typeset the heading; the app then measures it and removes its "
                    "height from the image area, and the prompt must leave the heading (and any blank title zone) "
                    "out.")},
        },
        {"name", "prompt"});
}

// The required key is the page list; the position may be left out. A position of 1 means before
// the present first page, and no position means the end, which is why the argument record keeps it
// as an optional.
Json add_pages_schema()
{
    return object_schema({{"pages", list_of(new_page_schema(), "The pages to add, in order.")},
                             {"at", node("integer", "1-based position to insert before. Omit to append at the end.")}},
        {"pages"});
}

// Describes one entry of update_pages. Only the page reference is required, because a missing key
// tells that the field is to stay as it is. Several descriptions point to add_pages for the rules,
// so that tool has to remain in the same list.
Json page_update_schema()
{
    // For the frame, null and a missing key differ: null goes back to the book's setting, a
    // missing key changes nothing. The schema therefore has to allow null explicitly.
    Json nullable_boolean = node("boolean", "Per-page frame override. null inherits the book's setting.");
    nullable_boolean["nullable"] = true;
    // Built ahead of the object, like the boolean, because the nullable mark is added after node
    // has made the schema. Both are moved into the properties and not used again.
    Json nullable_number = node("number");
    nullable_number["nullable"] = true;
    return object_schema(
        {
            {"page", page_ref_schema()},
            {"name", node("string")},
            {"prompt", node("string", "The new subject. Subject only — see add_pages.")},
            {"elements", list_of(node("string"), "Replace the page's element list — see add_pages.")},
            {"complexity", with_enum(node("string"), {"simple", "medium", "rich"})},
            {"hasText", node("boolean", "Whether the page shows lettering — see add_pages.")},
            {"title",
                node("string",
                    "Replace the optional app-rendered page title; empty removes it. Position and height are "
                    "automatic.")},
            {"status",
                with_enum(node("string",
                              "Where the page stands in the user's review. Only ever set this to reflect something "
                              "the USER has told you; you cannot see the artwork, so you cannot judge it."),
                    {"unreviewed", "done", "needs-refinement"})},
            {"borderEnabled", std::move(nullable_boolean)},
            {"inkDarknessSkip",
                node("boolean", "True keeps this page's original ink darkness, bypassing the book's equalizer.")},
            {"borderZoom", std::move(nullable_number)},
        },
        {"page"});
}

// The one key is both the property and the required entry, so the two cannot drift apart.
// remove_pages passes "pages" and reorder_pages passes "order", the keys PageListArg and OrderArg
// read.
Json page_list_argument(std::string_view key)
{
    return object_schema({{std::string(key), list_of(page_ref_schema())}}, {key});
}

// Rows 1 to 14 of the catalogue: offered whatever the switches say.
std::vector<ToolDescriptor> fixed_tools()
{
    // The order of the pushes is the order in the list. The rows here are marked read or write and
    // none is costly; the costly ones are added by the two functions below.
    std::vector<ToolDescriptor> tools;
    tools.push_back(book_tool_descriptor("book_overview", ToolEffect::read, book_overview_about, no_arguments()));
    tools.push_back(book_tool_descriptor("page_prompt", ToolEffect::read, page_prompt_about, page_argument()));
    tools.push_back(book_tool_descriptor("style_library", ToolEffect::read, style_library_about, no_arguments()));
    // The query is not marked as required, which fits QueryArg: a call without it is read as an
    // empty query.
    tools.push_back(book_tool_descriptor("search_fonts", ToolEffect::read, search_fonts_about,
        object_schema(
            {{"query", node("string", "Part of a family name, e.g. 'baloo'. Empty lists a few families.")}})));
    tools.push_back(book_tool_descriptor("cost_estimate", ToolEffect::read, cost_estimate_about, no_arguments()));
    // The settings schema comes from schemas.hpp and is nested under "settings". SettingsArg takes
    // the value as sent, so this schema describes the shape to the model but the record does not
    // enforce it.
    tools.push_back(book_tool_descriptor("update_settings", ToolEffect::write, update_settings_about,
        object_schema({{"settings", book_settings_schema()}}, {"settings"})));
    tools.push_back(book_tool_descriptor("add_pages", ToolEffect::write, add_pages_about, add_pages_schema()));
    tools.push_back(book_tool_descriptor("update_pages", ToolEffect::write, update_pages_about,
        object_schema({{"updates", list_of(page_update_schema())}}, {"updates"})));
    tools.push_back(
        book_tool_descriptor("replace_blank_after", ToolEffect::write, replace_blank_after_about, page_argument()));
    tools.push_back(
        book_tool_descriptor("remove_pages", ToolEffect::write, remove_pages_about, page_list_argument("pages")));
    // A partial list is allowed, as the description explains, and the schema does not ask for a
    // minimum length.
    tools.push_back(
        book_tool_descriptor("reorder_pages", ToolEffect::write, reorder_pages_about, page_list_argument("order")));
    tools.push_back(book_tool_descriptor("page_versions", ToolEffect::read, page_versions_about, page_argument()));
    // Both keys are required, since a file name alone does not say which page is to get the
    // drawing back.
    tools.push_back(book_tool_descriptor("restore_page_version", ToolEffect::write, restore_page_version_about,
        object_schema(
            {{"page", page_ref_schema()},
                {"file",
                    node("string", "The file name of the version to restore, exactly as page_versions gives it.")}},
            {"page", "file"})));
    // The key is styleId in camel case, as StyleArg reads it, although the member there is
    // style_id.
    tools.push_back(book_tool_descriptor("apply_style", ToolEffect::write, apply_style_about,
        object_schema({{"styleId", node("string")}}, {"styleId"})));
    return tools;
}

// Both tools are marked costly although they draw nothing, as their descriptions announce a vision
// call.
void add_looking_tools(std::vector<ToolDescriptor>& tools)
{
    // The limit of six pages is told in words only; the schema carries no maximum, so a longer
    // list still fits it.
    tools.push_back(book_tool_descriptor("look_at_pages", ToolEffect::costly, look_at_pages_about,
        object_schema({{"pages",
                           list_of(page_ref_schema(),
                               "Which pages to look at, up to six. Pages with no artwork yet cannot be looked "
                               "at.")},
                          {"question", node("string", "What you want to know about them. Specific beats general.")}},
            {"pages", "question"})));
    // This tool also replaces the page's prompt. A row holds a single effect, and the costly one
    // is used here instead of write.
    tools.push_back(book_tool_descriptor("describe_page", ToolEffect::costly, describe_page_about, page_argument()));
}

// The three tools that make pictures. They appear only with the draw switch on, which is what the
// paragraph about drawing being off relies on.
void add_drawing_tools(std::vector<ToolDescriptor>& tools)
{
    // No key is required. Leaving out pages asks for the undrawn pages that have a prompt, which
    // is not the same as sending an empty list, and DrawArg keeps the two apart.
    tools.push_back(book_tool_descriptor("draw_pages", ToolEffect::costly, draw_pages_about,
        object_schema({{"pages",
                           list_of(page_ref_schema(),
                               "Which pages to draw. Omit to draw every page that has a prompt and no artwork "
                               "yet.")},
            {"limit",
                node("integer",
                    "Stop after this many. Defaults to a small batch; the hard ceiling is 12 per call.")}})));
    // The slot has no default on purpose of the call's shape: CoverArg refuses a call without it,
    // so the schema marks it as required too.
    tools.push_back(book_tool_descriptor("draw_cover", ToolEffect::costly, draw_cover_about,
        object_schema({{"slot", with_enum(node("string", "Which panel to draw."), {"front", "back"})}}, {"slot"})));
    // Takes one page and not a list, so correcting several pages takes several calls.
    tools.push_back(book_tool_descriptor("refine_page", ToolEffect::costly, refine_page_about,
        object_schema({{"page", page_ref_schema()},
                          {"instruction",
                              node("string",
                                  "What to change, in plain words, and ONLY what to change: 'give every pine tree a "
                                  "visible trunk down to the ground', 'the left hand has six fingers'. Do not restate "
                                  "the scene or the style — the picture itself carries both, and describing them "
                                  "again is how a correction turns into a fresh drawing.")}},
            {"page", "instruction"})));
}

} // namespace

// The helpers above call this before its definition, through the declaration in the headers. Each
// call makes a new schema, so the caller can move it into its own without affecting another tool.
Json page_ref_schema() { return node("string", page_ref_text); }

// Copies the name and description into strings, so the row does not depend on the views after the
// call, and moves the parameters in.
ToolDescriptor book_tool_descriptor(
    std::string_view name, ToolEffect effect, std::string_view description, Json parameters)
{
    // The values go in by position, so their order has to follow the members of ToolDescriptor.
    // The fourth is false for every row built through this function.
    return ToolDescriptor{std::string(name), std::string(description), std::move(parameters), false, effect};
}

// The order is fixed: the 14 standing tools, then two for looking, three for drawing, and last the
// research tools. With all switches off the list has 14 rows; with look and draw on and browse off
// it has 19. The list is built anew for each call, so the caller may change or move its copy.
std::vector<ToolDescriptor> book_tool_definitions(const Powers& powers)
{
    std::vector<ToolDescriptor> tools = fixed_tools();
    if (powers.look)
        add_looking_tools(tools);
    if (powers.draw)
        add_drawing_tools(tools);
    if (powers.browse) {
        // Moves the rows out of the list the call answers, so that has to be a list made for this
        // call and not one that is shared.
        for (ToolDescriptor& tool : research_tools::research_tool_definitions())
            tools.push_back(std::move(tool));
    }
    return tools;
}

// Compares names exactly and answers the effect of the first match, so a name should occur once in
// the list.
ToolEffect tool_effect(const std::vector<ToolDescriptor>& tools, std::string_view name)
{
    for (const ToolDescriptor& tool : tools) {
        if (tool.name == name)
            return tool.effect;
    }
    // A name that is not in the list counts as read. With drawing off, draw_pages is such a name
    // and gives read although its row would say costly, so this answer does not tell whether a
    // tool was offered.
    return ToolEffect::read;
}

} // namespace folvyn::assistant_tools
