// Child processes on Windows: CreateProcessW with pipes for the output, the child's whole tree in
// a job object (so Stop and the end of the program end all of it), arguments quoted the way the C
// runtime splits them.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <thread>

#include "base/child_process.h"
#include "base/system_error.h"
#include "base/wide_text.h"

namespace veltrane {
namespace {

// Sole owner of one kernel handle, closed on destruction. CreateFileW reports failure as
// INVALID_HANDLE_VALUE where other calls give null; the constructor turns both into null, so one
// null test covers them. reset() does no such conversion.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  void reset(HANDLE h = nullptr) {
    if (h_ != nullptr) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

bool is_file(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Compares without regard to case and without any locale, which suits variable names and file
// extensions.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The value the child would see: an entry of the spec comes before this process's own variable. A
// variable set nowhere gives an empty string.
std::wstring environment_value(const ChildSpec& spec, const char* name) {
  for (const auto& [key, value] : spec.environment) {
    if (same_name(to_wide(key), to_wide(name))) return to_wide(value);
  }
  std::wstring wide_name = to_wide(name);
  DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) return {};
  std::wstring value(length, L'\0');
  // The first call counts the terminating NUL and this one does not: for "C:\bin" they return 7
  // and 6, and the resize drops the spare character.
  length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  value.resize(length);
  return value;
}

std::vector<std::wstring> split(const std::wstring& list, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(separator, start);
    if (end == std::wstring::npos) end = list.size();
    // Empty parts are dropped, so "a;;b" gives "a" and "b". find_program relies on this when it
    // calls back() on a PATH folder.
    if (end > start) parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Resolves a program name as the command prompt does: a name with a folder in it is taken as it
// is; otherwise each PATH folder is tried with the name and with each PATHEXT extension.
Result<std::wstring> find_program(const ChildSpec& spec) {
  std::wstring program = to_wide(spec.program);
  std::wstring extensions = environment_value(spec, "PATHEXT");
  if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
  auto with_extensions = [&](const std::wstring& base) -> std::optional<std::wstring> {
    // The bare name counts only when it has an extension, meaning a dot that is not the first
    // character of the file name. In "C:\x\.tool" the dot is at 5 and the last separator at 4, and
    // 5 > 5 fails. Without a separator, npos + 1 wraps to 0, so "tool.exe" passes with its dot at
    // 4 and ".tool" does not.
    if (is_file(base) && base.find_last_of(L'.') != std::wstring::npos &&
        base.find_last_of(L'.') > base.find_last_of(L"\\/") + 1)
      return base;
    for (const std::wstring& extension : split(extensions, L';')) {
      if (is_file(base + extension)) return base + extension;
    }
    return std::nullopt;
  };
  // The colon is included so that a drive-relative name such as "C:tool" is not looked up in PATH.
  if (program.find_first_of(L"\\/:") != std::wstring::npos) {
    if (auto found = with_extensions(program)) return *found;
    return fail(windows_error_text(ERROR_FILE_NOT_FOUND));
  }
  for (const std::wstring& folder : split(environment_value(spec, "PATH"), L';')) {
    std::wstring base = folder;
    if (base.back() != L'\\' && base.back() != L'/') base.push_back(L'\\');
    if (auto found = with_extensions(base + program)) return *found;
  }
  return fail(windows_error_text(ERROR_FILE_NOT_FOUND));
}

bool is_batch_file(const std::wstring& path) {
  auto dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  // When the last dot belongs to a folder, as in "C:\a.b\tool", this is ".b\tool" and matches
  // neither extension.
  std::wstring extension = path.substr(dot);
  return same_name(extension, L".bat") || same_name(extension, L".cmd");
}

}  // namespace

// One argument quoted so that the C runtime's splitting gives it back unchanged: quotes only when
// needed, backslashes doubled only before a quote.
std::wstring quote_windows_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character shows whether they stand before a quote.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote within the argument needs the held backslashes doubled plus one more to escape the
    // quote itself: a"b becomes "a\"b".
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

namespace {

// The environment block: the program's own variables, with those the ChildSpec sets replaced (names
// compare without regard to case, as Windows does), sorted as Windows expects.
std::wstring build_environment(const ChildSpec& spec) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
      std::wstring entry(e);
      // The search starts at 1 because Windows keeps per-drive folders in entries such as
      // "=C:=C:\work", whose name begins with "=". Starting at 0 would give them an empty name.
      std::wstring name = entry.substr(0, entry.find(L'=', 1));
      bool overridden = false;
      for (const auto& [key, value] : spec.environment)
        overridden = overridden || same_name(to_wide(key), name);
      if (!overridden) entries.push_back(std::move(entry));
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [key, value] : spec.environment)
    entries.push_back(to_wide(key) + L"=" + to_wide(value));
  std::stable_sort(
      entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        // Only the names take part in the ordering, found with the same skip of a leading "=" as
        // above.
        std::wstring_view na(a.data(), a.find(L'=', 1));
        std::wstring_view nb(b.data(), b.find(L'=', 1));
        return ::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                                      static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
      });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  // Each entry ends in a NUL and the block in one more, which is how CreateProcessW finds its end.
  block.push_back(L'\0');
  return block;
}

}  // namespace

// Ties one run_child call to its ChildControl: the constructor marks the control as running and
// the destructor clears it and wakes end_now. Shared fields are touched under the control's mutex.
// With a null control every method does nothing or reports no stop.
class ChildRun {
 public:
  explicit ChildRun(ChildControl* control) : control_(control) {
    if (control_ == nullptr) return;
    std::lock_guard lock(control_->mutex_);
    control_->running_ = true;
    control_->pid_ = 0;
    control_->job_ = nullptr;
    control_->stopping_ = false;
    // The event is manual-reset, so a stop of the previous child could still be showing and would
    // end this one.
    if (control_->wake_event_ != nullptr) ::ResetEvent(control_->wake_event_);
  }
  ~ChildRun() {
    if (control_ == nullptr) return;
    {
      std::lock_guard lock(control_->mutex_);
      control_->running_ = false;
      control_->pid_ = 0;
      control_->job_ = nullptr;
      control_->stopping_ = false;
    }
    control_->finished_.notify_all();
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // The child has started in `job`; a stop asked for while it was starting takes effect now.
  void started(DWORD pid, HANDLE job) {
    if (control_ == nullptr) return;
    std::lock_guard lock(control_->mutex_);
    control_->pid_ = static_cast<int>(pid);
    control_->job_ = job;
    // stop() found no job while the child was being created and could only set the flag. run_child
    // calls this before it resumes the child, so such a child ends without having run.
    if (control_->stopping_) ::TerminateJobObject(job, 1);
  }

  // The job is about to be closed: stop() no longer reaches it.
  void forget_job() {
    if (control_ == nullptr) return;
    std::lock_guard lock(control_->mutex_);
    control_->job_ = nullptr;
  }

  // Null without a control, or when the event could not be created; drain then leaves it out of
  // its wait.
  HANDLE wake_event() const { return control_ == nullptr ? nullptr : control_->wake_event_; }

  bool stopped() {
    if (control_ == nullptr) return false;
    std::lock_guard lock(control_->mutex_);
    return control_->stopping_;
  }

 private:
  ChildControl* control_;
};

namespace {

// One output pipe and where its bytes go. It owns nothing: the pipe, the sink and the observer
// belong to run_child and its spec, and must outlive drain.
struct Stream {
  HANDLE pipe;
  std::string* sink;
  std::size_t limit;
  bool open = true;
  const std::function<void(std::string_view)>* observer = nullptr;
};

// Reads what a pipe holds now without waiting; false once its writers have all gone.
bool read_available(Stream& stream, std::size_t budget, bool& got_some) {
  char buffer[65536];
  for (std::size_t taken = 0; taken < budget;) {
    // ReadFile on an empty pipe would block, so the pipe is peeked first and no more than the
    // reported bytes are read. The budget is tested before each read, so the last one may go past
    // it by less than a buffer.
    DWORD available = 0;
    if (!::PeekNamedPipe(stream.pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    DWORD n = 0;
    if (!::ReadFile(stream.pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr))
      return false;
    got_some = got_some || n > 0;
    taken += n;
    // The observer gets the whole piece, including bytes the limit keeps out of the sink.
    if (stream.observer != nullptr && *stream.observer) {
      (*stream.observer)(std::string_view(buffer, n));
    }
    // Bytes past the limit are still read, or the child would block on a full pipe. With a limit
    // of 100 and 90 bytes held, a read of 50 adds 10.
    if (stream.sink->size() < stream.limit) {
      std::size_t room = stream.limit - stream.sink->size();
      stream.sink->append(buffer, std::min<std::size_t>(room, n));
    }
  }
  return true;
}

// Collects both streams in one thread until both have ended, or until the program has exited and
// the rest is not wanted. Pipes cannot be part of the wait below, so each round reads what is
// there and then waits briefly for the process or a stop.
void drain(HANDLE process, HANDLE job, std::array<Stream, 2>& streams, const ChildSpec& spec,
           ChildRun& run) {
  bool exited = false;
  for (;;) {
    bool got_some = false;
    for (Stream& stream : streams) {
      // At about 1 MiB a round, a stream that is written without pause cannot keep the other from
      // being read.
      if (stream.open && !read_available(stream, 1 << 20, got_some)) stream.open = false;
    }
    if (!streams[0].open && !streams[1].open) return;
    // What the program and its finished children wrote is in the pipes by now; anything a
    // background child writes later is not waited for.
    if (exited && (spec.stop_reading_at_exit || run.stopped())) return;
    if (got_some) continue;
    std::array<HANDLE, 2> waits{};
    DWORD count = 0;
    // A process handle stays signalled after the exit; left in the list, it would make every later
    // wait return at once.
    if (!exited) waits[count++] = process;
    if (run.wake_event() != nullptr) waits[count++] = run.wake_event();
    if (count == 0) {
      ::Sleep(10);
      continue;
    }
    // The 10 ms limit is the polling interval for the pipes while neither handle is signalled.
    DWORD woke = ::WaitForMultipleObjects(count, waits.data(), FALSE, 10);
    if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count) {
      HANDLE signalled = waits[woke - WAIT_OBJECT_0];
      if (signalled == process) {
        // The exit is acted on only after the next round of reading, so output written just before
        // it is still collected.
        exited = true;
      } else {
        ::ResetEvent(signalled);
        ::TerminateJobObject(job, 1);
      }
    }
  }
}

}  // namespace

ChildControl::ChildControl(std::chrono::milliseconds grace) : grace_(grace) {
  // Manual reset and initially clear: it stays set until drain or the next ChildRun resets it, so
  // a stop that comes before drain waits is not lost.
  wake_event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ChildControl::~ChildControl() {
  if (wake_event_ != nullptr) ::CloseHandle(wake_event_);
}

// Ends the job under the mutex, so that forget_job cannot withdraw the handle in the middle.
// Before the child has started there is no job yet; the flag is left for ChildRun::started to act
// on.
bool ChildControl::stop() {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  if (stopping_) return true;
  stopping_ = true;
  kill_at_ = std::chrono::steady_clock::now() + grace_;
  // Windows has no polite signal for a tree without a console: the job ends at once.
  if (job_ != nullptr) ::TerminateJobObject(job_, 1);
  if (wake_event_ != nullptr) ::SetEvent(wake_event_);
  return true;
}

void ChildControl::end_now(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  // Makes run_child report the child as stopped, and makes started() end a child that is still
  // being created.
  stopping_ = true;
  if (job_ != nullptr) ::TerminateJobObject(job_, 1);
  if (wake_event_ != nullptr) ::SetEvent(wake_event_);
  // The wait releases the mutex, which ChildRun's destructor needs to clear running_. The result
  // does not matter: the job has been told to end already, so a timeout leaves no harsher step to
  // take.
  finished_.wait_for(lock, wait, [this] { return !running_; });
}

Result<ChildOutput> run_child(const ChildSpec& spec) {
  // Declared first for two reasons: a stop during the preparations below is remembered, and it is
  // destroyed last, so end_now wakes only after the handles of this run are closed.
  ChildRun run(spec.own_process_group ? spec.control : nullptr);
  auto program = find_program(spec);
  if (!program) return std::move(program).take_error();

  // CreatePipe applies this to both ends, so the read ends have the flag taken away again below;
  // they are for this process only.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE raw_read = nullptr;
  HANDLE raw_write = nullptr;
  if (!::CreatePipe(&raw_read, &raw_write, &inheritable, 0)) return fail(last_windows_error_text());
  Handle out_read(raw_read);
  Handle out_write(raw_write);
  if (!::CreatePipe(&raw_read, &raw_write, &inheritable, 0)) return fail(last_windows_error_text());
  Handle err_read(raw_read);
  Handle err_write(raw_write);
  ::SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  std::wstring input = spec.input_file.empty() ? L"NUL" : to_wide_path(spec.input_file);
  Handle input_handle(::CreateFileW(input.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (input_handle.get() == nullptr) return fail(last_windows_error_text());

  // Only the three standard handles go to the child, whatever else is inheritable just now.
  std::array<HANDLE, 3> inherited{input_handle.get(), out_write.get(), err_write.get()};
  // The first call only asks for the size the list needs and is expected to fail. The list then
  // keeps a pointer to `inherited`, so that array must live until the process has been created.
  SIZE_T attribute_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_store(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_store.data());
  bool have_list =
      ::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) &&
      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                  inherited.data(), sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input_handle.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  if (have_list) startup.lpAttributeList = attributes;

  std::wstring command_line;
  if (is_batch_file(*program)) {
    // A batch file runs in the command prompt, which reads the line itself.
    command_line = L"cmd.exe /d /s /c \"" + quote_windows_argument(*program);
    for (const std::string& argument : spec.arguments)
      command_line += L" " + quote_windows_argument(to_wide(argument));
    command_line += L"\"";
  } else {
    // The program sees its name as the caller wrote it; the resolved path goes to CreateProcessW
    // separately.
    command_line = quote_windows_argument(to_wide(spec.program));
    for (const std::string& argument : spec.arguments) {
      command_line += L" " + (spec.verbatim_arguments ? to_wide(argument)
                                                      : quote_windows_argument(to_wide(argument)));
    }
  }
  std::wstring environment = build_environment(spec);
  // An empty folder is passed as null further down, which gives the child this process's current
  // folder.
  std::wstring folder = to_wide(spec.working_folder);
  for (wchar_t& c : folder) {
    if (c == L'/') c = L'\\';
  }

  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return fail(last_windows_error_text());
  // While the program runs, the end of this process (even a crash) ends its tree as well.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

  PROCESS_INFORMATION info{};
  // For a batch file no application is named, so CreateProcessW takes cmd.exe from the start of
  // the command line.
  const std::wstring application = is_batch_file(*program) ? std::wstring() : *program;
  // The child is created suspended so that it is put in the job before it runs any code; processes
  // it starts later then belong to the job as well.
  BOOL created = ::CreateProcessW(application.empty() ? nullptr : application.c_str(),
                                  command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | CREATE_NO_WINDOW |
                                      (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                  environment.data(), folder.empty() ? nullptr : folder.c_str(),
                                  &startup.StartupInfo, &info);
  // Read at once, since the clean-up call below may overwrite the thread's last error.
  DWORD create_error = ::GetLastError();
  if (have_list) ::DeleteProcThreadAttributeList(attributes);
  if (!created) return fail(windows_error_text(create_error));
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  ::AssignProcessToJobObject(job.get(), process.get());
  run.started(info.dwProcessId, job.get());
  ::ResumeThread(thread.get());

  input_handle.reset();
  // While this process holds the write ends the pipes never report their end, and drain would wait
  // for ever after the child has gone.
  out_write.reset();
  err_write.reset();
  ChildOutput output;
  std::array<Stream, 2> streams{
      Stream{out_read.get(), &output.stdout_bytes, spec.stdout_limit, true, &spec.on_stdout},
      Stream{err_read.get(), &output.stderr_bytes, spec.stderr_limit, true, &spec.on_stderr}};
  drain(process.get(), job.get(), streams, spec, run);
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  // There are no signals here, so term_signal stays empty and a crash shows as its exit code, made
  // negative by the cast: 0xC0000005 becomes -1073741819. A child ended through its job has the
  // code 1.
  output.exit_code = static_cast<int>(code);
  if (run.stopped()) {
    output.stopped = true;
    ::TerminateJobObject(job.get(), 1);
  }
  // Comes before `job` is closed on return; otherwise stop() could use a handle that no longer
  // exists.
  run.forget_job();
  if (!output.stopped) {
    // The program has ended by itself: what it started in the background stays, as on POSIX.
    limits.BasicLimitInformation.LimitFlags = 0;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  return output;
}

Result<std::string> resolve_program(const ChildSpec& spec) {
  // find_program returns only files that exist, so the path needs no second check.
  auto found = find_program(spec);
  if (!found) return std::move(found).take_error();
  return from_wide(*found);
}

ChildSpec shell_command_spec(std::string_view command_line) {
  ChildSpec spec;
  const char* comspec = std::getenv("ComSpec");
  // ComSpec names the system's command prompt; when it is unset or empty, cmd.exe is looked up in
  // PATH.
  spec.program = comspec != nullptr && *comspec != '\0' ? comspec : "cmd.exe";
  // With /s the command prompt takes away the outer quotes and runs the rest as it is.
  std::string quoted = "\"";
  quoted.append(command_line);
  quoted.push_back('"');
  spec.arguments = {"/d", "/s", "/c", std::move(quoted)};
  // The usual quoting would put backslashes before inner quotes, which cmd.exe does not
  // understand. The command dir "a b" goes out as /d /s /c "dir "a b"" and is run without the
  // outer pair.
  spec.verbatim_arguments = true;
  return spec;
}

}  // namespace veltrane
