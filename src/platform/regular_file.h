// The one way the game opens a file the player may have put anything at (layouts,
// settings, rankings): never waiting, and only a regular file. A pipe would hold a plain
// open until someone writes to it, and a device has no end.
#pragma once

#include <cstdio>
#include <string>

enum ReadOpen {
  READ_OPEN_DONE = 0,
  READ_OPEN_MISSING,      // no such file
  READ_OPEN_NOT_REGULAR,  // a folder, pipe, device or socket
  READ_OPEN_FAILED,       // errno says why
};

// Opens path for reading in binary mode. Returns the stream (the caller closes it), or
// none with status saying why. errno is kept for READ_OPEN_FAILED.
std::FILE* regular_file_open(const std::string& path, ReadOpen* status);
// "not a regular file" or errno's text, for a reader's one line.
std::string regular_file_why(ReadOpen status);
