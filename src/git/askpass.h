#pragma once

// Questions Git and ssh ask while they run (a user name, a password, a key's passphrase, a new
// host key): they start the program named by GIT_ASKPASS / SSH_ASKPASS with the question, and this
// program, started that way, hands the question to the window that started the Git run and
// prints the answer it gets back. Nothing of an answer is stored or logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace veltrane {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Answers one question; none means the person declined. Called on the server's own thread, one
// question at a time; it may wait for the person.
using AskpassAnswerer = std::function<std::optional<std::string>(const std::string& question)>;

// Listens, for the length of one Git run, for the questions of that run alone: a socket in a
// folder only this user may enter, and a secret token the questions must bring.
class AskpassServer {
 public:
  virtual ~AskpassServer() = default;
  // What the Git run's environment needs so that its questions come here.
  virtual EnvironmentVariables variables() const = 0;
  static Result<std::unique_ptr<AskpassServer>> start(AskpassAnswerer answer);
};

// The environment of a Git run that must ask nobody (a fetch in the background): every question
// is declined at once, and neither Git nor ssh falls back to a terminal.
EnvironmentVariables askpass_declining_variables();

// Whether this process was started by Git or ssh to ask a question.
bool started_to_ask();

// Passes the question on to the window that started the Git run and prints the answer; exit
// status 0 with an answer, 1 when there is none.
int answer_question(const std::string& question);

}  // namespace veltrane
