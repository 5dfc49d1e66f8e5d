#pragma once

// The browser helper as the program carries it: the extension's files, in
// the order of its file table, and the signed CRX3 package made from them
// at build time (helper/packer). Both are embedded byte for byte.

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

} // namespace folvyn::helper
