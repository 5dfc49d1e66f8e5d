#pragma once

#include <span>
#include <string>
#include <string_view>

// Keeping the secrets that a request carried (the API keys) out of the texts
// made from what the other side answered: error messages, log entries and
// command replies. A service may echo a rejected key back in its error body,
// whole or in part.
namespace folvyn {

inline constexpr std::string_view secret_mask = "[hidden key]";

// The text with every run of at least 12 characters (or a whole secret that
// is shorter) that also occurs in one of the secrets replaced by
// secret_mask. Empty secrets are ignored.
std::string mask_secrets(std::string_view text, std::span<const std::string> secrets);

// Rethrows the exception in flight (call inside a catch block). When any
// message of its chain holds a secret, the chain is thrown again as Error
// levels with every message masked; otherwise the exception goes on as it
// is, its type kept.
[[noreturn]] void rethrow_with_secrets_masked(std::span<const std::string> secrets);

} // namespace folvyn
