/*
 * Runs the plot script in a Python child process and feeds it the data through a pipe. The
 * constructor starts the first candidate that can be spawned, so that it loads while the caller
 * works; draw later sends the data, waits for the exit status and turns to the next candidate only
 * when matplotlib was missing. pid_ and input_ describe the one running child: start sets them,
 * finish and stop clear them, and set_child_process is told each time.
 */
#include "plot.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hosts/common/partial_files.hpp"

#ifndef OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM
#error "OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM must give the plot script's path relative to the program's folder"
#endif

extern char **environ;

namespace ostrel::sim {

namespace {
namespace fs = std::filesystem;

// Writes all of `data` to a pipe whose reader may have gone: a broken pipe
// is an answer (the script's exit status tells why), not a reason to die.
void write_all(int fd, const std::string &data) {
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  // The default action of SIGPIPE would end the program. Ignored, it leaves write to fail with
  // EPIPE, which breaks the loop. The setting holds for the whole process, so the previous one is
  // put back afterwards.
  sigaction(SIGPIPE, &ignore, &previous);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A pipe may take only part of the data, so the next write goes on from what was accepted.
    done += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}
}  // namespace

std::string default_plot_script() {
  std::error_code error;
  // The link gives the program's own path whatever the working directory is. If it cannot be read,
  // the bare script name is left, relative to the working directory.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "plot_sim.py";
  const fs::path folder = program.parent_path();
  const fs::path beside = folder / "plot_sim.py";
  if (fs::is_regular_file(beside, error)) return beside.string();
  return (folder / OSTREL_SIM_PLOT_SCRIPT_FROM_PROGRAM).lexically_normal().string();
}

PlotProcess::PlotProcess(const std::optional<std::string> &preferred, std::string script, std::string pngPath,
                         std::string title)
    : script_(std::move(script)), pngPath_(std::move(pngPath)), title_(std::move(title)) {
  // A preferred Python stands alone, with no fallback to the others. If no candidate starts, next_
  // ends at the list's size and draw goes straight to its final error.
  if (preferred) {
    candidates_.push_back(*preferred);
  } else {
    candidates_ = {"/usr/bin/python3", "python3"};
  }
  while (next_ < candidates_.size() && !start(candidates_[next_])) ++next_;
}

PlotProcess::~PlotProcess() { stop(); }

bool PlotProcess::start(const std::string &python) {
  // The child gets fds[0] as its standard input and this process keeps fds[1]. That end is marked
  // close-on-exec, because a copy held by the child would keep it from ever seeing the end of its
  // input.
  int fds[2];
  if (::pipe(fds) != 0) return false;
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Its own process group: Ctrl-C reaches this program, which ends the
  // script, instead of interrupting Python with a traceback.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const std::vector<std::string> argv = {python, script_, "-", pngPath_, "--title", title_};
  std::vector<char *> args;
  // The pointers refer to the strings in argv, which must therefore outlive the spawn call.
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH only for a name without a slash, so "python3" is looked up and
  // "/usr/bin/python3" is taken as it stands. It returns the error number rather than setting
  // errno.
  const int started = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (started != 0) {
    ::close(fds[1]);
    return false;
  }
  pid_ = pid;
  input_ = fds[1];
  ostrel::host::set_child_process(pid_);
  return true;
}

int PlotProcess::finish(const std::string &data) {
  // The pipe must be closed before the wait: a script that reads to the end of its input would
  // otherwise wait for this process while this process waits for it.
  write_all(input_, data);
  ::close(input_);
  input_ = -1;
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  } while (reaped < 0 && errno == EINTR);
  // Once reaped, the process number may be reused by the system, so it must no longer be held as
  // the child's.
  ostrel::host::set_child_process(0);
  pid_ = 0;
  if (reaped < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PlotProcess::stop() {
  // After finish both members are cleared and nothing is done here. Otherwise the child is ended
  // and then reaped, so that no zombie remains.
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  int status = 0;
  while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
  }
  ostrel::host::set_child_process(0);
  pid_ = 0;
}

void PlotProcess::draw(const std::string &data) {
  while (next_ < candidates_.size()) {
    const std::string &python = candidates_[next_];
    // Each candidate gets the full data again. Status 69 moves on to the next one, while a status
    // such as 1 throws at once, since the script itself failed.
    const int status = finish(data);
    if (status == 0) return;
    if (status != kNoMatplotlibStatus) {
      throw PlotError(pngPath_ + ": the plot script " + script_ + " failed (exit status " +
                      (status < 0 ? std::string("none: it died by a signal") : std::to_string(status)) +
                      ", run by " + python + ")");
    }
    // Steps past the Python that has just finished, then past those that cannot be started.
    ++next_;
    while (next_ < candidates_.size() && !start(candidates_[next_])) ++next_;
  }
  std::string tried;
  for (const std::string &python : candidates_) tried += (tried.empty() ? "" : ", ") + python;
  throw PlotError("no Python that can import matplotlib (tried " + tried +
                  "); install Debian's python3-matplotlib (apt-get install python3-matplotlib, for "
                  "/usr/bin/python3) or pass --python with a Python that has matplotlib");
}

}  // namespace ostrel::sim
