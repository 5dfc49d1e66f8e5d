/*
 * Turns a JSON object into a BookPlan. Keys that stay raw or have several forms are lifted out of
 * the object first, and other names of a key are changed to the main one. The record layer then
 * reads what is left by the field tables, and the lifted values are put on the result. The order
 * matters: the tables know only the main names, so a key not renamed in time would be skipped
 * without an error.
 */
#include "bookplan/plan.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "json/json_messages.hpp"
#include "json/json_value_read.hpp"
#include "json/record_value_reader.hpp"
#include "model/fields.hpp"

#include <array>
#include <utility>

namespace folvyn {

// All four members are optional, so a blankPageBetween of false stays distinct from one not given,
// for which the conversion turns to the idea.
template <>
struct RecordInfo<bookplan::PlanSetup> {
    static constexpr std::string_view name = "PlanSetup";
    static constexpr auto fields = std::tuple{
        field("trim", &bookplan::PlanSetup::trim),
        field("paper", &bookplan::PlanSetup::paper),
        field("artMode", &bookplan::PlanSetup::art_mode),
        field("blankPageBetween", &bookplan::PlanSetup::blank_page_between),
    };
};

// "elements" and "complexity" are read as free texts, so an unknown kind or level does not fail
// here.
template <>
struct RecordInfo<bookplan::PlannedPage> {
    static constexpr std::string_view name = "PlannedPage";
    static constexpr auto fields = std::tuple{
        field("name", &bookplan::PlannedPage::name),
        field("title", &bookplan::PlannedPage::title),
        field("prompt", &bookplan::PlannedPage::prompt),
        field("elements", &bookplan::PlannedPage::elements),
        field("complexity", &bookplan::PlannedPage::complexity),
        field("hasText", &bookplan::PlannedPage::has_text),
        field("texts", &bookplan::PlannedPage::texts),
    };
};

// Only "pages" is listed for the positions. Its other names are settled by settle_alias before
// this table is used.
template <>
struct RecordInfo<bookplan::PlannedSamples> {
    static constexpr std::string_view name = "PlannedSamples";
    static constexpr auto fields = std::tuple{
        field("pages", &bookplan::PlannedSamples::pages),
        field("rows", &bookplan::PlannedSamples::rows),
        field("gapIn", &bookplan::PlannedSamples::gap_in),
        field("radiusIn", &bookplan::PlannedSamples::radius_in),
        field("originalArt", &bookplan::PlannedSamples::original_art),
        field("cardWidthIn", &bookplan::PlannedSamples::card_width_in),
        field("xIn", &bookplan::PlannedSamples::x_in),
        field("yIn", &bookplan::PlannedSamples::y_in),
    };
};

// "lettering" and "texts" are taken out of the value before it is read
// (deserialize_book_plan), since they stay raw JSON.
template <>
struct RecordInfo<bookplan::PlannedCover> {
    static constexpr std::string_view name = "PlannedCover";
    static constexpr auto fields = std::tuple{
        field("includeTitle", &bookplan::PlannedCover::include_title),
        field("includeSubtitle", &bookplan::PlannedCover::include_subtitle),
        field("frontPrompt", &bookplan::PlannedCover::front_prompt),
        field("backPrompt", &bookplan::PlannedCover::back_prompt),
        field("style", &bookplan::PlannedCover::style),
        field("samples", &bookplan::PlannedCover::samples),
    };
};

// "author", "coverLettering" and "coverTexts" are taken out before reading;
// "warnings" is never read.
template <>
struct RecordInfo<bookplan::BookPlan> {
    static constexpr std::string_view name = "BookPlan";
    static constexpr auto fields = std::tuple{
        field("title", &bookplan::BookPlan::title),
        field("subtitle", &bookplan::BookPlan::subtitle),
        field("style", &bookplan::BookPlan::style),
        field("typography", &bookplan::BookPlan::typography),
        field("textStyles", &bookplan::BookPlan::text_styles),
        field("styleExtra", &bookplan::BookPlan::style_extra),
        field("styleName", &bookplan::BookPlan::style_name),
        field("avoid", &bookplan::BookPlan::avoid),
        field("setup", &bookplan::BookPlan::setup),
        field("pages", &bookplan::BookPlan::pages),
        field("cover", &bookplan::BookPlan::cover),
        field("listing", &bookplan::BookPlan::listing),
    };
};

} // namespace folvyn

namespace folvyn::bookplan {

namespace {

// Takes the key out of the object; none when it is absent or null.
std::optional<Json> take_raw(Json& object, std::string_view key)
{
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // The value is moved out before the erase destroys its place. The key goes even when its value
    // is null, so the later read does not meet it.
    Json value = std::move(*it);
    object.erase(it);
    if (value.is_null())
        return std::nullopt;
    return value;
}

// Renames the other names of one field to its main key; two keys of the
// same field are refused with the duplicate-field message of the main key.
void settle_alias(Json& object, std::string_view main, std::initializer_list<std::string_view> names)
{
    // Presence is what counts, not content: "texts" set to null beside a filled "coverTexts" is
    // still refused.
    std::optional<std::string_view> found;
    for (std::string_view name : names) {
        if (!object.contains(name))
            continue;
        if (found)
            throw Error(duplicate_field_message(main));
        found = name;
    }
    // {"coverLettering": v} becomes {"lettering": v}. When the main key is the one found, the
    // object is left as it is.
    if (found && *found != main) {
        Json value = std::move(object[std::string(*found)]);
        object.erase(std::string(*found));
        object[std::string(main)] = std::move(value);
    }
}

// One of the author forms: an object whose only key is "id" (a text), one
// whose only key is "name", or a text.
std::optional<store::AuthorChoice> read_author(Json&& value)
{
    if (value.is_null())
        return std::nullopt;
    // An object with both "id" and "name", or with an id that is a number, matches no form and
    // ends at the error below.
    if (value.is_object() && value.size() == 1) {
        auto it = value.begin();
        if (it.key() == "id" && it.value().is_string())
            return store::ExistingAuthor{take_json_string(it.value())};
        // Direction controls are removed from a new name only; an id or a legacy text is passed on
        // as written.
        if (it.key() == "name" && it.value().is_string())
            return store::NamedAuthor{without_direction_controls(take_json_string(it.value()))};
    }
    if (value.is_string())
        return store::LegacyAuthor{take_json_string(value)};
    throw Error("data did not match any variant of untagged enum Choice");
}

} // namespace

BookPlan deserialize_book_plan(Json&& value)
{
    Json plan = std::move(value);
    // This check has to come first, since the steps below look keys up by name and need an object.
    if (!plan.is_object())
        fail_json_type(plan, "struct BookPlan");
    std::optional<store::AuthorChoice> author;
    if (std::optional<Json> raw = take_raw(plan, "author"))
        author = read_author(std::move(*raw));
    std::optional<Json> cover_lettering = take_raw(plan, "coverLettering");
    std::optional<Json> cover_texts = take_raw(plan, "coverTexts");
    std::optional<Json> lettering;
    std::optional<Json> texts;
    // A cover that is not an object is left in place, so the record reader meets it and reports
    // the wrong kind. The same goes for "samples" below.
    if (auto cover = plan.find("cover"); cover != plan.end() && cover->is_object()) {
        settle_alias(*cover, "lettering", {"lettering", "coverLettering"});
        settle_alias(*cover, "texts", {"texts", "coverTexts"});
        lettering = take_raw(*cover, "lettering");
        texts = take_raw(*cover, "texts");
        // Unlike the raw keys, the positions are only renamed and stay in the object:
        // {"positions": [4, 9]} is then read as "pages" by the table.
        if (auto samples = cover->find("samples"); samples != cover->end() && samples->is_object())
            settle_alias(*samples, "pages", {"pages", "positions", "pageNumbers", "pagePositions"});
    }
    BookPlan read = from_json_value<BookPlan>(std::move(plan));
    // The reader returns a fresh plan in which these members are still empty, so they can be set
    // only now. The top-level lettering and texts are kept apart from the cover's, and neither
    // overrides the other here.
    read.author = std::move(author);
    read.cover_lettering = std::move(cover_lettering);
    read.cover_texts = std::move(cover_texts);
    read.cover.lettering = std::move(lettering);
    read.cover.texts = std::move(texts);
    return read;
}

} // namespace folvyn::bookplan
