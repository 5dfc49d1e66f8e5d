/*
 * Keeps the user's price table on disk and turns it into the cost of text calls and pictures.
 * Reading falls back to the built-in table and, except after a parse failure, also writes it out.
 * The cost functions work on a table handed to them and touch no file. The request helpers settle
 * which size and quality a picture is asked for, and callers such as estimate_book_cost feed those
 * into image_cost_usd so that price and request match.
 */
#include "settings/prices.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "settings/damaged_file.hpp"
#include "settings/fields.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::settings {

namespace {

fs::path prices_path(const fs::path& app_data) { return app_data / "prices.json"; }

// The table compact, or in the file's pretty layout.
std::string table_text(const Prices& p, std::uint32_t version, bool pretty)
{
    // The version is set on a copy, so the caller's table keeps its own: a table of version 0 is
    // saved as version 2 but still shown as 0 in the compact reply.
    Prices written = p;
    written.version = version;
    std::string out;
    if (pretty)
        write_json_pretty(out, written);
    else
        write_json_compact(out, written);
    return out;
}

} // namespace

// Recursive because read_prices holds it while it calls write_prices, which locks it again; a
// plain mutex would hang there.
std::recursive_mutex& prices_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Prices default_prices()
{
    Prices p;
    // The four amounts in a row are the picture price, the 4K picture price, and the input and
    // output prices for a million tokens. The factors and the fallback price come from the member
    // defaults of Prices.
    p.models = {
        {"gemini-3-pro-image-preview", ModelKind::image, Billing::per_image, 0.134, 0.24, 0, 0},
        {"gemini-3.1-flash-image", ModelKind::image, Billing::per_image, 0.04, 0.08, 0, 0},
        {"gpt-image-2", ModelKind::image, Billing::per_megapixel, 0.05, 0, 0, 0},
        {"gpt-image-1", ModelKind::image, Billing::per_megapixel, 0.05, 0, 0, 0},
        {"gemini-3.1-pro-preview", ModelKind::text, Billing::tokens, 0, 0, 2.0, 12.0},
        {"gemini-3-pro-image-preview", ModelKind::text, Billing::tokens, 0, 0, 2.0, 12.0},
        {"gpt-5.1", ModelKind::text, Billing::tokens, 0, 0, 1.25, 10.0},
    };
    return p;
}

Prices parse_prices_text(std::string_view text) { return from_json_text<Prices>(text); }

Prices prices_from_value(const Json& value) { return from_json_value<Prices>(value); }

std::string prices_file_text(const Prices& prices) { return table_text(prices, current_prices_version, true); }

std::string serialize_price_table(const Prices& prices) { return table_text(prices, prices.version, false); }

void write_prices(const fs::path& app_data, const Prices& prices)
{
    std::lock_guard lock(prices_file_mutex());
    fs::create_directories(app_data);
    write_file_atomic(prices_path(app_data), prices_file_text(prices));
}

Prices read_prices(const fs::path& app_data)
{
    std::lock_guard lock(prices_file_mutex());
    fs::path path = prices_path(app_data);
    if (not_a_stored_file(path))
        keep_damaged_file(path); // moved aside: the built-in prices are written below
    std::error_code error;
    if (!fs::exists(path, error) || error) {
        Prices built_in = default_prices();
        write_prices(app_data, built_in);
        return built_in;
    }
    // Outside the try block, so a file that cannot be read or is not UTF-8 reaches the caller as
    // an error and is not treated as damaged.
    std::string text = read_utf8_file_text(path, 16u << 20);
    Prices parsed;
    try {
        parsed = parse_prices_text(text);
    } catch (const std::exception&) {
        // The user's prices stay on disk until a save; a copy outlives it.
        keep_damaged_file(path);
        return default_prices();
    }
    if (parsed.version == current_prices_version)
        return parsed;
    // A table of another version is overwritten as a whole, without a copy being kept and without
    // merging the user's prices.
    Prices built_in = default_prices();
    write_prices(app_data, built_in);
    return built_in;
}

Prices read_prices_or_default(const fs::path& app_data)
{
    try {
        return read_prices(app_data);
    } catch (const std::exception&) {
        return default_prices();
    }
}

const ModelPrice* find_model_price(const std::vector<ModelPrice>& models, std::string_view model_id, ModelKind kind)
{
    for (const auto& row : models) {
        if (row.id == model_id && row.kind == kind)
            return &row;
    }
    return nullptr;
}

double text_call_cost(const std::vector<ModelPrice>& models, std::string_view model_id, std::uint64_t input_tokens,
    std::uint64_t output_tokens)
{
    const ModelPrice* row = find_model_price(models, model_id, ModelKind::text);
    // An unknown model costs nothing here, whereas an unknown picture model gets the fallback
    // price.
    if (!row)
        return 0;
    // For gpt-5.1 at the built-in prices, 10,000 input and 2,000 output tokens cost 0.0125 + 0.02
    // = 0.0325 USD.
    return static_cast<double>(input_tokens) / 1e6 * row->input_usd_per_mtok +
        static_cast<double>(output_tokens) / 1e6 * row->output_usd_per_mtok;
}

double image_cost_usd(const Prices& prices, std::string_view model_id, std::uint32_t width, std::uint32_t height,
    const std::optional<std::string>& quality)
{
    const ModelPrice* row = find_model_price(prices.models, model_id, ModelKind::image);
    // Written as a negation so that a price that is not a number also takes the fallback.
    if (!row || !(row->image_usd > 0))
        return prices.fallback_image_usd;
    if (row->billing == Billing::per_image)
        return row->image_usd;
    double factor = 1;
    // Texts other than "low" and "high" count as medium, "auto" among them; no quality at all
    // leaves the factor at 1.
    if (quality)
        factor = *quality == "low" ? prices.quality_low
            : *quality == "high"   ? prices.quality_high
                                   : prices.quality_medium;
    // The sides are multiplied as doubles, since a 32-bit product could overflow, and tiny
    // pictures are charged as 0.01 megapixel. At 0.05 USD and the high factor 4, a picture of 1024
    // x 1024 costs 1.048576 * 0.05 * 4, about 0.21 USD.
    double megapixels = std::max(static_cast<double>(width) * static_cast<double>(height) / 1e6, 0.01);
    return megapixels * row->image_usd * factor;
}

PixelSize image_request_size(std::uint32_t width, std::uint32_t height)
{
    double w = std::max<double>(width, 256);
    double h = std::max<double>(height, 256);
    // The shorter side is lengthened and the longer one kept: 4000 x 1000 becomes 4000 x 1333.3,
    // which the scale of 0.96 below turns into 3840 x 1280.
    if (w / h > 3)
        h = w / 3;
    else if (w / h < 1.0 / 3)
        w = h / 3;
    // The 1.0 keeps small pictures from being enlarged to fill the limits.
    double scale = std::min({3840 / w, 2160 / h, 1.0});
    auto side = [](double v) {
        // Rounds to the nearest multiple, halves upwards: 1000 / 16 is 62.5, so the side becomes
        // 63 * 16 = 1008. Both limits are multiples of 16, so rounding cannot pass them.
        auto rounded = static_cast<std::uint32_t>(std::llround(v / 16) * 16);
        return std::max<std::uint32_t>(rounded, 16);
    };
    return {side(w * scale), side(h * scale)};
}

std::string openai_quality_sent(std::string_view setting)
{
    const std::string_view trimmed = trim_white_space(setting);
    // The comparison is case-sensitive, so " low " is sent as "low" but "Low" as "high".
    if (trimmed == "low" || trimmed == "medium" || trimmed == "high" || trimmed == "auto")
        return std::string(trimmed);
    return "high";
}

PictureAsk picture_ask(AiProvider provider, std::string_view quality_setting, std::uint32_t width, std::uint32_t height)
{
    if (provider == AiProvider::open_ai)
        return {image_request_size(width, height), openai_quality_sent(quality_setting)};
    return {{width, height}, {}};
}

} // namespace folvyn::settings
