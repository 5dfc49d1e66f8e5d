#include "settings/prices.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json_object.hpp"
#include "settings/field_source.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace folvyn::settings {

namespace {

constexpr std::array<std::string_view, 6> prices_keys {"version", "models", "qualityLow", "qualityMedium", "qualityHigh",
    "fallbackImageUsd"};
constexpr std::array<std::string_view, 7> row_keys {"id", "kind", "billing", "imageUsd", "imageUsd4k", "inputUsdPerMtok",
    "outputUsdPerMtok"};

fs::path prices_path(const fs::path& app_data) { return app_data / "prices.json"; }

template <class Source>
void read_row_field(ModelPrice& row, std::size_t i, Source& f)
{
    switch (i) {
    case 0: row.id = f.text(); break;
    case 1: row.kind = read_enum<ModelKind>(f); break;
    case 2: row.billing = read_enum<Billing>(f); break;
    case 3: row.image_usd = f.f64(); break;
    case 4: row.image_usd_4k = f.f64(); break;
    case 5: row.input_usd_per_mtok = f.f64(); break;
    case 6: row.output_usd_per_mtok = f.f64(); break;
    }
}

// Fields of the table other than the rows.
template <class Source>
void read_scalar_field(Prices& p, std::size_t i, Source& f)
{
    switch (i) {
    case 0: p.version = static_cast<std::uint32_t>(f.unsigned_within(UINT32_MAX, "u32")); break;
    case 2: p.quality_low = f.f64(); break;
    case 3: p.quality_medium = f.f64(); break;
    case 4: p.quality_high = f.f64(); break;
    case 5: p.fallback_image_usd = f.f64(); break;
    }
}

Prices table_with_missing_version()
{
    Prices p = default_prices();
    p.version = 0;
    return p;
}

// A row, compact (level -1) or pretty at the given nesting level.
void append_row(std::string& out, const ModelPrice& row, int level)
{
    JsonObjectText(out, level)
        .text("id", row.id)
        .text("kind", to_text(row.kind))
        .text("billing", to_text(row.billing))
        .f64("imageUsd", row.image_usd)
        .f64("imageUsd4k", row.image_usd_4k)
        .f64("inputUsdPerMtok", row.input_usd_per_mtok)
        .f64("outputUsdPerMtok", row.output_usd_per_mtok)
        .close();
}

// The table compact (level -1) or in the file's pretty layout (level 0).
std::string table_text(const Prices& p, std::uint32_t version, int level)
{
    std::string out;
    JsonObjectText table(out, level);
    table.number("version", version).key("models");
    JsonArrayText rows(out, level >= 0 ? level + 1 : -1);
    for (const ModelPrice& row : p.models)
        append_row(rows.next().out(), row, rows.element_level());
    rows.close();
    table.f64("qualityLow", p.quality_low)
        .f64("qualityMedium", p.quality_medium)
        .f64("qualityHigh", p.quality_high)
        .f64("fallbackImageUsd", p.fallback_image_usd)
        .close();
    return out;
}

} // namespace

std::recursive_mutex& prices_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Prices default_prices()
{
    Prices p;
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

Prices parse_prices_text(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) {
        Prices p = table_with_missing_version();
        read_text_record(reader, "struct Prices", prices_keys, [&](std::size_t i, TextFieldSource& f) {
            if (i != 1) {
                read_scalar_field(p, i, f);
                return;
            }
            p.models.clear();
            reader.read_list([&] {
                ModelPrice row;
                read_text_record(reader, "struct ModelPrice", row_keys,
                    [&](std::size_t j, TextFieldSource& g) { read_row_field(row, j, g); });
                p.models.push_back(std::move(row));
            });
        });
        return p;
    });
}

Prices prices_from_value(const Json& value)
{
    Prices p = table_with_missing_version();
    read_value_record(value, "struct Prices", prices_keys, [&](std::size_t i, ValueFieldSource& f) {
        if (i != 1) {
            read_scalar_field(p, i, f);
            return;
        }
        if (!f.value().is_array())
            throw Error(invalid_type_message(describe_json(f.value()), "a sequence"));
        p.models.clear();
        for (const Json& element : f.value()) {
            ModelPrice row;
            read_value_record(element, "struct ModelPrice", row_keys,
                [&](std::size_t j, ValueFieldSource& g) { read_row_field(row, j, g); });
            p.models.push_back(std::move(row));
        }
    });
    return p;
}

std::string prices_file_text(const Prices& prices) { return table_text(prices, current_prices_version, 0); }

std::string serialize_price_table(const Prices& prices) { return table_text(prices, prices.version, -1); }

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
    std::error_code error;
    if (!fs::exists(path, error) || error) {
        Prices built_in = default_prices();
        write_prices(app_data, built_in);
        return built_in;
    }
    std::string text = read_utf8_file_text(path, 16u << 20);
    Prices parsed;
    try {
        parsed = parse_prices_text(text);
    } catch (const std::exception&) {
        return default_prices();
    }
    if (parsed.version == current_prices_version)
        return parsed;
    Prices built_in = default_prices();
    write_prices(app_data, built_in);
    return built_in;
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
    if (!row)
        return 0;
    return static_cast<double>(input_tokens) / 1e6 * row->input_usd_per_mtok
        + static_cast<double>(output_tokens) / 1e6 * row->output_usd_per_mtok;
}

double image_cost_usd(const Prices& prices, std::string_view model_id, std::uint32_t width, std::uint32_t height,
    const std::optional<std::string>& quality)
{
    const ModelPrice* row = find_model_price(prices.models, model_id, ModelKind::image);
    if (!row || !(row->image_usd > 0))
        return prices.fallback_image_usd;
    if (row->billing == Billing::per_image)
        return row->image_usd;
    double factor = 1;
    if (quality)
        factor = *quality == "low" ? prices.quality_low : *quality == "high" ? prices.quality_high : prices.quality_medium;
    double megapixels = std::max(static_cast<double>(width) * static_cast<double>(height) / 1e6, 0.01);
    return megapixels * row->image_usd * factor;
}

PixelSize image_request_size(std::uint32_t width, std::uint32_t height)
{
    double w = std::max<double>(width, 256);
    double h = std::max<double>(height, 256);
    if (w / h > 3)
        h = w / 3;
    else if (w / h < 1.0 / 3)
        w = h / 3;
    double scale = std::min({3840 / w, 2160 / h, 1.0});
    auto side = [](double v) {
        auto rounded = static_cast<std::uint32_t>(std::llround(v / 16) * 16);
        return std::max<std::uint32_t>(rounded, 16);
    };
    return {side(w * scale), side(h * scale)};
}

} // namespace folvyn::settings
