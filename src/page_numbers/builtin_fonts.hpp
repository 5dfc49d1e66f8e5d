#pragma once

// The fonts carried inside the program (SIL Open Font License; the notice is
// assets/fonts/Lato-OFL.txt): Lato Regular for copyright pages and Lato Bold
// for page numbers. The bytes live for the whole process.

#include <cstdint>
#include <span>

namespace folvyn::page_numbers {

std::span<const std::uint8_t> lato_regular_ttf();
std::span<const std::uint8_t> lato_bold_ttf();

} // namespace folvyn::page_numbers
