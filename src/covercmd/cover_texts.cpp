#include "covercmd/cover_texts.hpp"

#include "fontnames/fontnames.hpp"

#include <algorithm>
#include <limits>

namespace folvyn::covercmd {

namespace {

constexpr std::string_view companion_label = "Small lines";
constexpr std::string_view companion_use = "subtitles, author names and taglines";
constexpr std::string_view companion_why = "a calm text face that stays legible small";
constexpr std::string_view tagline_text = "A short line about the book";
constexpr std::string_view badge_text = "50 Designs";
constexpr std::string_view custom_text = "Your words";

std::string_view role_name(model::TextRole role)
{
    return role == model::TextRole::custom ? std::string_view("text") : to_text(role);
}

std::string free_id(model::TextRole role, model::TextSlot slot, const std::vector<model::CoverText>& existing)
{
    std::string base(role_name(role));
    if (slot != model::TextSlot::front)
        base = std::string(to_text(slot)) + "-" + base;
    auto taken = [&](const std::string& id) {
        return std::any_of(existing.begin(), existing.end(), [&](const model::CoverText& t) { return t.id == id; });
    };
    std::string candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

void place(model::CoverText& t, double x, double y, double w, double h, model::TextAnchor anchor)
{
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    t.anchor = anchor;
}

void set_role_look(model::CoverText& t, const std::vector<model::CoverText>& existing)
{
    using model::TextAnchor;
    using model::TextRole;
    const bool front = t.slot == model::TextSlot::front;
    switch (t.role) {
    case TextRole::title:
        place(t, 50, front ? 0 : 4, 92, front ? 32 : 18, TextAnchor::top);
        return;
    case TextRole::subtitle: {
        auto host = std::find_if(existing.begin(), existing.end(), [&](const model::CoverText& other) {
            return other.role == TextRole::title && other.slot == t.slot && other.visible && !other.stack_after;
        });
        if (host != existing.end()) {
            t.stack_after = host->id;
            return;
        }
        place(t, 50, 36, 84, 12, TextAnchor::top);
        t.size = model::TextSize::points(22);
        return;
    }
    case TextRole::author:
        place(t, 50, 100, 80, 8, TextAnchor::bottom);
        t.size = model::TextSize::points(18);
        return;
    case TextRole::tagline:
        t.text = tagline_text;
        place(t, 50, front ? 100 : 6, 84, 10, front ? TextAnchor::bottom : TextAnchor::top);
        t.size = model::TextSize::points(20);
        return;
    case TextRole::badge:
        t.text = badge_text;
        place(t, front ? 84 : 20, 16, 26, 16, TextAnchor::center);
        t.size = model::TextSize::points(18);
        t.uppercase = true;
        t.rotation = -8;
        t.shape_padding = 35;
        return;
    case TextRole::custom:
        t.text = custom_text;
        place(t, 50, 50, 60, 12, TextAnchor::center);
        t.size = model::TextSize::points(24);
        return;
    }
}

} // namespace

std::vector<CoverFontRow> cover_font_rows()
{
    std::vector<CoverFontRow> rows;
    for (const fontnames::CuratedFont& font : fontnames::curated_fonts()) {
        const fontnames::TypographyPreset& preset = fontnames::typography_preset(font.group);
        rows.push_back({std::string(font.family), font.weight, std::string(font.group), std::string(preset.label),
            std::string(font.use_for), std::string(font.why), font.caps_only, font.thin_at_thumb,
            std::string(preset.text_family), preset.text_weight, false});
    }
    for (const fontnames::TypographyPreset& preset : fontnames::typography_presets()) {
        rows.push_back({std::string(preset.text_family), preset.text_weight, std::string(preset.key),
            std::string(companion_label), std::string(companion_use), std::string(companion_why), false, false,
            std::string(preset.text_family), preset.text_weight, true});
    }
    return rows;
}

model::CoverText default_cover_text(
    model::TextRole role, model::TextSlot slot, const std::vector<model::CoverText>& existing)
{
    model::CoverText t;
    t.id = free_id(role, slot, existing);
    t.slot = slot;
    t.role = role;
    if (!existing.empty()) {
        const std::int32_t highest =
            std::max_element(existing.begin(), existing.end(), [](const auto& a, const auto& b) {
                return a.order < b.order;
            })->order;
        t.order = highest == std::numeric_limits<std::int32_t>::max() ? highest : highest + 1;
    }
    if (slot == model::TextSlot::spine) {
        t.w = 84;
        t.h = 100;
        if (role != model::TextRole::title && role != model::TextRole::author)
            t.text = custom_text;
        return t;
    }
    set_role_look(t, existing);
    return t;
}

} // namespace folvyn::covercmd
