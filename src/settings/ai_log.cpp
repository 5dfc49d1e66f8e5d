#include "settings/ai_log.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/json_object.hpp"
#include "base/json_scan.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "settings/field_source.hpp"

#include <array>
#include <limits>

namespace folvyn::settings {

namespace {

constexpr std::array<std::string_view, 19> entry_keys {"id", "at", "kind", "provider", "model", "bookId", "bookName",
    "pageId", "pageName", "prompt", "ok", "error", "ms", "width", "height", "bytes", "usage", "quality", "costUsd"};
constexpr std::array<std::string_view, 2> usage_keys {"inputTokens", "outputTokens"};

// The log is read whole; this bounds the memory a runaway file can take.
constexpr std::uintmax_t max_log_bytes = std::uintmax_t {1} << 30;

void read_usage(JsonTextReader& reader, Usage& usage)
{
    read_text_record(reader, "struct Usage", usage_keys, [&](std::size_t i, TextFieldSource& f) {
        std::uint64_t count = f.unsigned_within(UINT64_MAX, "u64");
        (i == 0 ? usage.input_tokens : usage.output_tokens) = count;
    });
}

void read_entry_field(AiLogEntry& e, std::size_t i, TextFieldSource& f)
{
    switch (i) {
    case 0: e.id = f.text(); break;
    case 1: e.at = f.text(); break;
    case 2: e.kind = read_enum<ModelKind>(f); break;
    case 3: e.provider = read_enum<AiProvider>(f); break;
    case 4: e.model = f.text(); break;
    case 5: e.book_id = f.text(); break;
    case 6: e.book_name = f.text(); break;
    case 7: e.page_id = f.text(); break;
    case 8: e.page_name = f.text(); break;
    case 9: e.prompt = f.text(); break;
    case 10: e.ok = f.boolean(); break;
    case 11: e.error = f.text(); break;
    case 12: e.ms = f.unsigned_within(UINT64_MAX, "u64"); break;
    case 13: e.width = static_cast<std::uint32_t>(f.unsigned_within(UINT32_MAX, "u32")); break;
    case 14: e.height = static_cast<std::uint32_t>(f.unsigned_within(UINT32_MAX, "u32")); break;
    case 15: e.bytes = f.unsigned_within(UINT64_MAX, "u64"); break;
    case 16: read_usage(f.reader(), e.usage); break;
    case 17: e.quality = f.text(); break;
    case 18:
        // The writer puts null for a cost that is not finite; such a line is
        // still ours and stays readable.
        e.cost_usd = f.null() ? std::numeric_limits<double>::quiet_NaN() : f.f64();
        break;
    }
}

AiLogEntry parse_entry(std::string_view line)
{
    return read_json_text(line, [](JsonTextReader& reader) {
        AiLogEntry entry;
        read_text_record(reader, "struct AiLogEntry", entry_keys,
            [&](std::size_t i, TextFieldSource& f) { read_entry_field(entry, i, f); });
        return entry;
    });
}

bool is_blank(std::string_view line) { return trim_white_space(line).empty(); }

} // namespace

fs::path ai_log_path(const fs::path& app_data) { return app_data / "ai-log.jsonl"; }

AiLogEntry new_ai_log_entry(ModelKind kind, AiProvider provider, std::string model)
{
    AiLogEntry entry;
    entry.id = uuid_v4();
    entry.at = utc_now();
    entry.kind = kind;
    entry.provider = provider;
    entry.model = std::move(model);
    return entry;
}

// Texts reach the log from model replies and error messages; a stray byte
// that is not UTF-8 would make the whole file unreadable, so such bytes are
// replaced before they are written.
void append_ai_log_entry_json(std::string& out, const AiLogEntry& e)
{
    JsonObjectText entry(out);
    entry.text("id", to_valid_utf8(e.id))
        .text("at", to_valid_utf8(e.at))
        .text("kind", to_text(e.kind))
        .text("provider", to_text(e.provider))
        .text("model", to_valid_utf8(e.model))
        .text("bookId", to_valid_utf8(e.book_id))
        .text("bookName", to_valid_utf8(e.book_name))
        .text("pageId", to_valid_utf8(e.page_id))
        .text("pageName", to_valid_utf8(e.page_name))
        .text("prompt", to_valid_utf8(e.prompt))
        .boolean("ok", e.ok)
        .text("error", to_valid_utf8(e.error))
        .number("ms", e.ms)
        .number("width", e.width)
        .number("height", e.height)
        .number("bytes", e.bytes)
        .key("usage");
    JsonObjectText(out).number("inputTokens", e.usage.input_tokens).number("outputTokens", e.usage.output_tokens).close();
    entry.text("quality", to_valid_utf8(e.quality)).f64("costUsd", e.cost_usd).close();
}

std::string serialize_ai_log_entry(const AiLogEntry& entry)
{
    std::string out;
    append_ai_log_entry_json(out, entry);
    return out;
}

std::string serialize_ai_totals(const AiTotals& t)
{
    std::string out;
    JsonObjectText(out)
        .number("requests", t.requests)
        .number("failed", t.failed)
        .number("images", t.images)
        .f64("costUsd", t.cost_usd)
        .close();
    return out;
}

std::optional<AiLogEntry> parse_ai_log_line(std::string_view line)
{
    try {
        return parse_entry(line);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void append_ai_log(const fs::path& app_data, const AiLogEntry& entry) noexcept
{
    try {
        std::error_code error;
        fs::create_directories(app_data, error);
        if (error)
            return;
        std::string line = serialize_ai_log_entry(entry);
        line += '\n';
        append_file_text(ai_log_path(app_data), line);
    } catch (...) {
        // Logging never fails the call it records.
    }
}

void log_ai_failure(const fs::path& app_data, AiLogEntry entry, std::string message) noexcept
{
    entry.ok = false;
    entry.error = std::move(message);
    append_ai_log(app_data, entry);
}

std::vector<AiLogEntry> read_ai_log(const fs::path& app_data, std::size_t limit)
{
    const fs::path path = ai_log_path(app_data);
    std::error_code error;
    if (!fs::exists(path, error) && !error)
        return {};
    // A status that cannot be read falls through to the read, which names it.
    const std::string text = read_utf8_file_text(path, max_log_bytes);

    std::vector<AiLogEntry> entries;
    const std::string_view all = text;
    std::size_t end = all.size();
    while (entries.size() < limit) {
        const std::size_t feed = end == 0 ? std::string_view::npos : all.rfind('\n', end - 1);
        const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
        std::string_view line = all.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!is_blank(line)) {
            if (auto entry = parse_ai_log_line(line))
                entries.push_back(std::move(*entry));
        }
        if (feed == std::string_view::npos)
            break;
        end = feed;
    }
    return entries;
}

double ai_log_entry_cost(const Prices& prices, const AiLogEntry& entry)
{
    if (!entry.ok)
        return 0;
    if (entry.kind == ModelKind::image) {
        std::optional<std::string> quality;
        if (!entry.quality.empty())
            quality = entry.quality;
        return image_cost_usd(prices, entry.model, entry.width, entry.height, quality);
    }
    return text_call_cost(prices.models, entry.model, entry.usage.input_tokens, entry.usage.output_tokens);
}

AiTotals compute_ai_totals(const fs::path& app_data, std::string_view book_id, const Prices& prices)
{
    AiTotals totals;
    for (const AiLogEntry& entry : read_ai_log(app_data, no_ai_log_limit)) {
        if (!book_id.empty() && entry.book_id != book_id)
            continue;
        ++totals.requests;
        if (!entry.ok)
            ++totals.failed;
        else if (entry.kind == ModelKind::image)
            ++totals.images;
        totals.cost_usd += ai_log_entry_cost(prices, entry);
    }
    return totals;
}

void clear_ai_log(const fs::path& app_data)
{
    const fs::path path = ai_log_path(app_data);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return;
    fs::remove(path, error);
    if (error)
        throw_with_cause("cannot delete " + path.string(), system_error_text(error));
}

} // namespace folvyn::settings
