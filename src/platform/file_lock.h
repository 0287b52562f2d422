// A lock two games saving one file take in turn, so that each reads the file again,
// merges and saves it whole before the other reads it: flock on "FILE.lock" beside the
// file a save replaces (a link's end), or on the file itself where its folder takes no new
// file (a shared file is then rewritten in place, keeping its inode, so the lock holds).
#pragma once

#include <string>

// How long a save waits for another game's; a game stopped while holding the lock must
// not stop this one for good.
constexpr int FILE_LOCK_WAIT_MS = 5000;

struct FileLock {
  int fd;  // -1: nothing locked
};

// Takes the lock of path, waiting up to FILE_LOCK_WAIT_MS. When nothing can be locked
// (no folder, a read-only place, the page's storage) or the wait runs out, fd is -1 and
// the caller goes on unlocked, as two games always did before there was a lock.
FileLock file_lock_take(const std::string& path);
// Lets the lock go; accepts a lock that holds nothing.
void file_lock_release(FileLock* lock);
// "FILE.lock" beside the end of path's links, where file_lock_take locks.
std::string file_lock_path(const std::string& path);
