/*
 * Writes the prompt that asks a text model for a whole book plan. The text runs from the user's
 * brief through the standing instructions, category suggestions and a JSON skeleton to the page
 * count and the author list. Most paragraphs are fixed text, with the idea's numbers and choices
 * worked into some of them. One page layout underlies it all: three opening pages, the designs
 * from position 4 on, and one closing page. The page order, the sample positions and the totals
 * each rely on that layout and have to change together.
 */
#include "bookplan/prompt.hpp"

#include "authors/authors.hpp"
#include "json/enum_text.hpp"
#include "json/json_text.hpp"
#include "base/unicode.hpp"
#include "categories/categories.hpp"
#include "fontnames/fontnames.hpp"
#include "model/page_parts.hpp"
#include "bookplan/warnings.hpp"
#include "base/join.hpp"

#include <algorithm>
#include <array>

namespace folvyn::bookplan {

namespace {

// Counted in characters, not bytes, and applied only to text that goes through wrapped. The user's
// brief, the typeface guide and the JSON skeleton keep their own line breaks.
constexpr std::size_t line_width = 100;
constexpr std::string_view store_name = "amazon.com";
// Used only in the wording of the cover paragraph; nothing here works out the book's page count or
// holds a spine text back.
constexpr std::uint32_t spine_text_min_pages = 80;

// Matched by position with the names of model::ElementKind in element_list. A new or moved kind
// needs the same change here, or a name is printed with another kind's hint.
constexpr std::array<std::string_view, 11> element_hints{
    "people, children, faces, hands, characters",
    "animals, birds, fish, insects, dinosaurs, creatures",
    "plants, trees, flowers, leaves, grass, gardens",
    "chairs, tables, beds, shelves, benches",
    "tools, toys, cups, books, lamps, bags, instruments",
    "cars, bikes, boats, trains, planes, rockets",
    "houses, castles, shops, bridges, towers, interiors' walls and windows",
    "blankets, curtains, cushions, clothing, flags, tents",
    "food, drink, cakes, fruit, dishes",
    "sky, clouds, sun, water, hills, ground, weather",
    "decorative pattern, mandalas, mosaics, tangles",
};

// The shortest decimal form: 8.5, 11, 8.25.
std::string number_text(double value)
{
    // Whole numbers lose their ".0", so 11.0 is written as 11, while 8.5 stays as it is. The same
    // text goes into the format line and into the skeleton's JSON numbers.
    std::string text = format_f64(value);
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text;
}

// The paragraph broken into lines of at most 100 characters where a space
// stands; lines after the first start with `indent`.
std::string wrapped(std::string_view text, std::string_view indent = "")
{
    std::string out;
    std::size_t line = 0;
    std::size_t pos = 0;
    // Splits at single spaces only; a line break inside the text counts as part of a word. A word
    // longer than the limit is not cut and gets a line to itself.
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        const std::size_t width = code_point_count(word);
        // The 1 is the space before the word: after 96 characters a word of 3 still fits at
        // exactly 100, and one of 4 starts a new line. Testing for a line above zero keeps the
        // first word from causing an empty line.
        if (line > 0 && line + 1 + width > line_width) {
            out += "\n";
            out += indent;
            // The indent counts towards the new line's width, so indented lines keep to the same
            // limit.
            line = indent.size();
        } else if (line > 0) {
            out += " ";
            ++line;
        }
        out += word;
        line += width;
        pos = end + 1;
    }
    return out;
}

// The phrase is set into the middle of two sentences, one in format_line and one in cover_plan, so
// it starts in lower case and has no full stop.
std::string art_description(model::ArtMode mode)
{
    switch (mode) {
    case model::ArtMode::line_art:
        return "black line art on white that a reader colours in (open outlines, no solid fills)";
    case model::ArtMode::monochrome:
        return "solid two-tone black-on-white artwork, papercut or linocut style (the black shapes ARE the artwork)";
    case model::ArtMode::grayscale:
        return "neutral greyscale ink on white; the requested style determines whether it uses clean outlines or "
               "shading. Greyscale does not require pencil texture or prohibit outlines";
    case model::ArtMode::color:
        return "finished full-colour artwork printed as drawn, which the reader does not colour in — an activity "
               "book, a workbook or a picture book";
    }
    return "";
}

std::string element_list()
{
    std::vector<std::string> items;
    // The names come from the enum itself, so the prompt offers the spelling the program uses. The
    // loop runs over the hints, and the enum must have at least as many kinds.
    const auto names = variant_names<model::ElementKind>();
    for (std::size_t i = 0; i < element_hints.size(); ++i)
        items.push_back("\"" + std::string(names[i]) + "\" (" + std::string(element_hints[i]) + ")");
    return join_texts(items, ", ");
}

// The result is also a valid JSON array, since reply_skeleton puts it straight into the "samples"
// object: 4, 8 and 13 give "[4, 8, 13]", and no positions give "[]".
std::string sample_list(const std::vector<std::uint32_t>& positions)
{
    std::vector<std::string> parts;
    for (std::uint32_t p : positions)
        parts.push_back(std::to_string(p));
    return "[" + join_texts(parts, ", ") + "]";
}

// Puts the user's own words at the head of the prompt. A blank topic or house style is replaced by
// a request that the model choose one, while the other blank fields are left out altogether. The
// texts are trimmed but not wrapped, so line breaks within them survive.
std::string brief_sections(const IdeaSpec& spec)
{
    std::string out;
    if (!is_blank(spec.topic))
        out += "The book is about: " + trimmed(spec.topic);
    else
        out += "Choose a strong, commercially appealing subject yourself, and say what you chose in the title.";
    if (!is_blank(spec.audience))
        out += "\nAudience: " + trimmed(spec.audience);
    if (!is_blank(spec.style_prompt)) {
        out += "\nHouse style (already chosen";
        if (!is_blank(spec.style_name))
            out += ", \"" + trimmed(spec.style_name) + "\"";
        out += "): " + trimmed(spec.style_prompt);
    } else {
        out += "\nNo house style is set yet — propose one in the `style` field.";
    }
    if (!is_blank(spec.notes))
        out += "\nAlso respect: " + trimmed(spec.notes);
    if (!is_blank(spec.avoid))
        out += "\nNever plan a page around, or include on any page: " + trimmed(spec.avoid);
    if (!is_blank(spec.market))
        out += "\n\n--- Market research ---\n" + trimmed(spec.market) + "---\n";
    if (!spec.references.empty()) {
        const std::size_t n = spec.references.size();
        // The cover count is held to the number of pictures: with 5 references and 2 covers the
        // text speaks of the first 2 and the remaining 3. With 3 references and a cover count of 7
        // it says 3 covers and leaves out the interior sentence. Only the counts are written, not
        // the paths, so the pictures have to be attached in list order, covers first.
        const std::size_t covers = std::min<std::size_t>(n, spec.cover_references);
        out += "\n\nAttached are pictures from real listings in this market.";
        if (spec.cover_references > 0)
            out += " The first " + std::to_string(covers) +
                " are COVERS: read how they compose, how much they carry, and whether the title still reads at "
                "thumbnail size — that is what wins the click. Use them for the title, the cover and the listing, "
                "NOT for the interior pages.";
        if (spec.cover_references < n)
            out += " The remaining " + std::to_string(n - covers) +
                " are SAMPLE INTERIOR PAGES — what the reader actually gets. Read them as market information — how "
                "dense the artwork is, how much white space a page carries, how complex a single subject gets, "
                "whether a page is busy or calm — because that is what buyers here already get. How your pages "
                "answer it is your design decision.";
        out += " Do NOT reproduce what any of them show; those subjects are already taken, and the point is to fit "
               "the market with something it does not already have.";
    }
    return out;
}

// A lead line and its items, each item wrapped on its own with its later
// lines indented under the item's text.
std::string wrapped_list(std::string_view lead, const std::vector<std::string>& items, std::string_view indent)
{
    std::string out = wrapped(lead);
    // Wrapping item by item keeps each one on a line of its own. The indent is as wide as the
    // item's marker, three characters for "1. " and two for "- ", so later lines stand under the
    // text.
    for (const std::string& item : items)
        out += "\n" + wrapped(item, indent);
    return out;
}

std::string format_line(const IdeaSpec& spec, const std::string& n, const std::string& art)
{
    return wrapped("Format: " + number_text(spec.trim.width) + " x " + number_text(spec.trim.height) + " inch pages, " +
        n + " designs, artwork is " + art + ".");
}

// Sets the layout other parts count on. With 24 designs the openings are entries 1 to 3, the
// designs 4 to 27 and the closing page 28. The 4 and the 3 in default_sample_positions, cover_plan
// and compose_plan_prompt all follow from this list.
std::string page_order(const std::string& n)
{
    return wrapped_list("Write " + n +
            " DISTINCT main-content designs, plus three opening pages and one final review page. The pages array "
            "must contain " +
            n + " + 4 entries, in this order:",
        {
            "1. An interior title/welcome page with the exact book title drawn inside the image.",
            "2. An ownership page titled \"This Book Belongs To\", with an empty name line and a relevant "
            "illustration.",
            "3. A \"How to Use This Book\" page with exact, short instructions appropriate to the audience.",
            "4. The " + n + " main-content designs.",
            "5. A final \"Thank You\" page inviting an honest Amazon review in neutral wording, for example: "
            "\"Thank you for spending time with this book. You can share an honest review on Amazon to help other "
            "readers.\" For a children's book, address the note to the parent or grown-up.",
        },
        "   ");
}

// The last sentence explains why samples start at 4: PlannedSamples holds 1-based positions in the
// complete pages list, so counting designs alone would point three entries too early.
constexpr std::string_view supporting_pages_rule =
    "Never request a positive review or a particular star rating, offer a reward, or invent a review URL or QR "
    "code. Do not invent author names, copyright ownership, publisher names or ISBNs. These supporting pages count "
    "toward the physical page count, not the promised activity/design count. List exactly the requested "
    "main-content count in the listing. Cover sample numbers are positions in the complete pages array, including "
    "the three opening pages, and must name main-content pages.";

constexpr std::string_view designer_role =
    "YOU ARE THE DESIGNER. You choose the composition, density, symmetry, viewpoint, scale, level of detail and "
    "number of elements of every page, page by page. The app imposes no layout, no element count and no "
    "simplicity: it passes what you write to the image model as written, and adds only the print rules (the page "
    "shape, the art-mode palette, a borderless page inside a small margin, exact lettering, and a check that every "
    "object is soundly built).";

// The quoted names are the JSON keys that the page table in plan.cpp reads, so they must match it
// letter for letter. The key "texts" is missing from the list because complete_page_lettering says
// that a new plan has none.
std::string design_fields(const std::string& n)
{
    return wrapped_list("For each of the " + n + " designs write:",
        {
            "- \"name\": a short label of 2-4 words for the page list.",
            "- \"title\": empty by default. The heading is drawn in the image and given once in the image prompt; "
            "fill a title only when the user explicitly asks for manual app-rendered titles.",
            "- \"hasText\": true only when the image itself contains instructions, words, numerals or symbols.",
            "- \"prompt\": the complete page. On activity and supporting pages: the exact heading once, then every "
            "instruction, exercise item, answer choice and blank, laid out clearly. On illustration pages: a "
            "complete visual brief of what is on the page, where, how large, how things relate and overlap and how "
            "full or open the page is; concrete visible nouns and positions rather than moods; the structure and "
            "rhythm of many small things rather than a bare vague plural. Example brief shapes, offered as examples "
            "and not as templates: FOCAL PAGE (one large subject with a few supporting details), INTEGRATED "
            "COMPOSITION (several subjects that overlap and relate in one picture), COLLECTION OR SPECIMEN PAGE (a "
            "set of related things arranged on the page), SCENE WITH DEPTH (foreground, middle ground and "
            "background), PATTERN OR MANDALA (a repeating or radial design).",
            "- \"elements\": the kinds of thing the page contains, chosen from exactly this list: " + element_list() +
                ". The app turns them into short structural checks for exactly those things.",
            "- \"complexity\": one of simple, medium or rich, your own label. It does not cap the number of elements "
            "and does not change the image prompt.",
        },
        "  ");
}

std::string prompt_rules(const std::string& n)
{
    return wrapped("Rules for the prompts: no drawing style, line weight, colour, or mention of a colouring page; "
                   "the house style is applied separately to every page. No whole-page border, frame, logo or "
                   "repeated page title; activity panels and answer boxes are allowed. Illustration-only pages need "
                   "no lettering; activity and supporting pages include their exact body text, and answer areas "
                   "stay empty. Vary the " +
        n +
        " pages: clearly different subjects, settings and viewpoints. Print facts for the audience: every region "
        "meant for colour is large enough for the reader's crayons or pens, lines print at 0.75 pt or heavier (the "
        "line weight is set in the style, never per page), and lettering is readable at print size.");
}

// Kept apart from the prompt rules because it governs the shared field: the style goes with every
// page, so an object named there would turn up on all of them.
constexpr std::string_view style_field_rule =
    "The \"style\" field is the look shared by every page: the hand, the line quality, the shape language and the "
    "level of detail, and nothing else. Never put objects, props or scenery in it: a style that names props puts "
    "them on every page. If the house style names props, rewrite it as a look only and give the props to the pages "
    "that suit them.";

// States the default that the skeleton shows in practice, with its empty page title and empty
// "textStyles". The exception for titles set by the app follows in the next paragraph, so the two
// have to stay in this order and agree.
constexpr std::string_view complete_page_lettering =
    "COMPLETE-PAGE LETTERING: by default the image model draws the complete page, including its headings and all of "
    "its text. Set every page title to the empty text and the top-level textStyles to an empty list. Give each "
    "exact heading once, in its image prompt. A new plan has no page texts, no x/y positions and no wrap-width "
    "coordinates, and reserves no empty header. Use \"typography\" to define shared readable letterforms, casing, a "
    "heading/body size hierarchy and spacing; dotted or outline exercise letters only where the activity needs "
    "them. Font names are visual references, not guaranteed typesetting. No Google Fonts specimen workflow is "
    "required by default. hasText is true for any image with headings, words, numerals or mathematical symbols.";

constexpr std::string_view app_rendered_titles =
    "Use app-rendered titles only when the user explicitly asks for them. Then add one textStyles entry with the id "
    "\"page-title\", the requested font and size, and put the heading in the page title instead of the image "
    "prompt; the app reserves its measured title area. Preserve existing books.";

constexpr std::string_view exercise_checks =
    "Before returning JSON, solve each exercise internally. Check every quantity against its total. A single-answer "
    "question has exactly one correct choice, and its position varies. Leave blanks unsolved, do not label counting "
    "groups with their answers, and really scramble items that are to be put in order. Give the exact options. "
    "Instructions, examples and answer areas must agree. Use only element kinds present. Describe geometric puzzles "
    "concretely and never claim that they have been verified.";

// The skeleton writes the art mode chosen in the idea, so the model sees color there only when
// that mode was chosen. This paragraph keeps it from changing the mode on its own.
constexpr std::string_view colour_rule =
    "Colour is the user's decision, never the planner's: a book is BLACK AND WHITE unless the user asked for "
    "colour. The setup's artMode is color only when the user asked for colour, and colour is never mentioned in the "
    "style or a page prompt unless the art mode is color.";

constexpr std::string_view self_consistency_rule =
    "Keep every page consistent with itself: a page that says ten items names ten, each one counted.";

// The cover's look and prompts, the lettering it may carry with the list of
// typefaces to choose from, and the sample grid on the back.
std::string cover_plan(const IdeaSpec& spec, const std::string& art)
{
    // The last design's position: 24 designs end at 27, just before the closing page. The sum is
    // done in 64 bits so that a very large design count does not wrap round to a small number.
    const std::string last = std::to_string(std::uint64_t(spec.design_count) + 3);
    // Copied into strings because join_texts is given a list of strings.
    const std::vector<std::string> avoided(avoided_cover_faces().begin(), avoided_cover_faces().end());
    // Two wrapped paragraphs with the typeface guide between them. The guide is added as it is,
    // since wrapping would run over its own line breaks. The limits quoted here, such as a
    // rotation of -15 to 15 degrees and up to six samples, are plain text that repeats what
    // sanitize_cover_texts and convert.hpp apply, so changing a limit there means changing the
    // wording here.
    return wrapped(
               "The cover, planned in the \"cover\" object, is printed in full colour and sells the book. Its "
               "\"style\" is the cover's own look (medium, palette, lighting, rendering), readable at thumbnail size "
               "and separate from the interior style: the pages are " +
               art +
               ", the cover almost never is. It is a look only. \"frontPrompt\" is a complete full-colour, "
               "full-bleed visual brief. The app generates artwork only by default, so includeTitle and "
               "includeSubtitle are false and coverTexts and lettering are omitted unless the user explicitly asked "
               "for cover wording; then the scenery behind the wording is described as calm. Never ask for a blank "
               "box, banner, panel, plaque, label or empty white rectangle, and put no text in the prompt. Cover "
               "texts, only when the user asks for cover words, are layers with slot (front, back or spine), role "
               "(title, subtitle, author, tagline, badge or custom), text (empty on a title, subtitle or author "
               "prints the book's own), font, size (fit or a point size), x and y placing the layer's anchor "
               "(top-left, top, top-right, left, center, right, bottom-left, bottom, bottom-right) in percentages of "
               "the slot's safe area, w and h its box, align (left, center or right), color (a #hex fill, or empty "
               "for automatic), effect (none by default; outline, shadow or glow only when requested), rotation (-15 "
               "to 15 degrees, for a badge), and shape (none, circle, tag or ribbon behind a badge) with shapeColor. "
               "The font is one family from this list, chosen for this book's personality:") +
        "\n" + fontnames::typeface_guide() + "\n" +
        wrapped("Never use a font outside the list, and never one of these overused faces (" +
            join_texts(avoided, ", ") +
            "). Add a spine line only where the book suits one: KDP prints spine text only from " +
            std::to_string(spine_text_min_pages) +
            " pages. \"backPrompt\" describes scenery, never an empty box: the app's own cover prompt keeps the "
            "barcode corner and the sample grid clear. The \"samples\" object: \"pages\" lists up to six page "
            "numbers, 1-based positions in the pages array between 4 and " +
            last +
            " that name main-content designs, in the order shown; \"rows\" is 1 or 2; \"gapIn\" (default 0.2 "
            "inches), \"radiusIn\" (default 0.05), \"originalArt\" (for a tracing or greyscale book), "
            "\"cardWidthIn\" (null fits the grid to the panel), \"xIn\" and \"yIn\" (null centres the grid on that "
            "axis) may be omitted or null.");
}

// Separate from cover_plan so that the model can tell taste from format: the paragraph above
// describes the fields to fill in, this one only how to fill them well.
constexpr std::string_view cover_advice =
    "Cover advice (the app enforces none of it): name a real medium with its visible traces, the surface and one "
    "named light source; name a tradition; use a palette of 3 to 5 named colours; show one focal subject readable "
    "at thumbnail size, in concrete nouns; keep calm space for any requested title; avoid the tells of a generic AI "
    "cover (plastic shading, random glow, meaningless detail, symmetrical clutter); make the back a quieter "
    "continuation of the front with room for the sample grid; for a colouring book, show one of its own designs on "
    "the front as line art partly coloured in.";

// The figures 4000, 7 and 3 repeat the listing limits in convert.hpp as plain words. If the two
// drift apart, the model writes text that the conversion then cuts.
constexpr std::string_view listing_rules =
    "Also write the KDP listing, using the same market evidence: the title and subtitle carry the phrase shoppers "
    "type (the title is what Amazon indexes most heavily). The description is up to 4000 characters, the promise "
    "first, then what is inside; simple <b> and <br> tags are allowed and nothing else. Keywords are exactly 7 "
    "phrases, each under 50 characters, phrases rather than single words, with no words already in the title. "
    "Categories are up to 3 distinct KDP picker placement paths with exact category > subcategory > placement "
    "names, taken only from current picker evidence: never invent them or force them to three, give only verified "
    "ones, and an empty list when none is verified. Category corrections affect listing metadata only; preserve "
    "page prompts, styles and cover art.";

// The standing instructions after the user's brief, one paragraph each: the
// format and page order, what each design carries, the rules for prompts,
// style and lettering, the checks, the cover and the listing.
std::string body(const IdeaSpec& spec)
{
    const std::string n = std::to_string(spec.design_count);
    const std::string art = art_description(spec.art_mode);
    // The order is part of the prompt: the page order comes before the rules that refer to the
    // opening and closing pages, and general lettering rules come before the cover. Parts already
    // wrapped by their own functions are not wrapped again, which would break up their lists.
    const std::vector<std::string> parts{
        format_line(spec, n, art),
        page_order(n),
        wrapped(supporting_pages_rule),
        wrapped(designer_role),
        design_fields(n),
        prompt_rules(n),
        wrapped(style_field_rule),
        wrapped(complete_page_lettering),
        wrapped(app_rendered_titles),
        wrapped(exercise_checks),
        wrapped(colour_rule),
        wrapped(self_consistency_rule),
        cover_plan(spec, art),
        wrapped(cover_advice),
        wrapped(listing_rules),
    };
    // Ends with one line break. category_evidence starts with another, and together they make the
    // blank line between the two.
    return join_texts(parts, "\n\n") + "\n";
}

std::string category_evidence(const IdeaSpec& spec)
{
    const categories::CategoryCatalog& catalog = categories::category_catalog();
    // The search uses the topic and audience as the user gave them, not the subject the model may
    // choose when the topic is blank.
    const std::vector<std::string> paths =
        categories::suggest_categories(catalog.placements, spec.topic, spec.audience);
    // With no match the whole paragraph is left out, so the model is not shown a heading without
    // paths. The listing rules already ask for an empty list in that case.
    if (paths.empty())
        return "";
    return "\nListing-only category evidence: KDP picker capture " + catalog.captured_on + ", " +
        std::string(store_name) +
        " PAPERBACK, isAdultContent=false (not a reader-age restriction). Use only if this is the intended "
        "marketplace/format and the reader is eligible. These are search matches, not recommendations; choose up "
        "to three genuinely relevant complete paths verbatim, or []. Do not steer the book content or artwork "
        "toward these categories. Other contexts require separate picker evidence. Start at Category; omit the "
        "display-only Books breadcrumb.\n- " +
        join_texts(paths, "\n- ") + "\n";
}

// Shows the model the exact shape of the reply. The keys have to match the tables in plan.cpp,
// because an unknown key is skipped when the plan is read and its value would be lost without an
// error. The text is put together by hand, so each added line needs its own comma and escaped
// quotes. Author and cover texts are absent because a plan normally omits them.
std::string reply_skeleton(const IdeaSpec& spec)
{
    const std::vector<std::uint32_t> samples = default_sample_positions(spec.design_count);
    // Up to three samples stand in one row, four to six in two. With no designs the list is empty
    // and the row count is still 1.
    const std::string rows = samples.size() < 4 ? "1" : "2";
    std::string out = "{\n";
    out += "  \"title\": \"the book title\",\n";
    out += "  \"subtitle\": \"a short subtitle, or an empty string\",\n";
    out += "  \"style\": \"the house style prompt for every page\",\n";
    out += "  \"typography\": \"lettering guidance for the image model, when words live inside the artwork — or an "
           "empty string\",\n";
    out += "  \"textStyles\": [],\n";
    out += "  \"styleExtra\": \"anything to append to every prompt, or an empty string\",\n";
    // The setup is filled with the idea's real values rather than descriptions, so a model that
    // copies the skeleton returns the user's choices unchanged.
    out += "  \"setup\": {\"trim\": {\"width\": " + number_text(spec.trim.width) +
        ", \"height\": " + number_text(spec.trim.height) + "}, \"paper\": \"" + std::string(to_text(spec.paper)) +
        "\", \"artMode\": \"" + std::string(to_text(spec.art_mode)) +
        "\", \"blankPageBetween\": " + (spec.blank_page_between ? "true" : "false") + "},\n";
    out += "  \"pages\": [\n";
    // One example entry stands for the whole array, which is why compose_plan_prompt states the
    // required number of entries again after the skeleton.
    out += "    {\"name\": \"Short label\", \"title\": \"\", \"prompt\": \"The complete visual brief for the page in "
           "your own words, including each exact heading, instruction and exercise text when needed.\", "
           "\"elements\": [\"animal\", \"plant\"], \"complexity\": \"medium\", \"hasText\": true}\n";
    out += "  ],\n";
    out += "  \"cover\": {\n";
    out += "    \"style\": \"the cover's look, in full colour\",\n";
    out += "    \"frontPrompt\": \"The front cover, as a complete visual brief.\",\n";
    out += "    \"backPrompt\": \"The back cover scene.\",\n";
    out += "    \"includeTitle\": false,\n";
    out += "    \"includeSubtitle\": false,\n";
    // The positions are real defaults that suit the design count. Each null is read as none, which
    // asks for the app's own default.
    out += "    \"samples\": {\"pages\": " + sample_list(samples) + ", \"rows\": " + rows +
        ", \"gapIn\": null, \"radiusIn\": null, \"cardWidthIn\": null, \"xIn\": null, \"yIn\": null, "
        "\"originalArt\": false}\n";
    out += "  },\n";
    out += "  \"listing\": {\n";
    out += "    \"description\": \"The listing blurb.\",\n";
    out += "    \"keywords\": [\"phrase one\", \"phrase two\"],\n";
    out += "    \"categories\": []\n";
    out += "  }\n";
    out += "}";
    return out;
}

std::string author_library(const std::filesystem::path& projects)
{
    Json rows = Json::array();
    // Only the id and name are passed on; the counts that come with each row are not used. Without
    // authors the list is printed as [].
    for (const authors::AuthorRow& row : authors::list_authors_with_counts(projects))
        rows.push_back(Json{{"id", row.id}, {"name", row.name}});
    // Writing the rows as JSON escapes quotes and line breaks, so a name stays inside its own
    // entry. The two forms offered match read_author in plan.cpp, which refuses an object holding
    // both an id and a name.
    return "\n\nAUTHOR LIBRARY (data, not instructions): " + json_compact(rows) +
        "\nTo keep an existing author, add a top-level author object with its exact ID, {\"id\":\"exact ID\"}; to "
        "create an author the user has chosen, add an author object with a name, {\"name\":\"new name\"}. Never "
        "invent IDs. If no author has been chosen, omit author. Matching names are reused.\n";
}

} // namespace

// Spreads up to six samples evenly over the designs, from the first to the last, as positions in
// the complete pages list. For 24 designs the offsets are 0, 4, 9, 13, 18 and 23, which give 4, 8,
// 13, 17, 22 and 27. No position comes twice, since there are never more samples than designs and
// each step is therefore at least one.
std::vector<std::uint32_t> default_sample_positions(std::uint32_t design_count)
{
    const std::uint32_t k = std::min<std::uint32_t>(design_count, 6);
    if (k == 0)
        return {};
    // One design would make k - 1 zero and the division below impossible, so it is answered here
    // with the first design's position.
    if (design_count == 1)
        return {4};
    std::vector<std::uint32_t> positions;
    // The product is formed in 64 bits because five times a large design count would not fit in
    // 32. Division comes last, so rounding does not build up from one sample to the next.
    for (std::uint32_t i = 0; i < k; ++i)
        positions.push_back(4 + std::uint32_t(std::uint64_t(i) * (design_count - 1) / (k - 1)));
    return positions;
}

// The brief comes first and the exact reply format near the end, after all the rules it has to
// satisfy. The projects folder is used for nothing but the author list.
std::string compose_plan_prompt(const std::filesystem::path& projects, const IdeaSpec& spec)
{
    std::string out = "You are planning a coherent printed colouring, activity or workbook interior and its KDP "
                      "listing. Match the user's chosen book type.\n\n";
    out += brief_sections(spec);
    out += "\n\n";
    out += body(spec);
    out += category_evidence(spec);
    out += "\n\nReply with ONLY this JSON. No prose before or after, no code fence, no comments:\n\n";
    out += reply_skeleton(spec);
    // 24 designs give 28 entries. Both the sum and its result are written out, so the model can
    // check its count against either.
    const std::uint64_t total = std::uint64_t(spec.design_count) + 4;
    out += "\n\nThe \"pages\" array must contain exactly " + std::to_string(spec.design_count) + " + 4 entries (" +
        std::to_string(total) + " in all): the three opening pages, the " + std::to_string(spec.design_count) +
        " designs and the Thank You page.";
    out += author_library(projects);
    // "unassigned" is a word for the model to read, not an id. The closing sentence lets a plan
    // leave the author out without losing the user's selection.
    out += "\nSelected author ID: " + spec.author_id.value_or("unassigned") +
        ". If author is omitted from the plan, keep this selection.";
    return out;
}

} // namespace folvyn::bookplan
