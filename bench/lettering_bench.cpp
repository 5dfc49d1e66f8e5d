// Cover lettering on a typical 8.5 x 11 in full-wrap front: three stacks
// (a fitted title, a subtitle and an author line, each its own stack) taken
// through the whole size search, placement with its position checks and the
// layer records. "Cold" loads the faces for every cover, as each typesetting
// does, so the kerning caches start empty; "Warm" reuses them. Time is per
// cover, on one thread.

#include "cover/geometry.hpp"
#include "lettering/colours.hpp"
#include "lettering/layers.hpp"
#include "lettering/placement.hpp"
#include "lettering/search.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace folvyn;
using namespace folvyn::lettering;

namespace {

struct Cover {
    std::filesystem::path book = std::filesystem::temp_directory_path() / "folvyn-lettering-bench";
    model::Project project = model::default_project();
    std::vector<model::CoverText> texts;
    std::vector<std::string> words;

    Cover()
    {
        project.pages.resize(120);
        auto add = [&](model::TextRole role, std::string text, double y, double h, const char* family) {
            model::CoverText t;
            t.id = "t" + std::to_string(texts.size());
            t.role = role;
            t.text = text;
            t.font = family;
            t.y = y;
            t.h = h;
            texts.push_back(t);
            words.push_back(std::move(text));
        };
        add(model::TextRole::title, "The Very Hungry Dragon of Willow Hollow", 18, 30, "Sigmar");
        add(model::TextRole::subtitle, "A bedtime adventure about courage, kindness and sharing your snacks", 45, 14,
            "Figtree");
        add(model::TextRole::author, "Written and illustrated by Morgan Avery-Lindqvist", 88, 8, "Figtree");
    }

    FontTable load_fonts() const
    {
        FontTable fonts;
        for (auto [family, weight] : {std::pair{"Sigmar", 400u}, std::pair{"Figtree", 700u}})
            fonts.emplace(FontKey{family, weight},
                new_cover_font(fonts::load_font(book, family, weight, fonts::RememberFailures::no), family, weight));
        return fonts;
    }

    FontKey key_of(std::size_t i) const { return i == 0 ? FontKey{"Sigmar", 400} : FontKey{"Figtree", 700}; }

    std::size_t set(const FontTable& fonts) const
    {
        const PixelRect area = *slot_text_area(project, model::TextSlot::front);
        LetteringPictures pictures{project, book};
        std::vector<PlacedStack> placed;
        std::size_t lines = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const PixelRect box = layer_box(area, texts[i]);
            LetteringStack stack{fonts, texts, words, {{key_of(i), i, false}}, double(box.width)};
            const LayerName label = layer_label(texts[i].slot, texts[i].role, words[i]);
            SearchResult found = search_stack_size({stack, model::TextSlot::front, box, area, label});
            if (!found.candidate)
                continue;
            const Point pivot{box.left + 0.5 * box.width, box.top + 0.5 * box.height};
            PlacementInput in{
                stack, *found.candidate, box, area, pivot, 0, 0.5, model::TextSlot::front, label, {}, {}, placed};
            const Placement p = place_and_check(in, found.stack_issues);
            StackLayersInput layers{stack, model::TextSlot::front, p, area, 0, found.stack_issues, found.member_issues};
            lines += build_stack_layers(layers, pictures).front().second.lines.size();
            placed.push_back({p.bounds, model::TextSlot::front, i, label});
        }
        return lines;
    }
};

const Cover& cover()
{
    static const Cover c;
    return c;
}

void BM_CoverLetteringCold(benchmark::State& state)
{
    const Cover& c = cover();
    c.load_fonts(); // fills the book's font cache once
    std::size_t lines = 0;
    for (auto _ : state) {
        const FontTable fonts = c.load_fonts();
        benchmark::DoNotOptimize(lines = c.set(fonts));
    }
    state.counters["lines"] = double(lines); // set lines of the three hosts
}
BENCHMARK(BM_CoverLetteringCold)->Unit(benchmark::kMillisecond);

void BM_CoverLetteringWarm(benchmark::State& state)
{
    const Cover& c = cover();
    const FontTable fonts = c.load_fonts();
    std::size_t lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = c.set(fonts));
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_CoverLetteringWarm)->Unit(benchmark::kMillisecond);

} // namespace
