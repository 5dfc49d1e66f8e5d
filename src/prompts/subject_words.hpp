/*
 * Provides the word data that subjects.cpp searches to turn a free word into an element kind. The
 * lookup strips the searched word but not the stored ones, so an entry with a capital letter or a
 * final "s" would never be found. Adding or removing a word also means changing the total that
 * subjects.cpp checks at compile time.
 */
#pragma once

// The words the subject classifier (subjects.hpp) recognises, one list per
// element kind in kind order. Words are stored as the classifier compares
// them: lower case, every trailing "s" removed ("leave", "clothe").

#include <array>
#include <string_view>

namespace folvyn::prompts::subject_words {

using std::string_view_literals::operator""sv;

inline constexpr std::array person = {"kid"sv, "face"sv, "hand"sv, "child"sv, "human"sv, "figure"sv, "people"sv,
    "person"sv, "anatomy"sv, "portrait"sv, "character"sv};
inline constexpr std::array animal = {"bug"sv, "pet"sv, "bird"sv, "fish"sv, "animal"sv, "dragon"sv, "insect"sv,
    "monster"sv, "creature"sv, "dinosaur"sv, "wildlife"sv};
// "leaves" loses its "s" and becomes "leave", which does not match "leaf", so both forms are
// listed.
inline constexpr std::array plant = {"leaf"sv, "tree"sv, "leave"sv, "plant"sv, "floral"sv, "flower"sv, "garden"sv,
    "nature"sv, "foliage"sv, "botanical"sv, "vegetation"sv};
inline constexpr std::array furniture = {"room"sv, "interior"sv, "furniture"sv};
inline constexpr std::array object = {
    "toy"sv, "item"sv, "prop"sv, "tool"sv, "thing"sv, "object"sv, "machine"sv, "instrument"sv, "manufactured"sv};
inline constexpr std::array vehicle = {"car"sv, "bike"sv, "boat"sv, "ship"sv, "plane"sv, "train"sv, "rocket"sv,
    "bicycle"sv, "vehicle"sv, "aircraft"sv, "transport"sv};
inline constexpr std::array building = {
    "city"sv, "town"sv, "house"sv, "bridge"sv, "castle"sv, "building"sv, "structure"sv, "architecture"sv};
// "clothe" is what remains of "clothes", while "cloth" also covers "cloths".
inline constexpr std::array fabric = {
    "flag"sv, "cloth"sv, "clothe"sv, "fabric"sv, "blanket"sv, "curtain"sv, "garment"sv, "textile"sv, "clothing"sv};
inline constexpr std::array food = {
    "cake"sv, "food"sv, "meal"sv, "drink"sv, "fruit"sv, "sweet"sv, "baking"sv, "dessert"sv};
inline constexpr std::array scenery = {"sea"sv, "sky"sv, "ocean"sv, "space"sv, "water"sv, "ground"sv, "outdoor"sv,
    "scenery"sv, "weather"sv, "seascape"sv, "landscape"sv, "background"sv, "environment"sv};
inline constexpr std::array pattern = {
    "mosaic"sv, "tangle"sv, "mandala"sv, "pattern"sv, "ornament"sv, "geometric"sv, "decoration"sv, "decorative"sv};

} // namespace folvyn::prompts::subject_words
