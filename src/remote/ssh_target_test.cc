/*
 * Checks the address parser against a table of good and bad addresses, and the listing of host
 * names from an ssh configuration against one sample text. A good address is also written out and
 * parsed again, so the parser and the writer are held to each other.
 */
#include <gtest/gtest.h>

#include "remote/remote_commands.h"
#include "remote/ssh_target.h"

namespace veltrane {
namespace {

TEST(SshTarget, ReadsTheAddressOrSaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::string user, host;
    int port;
    // A filled `error` marks a row that must fail, and is a part of the expected message; the
    // other expectations of such a row are not looked at.
    std::string path, error;
  };
  const Case cases[] = {
      {"ssh://build/home/me/src", "", "build", 0, "/home/me/src", ""},
      {"ssh://me@build.lab:2222/srv/a%20b/", "me", "build.lab", 2222, "/srv/a b", ""},
      {"ssh://build", "", "", 0, "", "Name the folder after the host"},
      {"ssh://-oProxyCommand=x/tmp", "", "", 0, "", "is not a host name"},
      {"ssh://-x@build/tmp", "", "", 0, "", "is not a plain name"},
      {"ssh://build:0/tmp", "", "", 0, "", "is not a number from 1 to 65535"},
      {"ssh://build:22x/tmp", "", "", 0, "", "is not a number from 1 to 65535"},
      {"ssh://b uild/tmp", "", "", 0, "", "is not a host name"},
      {"ssh://build/tmp%2", "", "", 0, "", "two hex digits"},
      {"http://build/tmp", "", "", 0, "", "begins with ssh://"},
  };
  for (const auto& c : cases) {
    auto target = parse_ssh_uri(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(target) << c.text;
      EXPECT_NE(target.error().find(c.error), std::string::npos) << target.error();
      continue;
    }
    ASSERT_TRUE(target) << c.text << ": " << target.error();
    EXPECT_EQ(target->user, c.user);
    EXPECT_EQ(target->host, c.host);
    // A row's port of 0 stands for no port given, which cannot clash with a real one since the
    // parser refuses 0.
    EXPECT_EQ(target->port.value_or(0), c.port);
    EXPECT_EQ(target->path, c.path);
    // The plain form reads back as the same place.
    auto again = parse_ssh_uri(target->uri());
    ASSERT_TRUE(again) << target->uri();
    EXPECT_EQ(again->path, c.path);
    EXPECT_EQ(again->label(), target->label());
  }
}

// The sample expects keywords in either case, patterns with * or ! left out, the trailing comment
// dropped, and the second "build" not listed again.
TEST(SshHosts, TheConfigurationsPlainHostNamesInOrder) {
  EXPECT_EQ(configured_ssh_hosts("Host build gpu-box\n  HostName 10.0.0.2\nhost *.lab !x\n"
                                 "Host lab1 # the lab\nMatch all\nHost build\n"),
            (std::vector<std::string>{"build", "gpu-box", "lab1"}));
}

}  // namespace
}  // namespace veltrane
