#pragma once

// Finding the resources folder that marks an installed copy (shipped plugins, templates, install-
// mode.json).

#include <filesystem>
#include <optional>

namespace veltrane {

// The resources folder of an installed copy: "resources" beside the executable, or the
// executable's own folder, whichever first holds a regular file "install-mode.json". Nothing is
// cached: each caller looks again.
std::optional<std::filesystem::path> locate_resources();

// The same rule for a given executable path.
std::optional<std::filesystem::path> locate_resources_for(const std::filesystem::path& executable);

}  // namespace veltrane
