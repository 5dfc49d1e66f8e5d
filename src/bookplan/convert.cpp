/*
 * Builds a new project from a checked plan, starting from the default project so that what the
 * plan leaves out keeps a usable value. The small readers at the top turn loosely written JSON
 * members into typed optionals, and an empty optional means the caller leaves its default alone.
 * project_from_plan fills the listing, setup and style first, then hands the cover to
 * convert_cover, then appends the pages with fresh ids. The sample grid comes after the pages
 * because it stores page ids that it finds by page number. A last pass over the texts runs once
 * the whole project is filled.
 */
#include "bookplan/convert.hpp"

#include "base/ids.hpp"
#include "json/record_value_reader.hpp"
#include "base/unicode.hpp"
#include "fontnames/fontnames.hpp"
#include "model/fields.hpp"
#include "bookplan/cover_texts.hpp"
#include "bookplan/values.hpp"
#include "prompts/subjects.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvyn::bookplan {

using model::CoverText;

namespace {

std::string lower_trimmed(std::string_view text) { return to_lower_full(trim_white_space(text)); }

const Json* member_of(const Json& object, std::string_view key)
{
    // The pointer is borrowed from the object and lasts only as long as it does. A member that is
    // present but null still gives a pointer, so callers test the kind themselves.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The member when it holds a string.
const std::string* string_member(const Json& object, std::string_view key)
{
    const Json* value = member_of(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A word of a cover text enumeration as models write it: trimmed,
// lower-cased, "_" and " " as "-", and the names the schema also allows
// mapped onto the document's own.
std::string normalized_word(std::string_view text)
{
    // For example " Rounded_Tag " becomes "rounded_tag", then "rounded-tag", and so returns "tag".
    // The separators must be unified before the comparisons below, which know only the "-"
    // spelling.
    std::string word = lower_trimmed(text);
    std::replace(word.begin(), word.end(), '_', '-');
    std::replace(word.begin(), word.end(), ' ', '-');
    if (word == "pill" || word == "rounded" || word == "rounded-tag")
        return "tag";
    if (word == "banner")
        return "ribbon";
    if (word == "centre" || word == "middle")
        return "center";
    return word;
}

// Reads an enumeration value by its normalized word. The result is empty both for a missing member
// and for a word that from_text does not recognise, so an unknown word falls back the same way as
// no word.
template <class E>
std::optional<E> word_field(const Json& object, std::string_view key)
{
    std::optional<std::string> text = json_text_field(object, key);
    if (!text)
        return std::nullopt;
    return from_text<E>(normalized_word(*text));
}

// The second key is a fallback spelling, read only when the first one yields no text at all.
std::optional<std::string> text_or(const Json& object, std::string_view key, std::string_view other)
{
    if (std::optional<std::string> value = json_text_field(object, key))
        return value;
    return json_text_field(object, other);
}

// "true"/"false" as a boolean or as that exact text.
std::optional<bool> flag_field(const Json& object, std::string_view key)
{
    const Json* value = member_of(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string()) {
        // White space around the word is dropped but case is not folded, so " true " counts and
        // "True" leaves the default in place.
        const std::string_view text = trim_white_space(value->get_ref<const std::string&>());
        if (text == "true")
            return true;
        if (text == "false")
            return false;
    }
    return std::nullopt;
}

// Accepts a plain number as points, a text such as "fit" or "24pt", or the record form as an
// object. An unreadable size gives none, and the layer then keeps its default size.
std::optional<model::TextSize> size_field(const Json& object)
{
    const Json* value = member_of(object, "size");
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return model::TextSize::points(value->get<double>());
    if (value->is_string()) {
        std::string text = lower_trimmed(value->get_ref<const std::string&>());
        if (text == "fit" || text == "auto")
            return model::TextSize::fit();
        // " 24 PT " arrives here as "24 pt", loses the unit to become "24 ", and is trimmed again
        // before parsing to give 24 points. The loop also takes off a repeated unit.
        while (text.ends_with("pt"))
            text.resize(text.size() - 2);
        if (std::optional<double> points = parse_decimal_number(trim_white_space(text));
            points && std::isfinite(*points))
            return model::TextSize::points(*points);
        return std::nullopt;
    }
    if (value->is_object()) {
        try {
            // The record reader reports a malformed object by throwing. Catching it here means one
            // bad size costs only that size and not the whole conversion.
            return from_json_value<model::TextSize>(*value);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting a double outside the integer's range is undefined; 1e12 ends as 2147483647.
std::int32_t rounded_order(double value)
{
    const double rounded = std::round(value);
    return static_cast<std::int32_t>(std::clamp(rounded, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// Turns a backslash followed by the letter n, left as two characters when a model escapes twice,
// into one real line break. Other backslashes, including one at the very end, are copied as they
// are.
std::string with_line_breaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The lettering value read into a new record (mode typeset unless asked).
model::CoverLettering read_lettering(const Json& value)
{
    model::CoverLettering lettering;
    lettering.mode = model::LetteringMode::typeset;
    // A bare string is the short form of the whole record: "drawn" selects that mode, and any
    // other string leaves typeset with the remaining fields at their defaults.
    if (value.is_string()) {
        if (lower_trimmed(value.get_ref<const std::string&>()) == "drawn")
            lettering.mode = model::LetteringMode::drawn;
        return lettering;
    }
    if (!value.is_object())
        return lettering;
    if (const std::string* mode = string_member(value, "mode"); mode && lower_trimmed(*mode) == "drawn")
        lettering.mode = model::LetteringMode::drawn;
    const Json* font = member_of(value, "font");
    if (!font)
        font = member_of(value, "family");
    // What is stored is the family name of the built-in font the lookup returns, not the text from
    // the plan.
    if (font && font->is_string())
        lettering.font = fontnames::builtin_font_for_name(font->get_ref<const std::string&>()).font->family;
    // "color" wins over "colour", and without a usable value in either the field becomes an empty
    // string. The effect color differs in staying an empty optional.
    lettering.color = json_hex_color_field(value, "color").value_or(json_hex_color_field(value, "colour").value_or(""));
    lettering.effect_color = json_hex_color_field(value, "effectColor");
    if (!lettering.effect_color)
        lettering.effect_color = json_hex_color_field(value, "outlineColor");
    if (const std::string* position = string_member(value, "position")) {
        const std::string word = lower_trimmed(*position);
        if (word == "middle" || word == "center" || word == "centre")
            lettering.position = model::LetteringPosition::middle;
        else if (word == "bottom")
            lettering.position = model::LetteringPosition::bottom;
    }
    // A recognised "effect" word wins. Otherwise "outline": true asks for the outline, and
    // anything else sets the effect to none, so this field is assigned in either case.
    std::optional<model::LetteringEffect> effect;
    if (const std::string* word = string_member(value, "effect"))
        effect = from_text<model::LetteringEffect>(lower_trimmed(*word));
    if (!effect) {
        const Json* outline = member_of(value, "outline");
        effect = outline && outline->is_boolean() && outline->get<bool>() ? model::LetteringEffect::outline
                                                                          : model::LetteringEffect::none;
    }
    lettering.effect = *effect;
    // A scale of 2 is stored as 1.4 and 0.1 as 0.6. A value that is not a number keeps the
    // record's own scale.
    if (const Json* scale = member_of(value, "scale");
        scale && scale->is_number() && std::isfinite(scale->get<double>()))
        lettering.scale = std::clamp(scale->get<double>(), 0.6, 1.4);
    if (const Json* uppercase = member_of(value, "uppercase"); uppercase && uppercase->is_boolean())
        lettering.uppercase = uppercase->get<bool>();
    return lettering;
}

// One cover text element as a layer, or none when it is skipped.
std::optional<CoverText> read_cover_text(const Json& element, const std::vector<CoverText>& built)
{
    const std::string text = json_text_field(element, "text").value_or("");
    const model::TextRole role = word_field<model::TextRole>(element, "role").value_or(model::TextRole::custom);
    const model::TextSlot slot = word_field<model::TextSlot>(element, "slot").value_or(model::TextSlot::front);
    // A missing or unknown role has become custom by now, so an element with neither text nor a
    // known role is dropped here. Roles outside these three go on as layers even with empty text.
    if (text.empty() &&
        (role == model::TextRole::tagline || role == model::TextRole::badge || role == model::TextRole::custom))
        return std::nullopt;
    // The defaults are chosen from the role, the slot and the layers accepted so far, so the order
    // of elements in the plan matters. The steps below overwrite only what the element states.
    CoverText layer = default_cover_text(role, slot, built);
    layer.text = with_line_breaks(text);
    if (std::optional<std::string> id = json_text_field(element, "id"); id && !id->empty())
        layer.id = std::move(*id);
    // "family" is consulted only when "font" yields no text. An empty "font" therefore keeps the
    // default font even if "family" is filled.
    if (std::optional<std::string> font = json_text_field(element, "font")) {
        if (!font->empty())
            layer.font = std::move(*font);
    } else if (std::optional<std::string> family = json_text_field(element, "family"); family && !family->empty()) {
        layer.font = std::move(*family);
    }
    // Clamping before the cast keeps negative numbers out of the unsigned field: -5 becomes 100,
    // 450.4 becomes 450 and 1000 becomes 900.
    if (std::optional<double> weight = json_number_field(element, "weight"))
        layer.weight = static_cast<std::uint32_t>(std::clamp(std::round(*weight), 100.0, 900.0));
    if (std::optional<model::TextSize> size = size_field(element))
        layer.size = *size;
    // The plain numbers, each under its own key or the other name of it.
    struct NumberKey {
        std::string_view key;
        std::string_view other;
        double CoverText::*member;
    };
    // Pointers to members let one loop serve these fields, so a new plain number needs only a row
    // here. An empty second name means there is no alternative key.
    static constexpr NumberKey number_keys[] = {
        {"x", {}, &CoverText::x},
        {"y", {}, &CoverText::y},
        {"h", {}, &CoverText::h},
        {"w", "maxWidth", &CoverText::w},
        {"letterSpacing", "tracking", &CoverText::tracking},
        {"lineHeight", {}, &CoverText::line_height},
        {"rotation", {}, &CoverText::rotation},
        {"opacity", {}, &CoverText::opacity},
        {"effectStrength", {}, &CoverText::effect_strength},
        {"shapeOpacity", {}, &CoverText::shape_opacity},
        {"shapePadding", {}, &CoverText::shape_padding},
    };
    // No range is applied to these numbers here; the finished list goes through
    // sanitize_cover_texts in convert_cover.
    for (const NumberKey& number : number_keys) {
        std::optional<double> value = json_number_field(element, number.key);
        if (!value && !number.other.empty())
            value = json_number_field(element, number.other);
        if (value)
            layer.*number.member = *value;
    }
    if (auto anchor = word_field<model::TextAnchor>(element, "anchor"))
        layer.anchor = *anchor;
    if (auto align = word_field<model::TextAlign>(element, "align"))
        layer.align = *align;
    if (auto uppercase = flag_field(element, "uppercase"))
        layer.uppercase = *uppercase;
    if (auto visible = flag_field(element, "visible"))
        layer.visible = *visible;
    if (auto color = text_or(element, "color", "colour"))
        layer.color = std::move(*color);
    if (auto shape_color = json_text_field(element, "shapeColor"))
        layer.shape_color = std::move(*shape_color);
    if (auto effect_color = json_text_field(element, "effectColor"))
        layer.effect_color = std::move(*effect_color);
    if (auto effect = word_field<model::TextEffect>(element, "effect"))
        layer.effect = *effect;
    if (auto shape = word_field<model::TextShape>(element, "shape"))
        layer.shape = *shape;
    if (auto order = json_number_field(element, "order"))
        layer.order = rounded_order(*order);
    // An explicit position replaces the stacking that the default layer may carry. "stackAfter" is
    // read after this so that it still wins when an element gives both, and an empty text there
    // clears the stacking.
    const Json* x = member_of(element, "x");
    const Json* y = member_of(element, "y");
    if ((x && !x->is_null()) || (y && !y->is_null()))
        layer.stack_after.reset();
    if (std::optional<std::string> stack_after = json_text_field(element, "stackAfter")) {
        if (stack_after->empty())
            layer.stack_after.reset();
        else
            layer.stack_after = std::move(*stack_after);
    }
    return layer;
}

// Blank texts in the plan leave the project's default cover texts untouched. Lettering is read
// before the text layers because the layers may then change its mode and font.
void convert_cover(model::Project& project, BookPlan& plan)
{
    model::CoverSpec& cover = project.cover;
    if (std::string_view front = trim_white_space(plan.cover.front_prompt); !front.empty())
        cover.front_prompt = std::string(front);
    if (std::string_view back = trim_white_space(plan.cover.back_prompt); !back.empty())
        cover.back_prompt = std::string(back);
    if (std::string_view style = trim_white_space(plan.cover.style); !style.empty())
        cover.style = std::string(style);

    // The value inside the cover object takes precedence over the one at the top level of the
    // plan. lettering_drawn remembers an explicit request for drawn lettering, which the layers
    // below must not undo.
    const std::optional<Json>& lettering_value = plan.cover.lettering ? plan.cover.lettering : plan.cover_lettering;
    bool lettering_drawn = false;
    if (lettering_value) {
        cover.lettering = read_lettering(*lettering_value);
        lettering_drawn = cover.lettering.mode == model::LetteringMode::drawn;
    }

    const std::optional<Json>& texts_value = plan.cover.texts ? plan.cover.texts : plan.cover_texts;
    if (texts_value && texts_value->is_array()) {
        std::vector<CoverText> layers;
        // The cap counts elements looked at, not layers kept, so a skipped element still uses up
        // one place.
        const std::size_t examined = std::min(texts_value->size(), max_cover_text_layers);
        for (std::size_t i = 0; i < examined; ++i) {
            const Json& element = (*texts_value)[i];
            if (!element.is_object())
                continue;
            if (std::optional<CoverText> layer = read_cover_text(element, layers))
                layers.push_back(std::move(*layer));
        }
        sanitize_cover_texts(layers, "coverTexts");
        // Tested after the sanitizing pass, on the list as it will be stored. With no layers left,
        // the project keeps its default texts and the lettering read above.
        if (!layers.empty()) {
            if (!lettering_drawn)
                cover.lettering.mode = model::LetteringMode::typeset;
            // The first title layer that names a font decides the lettering font, replacing one
            // read from the lettering value, so the two agree.
            auto title = std::find_if(layers.begin(), layers.end(),
                [](const CoverText& layer) { return layer.role == model::TextRole::title && !layer.font.empty(); });
            if (title != layers.end())
                cover.lettering.font = fontnames::builtin_font_for_name(title->font).font->family;
            cover.texts = std::move(layers);
        }
    }

    // An explicit flag wins, then any lettering value turns the title on, then a list of texts
    // does so if it has elements. This counts the plan's elements rather than the layers kept; an
    // empty list gives false.
    if (plan.cover.include_title)
        cover.include_title = *plan.cover.include_title;
    else if (lettering_value)
        cover.include_title = true;
    else if (texts_value && texts_value->is_array())
        cover.include_title = !texts_value->empty();
    else
        cover.include_title = false;
    if (plan.cover.include_subtitle)
        cover.include_subtitle = *plan.cover.include_subtitle;
}

// Needs project.pages to be filled already, since the plan names sample pages by number and the
// grid stores their ids.
void convert_samples(model::Project& project, const PlannedSamples& samples)
{
    model::SampleGrid& grid = project.cover.samples;
    grid.pages.clear();
    for (std::uint32_t n : samples.pages) {
        if (grid.pages.size() >= max_sample_cards)
            break;
        // Page numbers start at 1. With 10 pages, the list 3, 3, 0, 11 keeps just the id of
        // pages[2]: the repeat is found below, and 0 and 11 are out of range. Skipped numbers do
        // not count towards the card limit.
        if (n == 0 || n > project.pages.size())
            continue;
        const std::string& id = project.pages[n - 1].id;
        if (std::find(grid.pages.begin(), grid.pages.end(), id) == grid.pages.end())
            grid.pages.push_back(id);
    }
    grid.enabled = !grid.pages.empty();
    // Only one or two rows exist, so 0 becomes 1 and 5 becomes 2.
    if (samples.rows)
        grid.rows = *samples.rows >= 2 ? 2 : 1;
    if (samples.gap_in && std::isfinite(*samples.gap_in))
        grid.gap_in = std::clamp(*samples.gap_in, 0.0, 2.0);
    if (samples.radius_in && std::isfinite(*samples.radius_in))
        grid.radius_in = std::clamp(*samples.radius_in, 0.0, 1.0);
    if (samples.original_art)
        grid.original_art = *samples.original_art;
    // Passes a usable measure through and turns a negative or non-finite one into none. Zero is
    // fine for a position but not for a width. Unlike the fields above, these three are assigned
    // even when empty, which clears any default.
    auto kept = [](const std::optional<double>& value, bool zero_allowed) -> std::optional<double> {
        if (value && std::isfinite(*value) && (zero_allowed ? *value >= 0 : *value > 0))
            return value;
        return std::nullopt;
    };
    grid.card_width_in = kept(samples.card_width_in, false);
    grid.x_in = kept(samples.x_in, true);
    grid.y_in = kept(samples.y_in, true);
}

} // namespace

// Takes the plan by value so that its styles and page texts can be moved out instead of copied.
// Where both the plan and the idea cover a setting, the plan's value comes first.
model::Project project_from_plan(const IdeaSpec& idea, BookPlan plan, std::optional<std::string> preset)
{
    model::Project project = model::default_project();
    project.name = trimmed_or(plan.title, "Untitled book");
    project.subtitle = trimmed(plan.subtitle);

    project.listing.description = first_chars(trim_white_space(plan.listing.description), max_description_chars);
    std::size_t pos = 0;
    while (project.listing.keywords.size() < max_listing_keywords) {
        std::optional<std::string> keyword = next_keyword(plan.listing.keywords, pos);
        if (!keyword)
            break;
        project.listing.keywords.push_back(std::move(*keyword));
    }
    // The same cursor walks both lists, so it must go back to the start before the categories are
    // read.
    pos = 0;
    while (project.listing.categories.size() < max_listing_categories) {
        std::optional<std::string> category = first_nonblank(plan.listing.categories, pos);
        if (!category)
            break;
        project.listing.categories.push_back(std::move(*category));
    }

    project.trim = plan.setup.trim.value_or(idea.trim);
    project.paper = plan.setup.paper.value_or(idea.paper);
    project.art_mode = plan.setup.art_mode.value_or(idea.art_mode);
    project.pdf.blank_page_between = plan.setup.blank_page_between.value_or(idea.blank_page_between);

    project.style.preset = std::move(preset);
    project.style.prompt = trimmed_or(plan.style, idea.style_prompt);
    project.style.typography = trimmed(plan.typography);
    project.style.extra = trimmed(plan.style_extra);
    project.style.avoid = trimmed_or(plan.avoid, idea.avoid);

    // The first style with an id wins, and styles the default project already has count as first.
    // Ids are compared exactly as written; trimming serves only to skip blank ones.
    for (model::TextStyle& style : plan.text_styles) {
        if (trim_white_space(style.id).empty())
            continue;
        const bool taken = std::any_of(project.text_styles.begin(), project.text_styles.end(),
            [&](const model::TextStyle& other) { return other.id == style.id; });
        if (!taken)
            project.text_styles.push_back(std::move(style));
    }

    convert_cover(project, plan);

    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
        PlannedPage& planned = plan.pages[i];
        model::Page page;
        // The id is made here because plans know pages only by number; convert_samples later
        // translates those numbers into these ids.
        page.id = uuid_v4();
        page.kind = model::PageKind::artwork;
        page.name = trimmed_or(planned.name, "Page " + std::to_string(i + 1));
        page.title = trimmed(planned.title);
        page.prompt = trimmed(planned.prompt);
        page.elements = prompts::subject_category_of_elements(planned.elements);
        page.complexity = parse_complexity(planned.complexity);
        page.has_text = planned.has_text;
        page.texts = std::move(planned.texts);
        page.status = model::PageStatus::unreviewed;
        project.pages.push_back(std::move(page));
    }

    // Must stay after the page loop, because the sample numbers are checked against project.pages
    // and looked up there.
    if (plan.cover.samples)
        convert_samples(project, *plan.cover.samples);
    // A plan is written by a model or by hand: a direction control in its
    // title or cover words would print and reorder what the window shows.
    model::keep_book_texts(project);
    return project;
}

} // namespace folvyn::bookplan
