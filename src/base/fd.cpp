#include "base/fd.hpp"

#include <unistd.h>

namespace folvyn {

void UniqueFd::reset(int fd) noexcept
{
    // close() releases the descriptor even when it reports an error, so the
    // number is never closed twice.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace folvyn
