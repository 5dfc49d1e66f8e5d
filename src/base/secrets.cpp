/*
 * Masks stretches of known secrets in text and in the messages of the exception being handled. For
 * an exception, the nested chain is flattened into a list of messages, each goes through the same
 * masking, and then either the original exception goes on or a new chain is built from the masked
 * messages. Collecting and rebuilding both put the outermost message first, and they have to agree
 * on that order.
 */
#include "base/secrets.hpp"

#include "base/error.hpp"

#include <algorithm>
#include <exception>
#include <vector>

namespace folvyn {

namespace {

// Shorter runs than this are taken to be chance, not an echo of the secret.
constexpr std::size_t secret_match_chars = 12;

// The longest run of the secret that starts at text[at], if it is long
// enough to count.
std::size_t secret_run_at(std::string_view text, std::size_t at, std::string_view secret)
{
    std::size_t longest = 0;
    for (std::size_t j = 0; j < secret.size(); ++j) {
        std::size_t n = 0;
        while (at + n < text.size() && j + n < secret.size() && text[at + n] == secret[j + n])
            ++n;
        longest = std::max(longest, n);
    }
    // For a 40-character secret a run counts from 12 characters on; for an 8-character one only
    // the full 8 do.
    return longest >= std::min(secret.size(), secret_match_chars) ? longest : 0;
}

void collect_messages(const std::exception_ptr& error, std::vector<std::string>& messages)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        messages.emplace_back(e.what());
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            collect_messages(std::current_exception(), messages);
        }
    } catch (...) {
        messages.emplace_back("unknown error");
    }
}

[[noreturn]] void throw_chain(std::span<const std::string> messages)
{
    if (messages.size() == 1)
        throw Error(messages.front());
    try {
        // The recursion throws the innermost message first; each level on the way back catches
        // that and wraps it in its own Error, so the chain comes out in the order of the list. The
        // list must hold at least one message.
        throw_chain(messages.subspan(1));
    } catch (...) {
        std::throw_with_nested(Error(messages.front()));
    }
}

} // namespace

std::string mask_secrets(std::string_view text, std::span<const std::string> secrets)
{
    if (std::all_of(secrets.begin(), secrets.end(), [](const std::string& secret) { return secret.empty(); }))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = 0;
        for (const std::string& secret : secrets) {
            if (!secret.empty())
                run = std::max(run, secret_run_at(text, i, secret));
        }
        if (run > 0) {
            out += secret_mask;
            i += run;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void rethrow_with_secrets_masked(std::span<const std::string> secrets)
{
    const std::exception_ptr error = std::current_exception();
    std::vector<std::string> messages;
    collect_messages(error, messages);
    bool changed = false;
    for (std::string& message : messages) {
        std::string masked = mask_secrets(message, secrets);
        changed = changed || masked != message;
        message = std::move(masked);
    }
    if (!changed)
        std::rethrow_exception(error);
    throw_chain(messages);
}

} // namespace folvyn
