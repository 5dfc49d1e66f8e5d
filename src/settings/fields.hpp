/*
 * Ties the members of each settings-side record to their JSON keys, so that from_json_text,
 * from_json_value and the JSON writers can handle them without code of their own per record. A
 * source file that reads or writes one of these records includes this header, as settings.cpp and
 * prices.cpp do, because the specialization must be declared before the templates are first used
 * with that type. The key texts are the file format, while the member names are free to change.
 */
#pragma once

// The description of every record of the settings side (json/record.hpp):
// "settings.json", "prices.json", "styles.json" and the AI call log; the
// settings screen's view and patch are in settingsview/fields.hpp. The
// readers and writers of these files and replies are the generic ones; what
// is special about a record (repairs, merge rules, the version a file is
// written with) stays in code beside it.

#include "json/record.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "settings/styles.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

// The two key members are why write_settings gives the file owner-only rights. Values are
// described here as they are stored; corrections come later, in read_settings or at the point of
// use. The text of openaiImageQuality, for example, is only narrowed to an accepted one by
// openai_quality_sent. The keys cindralModel and cindralTool are still read, but read_settings
// empties both.
template <>
struct RecordInfo<settings::AppSettings> {
    using S = settings::AppSettings;
    static constexpr std::string_view name = "AppSettings";
    static constexpr auto fields = std::tuple{
        field("geminiKey", &S::gemini_key),
        field("openaiKey", &S::openai_key),
        field("imageProvider", &S::image_provider),
        field("visionProvider", &S::vision_provider),
        field("textProvider", &S::text_provider),
        field("geminiImageModel", &S::gemini_image_model),
        field("openaiImageModel", &S::openai_image_model),
        field("geminiTextModel", &S::gemini_text_model),
        field("openaiTextModel", &S::openai_text_model),
        field("openaiImageQuality", &S::openai_image_quality),
        field("describeOnImport", &S::describe_on_import),
        field("browserPath", &S::browser_path),
        field("browserPort", &S::browser_port),
        field("browserWindow", &S::browser_window),
        field("browserProfiles", &S::browser_profiles),
        field("imageSource", &S::image_source),
        field("textSource", &S::text_source),
        field("claudePath", &S::claude_path),
        field("chatApp", &S::chat_app),
        field("chatUrl", &S::chat_url),
        field("cindralUrl", &S::cindral_url),
        field("cindralProvider", &S::cindral_provider),
        field("cindralTextProvider", &S::cindral_text_provider),
        field("cindralModel", &S::cindral_model),
        field("cindralTool", &S::cindral_tool),
        field("amazonDomain", &S::amazon_domain),
    };
};

// A row is looked up by id and kind together, so one id may have an image row and a text row. What
// imageUsd means depends on billing: the price of a whole picture for "per-image", of a million
// pixels for "per-megapixel". The two token prices are for a million tokens each.
template <>
struct RecordInfo<settings::ModelPrice> {
    using M = settings::ModelPrice;
    static constexpr std::string_view name = "ModelPrice";
    static constexpr auto fields = std::tuple{
        field("id", &M::id),
        field("kind", &M::kind),
        field("billing", &M::billing),
        field("imageUsd", &M::image_usd),
        field("imageUsd4k", &M::image_usd_4k),
        field("inputUsdPerMtok", &M::input_usd_per_mtok),
        field("outputUsdPerMtok", &M::output_usd_per_mtok),
    };
};

// The three quality values are factors and not amounts. They apply to "per-megapixel" rows only:
// at 0.05 USD a megapixel, the low factor 0.11 gives 0.0055 USD. The amount in fallbackImageUsd is
// charged when a model has no image row with a price above zero.
template <>
struct RecordInfo<settings::Prices> {
    using P = settings::Prices;
    static constexpr std::string_view name = "Prices";
    static constexpr auto fields = std::tuple{
        field("version", &P::version),
        field("models", &P::models),
        field("qualityLow", &P::quality_low),
        field("qualityMedium", &P::quality_medium),
        field("qualityHigh", &P::quality_high),
        field("fallbackImageUsd", &P::fallback_image_usd),
    };
    // A table read without "version" is of version 0 (and so replaced).
    static P make_default()
    {
        // Starting from the built-in table lets other absent keys take built-in values. The
        // version must then be cleared, since default_prices sets the current one and a file
        // without the key would pass for an up-to-date table in read_prices.
        P table = settings::default_prices();
        table.version = 0;
        return table;
    }
};

// Saved styles depend on the quoted keys alone: renaming the member art_mode changes nothing on
// disk, while changing "artMode" would leave the values already saved under a key that is no
// longer looked up.
template <>
struct RecordInfo<settings::Style> {
    using S = settings::Style;
    static constexpr std::string_view name = "Style";
    static constexpr auto fields = std::tuple{
        field("id", &S::id),
        field("name", &S::name),
        field("prompt", &S::prompt),
        field("artMode", &S::art_mode),
        field("builtin", &S::builtin),
    };
};

// Input and output stay separate counts because text_call_cost prices them at different rates,
// such as 1.25 and 10 USD a million for gpt-5.1 in the built-in table.
template <>
struct RecordInfo<settings::Usage> {
    using U = settings::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("inputTokens", &U::input_tokens),
        field("outputTokens", &U::output_tokens),
    };
};

// JSON has no number for infinity or NaN, which is why the cost needs its special marking at the
// end of the list.
template <>
struct RecordInfo<settings::AiLogEntry> {
    using E = settings::AiLogEntry;
    static constexpr std::string_view name = "AiLogEntry";
    static constexpr auto fields = std::tuple{
        field("id", &E::id),
        field("at", &E::at),
        field("kind", &E::kind),
        field("provider", &E::provider),
        field("model", &E::model),
        field("bookId", &E::book_id),
        field("bookName", &E::book_name),
        field("pageId", &E::page_id),
        field("pageName", &E::page_name),
        field("prompt", &E::prompt),
        field("ok", &E::ok),
        field("error", &E::error),
        field("ms", &E::ms),
        field("width", &E::width),
        field("height", &E::height),
        field("bytes", &E::bytes),
        field("usage", &E::usage),
        field("quality", &E::quality),
        // A cost that is not finite stays readable as null.
        field("costUsd", &E::cost_usd).nullable_float(),
    };
};

// Of these figures estimate_book_cost passes on two, costUsd as "spentUsd" and images as
// "imagesDrawn".
template <>
struct RecordInfo<settings::AiTotals> {
    using T = settings::AiTotals;
    static constexpr std::string_view name = "AiTotals";
    static constexpr auto fields = std::tuple{
        field("requests", &T::requests),
        field("failed", &T::failed),
        field("images", &T::images),
        field("costUsd", &T::cost_usd),
    };
};

} // namespace folvyn
