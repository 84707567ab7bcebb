#pragma once

#include <memory>

#include "context/page_assets.h"

namespace vantrel::context {

// The web application's export as compiled into this program.
std::unique_ptr<PageAssets> embedded_page_assets();

}  // namespace vantrel::context
