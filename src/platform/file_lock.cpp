// flock on a lock file beside the file a save replaces.
#include "platform/file_lock.h"

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#if !defined(__EMSCRIPTEN__)
namespace {

constexpr int FILE_LOCK_POLL_MS = 10;

// The lock file, or the shared file itself; -1 when neither opens.
int open_lock(const std::string& path) {
  const int fd = open(file_lock_path(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                      atomic_file_new_mode());
  if (fd >= 0) return fd;
  AtomicTarget target;
  if (atomic_file_target(path, &target) != ATOMIC_DONE || target.exists == 0) return -1;
  return open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace
#endif

std::string file_lock_path(const std::string& path) {
  AtomicTarget target;
  const std::string end = atomic_file_target(path, &target) == ATOMIC_DONE ? target.path : path;
  return end + ".lock";
}

FileLock file_lock_take(const std::string& path) {
  FileLock lock{-1};
#if !defined(__EMSCRIPTEN__)  // one game per page, and a tab's files are its own
  const int fd = open_lock(path);
  if (fd < 0) return lock;
  for (int waited = 0; waited <= FILE_LOCK_WAIT_MS; waited += FILE_LOCK_POLL_MS) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock.fd = fd;
      return lock;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const timespec pause{0, FILE_LOCK_POLL_MS * 1000000L};
    nanosleep(&pause, nullptr);
  }
  close(fd);
#else
  static_cast<void>(path);
#endif
  return lock;
}

void file_lock_release(FileLock* lock) {
  if (lock == nullptr || lock->fd < 0) return;
#if !defined(__EMSCRIPTEN__)
  flock(lock->fd, LOCK_UN);
#endif
  close(lock->fd);
  lock->fd = -1;
}
