#pragma once

#include "ai/service.hpp"
#include "settings/settings.hpp"

#include <string>
#include <vector>

// The settings screen's model list and key test: one GET of the provider's
// model list with the saved key.
namespace folvyn::ai {

// Model names the key can use, sorted by bytes, without duplicates (Gemini:
// only models offering "generateContent", "models/" prefixes removed).
std::vector<std::string> list_models(const settings::AppSettings& settings, AiProvider provider);
// "OpenAI key works — <n> models available" (or Gemini), n the unfiltered
// count of the first page.
std::string test_provider_key(const settings::AppSettings& settings, AiProvider provider);

// The names of a model-list reply (no list: none).
std::vector<std::string> model_names(const Json& reply, AiProvider provider);

} // namespace folvyn::ai
