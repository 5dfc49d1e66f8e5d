#pragma once

// The description of every record of the settings side (base/record.hpp):
// "settings.json", the settings screen's view and patch, "prices.json",
// "styles.json" and the AI call log. The readers and writers of these files
// and replies are the generic ones; what is special about a record (repairs,
// merge rules, the version a file is written with) stays in code beside it.

#include "base/record.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "settings/styles.hpp"
#include "settings/view.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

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

// The patch's array form lists "browserProfiles" before "browserWindow".
template <>
struct RecordInfo<settings::SettingsPatch> {
    using P = settings::SettingsPatch;
    static constexpr std::string_view name = "SettingsPatch";
    static constexpr auto fields = std::tuple{
        field("geminiKey", &P::gemini_key),
        field("openaiKey", &P::openai_key),
        field("imageProvider", &P::image_provider),
        field("visionProvider", &P::vision_provider),
        field("textProvider", &P::text_provider),
        field("geminiImageModel", &P::gemini_image_model),
        field("openaiImageModel", &P::openai_image_model),
        field("geminiTextModel", &P::gemini_text_model),
        field("openaiTextModel", &P::openai_text_model),
        field("openaiImageQuality", &P::openai_image_quality),
        field("describeOnImport", &P::describe_on_import),
        field("browserPath", &P::browser_path),
        field("browserPort", &P::browser_port),
        field("browserProfiles", &P::browser_profiles),
        field("browserWindow", &P::browser_window),
        field("imageSource", &P::image_source),
        field("textSource", &P::text_source),
        field("claudePath", &P::claude_path),
        field("chatApp", &P::chat_app),
        field("chatUrl", &P::chat_url),
        field("cindralUrl", &P::cindral_url),
        field("cindralProvider", &P::cindral_provider),
        field("cindralTextProvider", &P::cindral_text_provider),
        field("cindralModel", &P::cindral_model),
        field("cindralTool", &P::cindral_tool),
        field("amazonDomain", &P::amazon_domain),
    };
};

template <>
struct RecordInfo<settings::SettingsView> {
    using V = settings::SettingsView;
    static constexpr std::string_view name = "SettingsView";
    static constexpr auto fields = std::tuple{
        field("geminiKeySet", &V::gemini_key_set),
        field("openaiKeySet", &V::openai_key_set),
        field("geminiKeyHint", &V::gemini_key_hint),
        field("openaiKeyHint", &V::openai_key_hint),
        field("imageProvider", &V::image_provider),
        field("visionProvider", &V::vision_provider),
        field("textProvider", &V::text_provider),
        field("geminiImageModel", &V::gemini_image_model),
        field("openaiImageModel", &V::openai_image_model),
        field("geminiTextModel", &V::gemini_text_model),
        field("openaiTextModel", &V::openai_text_model),
        field("openaiImageQuality", &V::openai_image_quality),
        field("describeOnImport", &V::describe_on_import),
        field("imageReady", &V::image_ready),
        field("visionReady", &V::vision_ready),
        field("textReady", &V::text_ready),
        field("path", &V::path),
        field("browserPath", &V::browser_path),
        field("browserPort", &V::browser_port),
        field("browserProfiles", &V::browser_profiles),
        field("browserWindow", &V::browser_window),
        field("imageSource", &V::image_source),
        field("textSource", &V::text_source),
        field("claudePath", &V::claude_path),
        field("claudeReady", &V::claude_ready),
        field("chatApp", &V::chat_app),
        field("chatUrl", &V::chat_url),
        field("cindralUrl", &V::cindral_url),
        field("cindralProvider", &V::cindral_provider),
        field("cindralTextProvider", &V::cindral_text_provider),
        field("cindralModel", &V::cindral_model),
        field("cindralTool", &V::cindral_tool),
        field("amazonDomain", &V::amazon_domain),
        field("browserResolved", &V::browser_resolved),
    };
};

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
        P table = settings::default_prices();
        table.version = 0;
        return table;
    }
};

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

template <>
struct RecordInfo<settings::Usage> {
    using U = settings::Usage;
    static constexpr std::string_view name = "Usage";
    static constexpr auto fields = std::tuple{
        field("inputTokens", &U::input_tokens),
        field("outputTokens", &U::output_tokens),
    };
};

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
