#include "settings/ai_log.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "json/json_scan.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "settings/fields.hpp"

#include <limits>

namespace folvyn::settings {

namespace {

// The log is read whole; this bounds the memory a runaway file can take.
constexpr std::uintmax_t max_log_bytes = std::uintmax_t{1} << 30;

AiLogEntry parse_entry(std::string_view line) { return from_json_text<AiLogEntry>(line); }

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
    AiLogEntry written = e;
    for (std::string* text : {&written.id, &written.at, &written.model, &written.book_id, &written.book_name,
             &written.page_id, &written.page_name, &written.prompt, &written.error, &written.quality})
        *text = to_valid_utf8(*text);
    write_json_compact(out, written);
}

std::string serialize_ai_log_entry(const AiLogEntry& entry)
{
    std::string out;
    append_ai_log_entry_json(out, entry);
    return out;
}

std::string serialize_ai_totals(const AiTotals& t) { return to_json_compact(t); }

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

bool is_route_label(std::string_view model)
{
    return model == "cindral" || model.starts_with("cindral/") || model == "ChatGPT" || model == "Dola" ||
        model == "the chat app";
}

double ai_log_entry_cost(const Prices& prices, const AiLogEntry& entry)
{
    if (entry.kind == ModelKind::image) {
        // A picture that never came is not billed.
        if (!entry.ok)
            return 0;
        // The relay and the chat app are paid for by the user's own accounts
        // there; the fallback price is for provider models the table lacks.
        if (is_route_label(entry.model)) {
            const ModelPrice* row = find_model_price(prices.models, entry.model, ModelKind::image);
            if (!row || !(row->image_usd > 0))
                return 0;
        }
        std::optional<std::string> quality;
        if (!entry.quality.empty())
            quality = entry.quality;
        return image_cost_usd(prices, entry.model, entry.width, entry.height, quality);
    }
    // Text is billed for the tokens of every request the provider answered,
    // also when the run they belong to failed later: a failed line carries
    // the usage of those requests (none when the first one failed).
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
