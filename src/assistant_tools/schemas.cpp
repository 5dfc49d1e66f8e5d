/*
 * Builds the JSON schemas that describe a book's settings, its front-cover lettering and its
 * typeset cover text layers. The fields are held as constant rows, and the builders turn them into
 * schema nodes; a few rows need live data, such as font lists, and get a builder of their own.
 * book_settings_schema is the widest entry point: it walks the settings rows, calls the other two
 * public builders for the cover's nested parts, and hangs each node in the tree at its dotted
 * path. Row order matters there, since a parent must be placed before its members. Nothing is
 * cached, so each call returns a fresh tree.
 */
#include "assistant_tools/schemas.hpp"

#include "assistant_tools/catalogue.hpp"
#include "base/join.hpp"
#include "cover/geometry.hpp"
#include "fontnames/fontnames.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant_tools {

namespace {

// One property of a schema as data: its path (dots between object members,
// "[]" for the items of a list), its type, for a list the kind of its items
// ("string", "page-ref" or "object"), whether it may be null, its accepted
// texts and its description (empty for none). "lettering" and "texts" stand
// for the cover schemas below.
struct SchemaRow {
    // In settings_rows a parent must come before its members: "cover", then "cover.samples", then
    // "cover.samples.rows". Placing a node assigns it whole, so a parent row that came later would
    // replace the members already hung under it. The lettering and layer rows use plain keys
    // without dots, because their builders use the path directly as the property name.
    std::string_view path;
    // Copied as it stands into the node's "type". The exceptions are "lettering" and "texts",
    // which are not schema types; book_settings_schema must catch them before row_node sees them.
    std::string_view type;
    // Left empty for anything but a list. row_node matches these words exactly, and an unknown
    // word adds no "items" at all instead of failing.
    std::string_view items;
    // A null here generally asks the app to work the value out, as the descriptions of these rows
    // explain. The flag is separate from the type, so "integer" stays "integer" and null is
    // allowed beside it.
    bool nullable = false;
    // Becomes the node's "enum". No row here is both nullable and limited to choices; one that was
    // would get an "enum" listing just these texts, without null among them.
    std::initializer_list<std::string_view> choices;
    // Ranges such as "0-255" or "At most 6" exist in this prose alone, because row_node writes no
    // minimum, maximum or item count. Changing a limit therefore means changing the words here as
    // well as whatever enforces it.
    std::string_view description;
};

// In build order, which is the order of the settable keys.
const std::initializer_list<SchemaRow>
    settings_rows{
        {"name", "string", "", false, {}, R"~(The book's title.)~"},
        {"subtitle", "string", "", false, {}, R"~(The listing subtitle KDP asks for separately.)~"},
        {"trim", "object", "", false, {},
            R"~(Finished page size in inches. 8.5x11 is the usual colouring-book size; 8.5x8.5 and 6x9 are the other common ones. Changing it reshapes every page, so any prompt that mentions composition should be revisited.)~"},
        {"paper", "string", "", false, {"white", "cream", "standard-color", "premium-color"},
            R"~(Interior stock and ink. white and cream are both BLACK ink and cost the same; the two colour options cost roughly two and five times as much per page and usually decide whether the book can sell at its market's price.)~"},
        {"artMode", "string", "", false, {"line-art", "monochrome", "grayscale", "color"},
            R"~(How the pages are drawn, which changes what the pipeline does with them. line-art is open outlines to colour inside. monochrome is finished solid black shapes that the tracer turns into colourable outlines. grayscale is continuous tone coloured OVER. color is finished full-colour art printed as drawn (an activity book or picture book) and needs a colour paper; choose it only when the user asked for colour. Do not change this on a book that already has artwork without saying so — the existing pages were drawn for the old mode.)~"},
        {"inkDarkness", "integer", "", false, {},
            R"~(How dark the artwork prints, as a percentage of how it was drawn. 100 is untouched. Lower lifts the page towards white, which is what turns a colouring page into a TRACING page. 35-55 is the usual tracing band.)~"},
        {"pageCountOverride", "integer", "", true, {},
            R"~(Only consulted while the book has no pages, so a cover can be sized before the interior exists. null means derive it from the pages.)~"},
        {"pdf", "object", "", false, {}, R"~(Interior assembly.)~"},
        {"border", "object", "", false, {},
            R"~(The decorative frame drawn around each page. Non-destructive — it is re-composited on every render, so turning it on and off costs nothing.)~"},
        {"style", "object", "", false, {},
            R"~(The book's global art direction, folded into EVERY page prompt. This is the single most important field for making a generated book look like one book rather than forty unrelated drawings.)~"},
        {"textStyles", "array", "object", false, {},
            R"~(One shared page-title style with a real Google Font and supported weight. The app measures and places each optional page title above a separate image area. Use the font's native appearance; instructions and exercises use style.typography.)~"},
        {"mono", "object", "", false, {},
            R"~(Monochrome tracing: how solid two-tone artwork becomes a colourable outline. Only meaningful when artMode is monochrome.)~"},
        {"cover", "object", "", false, {},
            R"~(The full-wrap cover. The front and back IMAGES are files: the user picks them on the Cover tab, or draw_cover generates them from the prompts here.)~"},
        {"export", "object", "", false, {}, ""},
        {"listing", "object", "", false, {}, R"~(What gets pasted into KDP alongside the PDFs.)~"},
        {"trim.width", "number", "", false, {}, ""},
        {"trim.height", "number", "", false, {}, ""},
        {"pdf.background", "string", "", false, {}, R"~(Page and margin colour, as #rrggbb.)~"},
        {"pdf.blankPageBetween", "boolean", "", false, {},
            R"~(A blank after every design but the last — what a single-sided colouring book needs so no design backs onto another.)~"},
        {"pdf.blankAfterLast", "boolean", "", false, {}, ""},
        {"pdf.padToEven", "boolean", "", false, {}, R"~(Pad to an even total. KDP prints on sheets.)~"},
        {"pdf.marginIn", "number", "", true, {},
            R"~(Binding-side margin in inches. null uses KDP's minimum for this page count.)~"},
        {"pdf.alternateGutter", "boolean", "", false, {},
            R"~(Mirror the live box on even pages so the gutter alternates sides — correct for a bound book. Off only for books where every sheet is a right-hand page.)~"},
        {"pdf.trimWhitespace", "boolean", "", false, {},
            R"~(Trim imported artwork to its ink before placing it, so the design fills the live box instead of the white padding baked into the file.)~"},
        {"border.enabled", "boolean", "", false, {}, ""},
        {"border.thicknessPt", "number", "", false, {}, R"~(Stroke width in points.)~"},
        {"border.radiusPt", "number", "", false, {}, R"~(Corner radius in points. 0 is square.)~"},
        {"border.insetIn", "number", "", false, {},
            R"~(Page edge to the OUTER edge of the frame, in inches. Keep at or above KDP's margin.)~"},
        {"border.paddingIn", "number", "", false, {}, R"~(Frame's inner edge to the artwork, in inches.)~"},
        {"border.zoom", "number", "", false, {}, R"~(Artwork zoom inside the frame. 1 fills, above 1 crops.)~"},
        {"border.color", "string", "", false, {}, ""},
        {"style.prompt", "string", "", false, {},
            R"~(The style text itself: the hand, the line weight, the level of detail.)~"},
        {"style.extra", "string", "", false, {},
            R"~(Appended to every prompt — things to avoid, a recurring motif, a signature detail.)~"},
        {"style.typography",
            "string", "", false, {}, R"~(Shared lettering guidance for AI-generated instructions, questions, labels, numerals and in-scene words. Keep their weight, casing, hierarchy and spacing consistent. Page headings are normally drawn in the image too; the app typesets a heading only on a page whose 'title' is set.)~"},
        {"textStyles[].id", "string", "", false, {}, R"~(Use the fixed id 'page-title'.)~"},
        {"textStyles[].name", "string", "", false, {}, ""},
        {"textStyles[].family", "string", "", false, {},
            R"~(A Google Fonts family, exactly as listed: 'Baloo 2', 'Fredoka'. Use search_fonts to check.)~"},
        {"textStyles[].weight", "integer", "", false, {},
            R"~(100-900. 0 picks 700 — lettering here is display type.)~"},
        {"textStyles[].sizePt", "number", "", false, {}, R"~(Points at print size. 0 picks 32.)~"},
        {"textStyles[].color", "string", "", false, {}, R"~(Hex. Empty is black.)~"},
        {"textStyles[].align", "string", "", false, {"left", "center", "right"}, ""},
        {"textStyles[].lineHeight", "number", "", false, {},
            R"~(Multiple of the font's natural line height. 0 picks 1.15.)~"},
        {"textStyles[].uppercase", "boolean", "", false, {}, ""},
        {"mono.threshold", "integer", "", false, {}, R"~(0-255. A pixel darker than this is ink.)~"},
        {"mono.strokePx", "number", "", true, {},
            R"~(Contour width in px at 300 DPI. null derives it from the page size.)~"},
        {"mono.thinFactor", "number", "", false, {},
            R"~(Shapes thinner than this stay solid as detail ink instead of being hollowed out. Lower hollows more.)~"},
        {"mono.minAreaFrac", "number", "", false, {},
            R"~(Ink blobs smaller than this fraction of the page are speckle and get dropped.)~"},
        {"mono.fill", "string", "", false, {}, R"~(The light shade painted inside each traced shape.)~"},
        {"mono.tint", "boolean", "", false, {},
            R"~(Paint the interiors at all. Off gives plain black outlines on white.)~"},
        {"cover.layout", "string", "", false, {"full-wrap", "front"},
            R"~(full-wrap is what KDP wants for a paperback: back, spine and front in one file. front is a front panel only.)~"},
        {"cover.frontPrompt", "string", "", false, {},
            R"~(What the front cover shows — the scene, the subject, the mood. Required before draw_cover can draw the front. Do not put the title in it; includeTitle handles that.)~"},
        {"cover.backPrompt", "string", "", false, {},
            R"~(What the back cover shows. Optional: empty with matchFront on draws a continuation of the front's background.)~"},
        {"cover.style", "string", "", false, {},
            R"~(The cover's look — medium, palette, era, rendering — separate from the interior style, which for a colouring book is black line art and would ruin a cover.)~"},
        {"cover.matchFront", "boolean", "", false, {},
            R"~(Draw the back with the finished front attached as a reference so the two read as one wrap-around piece. Default true.)~"},
        {"cover.includeTitle", "boolean", "", false, {},
            R"~(Put a title and author on the front — lettered by the image or typeset by the app, as lettering.mode says. Off forbids all lettering, for covers whose text is set in another tool.)~"},
        {"cover.lettering", "lettering", "", false, {}, ""},
        {"cover.texts", "texts", "", false, {}, ""},
        {"cover.title", "string", "", false, {},
            R"~(The words lettered on the front. Empty derives a SHORT title from the book's name — the part before the first colon or dash — because the full KDP name is a search string and lettering all of it fills the cover with a paragraph. Set this to choose the shelf title yourself.)~"},
        {"cover.includeSubtitle", "boolean", "", false, {},
            R"~(Also letter the listing subtitle under the title. Default false: the subtitle is written for the search page, not the shelf.)~"},
        {"cover.author", "string", "", false, {},
            R"~(Legacy author-line fallback for unassigned books. Linked books always use their selected author; do not override this to change authors.)~"},
        {"cover.backMode", "string", "", false, {"solid", "image"}, ""},
        {"cover.backColor", "string", "", true, {},
            R"~(Back panel fill when backMode is solid. null samples the front artwork's edge.)~"},
        {"cover.spineColor", "string", "", true, {}, ""},
        {"cover.safeIn", "number", "", true, {},
            R"~(Safe margin inside the cover trim, in inches. null uses KDP's 0.125.)~"},
        {"cover.background", "string", "", false, {}, ""},
        {"cover.fillPanels", "boolean", "", false, {},
            R"~(Stretch each panel to fill its rect. Off letterboxes it, which leaves uneven white bars.)~"},
        {"cover.extent", "string", "", false, {"bleed", "trim", "safe"},
            R"~(Where the panel artwork stops. bleed (KDP's recommendation, the default) runs past the trim so a wandering cut never shows white. trim stops exactly at the cut line and leaves the bleed white — accurate and ink-saving, but a cut off by a hair shows a hair of white. safe keeps a printed margin of canvas around the art, like KDP's template.)~"},
        {"cover.fullBleedPanels", "boolean", "", false, {},
            R"~(Older form of extent: true is bleed, false is safe. Prefer extent.)~"},
        {"cover.samples", "object", "", false, {},
            R"~(Miniatures of interior pages printed over the back panel — what a shopper turns the book over to see. The app composites them itself and writes their exact place into the back prompt, so set them BEFORE drawing the back. Positions are inches from the back panel's trim edges.)~"},
        {"cover.samples.enabled", "boolean", "", false, {}, ""},
        {"cover.samples.pages", "array", "page-ref", false, {},
            R"~(The pages shown, in reading order. At most 6; pick the ones whose subjects differ most.)~"},
        {"cover.samples.rows", "integer", "", false, {}, R"~(1 or 2. Columns follow from the page count.)~"},
        {"cover.samples.gapIn", "number", "", false, {}, R"~(Space between cards, in inches. Default 0.2.)~"},
        {"cover.samples.radiusIn", "number", "", false, {},
            R"~(Corner radius of each card, in inches. 0 is square; default 0.05.)~"},
        {"cover.samples.originalArt", "boolean", "", false, {},
            R"~(Show the imported drawing on each card instead of the finished page (no traced outline, no ink lightening). Set it for a tracing or greyscale book, whose finished pages are deliberately faint.)~"},
        {"cover.samples.cardWidthIn", "number", "", true, {},
            R"~(Width of one card in inches. null fits the grid to the panel (about four fifths of the width).)~"},
        {"cover.samples.xIn", "number", "", true, {},
            R"~(The grid's left edge, inches from the back panel's left trim edge. null centres it horizontally.)~"},
        {"cover.samples.yIn", "number", "", true, {},
            R"~(The grid's top edge, inches from the back panel's top trim edge. null centres it vertically.)~"},
        {"export.interiorEncoding", "string", "", false, {"lossless", "jpeg"},
            R"~(lossless is much smaller AND cleaner for line art. jpeg is for photographic or heavily shaded interiors.)~"},
        {"export.maxDpi", "number", "", false, {},
            R"~(Cap each interior image at this DPI of its placed size. 300 is print standard.)~"},
        {"export.jpegQuality", "integer", "", false, {}, ""},
        {"export.coverJpegQuality", "integer", "", false, {}, ""},
        {"listing.description", "string", "", false, {}, R"~(The blurb. 4000 characters, a little HTML allowed.)~"},
        {"listing.keywords", "array", "string", false, {},
            R"~(Exactly seven slots, 50 characters each. They are PHRASES a shopper types, not single words — 'dinosaur coloring book for kids ages 4-8'. Repeating words already in the title wastes a slot, because the title is indexed anyway.)~"},
        {"listing.categories", "array", "string", false, {}, R"~(Three browse categories, as full paths.)~"},
    };

// The front's lettering. "font" takes the curated families and the guide.
const std::initializer_list<SchemaRow> lettering_rows{
    {"mode", "string", "", false, {"drawn", "typeset"}, ""},
    {"font", "string", "", false, {}, R"~(The title face, from the curated list only. By look: )~"},
    {"color", "string", "", false, {},
        R"~(Fill as #rrggbb. Empty picks dark or white from the artwork behind the words.)~"},
    {"position", "string", "", false, {"top", "middle", "bottom"},
        R"~(Which band of the front the words sit in. The front prompt keeps that band calm.)~"},
    {"effect", "string", "", false, {"outline", "shadow", "none"},
        R"~(outline is the most legible at thumbnail size; shadow is quieter, for elegant and script faces.)~"},
    {"effectColor", "string", "", true, {},
        R"~(Outline or shadow colour. null contrasts with the fill automatically.)~"},
    {"scale", "number", "", false, {}, R"~(0.6-1.4, multiplies the size the app fits. Default 1.)~"},
    {"uppercase", "boolean", "", false, {}, R"~(Set the words in capitals. Never for a script face.)~"},
};

// One typeset layer: every key of a cover text but "customFont" and
// "stackGap". "font" takes the curated and the small-line families with the
// guide; "size" is a small object of its own.
const std::initializer_list<SchemaRow> layer_rows{
    {"id", "string", "", false, {}, R"~(Stable id; keep an existing layer's id when editing it.)~"},
    {"slot", "string", "", false, {"front", "back", "spine"}, ""},
    {"role", "string", "", false, {"title", "subtitle", "author", "tagline", "badge", "custom"},
        R"~(Drives defaults only: an empty title, subtitle or author prints the book's own words; small roles default to the look's companion face.)~"},
    {"text", "string", "", false, {},
        R"~(The words, \n for a line break. Empty on a title, subtitle or author prints the book's own.)~"},
    {"font", "string", "", false, {},
        R"~(A curated family; omit it for the role's default. By look (display faces, then the small-line face): )~"},
    {"weight", "integer", "", true, {}, R"~(100-900; null is the face's own weight.)~"},
    {"size", "object", "", false, {},
        R"~({"mode":"fit"} fills the box (titles), or {"mode":"pt","pt":24} a point size.)~"},
    {"x", "number", "", false, {}, R"~(Anchor point, percent of the slot's safe width (0-100).)~"},
    {"y", "number", "", false, {}, R"~(Anchor point, percent of the slot's safe height (0-100).)~"},
    {"anchor", "string", "", false,
        {"top-left", "top", "top-right", "left", "center", "right", "bottom-left", "bottom", "bottom-right"}, ""},
    {"w", "number", "", false, {},
        R"~(Box width, percent of the safe width. On the spine: share of the spine's length.)~"},
    {"h", "number", "", false, {}, R"~(Box height, percent of the safe height.)~"},
    {"align", "string", "", false, {"left", "center", "right"}, ""},
    {"tracking", "number", "", false, {}, R"~(Letter spacing in thousandths of the size, -100 to 400.)~"},
    {"lineHeight", "number", "", false, {}, R"~(Line pitch as a multiple of the size; 0 is automatic.)~"},
    {"uppercase", "boolean", "", false, {}, ""},
    {"rotation", "number", "", false, {}, R"~(Degrees clockwise, -15 to 15. Ignored on the spine.)~"},
    {"color", "string", "", false, {}, R"~(#rrggbb, or empty to contrast with the artwork automatically.)~"},
    {"opacity", "number", "", false, {}, R"~(0-1.)~"},
    {"effect", "string", "", false, {"none", "outline", "shadow", "glow"}, ""},
    {"effectColor", "string", "", true, {}, ""},
    {"effectStrength", "number", "", false, {}, R"~(0.5-2, multiplies the effect's width.)~"},
    {"shape", "string", "", false, {"none", "circle", "tag", "ribbon"},
        R"~(Drawn by the app behind the words — a badge's circle, a rounded tag, a notched ribbon. Never ask the image for one.)~"},
    {"shapeColor", "string", "", false, {}, R"~(#rrggbb, or empty to contrast with the words.)~"},
    {"shapeOpacity", "number", "", false, {}, ""},
    {"shapePadding", "number", "", false, {},
        R"~(Space around the words inside the shape, percent of the text size.)~"},
    {"visible", "boolean", "", false, {}, ""},
    {"order", "integer", "", false, {}, R"~(Paint order, lowest first.)~"},
    {"stackAfter", "string", "", true, {},
        R"~(Sit directly under this layer's lines (a subtitle under the title) instead of at x/y.)~"},
};

// Describes the lettering object as a whole. The "cover.lettering" settings row leaves its own
// description empty because this text arrives with the node from cover_lettering_schema.
constexpr std::string_view lettering_text =
    "Who letters the front's title, subtitle and author when includeTitle is on. mode 'typeset' (recommended): the "
    "image is drawn with NO text and a calm stretch of scenery where the words go, and the app sets them itself in a "
    "vetted display font, sized to fit the front's safe area. mode 'drawn': the image model letters them (every book "
    "from before this). Switching an already-drawn front from drawn to typeset needs the front redrawn, or it prints "
    "two titles.";
// font_node appends the typeface guide straight after this lead, so the closing colon and space
// are part of the sentence. The "font" property of the lettering object takes its description from
// here.
constexpr std::string_view lettering_font_text = "The title face, from the curated list only. By look: ";
// Same role as the lead above, for a text layer's "font". It mentions the small-line face because
// the layer enum also holds the text families of the typography presets, which the title-only
// lettering enum does not.
constexpr std::string_view layer_font_text =
    "A curated family; omit it for the role's default. By look (display faces, then the small-line face): ";
// Reaches the reader of the schema as "maxItems" on the list of layers. It is the one list length
// in these schemas stated as a keyword and not just in a description.
constexpr std::size_t max_text_layers = 12;

// Turns a braced list of texts into a JSON array, keeping its order. The argument merely views its
// texts, and each is copied into a string, so the result does not depend on the list living on
// after the call.
Json text_array(std::initializer_list<std::string_view> texts)
{
    // Starting from an explicit array means an empty list gives [] and not null.
    Json list = Json::array();
    for (std::string_view text : texts)
        list.push_back(std::string(text));
    return list;
}

// Translates one row into a schema node, writing optional keys only when the row has something to
// say. "cover.backMode", for instance, becomes {"type":"string","enum":["solid","image"]} with no
// description, while "pageCountOverride" gets its type, its description and "nullable": true.
// Members of an object are not filled in here; they come from later rows.
Json row_node(const SchemaRow& row)
{
    Json node = Json::object();
    node["type"] = std::string(row.type);
    // An empty description means the name is thought to speak for itself, so the key is left out
    // and no empty text is sent.
    if (!row.description.empty())
        node["description"] = std::string(row.description);
    // Absence of the key stands for "may not be null", which is why false is never written.
    if (row.nullable)
        node["nullable"] = true;
    if (row.choices.size() != 0)
        node["enum"] = text_array(row.choices);
    // An object starts with an empty "properties", so it has the right shape even before its
    // member rows are placed. parent_properties later finds this same object and adds to it.
    if (row.type == "object")
        node["properties"] = Json::object();
    // The three kinds differ in who completes them. Items of kind "string" and "page-ref" are
    // complete at once, the latter through the shared page_ref_schema, while "object" items start
    // empty and are filled by rows whose path holds "[]".
    if (row.items == "string")
        node["items"] = Json{{"type", "string"}};
    else if (row.items == "page-ref")
        node["items"] = page_ref_schema();
    else if (row.items == "object")
        node["items"] = Json{{"type", "object"}, {"properties", Json::object()}};
    return node;
}

// The node a path's last key goes into: the "properties" of its parent.
Json& parent_properties(Json& root, std::string_view path)
{
    // A pointer and not a reference, because the walk has to be re-aimed at a deeper node on each
    // step; assigning to a reference would overwrite the node instead.
    Json* node = &root;
    std::size_t start = 0;
    // Handles every key but the last, since the loop runs once per dot. For "cover.samples.rows"
    // it steps into "cover", then "samples", and stops; "rows" is left for last_key. A path
    // without a dot, such as "name", skips the loop and yields the root's own "properties".
    for (std::size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', start)) {
        std::string_view key = path.substr(start, dot - start);
        // Must be read before the suffix is cut off, because the test below still needs to know
        // that the key named a list.
        const bool items = key.ends_with("[]");
        if (items)
            key.remove_suffix(2);
        // Indexing creates what is missing. If a parent row were absent, its node would appear
        // here holding nothing but "properties", with no "type" or description, and no error would
        // be raised.
        node = &(*node)["properties"][std::string(key)];
        // A list keeps its members one level lower, under "items". So "textStyles[].id" goes by
        // way of textStyles, then items, and ends in that item object's "properties".
        if (items)
            node = &(*node)["items"];
        // Moves past the dot, so the next search finds the following one and the next key does not
        // begin with it.
        start = dot + 1;
    }
    // The result refers into root itself, so what the caller assigns through it changes the tree.
    // Use it at once and do not hold it across further insertions.
    return (*node)["properties"];
}

// Relies on npos being the largest value of its unsigned type: for "name", rfind finds no dot,
// npos + 1 wraps to 0, and the whole path is returned. For "trim.width" the dot is at 4, so the
// key starts at 5 and is "width".
std::string_view last_key(std::string_view path) { return path.substr(path.rfind('.') + 1); }

// The typeface guide on one line: the bullets dropped, lines joined by " | ".
std::string one_line_guide()
{
    // A local copy, because the bullets are erased in place.
    std::string guide = fontnames::typeface_guide();
    std::string line;
    // The marker is four spaces, a hyphen and a space, which is where the 6 comes from; the two
    // must change together. Searching again from the start after each erase ends the loop once no
    // marker is left.
    for (std::size_t at = guide.find("    - "); at != std::string::npos; at = guide.find("    - "))
        guide.erase(at, 6);
    // With the bullets gone, a guide like "A\n    - B" has become "A\nB" and leaves here as "A |
    // B". The bar keeps entries apart that the line breaks used to separate.
    for (char c : guide) {
        if (c == '\n')
            line += " | ";
        else
            line += c;
    }
    return line;
}

// Builds a "font" property whose accepted values come from the font catalogue, so a family added
// there appears in the schema without a change here. The lead is the opening of the description,
// and the one-line guide follows it directly.
Json font_node(bool with_text_families, std::string_view lead)
{
    Json families = Json::array();
    for (const fontnames::CuratedFont& font : fontnames::curated_fonts())
        families.push_back(std::string(font.family));
    // Text families are meant for small lines, so they are offered for layers, which can be
    // taglines or authors, and withheld from the cover lettering, whose font is the title face.
    if (with_text_families) {
        for (const fontnames::TypographyPreset& preset : fontnames::typography_presets())
            families.push_back(std::string(preset.text_family));
    }
    return Json{
        {"type", "string"}, {"enum", std::move(families)}, {"description", std::string(lead) + one_line_guide()}};
}

// A layer's size has two forms, which a plain row cannot express because the layer rows have no
// nested paths. The schema lists "mode" and "pt" side by side; that "pt" goes with the mode of the
// same name is said in the description alone.
Json size_node(std::string_view description)
{
    return Json{{"type", "object"}, {"description", std::string(description)},
        {"properties",
            {{"mode", {{"type", "string"}, {"enum", text_array({"fit", "pt"})}}}, {"pt", {{"type", "number"}}}}}};
}

// Composed at run time because two parts come from elsewhere: the page count at which a spine can
// carry text, and the list of overused faces. Taking them from their sources keeps this advice in
// step with the geometry and the font data.
std::string text_layers_text()
{
    // Kept in a local so that begin and end below are taken from the same object.
    const auto overused = fontnames::overused_fonts();
    const std::string faces = join_texts(std::vector<std::string>(overused.begin(), overused.end()), ", ");
    return "The words the app sets on the cover when lettering.mode is typeset, one layer each: title, subtitle, "
           "author, taglines, badges, a spine line, back lines. Each layer is kept inside its slot's safe area by the "
           "app (moved or shrunk, with a warning), spine text needs " +
        std::to_string(cover::spine_text_min_pages) +
        " pages or more, back text is warned off the barcode and sample cards. The image prompt keeps calm scenery "
        "exactly where the layers sit, so place them before drawing the cover. Setting this replaces every layer: "
        "read the cover first and send the whole list. Match the title face to THIS book's personality and vary it "
        "from book to book; never the faces every KDP cover already uses (" +
        faces + ").";
}

} // namespace

// Produces the object schema for "cover.lettering". It can be called by itself, and
// book_settings_schema embeds the same result, so both describe the lettering alike.
Json cover_lettering_schema()
{
    Json properties = Json::object();
    // "font" is picked out by its path because its enum and guide are gathered from the font
    // catalogue; every other lettering row goes through row_node.
    for (const SchemaRow& row : lettering_rows)
        properties[std::string(row.path)] = row.path == "font" ? font_node(false, lettering_font_text) : row_node(row);
    return Json{
        {"type", "object"}, {"description", std::string(lettering_text)}, {"properties", std::move(properties)}};
}

// Produces the list schema for "cover.texts", with one object schema describing every layer. The
// rows say nothing about which keys are required, so none is marked so here.
Json cover_text_layers_schema()
{
    Json properties = Json::object();
    for (const SchemaRow& row : layer_rows) {
        // Two paths are special: "font" needs the catalogue and "size" needs its nested members. A
        // new layer key with a plain type needs just a row, while one with its own members needs a
        // branch here.
        Json node = row.path == "font" ? font_node(true, layer_font_text)
            : row.path == "size"       ? size_node(row.description)
                                       : row_node(row);
        properties[std::string(row.path)] = std::move(node);
    }
    return Json{{"type", "array"}, {"maxItems", max_text_layers}, {"description", text_layers_text()},
        {"items", {{"type", "object"}, {"properties", std::move(properties)}}}};
}

// Assembles the whole settings schema in one pass over settings_rows. Each row is turned into a
// node first and then placed, so by the time "trim.width" is reached the "trim" object is already
// in the tree to receive it.
Json book_settings_schema()
{
    Json root{{"type", "object"}, {"properties", Json::object()}};
    for (const SchemaRow& row : settings_rows) {
        // The two marker types are replaced by complete schemas that bring their own descriptions,
        // so what the row contributes is its path.
        Json node = row.type == "lettering" ? cover_lettering_schema()
            : row.type == "texts"           ? cover_text_layers_schema()
                                            : row_node(row);
        // "textStyles" is the one row whose items are objects, so these two names are really its
        // required keys. Another list of objects added to the rows would also be told to require
        // "id" and "family" unless this test is narrowed.
        if (row.items == "object")
            node["items"]["required"] = text_array({"id", "family"});
        // Splits the path between two helpers: one finds the parent's "properties", the other
        // names the key within it. The assignment replaces anything already under that key, which
        // is why parents have to come first in the rows.
        parent_properties(root, row.path)[std::string(last_key(row.path))] = std::move(node);
    }
    return root;
}

} // namespace folvyn::assistant_tools
