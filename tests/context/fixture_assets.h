// The asset table generated at build time from tests/context/fixture-export.
#pragma once

#include "context/asset_table.h"

namespace vantrel::context {

const AssetTable& fixture_asset_table();

}  // namespace vantrel::context
