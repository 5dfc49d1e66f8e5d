#pragma once

// The planning prompt: the brief turned into one text that asks a language
// model (or a chat app) for a whole book plan as one JSON object.

#include "bookplan/idea.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace folvyn::bookplan {

// The positions (1-based, in the whole page list) of the cover's sample
// cards by default: up to six, evenly from the first design (4) to the last
// (design_count + 3).
std::vector<std::uint32_t> default_sample_positions(std::uint32_t design_count);

// The prompt for the brief. Reads the author list of the catalog in the
// projects folder and the embedded category catalogue; throws the author
// list's error.
std::string compose_plan_prompt(const std::filesystem::path& projects, const IdeaSpec& spec);

} // namespace folvyn::bookplan
