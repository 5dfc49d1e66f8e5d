/*
 * Holds the constant font tables and gives read-only views of them, which the name rules search
 * and the typeface guide prints. The tables refer to each other by text: a font's group must equal
 * a preset's key, and a preset's display family must be spelled exactly as a curated family. Two
 * defaults are row positions, so the order of rows carries meaning. The data has static storage,
 * so the spans and references handed out stay valid for the whole run.
 */
#include "fontnames/fontnames.hpp"

#include <array>

namespace folvyn::fontnames {

namespace {

using namespace std::string_view_literals;

// Rows are filled by position: family, group, use, reason, weight, then caps_only and
// thin_at_thumb. Swapping the last two compiles without complaint, so check them by hand; Castoro
// Titling is the one capitals-only row, while Borel, for instance, sets just the thin flag. The
// array size must follow the number of rows: one row too many fails to compile, but one too few
// leaves an empty family at the end. Within a group the row order is also the order in which the
// typeface guide lists the fonts.
constexpr std::array<CuratedFont, 44> curated{{
    {"Gluten", "cute", "toddler and kids colouring, cozy animals, kawaii",
        "gooey swollen letterforms, not a stock rounded sans", 700, false, false},
    {"Sour Gummy", "cute", "sweets, pets, 'my first' books", "a 2024 release with gummy-candy corners, unseen on KDP",
        800, false, false},
    {"DynaPuff", "cute", "plushies, snacks, squishy cute", "inflated puffy shapes, rare on KDP", 600, false, false},
    {"Coiny", "cute", "preschool, bubbly toys, bath time", "coin-round and very heavy, with playful counters", 400,
        false, false},
    {"Madimi One", "cute", "school-age activity and crafts", "a 2024 release with rounded marker strokes", 400, false,
        false},
    {"Lemon", "cute", "playful food, animals and cheerful short titles",
        "curved, lively letters with soft decorative curls", 400, false, false},
    {"Caprasimo", "cozy", "cottagecore, cafes, autumn, cozy homes", "soft 70s warmth drawn fresh", 400, false, false},
    {"Young Serif", "cozy", "cozy adult colouring, gardens, recipes",
        "a chunky friendly old-style serif, not Lora or Playfair", 400, false, false},
    {"Corben", "cozy", "mushrooms, forest friends, farmhouse", "a round-bellied soft serif with folk warmth", 700,
        false, false},
    {"Yeseva One", "cozy", "cottagecore florals, tea, bakery",
        "a plump high-contrast display serif with a feminine warmth, rare on KDP", 400, false, false},
    {"Fraunces", "cozy", "gardens, recipes, cozy stories and nature",
        "warm sculpted serifs with expressive curved strokes", 700, false, false},
    {"Cherry Bomb One", "teen", "teen and girly, kawaii fashion, stickers",
        "Japanese-style bubble lettering, unused on KDP", 400, false, false},
    {"Borel", "teen", "journals, affirmations, girly doodles; short titles set large",
        "looping school cursive, not a wedding script", 400, false, true},
    {"Sansita Swashed", "teen", "retro-girly, fashion, sleepover", "a heavy swash italic that stays readable", 800,
        false, false},
    {"Leckerli One", "teen", "desserts, cute cursive titles",
        "a bold bouncy connected script without the Pacifico cliche", 400, false, false},
    {"Bagel Fat One", "teen", "pop, retro-cute, bold girly",
        "fat soft-cornered letters from Korean pop signage, unseen on KDP", 400, false, false},
    {"Sofia", "teen", "romantic journals and short graceful titles", "flowing playful script with generous open loops",
        400, false, true},
    {"Sigmar", "bold", "activity books, mazes, puzzles, all ages; loud and legible",
        "heavy with a huge x-height, rare on KDP", 400, false, false},
    {"Rammetto One", "bold", "dinosaurs, trucks, monsters", "a wide stomping retro slab-sans", 400, false, false},
    {"Gasoek One", "bold", "loud fun, jokes, sports", "a 2023 release, blobby and ultra-black", 400, false, false},
    {"Lacquer", "bold", "skate, surf, street art, action",
        "wobbly spray-paint capitals that look hand-made, not Kaushan", 400, false, false},
    {"Chango", "bold", "circus, carnival, goofy themes", "an ultra-fat bouncy retro display", 400, false, false},
    {"Gloock", "elegant", "botanical, floral, adult mindfulness",
        "a modern high-contrast serif with bite, not Playfair", 400, false, false},
    {"Kalnia", "elegant", "art nouveau, luxury florals, butterflies; short titles set large",
        "a 2023 flared high-contrast serif with flourishes", 600, false, true},
    {"Gilda Display", "elegant", "fashion, cities, refined adult; short titles set large",
        "graceful Didone-like shapes without the Bodoni cliche", 400, false, true},
    {"Castoro Titling", "elegant", "mandala, zen, classical, gardens; capitals only",
        "inscriptional capitals, calmer than Cinzel", 400, true, false},
    {"DM Serif Display", "elegant", "botanical, literary and refined adult colouring",
        "bold graceful serifs with gently rounded details", 400, false, false},
    {"Cormorant Garamond", "elegant", "florals, poetry and classical themes; short titles set large",
        "delicate calligraphic serifs with elegant tall proportions", 600, false, true},
    {"Marcellus", "elegant", "gardens, classical art and calm storybooks",
        "quiet Roman-inspired lettering with gently flared strokes", 400, false, false},
    {"Macondo", "vintage", "fairy tales, folk tales, storybook", "hand-drawn storybook letters with a folk flavour",
        400, false, false},
    {"Henny Penny", "vintage", "whimsical fairytale, nursery rhymes", "quirky wobbly storybook letters", 400, false,
        false},
    {"Berkshire Swash", "vintage", "vintage, Americana, retro seasonal", "bold sign-painter swash lettering", 400,
        false, false},
    {"Chelsea Market", "vintage", "crafts, folk animals, market days", "a hand-cut paper-craft storybook feel", 400,
        false, false},
    {"Oregano", "vintage", "handmade stories, travel journals and folk themes",
        "friendly handwritten lettering with a light rhythmic slant", 400, false, false},
    {"Griffy", "spooky", "kids Halloween, witches, spooky storybook", "playful spooky letters, not Creepster drips",
        400, false, false},
    {"Jolly Lodger", "spooky", "haunted houses, pirates, spooky fun", "condensed and crooked, Grimwald-esque", 400,
        false, false},
    {"Grenze Gotisch", "spooky", "dark fantasy, gothic, dragons", "a modern blackletter readable at a glance", 700,
        false, false},
    {"Uncial Antiqua", "spooky", "Celtic, fairy, runic, medieval", "uncial unicase forms, instantly fantasy", 400,
        false, false},
    {"Pirata One", "spooky", "pirates, castles and fantasy adventures",
        "decorative blackletter with crisp, approachable shapes", 400, false, false},
    {"Bricolage Grotesque", "modern", "modern adult, quotes, minimal line art",
        "a quirky ink-trap grotesque, not Montserrat", 800, false, false},
    {"Unbounded", "modern", "teen and modern, geometric, space", "a wide rounded-square display, friendly futurism",
        700, false, false},
    {"Syne", "modern", "art, abstract, pattern books", "a wide gallery grotesque with odd details", 800, false, false},
    {"Tilt Warp", "modern", "pop-art, retro-modern, stickers", "a chunky tilted display, not Anton or Bebas", 400,
        false, false},
    {"Big Shoulders", "modern", "bold modern condensed, cities, sports",
        "Chicago-style condensed, the Bebas replacement", 800, false, false},
}};

// A position, not a name: the cute, cozy and teen rows before it number 6 + 5 + 6 = 17, which
// makes Sigmar row 17 counting from zero. Adding, removing or moving a row above Sigmar must
// change this number too, or another font silently becomes the default.
constexpr std::size_t default_index = 17; // "Sigmar"

// Columns are key, label, display family, text family and text weight. The weight belongs to the
// text family; the display family's weight comes from its curated row, so the bold preset pairs
// Sigmar at 400 with Lexend at 700. A key renamed here must be renamed in the group column above,
// or its fonts drop out of the guide.
constexpr std::array<TypographyPreset, 8> presets{{
    {"cute", "Cute & rounded", "Gluten", "Mali", 600},
    {"cozy", "Cozy & cottagecore", "Caprasimo", "Alegreya", 600},
    {"teen", "Teen & girly", "Cherry Bomb One", "Figtree", 700},
    {"bold", "Bold & fun", "Sigmar", "Lexend", 700},
    {"elegant", "Elegant & botanical", "Gloock", "Newsreader", 500},
    {"vintage", "Vintage & storybook", "Macondo", "Crimson Pro", 600},
    {"spooky", "Spooky & fantasy", "Griffy", "Grenze", 600},
    {"modern", "Modern & minimal", "Bricolage Grotesque", "Instrument Sans", 600},
}};

// Counts from zero through cute, cozy and teen to bold, so it has to move with that row if the
// presets are reordered.
constexpr std::size_t default_preset_index = 3; // "bold"

// No family here is also a curated family or a preset's text family, and a new entry should keep
// it so, since the same name would otherwise be both offered and ruled out. The name rules do not
// consult this list: Pacifico ends at the default simply because it is not curated.
constexpr std::array<std::string_view, 36> overused{"Fredoka", "Luckiest Guy", "Baloo 2", "Titan One", "Lilita One",
    "Chewy", "Bebas Neue", "Anton", "Playfair Display", "Dancing Script", "Great Vibes", "Kaushan Script",
    "Alfa Slab One", "Pacifico", "Lobster", "Poppins", "Montserrat", "Bangers", "Amatic SC", "Sacramento",
    "Abril Fatface", "Cinzel", "Cinzel Decorative", "Creepster", "Nosifer", "Permanent Marker", "Quicksand", "Nunito",
    "Comfortaa", "Righteous", "Bungee", "Oleo Script", "Satisfy", "Cookie", "Shrikhand", "Knewave"};

} // namespace

std::span<const CuratedFont> curated_fonts() { return curated; }

const CuratedFont& default_curated_font() { return curated[default_index]; }

std::span<const TypographyPreset> typography_presets() { return presets; }

std::span<const std::string_view> overused_fonts() { return overused; }

// Walks all curated fonts once for each preset and keeps those of its group, so the lines follow
// preset order even if the rows of a group were scattered. The cute line begins "    - Cute &
// rounded (small lines in Mali): Gluten (toddler and kids colouring, cozy animals, kawaii); Sour
// Gummy (".
std::string typeface_guide()
{
    std::string guide;
    for (const TypographyPreset& preset : presets) {
        // The break goes before each line but the first, which leaves none at the end of the text.
        if (!guide.empty())
            guide += '\n';
        guide += "    - ";
        guide += preset.label;
        guide += " (small lines in ";
        guide += preset.text_family;
        guide += "): ";
        // Starts anew for each preset, so that no line opens its font list with a separator.
        bool first = true;
        for (const CuratedFont& font : curated_fonts()) {
            // A font whose group matches no preset key is left out of the guide without any error,
            // though it can still be found by name.
            if (font.group != preset.key)
                continue;
            if (!first)
                guide += "; ";
            first = false;
            guide += font.family;
            guide += " (";
            guide += font.use_for;
            guide += ')';
        }
    }
    return guide;
}

// Compares the bytes as they are, without the folding that font names get: "cozy" finds its row,
// while "Cozy" or the label "Cozy & cottagecore" falls through to the bold row. The caller cannot
// tell such a fallback from a real request for bold.
const TypographyPreset& typography_preset(std::string_view key)
{
    for (const TypographyPreset& preset : presets) {
        if (preset.key == key)
            return preset;
    }
    return presets[default_preset_index];
}

} // namespace folvyn::fontnames
