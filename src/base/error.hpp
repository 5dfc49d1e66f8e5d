#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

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
