#pragma once

// The browser helper as the program carries it: the extension's files, in
// the order of its file table, and the signed CRX3 package made from them
// at build time (helper/packer). Both are embedded byte for byte.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace folvyn::helper {

struct HelperFile {
    std::string_view name; // relative, "/" between folders
    std::string_view bytes;
};

// The file table: top-level files and those of its folders, by name.
std::span<const HelperFile> helper_files();

// The bytes of the table's file of this name; throws "the browser helper
// has no file <name>" when there is none.
std::string_view helper_file(std::string_view name);

// The signed package, beginning "Cr24".
std::string_view helper_package();

// The extension id the browser gives the package: 32 letters "a" to "p"
// made from its public key.
std::string helper_extension_id();

// The unpacked helper the program prepares for the browser: the folder
// "browser-helper/vellora-helper" of the application-data folder.
std::filesystem::path helper_folder(const std::filesystem::path& app_data);

// The file of the prepared helper that pairs it with this program: {"key":
// 64 lower-case hex digits}. The helper reads it from its own folder; web
// pages cannot (it is no web-accessible resource).
inline constexpr std::string_view pairing_file_name = "pairing.json";

// Makes the helper folder and its "browser-helper" parent private to the
// user and answers the pairing key, writing a new random one (mode 0600)
// when the folder holds none. An existing key is kept, so a helper already
// loaded from the folder stays paired.
std::string ensure_pairing_key(const std::filesystem::path& folder);

// The key of the prepared helper; throws when the helper was never prepared.
std::string read_pairing_key(const std::filesystem::path& folder);

} // namespace folvyn::helper
