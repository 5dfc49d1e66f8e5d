#pragma once

// Drawing page and cover art through the image source the user chose: the
// provider APIs, the chat web app in the user's browser (through the chat-app
// driver the run's context was handed, chatapp/contract.hpp), or the Cindral
// relay. The flows hold no lock while they wait for a picture; storing takes
// the store's edit lock (pageart). Every request writes one AI log entry.

#include "ai/vision.hpp"
#include "base/error.hpp"
#include "app/task_context.hpp"
#include "imgops/image.hpp"
#include "jobs/records.hpp"
#include "model/cover.hpp"
#include "model/project.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::art {

// ---- The relay ------------------------------------------------------------------

// "<book> · [<prefix> ]page <n>[ · <page name>]"; "page" without a number for
// a page outside the page list.
std::string cindral_page_title(const model::Project& book, std::string_view page_id, std::string_view prefix);

// "cindral/<trimmed cindralProvider>", or "cindral" when that is empty.
std::string cindral_model_label(const settings::AppSettings& settings);

// With a provider: the relay draws with it (imageSource "cindral", its
// provider, no model or tool). Without: unchanged.
settings::AppSettings settings_with_cindral_provider(
    settings::AppSettings settings, std::optional<jobs::CindralProvider> provider);

// ---- Page art ---------------------------------------------------------------------

// A page drawing stopped while its paid picture was on its way, for a page
// that has art: the picture was kept among the page's earlier drawings and
// the page kept the drawing it has. (A page without art takes the picture as
// its art, and the drawing answers as drawn.)
class KeptAfterStop : public Error {
public:
    using Error::Error;
};

// Draws the page through the settings' image source and stores it.
model::Project generate_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id);

// Always through the chat web app; the pictures become the page's art and,
// when there are several, its candidates.
model::Project generate_page_art_via_chat(
    const app::TaskContext& context, std::string_view id, std::string_view page_id);

// Always through the relay, with the provider when one is given.
model::Project generate_page_art_via_cindral(const app::TaskContext& context, std::string_view id,
    std::string_view page_id, std::optional<jobs::CindralProvider> provider);

// ---- Refining ---------------------------------------------------------------------

struct RefineContext {
    std::string house_style;
    model::ArtMode art_mode = model::ArtMode::line_art; // named in words, with its print rule
    std::size_t context_count = 0;
};

// The pictures in a grid of white tiles within 1536 px wide (tiles at least
// 160 px). None for an empty list.
std::optional<imgops::RgbImage> build_contact_sheet(const std::vector<imgops::RgbImage>& pictures);

// The edit instruction sent with the picture to change.
std::string refine_instruction_text(
    std::string_view instruction, std::uint32_t width, std::uint32_t height, const RefineContext& context);

// The file of the page's art, which a refinement feeds back in; a page that
// has none, or whose file is gone, is refused before anything is asked.
std::filesystem::path art_to_refine(const std::filesystem::path& folder, const model::Page& page);

// Changes the page's art by the instruction; the named context pages show
// the house style on a contact sheet sent as the second picture.
model::Project refine_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::string_view instruction, const std::vector<std::string>& context_pages);

// ---- Cover art --------------------------------------------------------------------

// The picture at the path, flattened on white, at most 1536 px on its longer
// side, as a PNG attachment.
ai::ImageAttachment load_reference_picture(const std::filesystem::path& path);

// Draws the cover panel through the settings' image source, with the
// finished front (a back drawn to match it) and the panel's layout guide as
// references, and stores the pictures as the panel's new versions.
model::Project generate_cover_art(const app::TaskContext& context, std::string_view id, model::CoverSide side);

} // namespace folvyn::art
