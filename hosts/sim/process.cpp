/*
 * Starts a child process from an argument list, blocks until it ends and hands back its exit
 * status, with separate Windows and POSIX branches.
 */
#include "process.hpp"

#if defined(_WIN32)
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
extern char **environ;
#endif

namespace ostrel::sim {

int run_program(const std::vector<std::string> &argv, bool quiet) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  // The spawn calls find the end of the list by this null pointer; the other entries borrow the
  // strings of argv, which outlive the call.
  args.push_back(nullptr);
#if defined(_WIN32)
  (void)quiet;
  const intptr_t status = _spawnvp(_P_WAIT, args[0], args.data());
  return status < 0 ? -1 : static_cast<int>(status);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A child ended by a signal has no exit status and gives -1, the same as one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace ostrel::sim
