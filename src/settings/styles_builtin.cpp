// The shipped art styles. Their ids are stable: the seeding marker and the
// user's list refer to them.
#include "settings/styles.hpp"

namespace folvyn::settings {

namespace {

using model::ArtMode;

// Makes one table entry. The parameters put the long prompt last, which differs from the member
// order of Style, where the prompt comes before the art mode. Id, name and prompt are all plain
// strings, so the compiler does not notice if an id and a name are swapped; the art mode between
// name and prompt does stop a swap of those two neighbours from compiling. The strings are taken
// by value and moved on.
Style make_style(std::string id, std::string name, ArtMode art_mode, std::string prompt)
{
    // Aggregate initialisation fills the members by position: id, name, prompt, art_mode, builtin.
    // Reordering the string members of Style would still compile here and put texts in the wrong
    // places. The final true marks the style as shipped, while a Style made elsewhere starts with
    // false; upsert_style leaves that flag alone when it edits an existing entry.
    return Style{std::move(id), std::move(name), std::move(prompt), art_mode, true};
}

// The compiler joins these pieces into one string and adds nothing between them, so a piece that
// ends inside or between sentences needs its own trailing space; without it "not a " and
// "background" would run together. The text holds non-ASCII characters, such as the dash in
// "35–50%", and must stay UTF-8 because the saved list is read back as UTF-8. It is only a pointer
// to constant text; the call in the table below makes a std::string from it.
constexpr const char* carved_negative_space_prompt =
    "Bold hand-carved linocut / block-print illustration in which the WHITE PAPER is an active design element, not a "
    "background. Build the picture from large solid black masses and untouched white shapes, carving the details out "
    "of the black as white negative space: peaks, highlights, grass blades, windows, markings and the gaps between "
    "overlapping forms. Keep about 35–50% of the page in solid black, never one featureless black blob and never thin "
    "outlines around empty regions — this is a finished graphic image, not a colouring page. Fill the whole page from "
    "top to bottom as well as across, with ground, grass or water at the bottom and sky elements at the top, so that "
    "no empty band remains. Negative space belongs inside the picture as shapes with edges, never as an empty margin. "
    "Give the page one large, readable dominant subject. Support it with a few midground elements and a simplified "
    "background. Add texture only as sparse, thick, tapered carved marks. Keep the edges slightly imperfect and "
    "hand-cut, with chunky organic shapes. The result should read like a hand-carved travel-journal print translated "
    "into clean modern book art.";

} // namespace

// Returns a new list on each call, so a caller may change it or move entries out, as
// restore_builtin_styles does. The order here is the order of a newly seeded library. An entry
// added here reaches an existing user at the next load, appended because the marker lacks its id.
// A changed prompt or name does not, since loading compares ids only; it arrives through
// restore_builtin_styles. A changed id counts as a new style: the old entry stays in the list and
// the new one joins it. Ids must be unique, because lookups stop at the first match.
std::vector<Style> builtin_styles()
{
    // Each prompt has to agree with the art mode beside it, since both are stored in the same
    // style: the 11 line_art entries ask for lines or outlines to colour or follow, the 5
    // monochrome ones for solid black on white, and the 2 grayscale ones for continuous tone
    // without outlines. Ids and names may be spelt differently, as in "grayscale-pencil" and
    // "Greyscale pencil"; only the id is used for matching. The elements of a braced list are
    // constant, so the vector copies each style, prompt included, which matters little for 18
    // entries.
    return {
        make_style("bold-easy", "Bold & easy", ArtMode::line_art,
            "Bold, thick, evenly weighted black outlines with large simple shapes and generous open areas. Minimal "
            "small "
            "detail. Friendly and uncluttered, easy for young children or older adults to colour inside the lines."),
        make_style("intricate", "Intricate line art", ArtMode::line_art,
            "Fine, confident black linework with dense intricate detail and layered pattern. Many small enclosed areas "
            "to colour. Balanced composition that fills the page without becoming muddy."),
        make_style("kawaii", "Kawaii cute", ArtMode::line_art,
            "Cute kawaii style: rounded chunky shapes, simple expressive faces, soft corners, playful proportions. "
            "Cheerful and charming, drawn in clean even black outlines."),
        make_style("botanical", "Botanical study", ArtMode::line_art,
            "Naturalistic botanical illustration in clean black line: accurate plant structure, graceful stems and "
            "leaf "
            "venation, arranged as an elegant specimen study."),
        make_style("papercut", "Papercut silhouette", ArtMode::monochrome,
            "Papercut / kirigami style: bold solid black shapes on white, read as cut paper layers with crisp hard "
            "edges. Strong silhouettes and clear depth from overlapping layers."),
        make_style("linocut", "Linocut block print", ArtMode::monochrome,
            "Linocut / woodblock print style: solid black masses carved with confident gouge marks, visible chisel "
            "texture, strong graphic contrast between ink and paper."),
        make_style("retro-travel", "Retro travel poster", ArtMode::monochrome,
            "Mid-century travel poster composition: strong graphic shapes, confident horizon lines, stylised scenery "
            "with a sense of place, rendered as solid black on white."),
        make_style("stained-glass", "Stained glass", ArtMode::line_art,
            "Stained glass window design: the whole page divided into clean interlocking segments by THICK black "
            "leading lines of even weight, like the lead came between panes. Every segment is a closed area large "
            "enough to colour. Radiating or tessellated arrangement, no thin decorative detail inside the segments."),
        make_style("dot-marker", "Dot marker", ArtMode::line_art,
            "Do-a-dot activity page: the subject built from LARGE evenly spaced empty circles, each about the size of "
            "a "
            "dot-marker tip, outlined in thick black. The circles form the shape between them the way a mosaic does. A "
            "simple bold outline of the subject may sit behind them. Nothing small, nothing detailed — a toddler dabs "
            "one circle at a time."),
        make_style("colour-by-number", "Colour by number", ArtMode::line_art,
            "Colour-by-number page: clean black outlines dividing the picture into clearly bounded regions, each "
            "region "
            "containing one small printed numeral near its centre. Regions are generous and easy to distinguish. The "
            "numerals are the only text and must be crisp and upright."),
        make_style("tangle-patterns", "Tangle patterns", ArtMode::line_art,
            "Zentangle-style page: the composition split into bold-bordered sections, each section filled with a "
            "DIFFERENT repeating hand-drawn pattern — stripes, scales, spirals, weaves, dots. Patterns stay inside "
            "their "
            "own section and contrast with their neighbours. Meditative and dense, but every mark is a clean black "
            "line "
            "on white."),
        make_style("scissor-skills", "Scissor skills", ArtMode::line_art,
            "Cut-and-paste practice page: one large simple shape drawn in thick black outline, with bold dashed CUT "
            "LINES marking where scissors follow. Straight, wavy and zig-zag cut paths. Generous spacing and nothing "
            "fiddly — a small child is holding the scissors."),
        make_style("step-by-step", "Step-by-step drawing", ArtMode::line_art,
            "How-to-draw page: an even grid of numbered square panels showing one subject built up in stages, each "
            "panel adding a few strokes to the last, the final panel showing the finished drawing. Clean uniform black "
            "line, identical panel size, each panel clearly separated."),
        make_style("cosy-scene", "Cosy scene", ArtMode::line_art,
            "Cosy interior vignette in clean black line: soft rounded shapes, warm and lived-in, comfortable and "
            "moderately detailed, with deliberate spacing and few overlaps so every object stays readable and "
            "colourable."),
        make_style("art-deco", "Art deco", ArtMode::monochrome,
            "Art deco panel in solid black on white: symmetrical geometry, stepped and fan motifs, sunburst rays, "
            "strong "
            "vertical emphasis, confident flat masses with hard edges and no gradient."),
        make_style("carved-negative-space", "Carved negative space", ArtMode::monochrome, carved_negative_space_prompt),
        make_style("grayscale-pencil", "Greyscale pencil", ArtMode::grayscale,
            "Soft continuous-tone greyscale rendering, like careful graphite pencil work: form built entirely from "
            "smooth shading and cast shadow, no containing outlines. Full tonal range kept in the midtones, edges "
            "defined by tonal change rather than by line."),
        make_style("grayscale-portrait", "Greyscale portrait", ArtMode::grayscale,
            "Greyscale portrait study in soft continuous tone: a single subject filling most of the frame, modelled by "
            "gentle light from one side, background left as an even light grey wash. Realistic proportion and gradual "
            "shading, no outlines anywhere."),
    };
}

} // namespace folvyn::settings
