// Whether two names are one file: by device and inode (on Windows by volume
// and file index), for paths and for the standard streams alike, so that an
// output never destroys an input however either is named.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace ostrel::host {

struct FileIdentity {
  bool known = false;        // false: no such file, or not a regular file
  unsigned long long device = 0;
  unsigned long long inode = 0;

  bool same_as(const FileIdentity &other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

namespace identity_detail {
#if defined(_WIN32)
inline FileIdentity of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return {};
  }
  return {true, info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
#else
inline FileIdentity of_stat(const struct stat &s) {
  if (!S_ISREG(s.st_mode)) return {};
  return {true, static_cast<unsigned long long>(s.st_dev), static_cast<unsigned long long>(s.st_ino)};
}
#endif
}  // namespace identity_detail

// The regular file a path names (links followed).
inline FileIdentity identity_of_path(const std::string &path) {
#if defined(_WIN32)
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const FileIdentity identity = identity_detail::of_handle(handle);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return identity;
#else
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 ? identity_detail::of_stat(s) : FileIdentity{};
#endif
}

// The regular file an open descriptor reads or writes (0: standard input,
// 1: standard output).
inline FileIdentity identity_of_descriptor(int fd) {
#if defined(_WIN32)
  return identity_detail::of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
#else
  struct stat s;
  return ::fstat(fd, &s) == 0 ? identity_detail::of_stat(s) : FileIdentity{};
#endif
}

}  // namespace ostrel::host
