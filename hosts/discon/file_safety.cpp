/*
 * Decides whether a path may be written over, and replaces a file's content in one step. The
 * refusal check looks at the path in stages: missing, unexaminable, dangling link, one of the
 * caller's own files, wrong type, wrong first bytes; the first stage that applies settles the
 * answer. The replacement does not run that check itself, so a caller that wants the protection
 * asks for it first. Both resolve symbolic links the same way, and both answer with an empty
 * string or the error.
 */
#include "file_safety.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#define OSTREL_GETPID _getpid
#else
#include <unistd.h>
#define OSTREL_GETPID getpid
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace fs = std::filesystem;

namespace ostrel::discon {

namespace {

std::string quoted(const std::string &path) { return "'" + path + "'"; }

const char *kind_name(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

bool starts_with(const std::string &path, const std::string &signature) {
  std::ifstream in(path, std::ios::binary);
  std::string head(signature.size(), '\0');
  // A file that cannot be opened or is shorter than the signature yields too few bytes, and the
  // count below then makes the answer false.
  in.read(&head[0], static_cast<std::streamsize>(head.size()));
  return in.gcount() == static_cast<std::streamsize>(head.size()) && head == signature;
}

bool write_all(int fd, const std::string &bytes) {
  std::size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from where the last one stopped
  // until all are handed over.
  while (done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A temporary name of this process alone beside `path`, created exclusively.
int create_temporary(const std::string &path, std::string &temporary) {
  // Shared by all calls in the process: with the process id it gives each attempt a new name, also
  // when two threads write beside the same path.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path + ".partial-" + std::to_string(OSTREL_GETPID()) + "-" + std::to_string(++counter);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    // Only a name already taken is worth another attempt. Other failures return at once with errno
    // intact, which the caller puts in its message.
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

}  // namespace

std::string resolved_path(const std::string &path) {
  std::error_code error;
  // Looks at the link itself rather than its target, so that a path which is no link, missing ones
  // included, comes back unchanged.
  const fs::file_status link = fs::symlink_status(path, error);
  if (link.type() != fs::file_type::symlink) {
    return path;
  }
  // The canonical path needs an existing target, so a dangling link ends here with an error and
  // gives the empty string.
  const fs::path target = fs::canonical(path, error);
  return error ? "" : target.string();
}

bool same_file(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) {
    return false;
  }
  std::error_code error;
  // Compares the files' identity, not the spelling of the paths: a hard link or a detour through
  // another folder still counts as the same file.
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

std::string refusal_to_overwrite(const std::string &path, const std::string &what, const std::string &signature,
                                 bool emptyAllowed, const std::vector<NamedFile> &ownFiles) {
  const std::string named = "the " + what + " " + quoted(path);
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  // Tested before the error code, because a missing path may set that too and must still count as
  // a new file.
  if (link.type() == fs::file_type::not_found) {
    return "";
  }
  if (error) {
    return "cannot examine " + named + ": " + error.message();
  }
  const std::string target = resolved_path(path);
  if (target.empty()) {
    return named + " is a symbolic link to nothing; refusing to write through it";
  }
  // Comes before the look at the content, since one of these files could itself begin with the
  // expected signature.
  for (const NamedFile &own : ownFiles) {
    if (same_file(target, own.path)) {
      return named + " is the " + own.role + " " + quoted(own.path) + "; refusing to overwrite it";
    }
  }
  const fs::file_status status = fs::status(target, error);
  if (status.type() == fs::file_type::not_found) {
    return "";  // a link to a file still to be written
  }
  if (status.type() != fs::file_type::regular) {
    return named + " is " + kind_name(status.type()) + ", not an Ostrel " + what + "; refusing to write over it";
  }
  // A failed size query returns the largest value, not 0, so the file counts as not empty and must
  // still show the signature.
  const bool empty = fs::file_size(target, error) == 0;
  if (!(empty && emptyAllowed) && !starts_with(target, signature)) {
    return named + " exists and is not an Ostrel " + what + "; refusing to overwrite it (name a new file)";
  }
  return "";
}

std::string replace_whole_file(const std::string &path, const std::string &what, const std::string &bytes) {
  const std::string target = resolved_path(path);  // a link keeps pointing at the new file
  std::string temporary;
  // The temporary file lies in the target's own folder, which keeps the rename below within one
  // directory.
  const int fd = create_temporary(target, temporary);
  if (fd < 0) {
    return "cannot write the " + what + " " + quoted(path) + ": " + std::strerror(errno);
  }
  const bool written = write_all(fd, bytes);
  // Closing may change errno, so the reason of a failed write is saved first.
  const int savedErrno = errno;
  // Some systems report a failed write only on closing, so the old file is replaced only when this
  // succeeds too.
  const bool closed = ::close(fd) == 0;
  std::error_code error;
  if (!written || !closed) {
    fs::remove(temporary, error);
    return "cannot write the " + what + " " + quoted(path) + ": " + std::strerror(written ? errno : savedErrno);
  }
  fs::rename(temporary, target, error);  // replaces an existing file, on Windows too
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "cannot replace the " + what + " " + quoted(path) + " with the new one: " + error.message();
  }
  return "";
}

}  // namespace ostrel::discon
