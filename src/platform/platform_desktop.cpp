#include "platform/platform.h"

// The file on disk already is the lasting copy.
void platform_hiscore_saved() {}

// A saved stage layout already is on disk.
void platform_stage_saved(const char*) {}

// Every file the game reads is on disk from the start.
void platform_file_wanted(const char*) {}
