#pragma once

#include "lettering/stack.hpp"
#include "support.hpp"

#include <string>
#include <vector>

namespace folvyn::lettering::test {

// Cover texts set in the box test font, each text's words its own text.
struct StackFixture {
    FontTable fonts;
    std::vector<model::CoverText> texts;
    std::vector<std::string> words;
    FontKey key{"Boxes", 400};

    StackFixture() { fonts.emplace(key, load_test_font(font_path("kern-gpos.ttf"), "Boxes")); }

    model::CoverText& add(model::TextRole role, std::string text)
    {
        model::CoverText layer;
        layer.id = "t" + std::to_string(texts.size());
        layer.role = role;
        layer.text = text;
        texts.push_back(layer);
        words.push_back(std::move(text));
        return texts.back();
    }

    // Members are text positions, host first.
    LetteringStack stack(std::vector<std::size_t> positions, double width)
    {
        LetteringStack s{fonts, texts, words, {}, width};
        for (std::size_t p : positions)
            s.members.push_back({key, p, false});
        return s;
    }
};

} // namespace folvyn::lettering::test
