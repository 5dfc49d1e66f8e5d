#pragma once

// The cover's pictures: storing drawn or pasted pictures as the panel's new
// picture, importing a picked file, copying a panel's picture to the
// clipboard, and deleting or restoring pictures of the cover history.
//
// The changing calls take the store's edit lock around their whole load,
// change and save; files they wrote are removed again when the change or its
// save fails, and files the saved book no longer names are deleted only
// after that save. Every picture is read under the decoder's size limits.

#include "app/task_context.hpp"
#include "model/project.hpp"
#include "shell_core/clipboard.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::coverart {

inline constexpr std::string_view no_picture_read_message = "none of the returned images could be read";

// Decodes each picture (any format the decoder reads, flattened on white),
// skipping those that do not decode, writes them as "front.png",
// "front-2.png", ... (or "back…"), records them in the history (the first
// newest, later ones noted "<how> (alternative N)"), makes the first the
// panel's picture, prunes and saves.
model::Project save_generated_cover_images_blocking(const std::filesystem::path& projects, std::string_view id,
    const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& how,
    const std::shared_ptr<std::mutex>& edit_lock, model::CoverSide side);

// The storing step with the context's projects folder and edit lock.
model::Project store_cover_art(const app::TaskContext& context, std::string_view id,
    const std::vector<std::vector<std::uint8_t>>& pictures, const std::string& how, model::CoverSide side);

// Without a path the panel is cleared. A picked location is read with
// read_picked_file (a "file:" URL staged in `imports`), checked by decoding,
// and copied into the "cover" folder under the panel's name with its own
// lower-case extension.
model::Project set_cover_image_blocking(const std::filesystem::path& projects, std::string_view id,
    model::CoverSide side, const std::optional<std::string>& path, const std::filesystem::path& imports,
    const std::shared_ptr<std::mutex>& edit_lock);

void copy_cover_image_blocking(const std::filesystem::path& projects, std::string_view id, model::CoverSide side,
    shell_core::Clipboard& clipboard);

model::Project delete_cover_version_blocking(const std::filesystem::path& projects, std::string_view id,
    const std::string& file, const std::shared_ptr<std::mutex>& edit_lock);

model::Project restore_cover_version_blocking(const std::filesystem::path& projects, std::string_view id,
    model::CoverSide side, const std::string& file, const std::shared_ptr<std::mutex>& edit_lock);

} // namespace folvyn::coverart
