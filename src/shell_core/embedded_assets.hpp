#pragma once

#include "shell_core/asset_table.hpp"

namespace folvyn::shell_core {

// The interface built into this executable. Defined by the file that the
// build generates from the built interface folder (library folvyn_embedded_assets).
const AssetTable& embedded_asset_table();

} // namespace folvyn::shell_core
