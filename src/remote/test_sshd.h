/*
 * Sets up and runs a private ssh server for the lifetime of one object. The constructor makes the
 * keys, picks a port, writes the server and client configurations into a temporary folder,
 * launches sshd and waits for it to take connections; the destructor stops and reaps it. Tests
 * must check ok() first, since a failed key or launch leaves the object without a server. They
 * then pick one of the client configurations by file name to get a normal login, a refused key or
 * an unknown host.
 */
#pragma once

// Test support (POSIX): a real sshd on 127.0.0.1 with host and user keys made here, and an ssh
// configuration naming it "veltrane-test", whose sessions keep their data under the folder.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/child_posix.h"
#include "base/child_process.h"
#include "base/test_folder.h"

namespace veltrane::testing {

class TestSshd {
 public:
  TestSshd() {
    auto keys = [&](const std::string& name) {
      ChildSpec spec;
      spec.program = "ssh-keygen";
      spec.arguments = {"-q", "-t", "ed25519", "-N", "", "-f", file(name)};
      auto ran = run_child(spec);
      // Once one key has failed, `ok_` stays false whatever the later ones do.
      ok_ = ok_ && ran && ran->exit_code == 0;
    };
    keys("host_key");
    keys("user_key");
    keys("other_key");
    if (!ok_) return;
    // The port has to be known before any configuration is written, because the server file, the
    // known_hosts line and the client files all carry it.
    port_ = free_port();
    write("authorized_keys", read("user_key.pub"));
    write("sshd_config", "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                             file("host_key") + "\nAuthorizedKeysFile " + file("authorized_keys") +
                             "\nStrictModes no\nUsePAM no\nPidFile none\n"
                             "AcceptEnv XDG_DATA_HOME\nPermitRootLogin prohibit-password\n"
                             "LogLevel ERROR\n");
    std::string host_key = read("host_key.pub");
    // A public key file reads "type key comment"; cutting at the second space keeps the first two
    // fields, which is what a known_hosts line takes after the host.
    host_key = host_key.substr(0, host_key.find(' ', host_key.find(' ') + 1));
    // A host on a port other than 22 is looked up in known_hosts as [host]:port, so the brackets
    // are needed for the entry to match.
    write("known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + host_key + "\n");
    write("empty_known_hosts", "");
    write_config("config", "user_key", "known_hosts");
    // This key is valid but absent from authorized_keys, so the server turns the login down.
    write_config("config_other_key", "other_key", "known_hosts");
    write_config("config_unknown_host", "user_key", "empty_known_hosts");
    // A host key nobody has seen, asked about.
    write("asked_known_hosts", "");
    write_config("config_ask_host", "user_key", "asked_known_hosts", "ask");
    // Privilege separation wants its folder when sshd runs as root.
    if (::geteuid() == 0) std::filesystem::create_directories("/run/sshd");
    // sshd insists on being started by an absolute path, as it executes itself again for
    // connections.
    std::string sshd = "/usr/sbin/sshd";
    std::string config = file("sshd_config");
    // With -D sshd stays in the foreground, so the launched pid is the listening server itself and
    // can be signalled and reaped.
    char* argv[] = {sshd.data(), const_cast<char*>("-D"), const_cast<char*>("-f"), config.data(),
                    nullptr};
    // What sshd has to say goes to sshd.log beside its configuration.
    int log = ::open(file("sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildLaunch launch;
    launch.input_path = "/dev/null";
    launch.output_fd = log;
    launch.error_fd = log;
    auto pid = launch_child(sshd.c_str(), argv, environ, launch);
    ::close(log);
    if (!pid) {
      ok_ = false;
      return;
    }
    pid_ = *pid;
    // Listening once a connection is taken.
    for (int i = 0; i < 100 && !accepts(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~TestSshd() {
    // The guard matters: `pid_` is -1 when nothing was launched, and kill with -1 would signal
    // every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      reap_child(pid_);
    }
  }
  TestSshd(const TestSshd&) = delete;
  TestSshd& operator=(const TestSshd&) = delete;

  // Ends the server's side of every connection, as a dropped network would: the children sshd
  // started for them.
  void end_connections() const {
    // The list comes from Linux's /proc. The listening process itself is left running, so a client
    // can connect again afterwards.
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child;
    while (children >> child) ::kill(child, SIGKILL);
  }
  bool ok() const { return ok_ && pid_ > 0; }
  int port() const { return port_; }
  std::string file(const std::string& name) const { return (folder_.path() / name).string(); }
  // Where the remote side's sessions keep their data (XDG_DATA_HOME).
  std::string remote_data() const { return file("remote-data"); }
  const TestFolder& folder() const { return folder_; }

 private:
  static int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The port was left at 0 in the bind, so the kernel chose a free one; getsockname reads back
    // which, in network byte order.
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
  }
  static bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name)) << text;
  }
  void write_config(const std::string& name, const std::string& key, const std::string& known_hosts,
                    const std::string& strict = "yes") const {
    // IdentitiesOnly and IdentityAgent keep the keys of the person running the tests from being
    // offered. SetEnv works only together with the server's AcceptEnv for the same variable.
    write(name, "Host veltrane-test\n  HostName 127.0.0.1\n  Port " + std::to_string(port_) +
                    "\n  IdentityFile " + file(key) +
                    "\n  IdentitiesOnly yes\n  IdentityAgent none\n"
                    "  UserKnownHostsFile " +
                    file(known_hosts) + "\n  StrictHostKeyChecking " + strict +
                    "\n  SetEnv XDG_DATA_HOME=" + remote_data() + "\n");
  }

  // Declared first and so destroyed last, after the destructor's body has stopped the server that
  // uses its files.
  TestFolder folder_;
  bool ok_ = true;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace veltrane::testing
