// What the adapter may write over: its own checkpoints and debug files, and
// paths that do not exist yet. Everything else a host or a parameter file
// names (the parameter file itself, another program's file, a directory, a
// device, a FIFO) is refused with a message that names it.
#pragma once

#include <string>
#include <vector>

namespace ostrel::discon {

// The file a path ends up naming once symbolic links are followed, or the
// path itself when it does not exist (a dangling link is refused by the
// checks below). An empty string when the link cannot be resolved.
std::string resolved_path(const std::string &path);

// True when both paths exist and name the same file.
bool same_file(const std::string &a, const std::string &b);

// Why `path` is no file the adapter may write over, or an empty string when
// it is missing (a new file) or a regular file whose first bytes are
// `signature` (or, with `emptyAllowed`, an empty regular file). `what` names the file in the message ("checkpoint file").
// `ownFiles` pairs each path the adapter must never overwrite with its role
// ("parameter file", "debug file").
struct NamedFile {
  std::string path;
  std::string role;
};
std::string refusal_to_overwrite(const std::string &path, const std::string &what, const std::string &signature,
                                 bool emptyAllowed, const std::vector<NamedFile> &ownFiles);

// Writes the bytes to a new temporary file in `path`'s folder and renames it
// over `path`: readers see the old file or the whole new one, never a part.
// Empty string on success, else the error; the temporary file is removed.
std::string replace_whole_file(const std::string &path, const std::string &what, const std::string &bytes);

}  // namespace ostrel::discon
