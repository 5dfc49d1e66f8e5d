/*
 * Creates a uniquely named folder on construction and removes it on destruction, ignoring removal
 * errors because a destructor must not throw.
 */
#include "support/temp_dir.hpp"

#include "base/ids.hpp"

namespace folvyn::test {

TempDir::TempDir()
    : m_path(std::filesystem::temp_directory_path() / ("folvyn-test-" + uuid_v4()))
{
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace folvyn::test
