#pragma once

#include <memory>

namespace folvyn {

// Owning pointer for a C handle released by a free function:
//   using Statement = CPtr<sqlite3_stmt, sqlite3_finalize>;
// The deleter covers the failure path only; success-path closes whose result
// matters (fclose after writing, zip_close, COMMIT) are called explicitly.
template <auto Free>
struct CFree {
    template <class T>
    void operator()(T* p) const noexcept
    {
        if (p)
            Free(p);
    }
};

template <class T, auto Free>
using CPtr = std::unique_ptr<T, CFree<Free>>;

} // namespace folvyn
