/*
 * Ties each JSON key of the two settings-screen records to a C++ member at compile time. view.cpp
 * includes these tables and then calls the generic JSON code: from_json_value fills a
 * SettingsPatch and to_json_compact writes a SettingsView. A member added to either struct also
 * needs an entry here, or it takes no part in that exchange.
 */
#pragma once

// The description of the settings screen's records (json/record.hpp): the
// view it shows and the patch it sends.

#include "json/record.hpp"
#include "settingsview/view.hpp"

#include <string_view>
#include <tuple>

namespace folvyn {

// The patch's array form lists "browserProfiles" before "browserWindow".
template <>
struct RecordInfo<settingsview::SettingsPatch> {
    using P = settingsview::SettingsPatch;
    static constexpr std::string_view name = "SettingsPatch";
    // The key texts are what the screen sends, so renaming one here without changing the sender
    // breaks that setting. The members are optional: a key that is absent leaves its member empty,
    // and merge_settings_patch then keeps the stored value. Order counts too, because the array
    // form follows it, and a new entry in the middle would shift those behind it.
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

// Describes what goes out to the screen. The API keys appear only as a set flag and a hint; an
// entry for the full key would send it to the screen.
template <>
struct RecordInfo<settingsview::SettingsView> {
    using V = settingsview::SettingsView;
    static constexpr std::string_view name = "SettingsView";
    // Apart from the two API keys, every setting the patch can change appears here under the same
    // key, so the screen can send a value back under the name it was shown with. The ready flags,
    // "path" and "browserResolved" are worked out by settings_view and have no counterpart in the
    // patch.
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

} // namespace folvyn
