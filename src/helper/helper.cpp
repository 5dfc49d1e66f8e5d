#include "helper/helper.hpp"

#include "base/error.hpp"
#include "helper/packer/crx3.hpp"

#include <algorithm>

namespace folvyn::helper {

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
    static const std::string id = extension_id_of_public_key(read_crx3(helper_package()).public_key);
    return id;
}

} // namespace folvyn::helper
