// One way to replace a file so that a reader, a crash or a full disk never sees half of
// it: an exclusive, uniquely named temporary file beside the target, written, flushed to
// the disk, renamed over the target, and the folder flushed so the rename lasts too.
// The ranking, the settings, recordings and saved stage layouts all go through here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

enum AtomicResult {
  ATOMIC_DONE = 0,     // path now holds data in full
  ATOMIC_FAILED = 1,   // path is as it was; errno says why
  ATOMIC_NO_TEMP = 2,  // path is as it was: its folder refused a new file (EACCES, EPERM)
};

// The temporary file opens with O_CREAT | O_EXCL under a fresh random name, so a link or
// a file planted under that name is never followed or written, and two processes saving
// the same path at once each write their own file: the last rename wins, each result
// whole. The new file gets mode (permission bits only) exactly, whatever the umask.
// On every failure the temporary file is removed. path itself is replaced, never
// followed: the caller resolves a link when the link should stay.
[[nodiscard]] AtomicResult atomic_file_write(const std::string& path, const void* data, std::size_t size,
                                             mode_t mode);

// The same in two steps, for a file written over a long time (a recording): open the
// temporary file, write through its descriptor, then commit it once. After the commit
// the descriptor stays open and goes on writing the file now named path.
struct AtomicTemp {
  int fd;            // -1 when none is open
  std::string temp;  // the temporary file's name; "" once committed or discarded
  std::string path;  // the file it replaces
};
// Opens a new, empty temporary file beside path with mode set as atomic_file_write does.
// On failure out->fd is -1 and the result says why (errno too).
[[nodiscard]] AtomicResult atomic_temp_open(const std::string& path, mode_t mode, AtomicTemp* out);
// Flushes what was written through fd to the disk and renames the temporary file over
// path. On failure the temporary file is removed (errno says why); fd stays open either
// way, for its writer to close.
[[nodiscard]] AtomicResult atomic_temp_commit(AtomicTemp* file);
// Closes fd unless the caller already did (fd -1) and removes a temporary file not yet
// committed. Accepts none and a file never opened.
void atomic_temp_discard(AtomicTemp* file);

// The permission bits a new file gets from a plain open with 0666: 0666 less the umask.
mode_t atomic_file_new_mode();

// The folder part of path ("." when it has none), as the temporary file's place.
std::string atomic_file_folder(const std::string& path);
