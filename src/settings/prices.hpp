#pragma once

#include "settings/enums.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "json/json_text.hpp"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::settings {

namespace fs = std::filesystem;

struct ModelPrice {
    std::string id;
    ModelKind kind = ModelKind::image;
    Billing billing = Billing::per_image;
    double image_usd = 0;
    double image_usd_4k = 0;
    double input_usd_per_mtok = 0;
    double output_usd_per_mtok = 0;
    bool operator==(const ModelPrice&) const = default;
};

// The user's price table, "prices.json"; every cost figure comes from it.
struct Prices {
    std::uint32_t version = 2;
    std::vector<ModelPrice> models;
    double quality_low = 0.11;
    double quality_medium = 1.0;
    double quality_high = 4.0;
    double fallback_image_usd = 0.15;
    bool operator==(const Prices&) const = default;
};

inline constexpr std::uint32_t current_prices_version = 2;

Prices default_prices();

// Reads "prices.json". A missing file, or one of another format version, is
// replaced by the built-in table; one that does not parse reads as the
// built-in table and stays as it is, with a copy kept aside as
// "prices.json.damaged-<time stamp>" (settings/damaged_file.hpp). Fails when the file cannot be read or
// is not UTF-8, and when writing the built-in table fails.
Prices read_prices(const fs::path& app_data);
// The same, or the built-in table when the file cannot be read.
Prices read_prices_or_default(const fs::path& app_data);
void write_prices(const fs::path& app_data, const Prices& prices);

// The file's text (version always 2) and the compact reply (version as held).
std::string prices_file_text(const Prices& prices);
std::string serialize_price_table(const Prices& prices);

// Readers with the table's rules: a missing key takes its default, a missing
// version is 0. The text reader refuses trailing text; both refuse repeated
// keys where they can see them, wrong types and unknown enumeration texts.
Prices parse_prices_text(std::string_view text);
Prices prices_from_value(const Json& value);

// The first row with exactly this id and kind.
const ModelPrice* find_model_price(const std::vector<ModelPrice>& models, std::string_view model_id, ModelKind kind);

// Cost of a text or vision call: the model's "text" row by its token prices.
double text_call_cost(const std::vector<ModelPrice>& models, std::string_view model_id, std::uint64_t input_tokens,
    std::uint64_t output_tokens);

// Cost of one picture: the model's "image" row, or the fallback price.
double image_cost_usd(const Prices& prices, std::string_view model_id, std::uint32_t width, std::uint32_t height,
    const std::optional<std::string>& quality);

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The picture size asked of OpenAI for a page of this size: sides at least
// 256, aspect within 3:1, scaled down into 3840 x 2160, multiples of 16.
PixelSize image_request_size(std::uint32_t width, std::uint32_t height);

// The quality sent to OpenAI for a quality setting: "low", "medium", "high"
// or "auto" as they are once trimmed, anything else "high".
std::string openai_quality_sent(std::string_view setting);

// What a picture request asks of the image provider, and so what the AI log
// records and prices: OpenAI is sent the size of image_request_size and its
// quality; Gemini is asked for the page's own size and takes no quality.
struct PictureAsk {
    PixelSize size;
    std::string quality; // empty for Gemini
    bool operator==(const PictureAsk&) const = default;
};
PictureAsk picture_ask(
    AiProvider provider, std::string_view quality_setting, std::uint32_t width, std::uint32_t height);

std::recursive_mutex& prices_file_mutex();

} // namespace folvyn::settings
