#include "shell_core/config.hpp"

namespace folvyn::shell_core {

std::string_view program_version() { return FOLVYN_VERSION; }

AppConfig generated_context() { return AppConfig{}; }

} // namespace folvyn::shell_core
