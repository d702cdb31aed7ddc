/*
 * Prepares the data folder only when an install marker is found, otherwise succeeds without
 * touching it, and words start-up failures.
 */
#include "app/startup.h"

#include "app/data_folder.h"
#include "app/install_mode.h"

namespace veltrane {

Status prepare_installed_data(const AppContext& context) {
  if (!locate_resources()) return ok_status();
  return prepare_data_folders(context.data_folder);
}

std::string running_failed_text(const std::string& error) {
  return "error while running Veltrane Studio: " + error;
}

}  // namespace veltrane
