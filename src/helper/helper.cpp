/*
 * Prepares the private folder of the browser helper, keeps the key that pairs it with the program,
 * and answers questions about the embedded files and package. ensure_pairing_key creates the key
 * when needed, while read_pairing_key only reads it; both accept a file solely through key_of, so
 * writer and reader must agree on one exact format.
 */
#include "helper/helper.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "helper/packer/crx3.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace folvyn::helper {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view not_paired = "Set up the browser helper first: use Set up browser helper, load the helper "
                                        "folder it prepares into the browser, then try again";
constexpr std::size_t key_digits = 64;
constexpr std::string_view key_prefix = R"({"key":")";
constexpr std::string_view key_suffix = R"("})";

// The key of a pairing file as this program writes it, or none.
std::optional<std::string> key_of(const fs::path& file)
{
    std::string text;
    try {
        // A missing, unreadable or oversized file counts as holding no key, not as an error.
        text = read_file_text(file, 4096);
    } catch (...) {
        return std::nullopt;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // The exact length, 8 + 64 + 2 = 74 characters, also ensures that prefix and suffix do not
    // overlap.
    if (!text.starts_with(key_prefix) || !text.ends_with(key_suffix)
        || text.size() != key_prefix.size() + key_digits + key_suffix.size())
        return std::nullopt;
    std::string key = text.substr(key_prefix.size(), key_digits);
    // Upper-case digits are refused, since hex_lower never writes them.
    if (!std::ranges::all_of(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return key;
}

void make_private(const fs::path& folder)
{
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error)
        throw Error(system_error_text(error));
}

} // namespace

fs::path helper_folder(const fs::path& app_data) { return app_data / "browser-helper" / "vellora-helper"; }

std::string ensure_pairing_key(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw Error(system_error_text(error));
    // The parent's permissions are replaced as well, so folder must be one whose parent belongs to
    // the helper alone, as helper_folder builds it. Both are closed to other users before a key is
    // written.
    make_private(folder.parent_path());
    make_private(folder);
    const fs::path file = folder / std::string(pairing_file_name);
    if (std::optional<std::string> key = key_of(file)) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
        return *key;
    }
    // Half as many bytes as digits: 32 random bytes give 64 hex digits.
    std::array<std::uint8_t, key_digits / 2> bytes{};
    random_bytes(bytes);
    const std::string key = hex_lower(bytes);
    try {
        // Reached for a malformed file too, which is then replaced. key_of strips the final
        // newline again.
        write_file_atomic(file, std::string(key_prefix) + key + std::string(key_suffix) + "\n", 0600);
    } catch (...) {
        rethrow_with_context("Could not prepare helper file " + std::string(pairing_file_name));
    }
    return key;
}

std::string read_pairing_key(const fs::path& folder)
{
    // A malformed file gives the same message as a missing one.
    if (std::optional<std::string> key = key_of(folder / std::string(pairing_file_name)))
        return *key;
    throw Error(std::string(not_paired));
}

std::string_view helper_file(std::string_view name)
{
    const auto files = helper_files();
    auto found = std::ranges::find_if(files, [&](const HelperFile& file) { return file.name == name; });
    if (found == files.end())
        throw Error("the browser helper has no file " + std::string(name));
    return found->bytes;
}

std::string helper_extension_id()
{
    // The package is parsed on the first call only; later calls copy the stored id.
    static const std::string id = extension_id_of_public_key(read_crx3(helper_package()).public_key);
    return id;
}

} // namespace folvyn::helper
