#pragma once

#include "settings/enums.hpp"
#include "settings/prices.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The AI call log, "ai-log.jsonl" in the application-data folder: one compact
// JSON entry per line for every request sent to an AI model, successful or
// not. It is a record for the user (listing, totals, clearing), not a
// diagnostic log. Entries carry prompts and error texts as the callers give
// them, never an API key.
namespace folvyn::settings {

namespace fs = std::filesystem;

struct Usage {
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    bool operator==(const Usage&) const = default;
};

// One logged call. The defaults are those a line without the key reads as.
struct AiLogEntry {
    std::string id;
    std::string at;
    ModelKind kind = ModelKind::image;
    AiProvider provider = AiProvider::gemini;
    std::string model;
    std::string book_id;
    std::string book_name;
    std::string page_id;
    std::string page_name;
    std::string prompt;
    bool ok = true;
    std::string error;
    std::uint64_t ms = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;
    Usage usage;
    std::string quality;
    double cost_usd = 0; // the cost known when the call was logged
    bool operator==(const AiLogEntry&) const = default;
};

struct AiTotals {
    std::uint32_t requests = 0;
    std::uint32_t failed = 0;
    std::uint32_t images = 0;
    double cost_usd = 0;
    bool operator==(const AiTotals&) const = default;
};

inline constexpr std::size_t no_ai_log_limit = std::numeric_limits<std::size_t>::max();

fs::path ai_log_path(const fs::path& app_data);

// A new entry: a fresh UUID, the current time stamp, ok, the given kind,
// provider and model; every other field empty or 0.
AiLogEntry new_ai_log_entry(ModelKind kind, AiProvider provider, std::string model);

// Appends the entry as the log's last line. Never fails the caller: a folder
// or file that cannot be created or written leaves the log without the line.
// The line goes out in one write() on an O_APPEND descriptor, so lines
// appended at the same moment from several threads or processes stay whole.
void append_ai_log(const fs::path& app_data, const AiLogEntry& entry) noexcept;

// Marks the entry failed with the message and appends it.
void log_ai_failure(const fs::path& app_data, AiLogEntry entry, std::string message) noexcept;

// At most `limit` entries, newest (last line) first. No file: empty. Lines
// that are blank or are not a valid entry are skipped. Fails with
// "cannot read <path>" when the file cannot be read or is not UTF-8.
std::vector<AiLogEntry> read_ai_log(const fs::path& app_data, std::size_t limit);

// Totals of the entries whose bookId equals `book_id` byte for byte, or of
// every entry when it is empty; costs come from `prices`, not from the log.
AiTotals compute_ai_totals(const fs::path& app_data, std::string_view book_id, const Prices& prices);

// Deletes the log; a missing file is success. Fails with "cannot delete <path>".
void clear_ai_log(const fs::path& app_data);

// Whether the model text is the label of a route that is not billed per
// call by this program: the relay ("cindral", "cindral/<provider>") or the
// chat web app ("ChatGPT", "Dola", "the chat app").
bool is_route_label(std::string_view model);

// The cost of one logged call under the given prices: a failed picture costs
// 0, a text or vision call the tokens of its usage whether it ended well or
// not (a failed line carries only what the provider answered).
// A picture is priced at the size and quality the entry records; one drawn
// through a route label costs what an image row of that label says, else 0.
double ai_log_entry_cost(const Prices& prices, const AiLogEntry& entry);

// One line of the log, without its line feed: compact JSON, keys in file order.
std::optional<AiLogEntry> parse_ai_log_line(std::string_view line);
std::string serialize_ai_log_entry(const AiLogEntry& entry);
void append_ai_log_entry_json(std::string& out, const AiLogEntry& entry);
std::string serialize_ai_totals(const AiTotals& totals);

} // namespace folvyn::settings
