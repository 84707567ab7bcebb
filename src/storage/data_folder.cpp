#include "storage/data_folder.h"

#include <system_error>

namespace vantrel::storage {

Result<std::filesystem::path> app_data_dir(const platform::KnownFolders& folders) {
  auto roaming = folders.roaming_app_data();
  if (!roaming) return error(std::string(kCouldNotResolveAppData));
  std::filesystem::path dir = *roaming / kDataFolderName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return error(ec.message());
  return dir;
}

}  // namespace vantrel::storage
