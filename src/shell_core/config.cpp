#include "shell_core/config.hpp"

namespace folvyn::shell_core {

AppConfig generated_context() { return AppConfig{}; }

} // namespace folvyn::shell_core
