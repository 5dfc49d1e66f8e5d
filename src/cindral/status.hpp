#pragma once

#include "cindral/records.hpp"
#include "settings/settings.hpp"

// Whether a relay answers at the configured address and offers the chat
// providers the settings need. At most two requests of 4 seconds each;
// never submits a job. Every relay problem is an answer with ok false.
namespace folvyn::cindral {

CindralStatus cindral_status(const settings::AppSettings& settings);

} // namespace folvyn::cindral
