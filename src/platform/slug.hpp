#pragma once

#include <string>
#include <string_view>

namespace folvyn::platform {

// The file-name slug of a title: lower-case ASCII letters and digits with
// single hyphens between runs of anything else (non-ASCII letters count as
// separators), no leading or trailing hyphen before the cut, at most 60
// characters (a cut may end in a hyphen), "untitled" when nothing is left.
std::string slugify(std::string_view text);

} // namespace folvyn::platform
