/*
 * Puts an adapter's process behind the AdapterChannel interface and decides whether a host string
 * means this machine. The channel forwards its calls to the shared server process and adds only
 * the message for an unexpected stop, built from the exit code and the end of stderr.
 */
#include "debug/adapter_channel.h"

#include <string>

namespace veltrane::debug {
namespace {

// Returns the last line that is not blank, or an empty string if there is none: "a\nb\n\n" gives
// "b".
std::string last_line(const std::string& text) {
  std::size_t end = text.find_last_not_of(" \r\n\t");
  if (end == std::string::npos) return {};
  std::size_t start = text.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

class ProcessChannel final : public AdapterChannel {
 public:
  explicit ProcessChannel(std::shared_ptr<lsp::ServerProcess> process)
      : process_(std::move(process)) {}
  Status write(std::string_view bytes) override { return process_->write(bytes); }
  void wake() override { process_->wake(); }
  Read exchange(std::string& bytes, std::chrono::milliseconds wait) override {
    return process_->exchange(bytes, wait);
  }
  bool exited() override { return process_->exited(); }
  void terminate() override { process_->terminate_group(); }
  void kill() override { process_->kill_group(); }
  int wait_exit() override { return process_->wait_exit(); }
  std::string stopped_text(const std::string& adapter_name, int code) override {
    std::string text =
        "The debugger " + adapter_name + " stopped (exit code " + std::to_string(code) + ")";
    std::string line = last_line(process_->stderr_tail());
    if (!line.empty()) text += ": " + line;
    return text;
  }

 private:
  const std::shared_ptr<lsp::ServerProcess> process_;
};

// The length check comes before `stoi`, which therefore cannot overflow. "255" passes; "256" and
// "1234" do not.
bool all_digits(const std::string& text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(text) <= 255;
}

}  // namespace

std::shared_ptr<AdapterChannel> process_channel(std::shared_ptr<lsp::ServerProcess> process) {
  return std::make_shared<ProcessChannel>(std::move(process));
}

// Compares text and resolves no names. "127.1" fails for having two parts, and "127.example.com"
// fails at its first non-numeric part.
bool is_loopback_host(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // Dotted IPv4 in 127.0.0.0/8, four decimal parts.
  if (host.rfind("127.", 0) != 0) return false;
  std::size_t start = 0;
  int parts = 0;
  // `<=` lets a trailing dot produce an empty last part, which is then refused.
  while (start <= host.size()) {
    std::size_t dot = host.find('.', start);
    std::string part =
        host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!all_digits(part)) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace veltrane::debug
