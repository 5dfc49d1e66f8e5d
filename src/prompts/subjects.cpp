/*
 * Turns free words into element kinds by normalising each word and searching the word lists for an
 * exact match. The list that holds the word gives the kind by its position. Lists of words go
 * through the same lookup, one word at a time.
 */
#include "prompts/subjects.hpp"

#include "base/unicode.hpp"
#include "prompts/subject_words.hpp"

#include <algorithm>
#include <array>

namespace folvyn::prompts {

namespace {

namespace sw = subject_words;

// The position becomes the ElementKind value by a cast, so this order must follow the enumeration.
constexpr std::array<std::span<const std::string_view>, 11> tables = {sw::person, sw::animal, sw::plant, sw::furniture,
    sw::object, sw::vehicle, sw::building, sw::fabric, sw::food, sw::scenery, sw::pattern};

static_assert(sw::person.size() + sw::animal.size() + sw::plant.size() + sw::furniture.size() + sw::object.size() +
        sw::vehicle.size() + sw::building.size() + sw::fabric.size() + sw::food.size() + sw::scenery.size() +
        sw::pattern.size() ==
    102);

} // namespace

SubjectCategory subject_category_of_word(std::string_view word)
{
    std::string key(trim_white_space(word));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    // Removes every final "s", not just one: "castles" becomes "castle", but "glass" becomes
    // "gla".
    while (!key.empty() && key.back() == 's')
        key.pop_back();
    // Blank input, or a word made only of "s", has nothing left to look up.
    if (key.empty())
        return no_subject_category;
    for (std::size_t kind = 0; kind < tables.size(); ++kind) {
        if (std::find(tables[kind].begin(), tables[kind].end(), key) != tables[kind].end())
            return static_cast<SubjectCategory>(kind);
    }
    return no_subject_category;
}

std::vector<model::ElementKind> subject_category_of_elements(std::span<const std::string> words)
{
    // Flags by kind remove duplicates and set the order: "castles", "dragon", "Bird" give animal,
    // then building.
    std::array<bool, tables.size()> seen{};
    for (const std::string& word : words) {
        const SubjectCategory c = subject_category_of_word(word);
        if (c != no_subject_category)
            seen[c] = true;
    }
    std::vector<model::ElementKind> kinds;
    for (std::size_t kind = 0; kind < seen.size(); ++kind) {
        if (seen[kind])
            kinds.push_back(static_cast<model::ElementKind>(kind));
    }
    return kinds;
}

} // namespace folvyn::prompts
