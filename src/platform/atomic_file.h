// One way to replace a file so that a reader, a crash or a full disk never sees half of
// it: an exclusive, uniquely named temporary file beside the target, written, flushed to
// the disk, renamed over the target, and the folder flushed so the rename lasts too.
// The ranking, the settings, set rankings, recordings and saved stage layouts all go
// through here, under one rule (atomic_file_target): a link, dangling or not, is followed
// and its end written, an existing file keeps its mode and a new one gets 0666 less the
// umask, and what is not a regular file or has no write permission is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

enum AtomicResult {
  ATOMIC_DONE = 0,         // path now holds data in full
  ATOMIC_FAILED = 1,       // path is as it was; errno says why
  ATOMIC_NO_TEMP = 2,      // path is as it was: its folder refused a new file (EACCES, EPERM)
  ATOMIC_NOT_REGULAR = 3,  // path is a folder, pipe, device or socket: refused, untouched
  ATOMIC_READ_ONLY = 4,    // path is a file without write permission: refused, untouched
};

// The file a save replaces, by the one rule for every file the game writes.
struct AtomicTarget {
  std::string path;  // path itself, or the end of its chain of links (which need not exist)
  mode_t mode;       // the existing file's permission bits, or 0666 less the umask
  int exists;        // 1 when path names a file now
};
// Resolves path by the rule. Relative links are taken from the link's own folder.
// ATOMIC_DONE with out filled in; ATOMIC_NOT_REGULAR (errno EISDIR for a folder, else
// EINVAL) or ATOMIC_READ_ONLY (errno EACCES) for what must not be replaced; ATOMIC_FAILED
// (errno ELOOP) for a chain of links that does not end.
// Nothing is opened, so a pipe never blocks.
[[nodiscard]] AtomicResult atomic_file_target(const std::string& path, AtomicTarget* out);

// Replaces the file path names, by the rule, with data: atomic_file_target, then
// atomic_file_write of its end with its mode. Where the folder takes no new file but the
// file itself may be written (a ranking shared by several users), the file is rewritten
// in place instead, which is not atomic; that is the only case. On any result other
// than ATOMIC_DONE the file is as it was.
[[nodiscard]] AtomicResult atomic_file_replace(const std::string& path, const void* data, std::size_t size);

// A few words on why a result other than ATOMIC_DONE came (from errno for the failures),
// for the writer's one line.
std::string atomic_file_why(AtomicResult result);

// The bare replacement, without the rule: path itself is replaced, never followed, and
// the new file gets mode (permission bits only) exactly, whatever the umask.
// The temporary file opens with O_CREAT | O_EXCL under a fresh random name, so a link or
// a file planted under that name is never followed or written, and two processes saving
// the same path at once each write their own file: the last rename wins, each result
// whole. Its name is cut short when path's own name is too long to take the suffix, so
// any name the system allows can be written. On every failure it is removed.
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
// Reads the umask without changing it where the system tells it (/proc).
mode_t atomic_file_new_mode();

// The folder part of path ("." when it has none), as the temporary file's place.
std::string atomic_file_folder(const std::string& path);

