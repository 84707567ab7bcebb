#include "context/embedded_assets.h"

#include "context/asset_table.h"

namespace vantrel::context {

// Generated at build time from the web export.
const AssetTable& embedded_asset_table();

std::unique_ptr<PageAssets> embedded_page_assets() {
  return page_assets_from_table(embedded_asset_table());
}

}  // namespace vantrel::context
