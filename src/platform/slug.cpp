#include "platform/slug.hpp"

#include "base/unicode.hpp"

namespace folvyn::platform {

namespace {

constexpr std::size_t max_slug_length = 60;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

std::string slugify(std::string_view text)
{
    // Full lower-case mapping first, so that letters outside ASCII that map
    // into it (the Kelvin sign to 'k') are kept like their ASCII forms.
    const std::string lower = to_lower_full(to_valid_utf8(text));
    std::string slug;
    slug.reserve(lower.size());
    bool pending_separator = false;
    // Bytes of multi-byte characters are all >= 0x80, so each is a separator
    // byte and a whole character gives at most one hyphen, as a run does.
    for (char c : lower) {
        if (is_ascii_alnum(c)) {
            if (pending_separator && !slug.empty())
                slug += '-';
            pending_separator = false;
            slug += c;
        } else {
            pending_separator = true;
        }
    }
    if (slug.empty())
        return "untitled";
    if (slug.size() > max_slug_length)
        slug.resize(max_slug_length);
    return slug;
}

} // namespace folvyn::platform
