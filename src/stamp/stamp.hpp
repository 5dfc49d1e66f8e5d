#pragma once

// Export fingerprints: a stamp text lists, in a fixed order and format,
// every setting that changes what an export holds; the fingerprint is the
// 64-bit FNV-1a hash of its bytes as 16 lower-case hex digits. Stored
// fingerprints are compared byte for byte with fresh ones, so the same book
// must always give the same stamp. Nothing here fails.

#include "model/project.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::stamp {

// FNV-1a 64 of the bytes, 16 lower-case hex digits with leading zeros.
std::string fingerprint_of(std::string_view text);

// Six digits after the point, the exact value rounded half to even; "NaN",
// "inf", "-inf"; negative zero keeps its sign.
std::string stamp_number(double value);

// The frame piece of both stamps, from the book's frame as stored.
void write_border_stamp(std::string& stamp, const model::BorderSpec& border);

// The stamp texts, and their fingerprints. The interior stamp also covers
// page titles, text blocks and text styles, which the interior PDF draws.
std::string interior_stamp_text(const model::Project& project);
std::string interior_stamp(const model::Project& project);
std::string cover_stamp_text(const model::Project& project);
std::string cover_stamp(const model::Project& project);

// Indices of the sample grid's pages: first page with each id, unknown and
// repeated ids skipped, at most six.
std::vector<std::size_t> sample_card_pages(const model::Project& project);

// "[", each layer as its compact JSON object separated by ",", "]".
void serialize_cover_texts(const std::vector<model::CoverText>& layers, std::string& out);

// The words a cover text layer shows.
std::string resolved_cover_text(const model::Project& project, const model::CoverText& layer);

// The cover title, else the book's name cut before its first ": ", " - ",
// " – ", " — ", " | " or ":".
std::string short_title(const model::Project& project);

} // namespace folvyn::stamp
