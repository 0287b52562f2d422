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

// Removes the temporary file (closed too unless its writer keeps it open), keeping the
// errno of the failure that led here.
AtomicResult fail(AtomicTemp* file, bool keep_open = false) {
  const int saved_errno = errno;
  if (keep_open) {
    unlink(file->temp.c_str());
    file->temp.clear();
  } else {
    atomic_temp_discard(file);
  }
  errno = saved_errno;
  return ATOMIC_FAILED;
}

// Flushes the temporary file to the disk and renames it over the target. Closed first
// unless kept open: a close that fails can mean the data never reached the file (NFS),
// and then the old file must stay.
AtomicResult finish(AtomicTemp* file, bool keep_open) {
  if (fsync(file->fd) != 0) return fail(file, keep_open);
  if (!keep_open) {
    const int fd = file->fd;
    file->fd = -1;
    if (close(fd) != 0) return fail(file);
  }
  if (rename(file->temp.c_str(), file->path.c_str()) != 0) return fail(file, keep_open);
  file->temp.clear();
  sync_folder(atomic_file_folder(file->path));
  return ATOMIC_DONE;
}

}  // namespace

std::string atomic_file_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t atomic_file_new_mode() {
  // Reading the umask means setting it; nothing creates files between the two calls.
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

AtomicResult atomic_temp_open(const std::string& path, mode_t mode, AtomicTemp* out) {
  *out = AtomicTemp{-1, temp_pattern(path), path};
  const int fd = mkostemp(out->temp.data(), O_CLOEXEC);
  if (fd < 0) {
    out->temp.clear();
    return (errno == EACCES || errno == EPERM) ? ATOMIC_NO_TEMP : ATOMIC_FAILED;
  }
  out->fd = fd;
  if (fchmod(fd, mode & 07777) != 0) return fail(out);
  return ATOMIC_DONE;
}

AtomicResult atomic_temp_commit(AtomicTemp* file) { return finish(file, true); }

void atomic_temp_discard(AtomicTemp* file) {
  if (file == nullptr) return;
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  if (!file->temp.empty()) unlink(file->temp.c_str());
  file->temp.clear();
}

AtomicResult atomic_file_write(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  AtomicTemp file;
  if (const AtomicResult opened = atomic_temp_open(path, mode, &file); opened != ATOMIC_DONE) return opened;
  if (!write_all(file.fd, static_cast<const char*>(data), size)) return fail(&file);
  return finish(&file, false);
}
