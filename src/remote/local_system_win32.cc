#include "remote/local_system.h"

namespace veltrane {

// Remote folders are served from POSIX machines; this side of Windows only needs to tell that it
// is not one of them.
SystemKind local_system() { return {"Windows", ""}; }

std::string this_executable() { return {}; }

}  // namespace veltrane
