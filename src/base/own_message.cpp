/*
 * Sorts the exception in flight by rethrowing it, bad_alloc first because it derives from
 * std::exception.
 */
#include "base/own_message.hpp"

#include "base/error.hpp"

#include <new>

namespace folvyn {

void rethrow_own_message()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw Error(error.what());
    }
}

} // namespace folvyn
