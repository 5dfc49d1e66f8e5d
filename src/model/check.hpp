#pragma once

// A sentence of the program's that the interface says in its own language:
// the English sentence, which stored files and other callers read as it is,
// and beside it a code and the figures it names. A sentence whose words are
// the system's own (an error's text) has no code and is shown as it comes.

#include "json/record.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace folvyn::model {

// A figure a sentence names, by name ("pages", "min"), written as the
// sentence writes it. A name given more than once is a list, in order (the
// pages a sentence names one by one).
struct Figure {
    std::string name;
    std::string value;
    bool operator==(const Figure&) const = default;
};

struct Check {
    std::string code; // empty: the system's own words
    std::vector<Figure> figures;
    std::string text;
    bool operator==(const Check&) const = default;
};

// The sentences of `notes`, in order, each once; and the coded ones among
// them, each once, beside.
inline void add_notes(const std::vector<Check>& notes, std::vector<std::string>& sentences, std::vector<Check>& coded)
{
    for (const Check& note : notes) {
        if (std::find(sentences.begin(), sentences.end(), note.text) != sentences.end())
            continue;
        sentences.push_back(note.text);
        if (!note.code.empty())
            coded.push_back(note);
    }
}

} // namespace folvyn::model

namespace folvyn {

template <>
struct RecordInfo<model::Figure> {
    static constexpr std::string_view name = "Figure";
    static constexpr auto fields = std::tuple{
        field("name", &model::Figure::name),
        field("value", &model::Figure::value),
    };
};

template <>
struct RecordInfo<model::Check> {
    static constexpr std::string_view name = "Check";
    static constexpr auto fields = std::tuple{
        field("code", &model::Check::code),
        field("figures", &model::Check::figures),
        field("text", &model::Check::text),
    };
};

} // namespace folvyn
