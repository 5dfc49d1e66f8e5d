#pragma once

// The category repair job: the catalogue proposes categories for a book, a
// chat model behind the Cindral relay picks one to three of them, and the
// book is saved only when nobody changed its categories meanwhile.

#include "app/task_context.hpp"
#include "cindral/client.hpp"
#include "model/project.hpp"
#include "settings/settings.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace folvyn::planning {

inline constexpr std::size_t max_category_reply_bytes = 32768;

// The relay is set up: it serves pictures or text or has an address, and a
// provider is named.
bool cindral_configured(const settings::AppSettings& settings);

// The prompt the relay gets for the book and its candidates.
std::string category_repair_prompt(const model::Project& book, const std::vector<std::string>& candidates);

// The categories of the reply ({"categories": [...]} or [[...]], a code
// fence allowed around it): one to three distinct candidates, in the
// reply's order. Throws with the sentence of each fault.
std::vector<std::string> check_category_reply(std::string_view reply, const std::vector<std::string>& candidates);

// The whole repair; holds the edit lock only around the first read and
// around the final check, change and save, never while the relay works.
model::Project repair_kdp_categories(
    const app::TaskContext& context, std::string_view id, const cindral::WaitOptions& wait = {});

} // namespace folvyn::planning
