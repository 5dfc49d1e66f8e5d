#pragma once

#include "json/record.hpp"
#include "model/project.hpp"
#include "settings/enums.hpp"
#include "settings/prices.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

namespace folvyn::settings {

// What drawing the rest of a book will cost, and what it has cost so far.
struct CostEstimate {
    std::string model;
    double per_image_usd = 0;
    double total_usd = 0;
    std::uint32_t count = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t remaining = 0;
    std::string quality;
    AiProvider provider = AiProvider::gemini;
    bool clamped = false;
    bool size_priced = false;
    double spent_usd = 0;
    std::uint32_t images_drawn = 0;
    bool operator==(const CostEstimate&) const = default;
};

// The pixel size at which a page's picture is asked for (the page prompt
// composer's answer for that page); may throw the composer's error.
using PagePictureSize = std::function<PixelSize(
    const model::Project& book, const model::Page& page, const std::filesystem::path& book_folder)>;

// Prices the book's remaining pages at the size of its first page (1024 x
// 1024 without pages), through the settings' image provider. An unreadable
// AI log leaves the spent figures at 0; other failures are errors.
CostEstimate estimate_book_cost(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    std::string_view book_id, const PagePictureSize& page_picture_size);

std::string serialize_cost_estimate(const CostEstimate& estimate);

} // namespace folvyn::settings

namespace folvyn {

// The reply of estimate_book_cost; an amount that is not finite as null.
template <>
struct RecordInfo<settings::CostEstimate> {
    using R = settings::CostEstimate;
    static constexpr std::string_view name = "CostEstimate";
    static constexpr auto fields = std::tuple{
        field("model", &R::model),
        field("perImageUsd", &R::per_image_usd).nullable_float(),
        field("totalUsd", &R::total_usd).nullable_float(),
        field("count", &R::count),
        field("width", &R::width),
        field("height", &R::height),
        field("remaining", &R::remaining),
        field("quality", &R::quality),
        field("provider", &R::provider),
        field("clamped", &R::clamped),
        field("sizePriced", &R::size_priced),
        field("spentUsd", &R::spent_usd).nullable_float(),
        field("imagesDrawn", &R::images_drawn),
    };
};

} // namespace folvyn
