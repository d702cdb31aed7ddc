#pragma once

// A folder on another machine as the person names it: ssh://[user@]host[:port]/path.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

struct SshTarget {
  std::string user;  // empty: ssh's own choice (the configuration's, or the local user)
  std::string host;  // a name from the configuration, a host name or an address
  std::optional<int> port;
  std::string path;  // absolute, on the remote machine

  // The address again, in its plain form: ssh://user@host:port/path.
  std::string uri() const;
  // What the title and the status bar show: user@host:port.
  std::string label() const;
  // The connection without the folder, for one connection per host.
  std::string connection_key() const;
};

// Whether a path given on the command line or in a dialog names a remote folder.
bool is_ssh_uri(std::string_view text);

// Reads ssh://[user@]host[:port]/path. The user and host may not begin with "-" (they go to ssh
// as arguments) and hold no spaces or quotes; %XX in the path is decoded. The errors say what to
// write instead.
Result<SshTarget> parse_ssh_uri(std::string_view text);

}  // namespace veltrane
