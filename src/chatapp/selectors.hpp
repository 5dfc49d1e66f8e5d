#pragma once

// Where the parts of a chat web app's page are (message box, send and stop
// controls, generated pictures, reply), as CSS selectors and labels: the
// built-in sets per app, and the sets learned for a host, kept in
// "learned-selectors.json" in the application-data folder.

#include "settings/enums.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chatapp {

struct Selectors {
    std::vector<std::string> composer;
    std::vector<std::string> send;
    std::vector<std::string> stop;
    std::vector<std::string> image;
    std::vector<std::string> attachment;
    std::vector<std::string> reply;
    std::vector<std::string> dismiss;
    std::vector<std::string> modes;
    std::string mode_ready;
    std::uint32_t min_image = 0;
    std::vector<std::string> exclude;
    bool operator==(const Selectors&) const = default;
};

// The host ChatGPT's page is served from; its file cards are read only there.
inline constexpr std::string_view chatgpt_host = "chatgpt.com";

// The host of a chat address without leading "www." (repeatedly); case,
// port and anything before the first "/" after the host are kept.
std::string chat_app_host(std::string_view address);

// The built-in set of the app kind.
Selectors builtin_selectors(settings::ChatApp app);

// The built-in set with the lists learned for the host laid over it, when
// `learned_folder` is not empty and the file holds an entry for exactly
// that host; the file is read on every call.
Selectors selectors_for_app(settings::ChatApp app, std::string_view host, const std::filesystem::path& learned_folder);

// Learned entries first (blank ones dropped, repeats kept), then the base
// entries not already present.
void merge_selector_list(const std::vector<std::string>& learned, std::vector<std::string>& base);
// Merges composer, send, stop, image, reply and exclude; a learned min_image
// other than 0 wins; the rest stays the base's.
Selectors apply_learned_selectors(Selectors base, const Selectors& learned);

// A model's proposed list made safe to place into a page script: trimmed,
// 1 to 200 bytes, no double quote, backslash, line feed or "</"; at most
// `limit` entries.
std::vector<std::string> clean_selector_list(const std::vector<std::string>& proposed, std::size_t limit);

// Compact JSON with the eleven keys in field order.
std::string selectors_json(const Selectors& selectors);

// ---- Learned selectors -----------------------------------------------------

struct Learned {
    std::string learned_at;
    settings::ChatApp app = settings::ChatApp::chat_gpt;
    Selectors selectors;
    bool operator==(const Learned&) const = default;
};
using LearnedMap = std::map<std::string, Learned>;

inline constexpr std::string_view learned_file_name = "learned-selectors.json";

// The whole map, or an empty one when the file is missing, unreadable or
// breaks any rule anywhere (no entry of a malformed file is used).
LearnedMap load_learned_selectors(const std::filesystem::path& folder);
// Indented by two spaces, hosts in byte order.
std::string serialize_learned_selectors(const LearnedMap& map);

// Reads the map, lets `change` edit it and writes it back through a
// temporary and a rename, all under one lock shared by every writer of the
// process, so two writers never lose each other's entries. Throws the write's
// error.
void update_learned_selectors(const std::filesystem::path& folder, const std::function<void(LearnedMap&)>& change);

struct LearnedRow {
    std::string host;
    std::string learned_at;
    std::vector<std::string> composer;
    std::vector<std::string> send;
    std::vector<std::string> image;
};
// Newest first (learnedAt descending), equal times in host order.
std::vector<LearnedRow> learned_selectors_list(const std::filesystem::path& folder);

} // namespace folvyn::chatapp
