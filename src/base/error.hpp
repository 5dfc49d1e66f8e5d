#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace folvyn {

// The one error type of the back end: a message, with its causes carried as
// nested exceptions (std::throw_with_nested), outermost first.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// Throws Error(message) whose single cause is Error(cause).
[[noreturn]] void throw_with_cause(const std::string& message, const std::string& cause);

// Rethrows the exception in flight (call inside a catch block) wrapped in Error(message).
[[noreturn]] void rethrow_with_context(const std::string& message);

// Rethrows the exception in flight (call inside a catch block) as Error with
// its own message alone, without its causes: for answers that name what
// went wrong but keep the lower layers' detail out of the window. A failed
// allocation passes as it is, so it still reads as out_of_memory_text; so
// does anything that is not a std::exception.
[[noreturn]] void rethrow_own_message();

// Runs the work and answers what it answers; what it throws leaves as
// rethrow_own_message makes it.
template <class Work>
auto own_message_only(Work&& work) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        rethrow_own_message();
    }
}

// What a failed allocation says to the user.
inline constexpr const char* out_of_memory_text = "not enough memory to finish the command";

// The message, then each cause from the outermost inwards, each after ": ".
// Nothing else is added. Foreign exceptions contribute their what() text
// (std::bad_alloc contributes out_of_memory_text); an exception that is not
// a std::exception contributes "unknown error".
std::string error_chain_text(const std::exception& error);
std::string error_chain_text(std::exception_ptr error);
std::optional<std::string> error_chain_text(const std::optional<std::exception_ptr>& error);

// The error's own message without its causes.
std::string error_own_text(std::exception_ptr error);

} // namespace folvyn
