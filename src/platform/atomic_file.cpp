#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// mkstemp's name pattern: six random characters, O_CREAT | O_EXCL, mode 0600.
std::string temp_pattern(const std::string& path) { return path + ".tmp-XXXXXX"; }

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename reaches the disk with its folder; a folder that cannot be opened or
// flushed (some file systems refuse) leaves the data already safe, so it is not a failure.
void sync_folder(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  fsync(dir);
  close(dir);
}

}  // namespace

std::string atomic_file_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

AtomicResult atomic_file_write(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  std::string temp = temp_pattern(path);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return (errno == EACCES || errno == EPERM) ? ATOMIC_NO_TEMP : ATOMIC_FAILED;
  bool ok = write_all(fd, static_cast<const char*>(data), size);
  ok = ok && fchmod(fd, mode & 07777) == 0;
  ok = ok && fsync(fd) == 0;
  int saved_errno = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    errno = saved_errno;
    return ATOMIC_FAILED;
  }
  sync_folder(atomic_file_folder(path));
  return ATOMIC_DONE;
}
