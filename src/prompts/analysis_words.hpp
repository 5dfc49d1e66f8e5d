#pragma once

// The fixed English word lists that the page text analysis (analysis.hpp)
// reads descriptions and style texts with. A keyword is one word or several
// separated by spaces; a trailing "*" stands for every word that begins with
// the text before it (see phrases_mention).

#include <array>
#include <string_view>

namespace folvyn::prompts::words {

using std::string_view_literals::operator""sv;

// ---- Keyword lists tested against positive phrases --------------------------

inline constexpr std::array puzzle = {"maze*"sv, "word search"sv, "crossword*"sv, "sudoku"sv, "dot to dot"sv,
    "connect the dots"sv, "spot the difference"sv, "find the difference"sv, "word scramble"sv, "puzzle"sv,
    "hidden object"sv, "nonogram"sv, "tic tac toe"sv};

inline constexpr std::array diagram = {"diagram*"sv, "cross section"sv, "infographic"sv, "leader line"sv};

inline constexpr std::array labelled = {"labelled"sv, "labeled"sv, "label the"sv, "parts of"sv, "life cycle"sv};

inline constexpr std::array activity = {"worksheet"sv, "trace"sv, "tracing"sv, "write"sv, "writing line"sv, "answer*"sv,
    "exercise*"sv, "circle the"sv, "count"sv, "match"sv, "fill in"sv, "practice"sv, "question*"sv, "blank"sv, "box"sv,
    "activity"sv, "activities"sv};

inline constexpr std::array pattern = {"mandala*"sv, "tessellat*"sv, "seamless"sv, "repeating pattern"sv,
    "all over pattern"sv, "geometric pattern"sv, "pattern page"sv, "kaleidoscop*"sv, "zentangle*"sv, "tile pattern"sv,
    "repeat pattern"sv};

// "full page" (also "full-page") asks for the whole page as much as the
// others do; without it such a page was told to keep a margin.
inline constexpr std::array edge = {"edge to edge"sv, "full bleed"sv, "bleeds off"sv, "runs off the edge"sv,
    "run off the edge"sv, "all over the page"sv, "full page"sv};

inline constexpr std::array anatomy = {"limb*"sv, "paw*"sv, "ear"sv, "ears"sv, "tail*"sv, "finger*"sv, "hand"sv,
    "hands"sv, "leg"sv, "legs"sv, "anatomy"sv, "wing*"sv, "hoof"sv, "hooves"sv, "claw*"sv};

inline constexpr std::array straps = {"strap*"sv, "handle*"sv, "buckle*"sv, "zip*"sv};

inline constexpr std::array defect = {"malformed"sv, "deformed"sv, "distorted"sv, "extra"sv, "missing"sv, "merged"sv,
    "fused"sv, "broken"sv, "double*"sv, "tangenc*"sv, "open shape*"sv, "accidental*"sv, "stray"sv, "floating"sv,
    "duplicat*"sv, "incorrect"sv, "impossible"sv, "tangled"sv, "clipped"sv, "cropped"sv, "cut off"sv, "disconnected"sv,
    "false face*"sv, "gaps"sv, "artifact*"sv, "artefact*"sv};

inline constexpr std::array layout = {"grid*"sv, "row*"sv, "column*"sv, "symmetr*"sv, "spacing"sv, "evenly"sv,
    "evenly spaced"sv, "clutter*"sv, "crowd*"sv, "empty"sv, "white space"sv, "dead space"sv, "layout*"sv,
    "composition*"sv, "border*"sv, "frame*"sv, "centred"sv, "centered"sv, "catalog*"sv, "catalogue*"sv,
    "sticker sheet*"sv};

inline constexpr std::array grid_family = {"grid*"sv, "row*"sv, "column*"sv};

// ---- The negation scan of positive_phrases ------------------------------------

inline constexpr std::array negation = {"no"sv, "not"sv, "never"sv, "avoid"sv, "avoiding"sv, "without"sv, "nor"sv,
    "dont"sv, "don't"sv, "except"sv, "unless"sv, "neither"sv};

struct WordPair {
    std::string_view first;
    std::string_view second;
};
inline constexpr std::array<WordPair, 3> negation_pairs = {{{"rather", "than"}, {"instead", "of"}, {"free", "of"}}};

inline constexpr std::array reset = {"but"sv, "instead"sv, "yet"sv};

// ---- The avoid list -------------------------------------------------------------

// Words that carry no subject of their own in an avoid item.
inline constexpr std::array filler = {"rigid"sv, "generic"sv, "excessive"sv, "overly"sv, "too"sv, "strict"sv,
    "boring"sv, "plain"sv, "unnecessary"sv, "random"sv, "the"sv, "a"sv, "an"sv, "of"sv, "and"sv, "or"sv, "any"sv,
    "all"sv, "very"sv, "uniform"sv};

// Stripped from the front of an item, first match only, compared without case.
inline constexpr std::array leave_out_prefixes = {"no "sv, "never "sv, "avoid "sv};

// An item with one of these words is about lettering; dropped when the page
// carries lettering or typeset text.
inline constexpr std::array lettering_words = {"typography"sv, "text"sv, "texts"sv};
inline constexpr std::array lettering_word_starts = {"letter"sv, "word"sv, "number"sv};

// ---- Element kinds guessed from a description -------------------------------------

// One list per element kind, in kind order. A word matches itself and itself
// followed by "s"; an entry with a space matches as a phrase.
inline constexpr std::array person = {"person"sv, "people"sv, "child"sv, "children"sv, "kid"sv, "boy"sv, "girl"sv,
    "man"sv, "woman"sv, "baby"sv, "family"sv, "knight"sv, "princess"sv, "prince"sv, "fairy"sv, "mermaid"sv,
    "astronaut"sv, "pirate"sv, "wizard"sv, "witch"sv, "farmer"sv, "chef"sv, "rider"sv, "dancer"sv, "grandma"sv,
    "grandpa"sv, "mother"sv, "father"sv, "mom"sv, "dad"sv};

inline constexpr std::array animal = {"animal"sv, "cat"sv, "kitten"sv, "dog"sv, "puppy"sv, "bird"sv, "fox"sv, "bear"sv,
    "rabbit"sv, "bunny"sv, "owl"sv, "deer"sv, "horse"sv, "pony"sv, "cow"sv, "pig"sv, "sheep"sv, "lamb"sv, "duck"sv,
    "chicken"sv, "hen"sv, "frog"sv, "fish"sv, "whale"sv, "dolphin"sv, "shark"sv, "turtle"sv, "butterfly"sv, "bee"sv,
    "ladybug"sv, "snail"sv, "squirrel"sv, "hedgehog"sv, "mouse"sv, "lion"sv, "tiger"sv, "elephant"sv, "giraffe"sv,
    "monkey"sv, "zebra"sv, "panda"sv, "koala"sv, "penguin"sv, "dinosaur"sv, "dragon"sv, "unicorn"sv, "wolf"sv,
    "raccoon"sv, "otter"sv, "goat"sv, "donkey"sv, "crab"sv, "octopus"sv, "seahorse"sv, "parrot"sv, "eagle"sv, "swan"sv,
    "flamingo"sv, "hamster"sv, "lizard"sv, "snake"sv};

inline constexpr std::array plant = {"plant"sv, "houseplant"sv, "tree"sv, "flower"sv, "leaf"sv, "leaves"sv, "petal"sv,
    "stem"sv, "branch"sv, "garden"sv, "forest"sv, "bush"sv, "vine"sv, "cactus"sv, "fern"sv, "foliage"sv, "grass"sv,
    "rose"sv, "tulip"sv, "sunflower"sv, "daisy"sv, "lily"sv, "blossom"sv, "bouquet"sv, "wreath"sv, "mushroom"sv,
    "pumpkin"sv, "vegetable"sv, "herb"sv, "succulent"sv, "palm"sv, "pine"sv, "oak"sv, "meadow"sv};

inline constexpr std::array furniture = {"furniture"sv, "chair"sv, "armchair"sv, "table"sv, "sofa"sv, "couch"sv,
    "bed"sv, "shelf"sv, "shelves"sv, "bookshelf"sv, "bookcase"sv, "desk"sv, "stool"sv, "bench"sv, "cabinet"sv,
    "dresser"sv, "wardrobe"sv, "crib"sv, "cradle"sv, "swing"sv, "hammock"sv, "window seat"sv};

inline constexpr std::array object = {"mug"sv, "cup"sv, "teacup"sv, "teapot"sv, "kettle"sv, "book"sv, "books"sv,
    "lamp"sv, "lantern"sv, "basket"sv, "toy"sv, "ball"sv, "bottle"sv, "jar"sv, "vase"sv, "clock"sv, "bag"sv,
    "backpack"sv, "umbrella"sv, "kite"sv, "balloon"sv, "guitar"sv, "drum"sv, "piano"sv, "violin"sv, "camera"sv,
    "telescope"sv, "suitcase"sv, "bucket"sv, "watering can"sv, "shovel"sv, "hammer"sv, "key"sv, "candle"sv, "gift"sv,
    "present"sv, "robot"sv, "puzzle"sv, "block"sv, "fence"sv, "gate"sv, "sign"sv};

inline constexpr std::array vehicle = {"vehicle"sv, "car"sv, "truck"sv, "bus"sv, "bike"sv, "bicycle"sv, "tricycle"sv,
    "scooter"sv, "train"sv, "boat"sv, "ship"sv, "sailboat"sv, "canoe"sv, "plane"sv, "airplane"sv, "aeroplane"sv,
    "helicopter"sv, "rocket"sv, "spaceship"sv, "tractor"sv, "van"sv, "wagon"sv, "cart"sv, "sled"sv, "sleigh"sv,
    "submarine"sv, "motorcycle"sv, "excavator"sv, "digger"sv, "fire engine"sv, "ambulance"sv};

// The vehicles of the list above that do not go on wheels: a page of only
// these is not asked for round wheels.
inline constexpr std::array wheelless_vehicle = {"boat"sv, "ship"sv, "sailboat"sv, "canoe"sv, "plane"sv,
    "airplane"sv, "aeroplane"sv, "helicopter"sv, "rocket"sv, "spaceship"sv, "sled"sv, "sleigh"sv, "submarine"sv};

inline constexpr std::array building = {"building"sv, "house"sv, "cottage"sv, "cabin"sv, "castle"sv, "tower"sv,
    "lighthouse"sv, "barn"sv, "shop"sv, "bakery"sv, "cafe"sv, "school"sv, "church"sv, "temple"sv, "bridge"sv,
    "windmill"sv, "hut"sv, "palace"sv, "city"sv, "town"sv, "village"sv, "street"sv, "fireplace"sv, "chimney"sv,
    "greenhouse"sv, "treehouse"sv};

inline constexpr std::array fabric = {"fabric"sv, "blanket"sv, "quilt"sv, "curtain"sv, "pillow"sv, "cushion"sv,
    "dress"sv, "scarf"sv, "rug"sv, "carpet"sv, "cape"sv, "cloak"sv, "apron"sv, "hat"sv, "sock"sv, "mitten"sv,
    "sweater"sv, "coat"sv, "ribbon"sv, "bow"sv, "flag"sv, "banner"sv, "towel"sv, "tablecloth"sv};

inline constexpr std::array food = {"food"sv, "cake"sv, "cupcake"sv, "cookie"sv, "biscuit"sv, "pie"sv, "bread"sv,
    "fruit"sv, "apple"sv, "pear"sv, "banana"sv, "strawberry"sv, "cherry"sv, "lemon"sv, "orange"sv, "pizza"sv,
    "ice cream"sv, "tea"sv, "coffee"sv, "cocoa"sv, "soup"sv, "picnic"sv, "candy"sv, "sweets"sv, "donut"sv, "doughnut"sv,
    "sandwich"sv, "breakfast"sv, "dinner"sv, "lunch"sv, "feast"sv, "honey"sv, "jam"sv, "pancake"sv};

inline constexpr std::array scenery = {"sky"sv, "cloud"sv, "sun"sv, "sunrise"sv, "sunset"sv, "moon"sv, "star"sv,
    "rain"sv, "raindrop"sv, "snow"sv, "snowflake"sv, "rainbow"sv, "sea"sv, "ocean"sv, "lake"sv, "pond"sv, "river"sv,
    "stream"sv, "wave"sv, "beach"sv, "shore"sv, "island"sv, "mountain"sv, "hill"sv, "valley"sv, "field"sv, "horizon"sv,
    "landscape"sv, "desert"sv, "waterfall"sv, "puddle"sv, "path"sv, "road"sv};

inline constexpr std::array pattern_kind = {"pattern"sv, "mandala"sv, "tangle"sv, "zentangle"sv, "mosaic"sv,
    "stained glass"sv, "paisley"sv, "tessellation"sv, "kaleidoscope"sv, "ornament"sv, "filigree"sv, "lattice"sv};

} // namespace folvyn::prompts::words
