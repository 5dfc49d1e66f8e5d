#include "page_numbers/builtin_fonts.hpp"

// Defined in the source generated from assets/fonts at build time.
extern const unsigned char folvyn_lato_regular[];
extern const unsigned long folvyn_lato_regular_size;
extern const unsigned char folvyn_lato_bold[];
extern const unsigned long folvyn_lato_bold_size;

namespace folvyn::page_numbers {

std::span<const std::uint8_t> lato_regular_ttf() { return {folvyn_lato_regular, folvyn_lato_regular_size}; }

std::span<const std::uint8_t> lato_bold_ttf() { return {folvyn_lato_bold, folvyn_lato_bold_size}; }

} // namespace folvyn::page_numbers
