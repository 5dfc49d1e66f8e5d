/*
 * Pins the word classifier at its two levels: one word to a category, and a list of words to the
 * kinds found in it. The first test is a table, so a new rule needs only a new row.
 */
#include "prompts/subjects.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::prompts;
using K = model::ElementKind;

TEST(SubjectClassifier, WordsAfterTrimFoldAndPluralRule)
{
    struct Case {
        const char* word;
        SubjectCategory expected;
    };
    // Expected values are written as element kinds, which relies on a subject category having the
    // same numeric value as the kind it matches.
    const auto kind = [](K k) { return static_cast<SubjectCategory>(k); };
    for (const Case& c : std::initializer_list<Case>{
             {"Dragons", kind(K::animal)},
             {"  dragon \t", kind(K::animal)},
             {"DRAGON", kind(K::animal)},
             {"leaves", kind(K::plant)},
             {"clothes", kind(K::fabric)},
             {"seascapes", kind(K::scenery)},
             {"glasses", no_subject_category},
             {"dress", no_subject_category},
             {"bus", no_subject_category},
             {"ice cream", no_subject_category},
             {"teddy bear", no_subject_category},
             {"", no_subject_category},
             {"   ", no_subject_category},
             {"cat", no_subject_category},
             {"kitten", no_subject_category},
             {"tower", no_subject_category},
             {"Pattern", kind(K::pattern)},
             {"furniture", kind(K::furniture)},
             {"manufactured", kind(K::object)},
             {"aircraft", kind(K::vehicle)},
             {"architecture", kind(K::building)},
             {"desserts", kind(K::food)},
             {"Characters", kind(K::person)},
             {"DRAGÖN", no_subject_category},
         }) {
        // All rows fail on this one line, so the word is printed to tell which.
        EXPECT_EQ(subject_category_of_word(c.word), c.expected) << c.word;
    }
}

TEST(SubjectClassifier, ElementsInKindOrderEachOnce)
{
    const std::vector<std::string> words{"castle", "Dragon", "tower", "xyz", "flowers", "castles"};
    // "Dragon" comes second in the list but its kind comes first in the answer; "castle" and
    // "castles" give one building between them, and "tower" and "xyz" add nothing.
    EXPECT_EQ(subject_category_of_elements(words), (std::vector<K>{K::animal, K::plant, K::building}));
    EXPECT_TRUE(subject_category_of_elements(std::vector<std::string>{"xyz", ""}).empty());
}
