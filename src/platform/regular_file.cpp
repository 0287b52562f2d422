/*
 * Opens a path first and judges it afterwards, by fstat on the open descriptor, so the file that
 * was checked is the one read. The descriptor then passes to a stdio stream.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::FILE* regular_file_open(const std::string& path, ReadOpen* status) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *status = errno == ENOENT ? READ_OPEN_MISSING : READ_OPEN_FAILED;
    return nullptr;
  }
  struct stat st{};
  const bool stated = fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // close may overwrite errno, so fstat's reason is saved across it.
    const int why = errno;
    *status = stated ? READ_OPEN_NOT_REGULAR : READ_OPEN_FAILED;
    close(fd);
    errno = why;
    return nullptr;
  }
  // A regular file never blocks; reads go on as usual from here.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor open, so it is closed here.
  if (file == nullptr) {
    const int why = errno;
    close(fd);
    errno = why;
    *status = READ_OPEN_FAILED;
    return nullptr;
  }
  *status = READ_OPEN_DONE;
  return file;
}

// READ_OPEN_FAILED reads the current errno, so call this before anything else can change it.
std::string regular_file_why(ReadOpen status) {
  if (status == READ_OPEN_NOT_REGULAR) return "not a regular file";
  if (status == READ_OPEN_MISSING) return std::strerror(ENOENT);
  return std::strerror(errno);
}
