#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view TEMP_SUFFIX = ".tmp-XXXXXX";
// A bound on a chain of links, as the system itself has (ELOOP).
constexpr int MAX_LINKS = 40;

// mkstemp's name pattern: six random characters, O_CREAT | O_EXCL, mode 0600. The name
// keeps as much of the target's own name as leaves room for the suffix.
std::string temp_pattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t room = NAME_MAX - TEMP_SUFFIX.size();
  const std::size_t name_length = std::min(path.size() - name_start, room);
  return path.substr(0, name_start + name_length).append(TEMP_SUFFIX);
}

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

// For a file that can be written in a folder that cannot (one ranking shared by several
// users): overwrite the bytes in place and cut the rest. Not atomic, so only used when
// the atomic replacement cannot start. Never waits on a pipe put there meanwhile.
AtomicResult write_in_place(const std::string& path, const char* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENXIO ? ATOMIC_NOT_REGULAR : ATOMIC_FAILED;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = errno;
    close(fd);
    errno = why;
    return ATOMIC_NOT_REGULAR;
  }
  bool ok = write_all(fd, data, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
  int why = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  errno = why;
  return ok ? ATOMIC_DONE : ATOMIC_FAILED;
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
#ifdef __EMSCRIPTEN__
  // The browser's file system keeps no umask (it answers 0777, which would make every new
  // file unreadable) and has one user: files are made as a shell's umask 022 makes them.
  return 0644;
#endif
  mode_t mask = 0;
  bool known = false;
  // The system tells the umask here without it being set, so no other thread can
  // create a file under a borrowed one.
  if (std::FILE* status = std::fopen("/proc/self/status", "re"); status != nullptr) {
    std::array<char, 256> line{};
    while (!known && std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line.data(), "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        known = true;
      }
    }
    std::fclose(status);
  }
  if (!known) {
    // Without /proc, reading the umask means setting it and setting it back.
    mask = umask(022);
    umask(mask);
  }
  return 0666 & ~mask;
}

AtomicResult atomic_file_target(const std::string& path, AtomicTarget* out) {
  std::string current = path;
  struct stat st;
  int hop = 0;
  for (; hop < MAX_LINKS; ++hop) {
    if (lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return ATOMIC_FAILED;
      // Nothing there yet (or a dangling link's end): a new file.
      *out = AtomicTarget{current, atomic_file_new_mode(), 0};
      return ATOMIC_DONE;
    }
    if (!S_ISLNK(st.st_mode)) break;
    std::array<char, PATH_MAX> link{};
    const ssize_t n = readlink(current.c_str(), link.data(), link.size() - 1);
    if (n <= 0) return ATOMIC_FAILED;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = current.rfind('/');
    current = to[0] == '/' || slash == std::string::npos ? to : current.substr(0, slash + 1) + to;
  }
  if (hop == MAX_LINKS) {
    errno = ELOOP;
    return ATOMIC_FAILED;
  }
  // errno too, for a caller that reports only that.
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return ATOMIC_NOT_REGULAR;
  }
  // Writing must not make a file writable again: a file with no write permission for
  // anyone (even one root could write) is left alone.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(current.c_str(), W_OK) != 0) {
    errno = EACCES;
    return ATOMIC_READ_ONLY;
  }
  *out = AtomicTarget{current, static_cast<mode_t>(st.st_mode & 07777), 1};
  return ATOMIC_DONE;
}

std::string atomic_file_why(AtomicResult result) {
  switch (result) {
    case ATOMIC_DONE: return "saved";
    case ATOMIC_NOT_REGULAR: return "not a regular file";
    case ATOMIC_READ_ONLY: return "the file is read-only";
    default: return std::strerror(errno);
  }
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

AtomicResult atomic_file_replace(const std::string& path, const void* data, std::size_t size) {
  AtomicTarget target;
  if (const AtomicResult found = atomic_file_target(path, &target); found != ATOMIC_DONE) return found;
  const AtomicResult result = atomic_file_write(target.path, data, size, target.mode);
  if (result != ATOMIC_NO_TEMP || target.exists == 0) return result;
  return write_in_place(target.path, static_cast<const char*>(data), size);
}

AtomicResult atomic_file_write(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  AtomicTemp file;
  if (const AtomicResult opened = atomic_temp_open(path, mode, &file); opened != ATOMIC_DONE) return opened;
  if (!write_all(file.fd, static_cast<const char*>(data), size)) return fail(&file);
  return finish(&file, false);
}
