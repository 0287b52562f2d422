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

// The folder part of path ("." when it has none), as the temporary file's place.
std::string atomic_file_folder(const std::string& path);
