#pragma once

#include "imgops/image.hpp"

#include <filesystem>

namespace folvyn::imgops {

inline constexpr std::uint32_t thumbnail_longest_side = 256;
inline constexpr std::size_t thumbnail_cache_capacity = 48;

// The picture at most 256 px on its longer side, from a process-wide cache
// keyed by path and background and checked against the file's modification
// time and size. The cache is emptied when a picture is stored while it
// holds 48 entries. Fails with "cannot open PATH" or load_image_scaled's errors;
// a failed load leaves the cache unchanged.
RgbImage load_thumbnail_cached(const std::filesystem::path& path, Color background);

// Number of entries, for tests and diagnostics.
std::size_t thumbnail_cache_size();

} // namespace folvyn::imgops
