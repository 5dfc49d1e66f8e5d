/*
 * Builds and reads chains of nested exceptions. The throwing functions wrap a cause in an Error,
 * and the text functions unwind it by rethrowing each level, which lets them read an exception_ptr
 * of unknown type.
 */
#include "base/error.hpp"

#include <new>

namespace folvyn {

void throw_with_cause(const std::string& message, const std::string& cause)
{
    try {
        // throw_with_nested captures the exception being handled, so the cause has to be thrown
        // and caught first.
        throw Error(cause);
    } catch (...) {
        std::throw_with_nested(Error(message));
    }
}

void rethrow_with_context(const std::string& message) { std::throw_with_nested(Error(message)); }

namespace {

void append_chain(std::string& out, const std::exception& error)
{
    // The library's own words ("std::bad_alloc") tell the user nothing.
    out += dynamic_cast<const std::bad_alloc*>(&error) ? out_of_memory_text : error.what();
    try {
        // Does nothing for an exception without a nested cause, which ends the recursion.
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        out += ": ";
        append_chain(out, cause);
    } catch (...) {
        out += ": unknown error";
    }
}

} // namespace

std::string error_chain_text(const std::exception& error)
{
    std::string out;
    append_chain(out, error);
    return out;
}

std::string error_chain_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return error_chain_text(e);
    } catch (...) {
        return "unknown error";
    }
}

std::optional<std::string> error_chain_text(const std::optional<std::exception_ptr>& error)
{
    // An empty optional and a null pointer both mean no error; rethrowing a null exception_ptr is
    // undefined.
    if (!error || !*error)
        return std::nullopt;
    return error_chain_text(*error);
}

std::string error_own_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace folvyn
